// Fakes of what the game-data additions of the platform layer use of the
// layers above them: a session that keeps its message boxes and hands out a
// report buffer the test gives it, an object core with a map side the test
// sets, and units whose food sources are plain fields. Each installs itself
// for its lifetime.
#pragma once

#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/gamedata/UnitServices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFakeGameDataSession : public CGameDataSessionServices {
public:
    CFakeGameDataSession();
    ~CFakeGameDataSession() override;

    struct TMessageBox {
        std::string text;
        bool defaultCaption; // the caption was null
        UINT flags;
    };

    int SystemMessageBox(const char* text, const char* caption, UINT flags) override;
    TReportBuffer& GetReportBuffer() override { return report; }

    // The report buffer handed out: `size` bytes, cursor at the start (null:
    // no buffer).
    void SetReportBuffer(char* buffer, std::size_t size);

    std::vector<TMessageBox> messageBoxes; // in order
    TReportBuffer report;
};

class CFakeGameDataObjects : public CGameDataObjectServices {
public:
    CFakeGameDataObjects();
    ~CFakeGameDataObjects() override;

    std::int16_t GetMapSize() override { return mapSize; }

    std::int16_t mapSize = 0;
};

// A unit as the food-source query sees it; AsUnit gives the pointer that the
// fake units below understand.
struct TFakeUnit {
    std::int32_t foodSource;
    std::int32_t defSources[3];
};
const CWUnit* AsUnit(const TFakeUnit& unit);

class CFakeGameDataUnits : public CGameDataUnitServices {
public:
    CFakeGameDataUnits();
    ~CFakeGameDataUnits() override;

    bool GetFoodSources(const CWUnit* unit, std::int32_t* current, std::int32_t definition[3]) override;
};
