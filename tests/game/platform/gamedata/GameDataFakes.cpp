/*
 * Defines the session, object-core and unit functions that the game-data code calls, backed by one
 * static state that tests fill and read. Setters put a report buffer or map side into it, message
 * boxes collect in it, and ResetGameDataFakes empties it. The food-source queries bypass that
 * state and read the TFakeUnit behind the pointer they get.
 */
#include "tests/game/platform/gamedata/GameDataFakes.h"

#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/gamedata/UnitServices.h"

namespace {

struct TFakeState {
    std::vector<TFakeMessageBox> boxes;
    TReportBuffer report{};
    std::int16_t mapSize = 0;
};

TFakeState& State() {
    static TFakeState state;
    return state;
}

// Undoes AsUnit, so the pointer must have come from a TFakeUnit.
const TFakeUnit& FromUnit(const CWUnit* unit) {
    return *reinterpret_cast<const TFakeUnit*>(unit);
}

} // namespace

std::vector<TFakeMessageBox>& FakeMessageBoxes() {
    return State().boxes;
}

void SetFakeReportBuffer(char* buffer, std::size_t size) {
    State().report.cursor = buffer;
    // A null buffer gets a null end whatever the size.
    State().report.end = buffer ? buffer + size : nullptr;
}

void SetFakeMapSize(std::int16_t side) {
    State().mapSize = side;
}

const CWUnit* AsUnit(const TFakeUnit& unit) {
    return reinterpret_cast<const CWUnit*>(&unit);
}

void ResetGameDataFakes() {
    State() = TFakeState{};
}

// ---- The seams ----

int SystemMessageBox(const char* text, const char* caption, UINT flags) {
    State().boxes.push_back({text ? text : "", caption == nullptr, flags});
    return 1;
}

TReportBuffer& GetReportBuffer() {
    return State().report;
}

std::int16_t GetMapSize() {
    return State().mapSize;
}

std::int32_t GetUnitFoodSource(const CWUnit* unit) {
    return FromUnit(unit).foodSource;
}

void GetUnitDefFoodSources(const CWUnit* unit, std::int32_t sources[3]) {
    for (int i = 0; i < 3; ++i)
        sources[i] = FromUnit(unit).defSources[i];
}
