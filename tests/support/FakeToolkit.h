// Fakes of what the control toolkit uses of the layers above it: an interface
// with a help table, a font and a text colour the test sets, recording every
// edge-scroll update; a weather that records the rain-mask calls; a session
// whose screen window the test names; string tables the test fills. Each
// installs itself for its lifetime.
#pragma once

#include "engine/files/HashIni.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StringServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CFakeToolkitInterface : public CToolkitInterfaceServices {
public:
    CFakeToolkitInterface();
    ~CFakeToolkitInterface() override;

    CHashIni* GetHelpTextTable() override { return hasHelp ? &help : nullptr; }
    CFont* GetInterfaceFont() override { return font; }
    TColorRGB GetDefaultTextColour() override { return textColour; }
    void UpdateEdgeScroll(const TPoint& point) override { edgeScroll.push_back(point); }

    // Adds a text to section "HELP" of the help table.
    void AddHelp(const char* key, const char* text);

    CHashIni help;
    bool hasHelp = true;
    CFont* font = nullptr; // not owned
    TColorRGB textColour = MakeColorRGB(255, 255, 255);
    std::vector<TPoint> edgeScroll;
};

class CFakeToolkitWeather : public CToolkitWeatherServices {
public:
    struct TCall {
        bool add; // false: removed
        TRect rect;
    };

    CFakeToolkitWeather();
    ~CFakeToolkitWeather() override;

    void AddRainMaskRect(const TRect& rect) override { calls.push_back({true, rect}); }
    void RemoveRainMaskRect(const TRect& rect) override { calls.push_back({false, rect}); }

    std::vector<TCall> calls;
};

class CFakeToolkitSession : public CToolkitSessionServices {
public:
    CFakeToolkitSession();
    ~CFakeToolkitSession() override;

    CWindow* GetScreenWindow() override { return screen; }

    CWindow* screen = nullptr; // not owned
};

class CFakeToolkitStrings : public CToolkitStringServices {
public:
    CFakeToolkitStrings();
    ~CFakeToolkitStrings() override;

    // The text of (section, key), empty when the test gave none; the index is
    // recorded.
    const char* GetString(const char* section, const char* key, WORD index) override;

    std::map<std::pair<std::string, std::string>, std::string> texts;
    std::vector<WORD> indices;
};
