// What the control toolkit uses of the weather: the rain mask, the list of
// open windows over which rain is not drawn. A popup takes its old rectangle
// out and puts its new one in whenever a drag moves it.
//
// The weather installs its services while a game runs; without them the
// calls do nothing (a screen without weather has no rain to mask).
#pragma once

#include "engine/graphics/DC.h"

class CToolkitWeatherServices {
public:
    CToolkitWeatherServices() = default;
    CToolkitWeatherServices(const CToolkitWeatherServices&) = delete;
    CToolkitWeatherServices& operator=(const CToolkitWeatherServices&) = delete;
    virtual ~CToolkitWeatherServices();

    // Registers a window's rectangle; rain drops under it are hidden.
    virtual void AddRainMaskRect(const TRect& rect);
    // Removes that rectangle again and recomputes which drops show.
    virtual void RemoveRainMaskRect(const TRect& rect);
};

CToolkitWeatherServices& GetToolkitWeatherServices();
// Installs `services` (not owned); null puts the defaults back.
void SetToolkitWeatherServices(CToolkitWeatherServices* services);
