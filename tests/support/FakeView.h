// The in-game interface for object-core tests: what the core hands to the
// game screen and the main view is kept in memory. It installs itself for its
// lifetime.
#pragma once

#include "game/objects/core/ViewServices.h"

#include <cstdint>
#include <vector>

class CFakeView : public CViewServices {
public:
    CFakeView();
    ~CFakeView() override;

    void SetGameScreenClock(std::uint32_t minuteOfDay) override;
    void RedrawMainView() override;

    std::vector<std::uint32_t> clockMinutes; // every minute of day handed to the game screen
    int redraws = 0;
};
