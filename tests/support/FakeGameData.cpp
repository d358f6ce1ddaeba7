/*
 * Fakes for the session, the object core and the units, each registering itself on construction
 * and withdrawing on destruction only if it is still the current service.
 */
#include "tests/support/FakeGameData.h"

CFakeGameDataSession::CFakeGameDataSession() {
    SetGameDataSessionServices(this);
}

CFakeGameDataSession::~CFakeGameDataSession() {
    if (&GetGameDataSessionServices() == this)
        SetGameDataSessionServices(nullptr);
}

int CFakeGameDataSession::SystemMessageBox(const char* text, const char* caption, UINT flags) {
    messageBoxes.push_back({text ? text : "", caption == nullptr, flags});
    return 1;
}

void CFakeGameDataSession::SetReportBuffer(char* buffer, std::size_t size) {
    // The buffer stays the caller's and must outlive its use; null gives an empty range whatever
    // the size.
    report.cursor = buffer;
    report.end = buffer ? buffer + size : nullptr;
}

CFakeGameDataObjects::CFakeGameDataObjects() {
    SetGameDataObjectServices(this);
}

CFakeGameDataObjects::~CFakeGameDataObjects() {
    if (&GetGameDataObjectServices() == this)
        SetGameDataObjectServices(nullptr);
}

const CWUnit* AsUnit(const TFakeUnit& unit) {
    // The result is only a disguised TFakeUnit pointer and must not be used as a real CWUnit.
    return reinterpret_cast<const CWUnit*>(&unit);
}

CFakeGameDataUnits::CFakeGameDataUnits() {
    SetGameDataUnitServices(this);
}

CFakeGameDataUnits::~CFakeGameDataUnits() {
    if (&GetGameDataUnitServices() == this)
        SetGameDataUnitServices(nullptr);
}

bool CFakeGameDataUnits::GetFoodSources(const CWUnit* unit, std::int32_t* current,
                                        std::int32_t definition[3]) {
    // A null unit leaves both outputs unwritten.
    if (!unit)
        return false;
    // Valid only for pointers made by AsUnit.
    const auto* fake = reinterpret_cast<const TFakeUnit*>(unit);
    *current = fake->foodSource;
    for (int i = 0; i < 3; ++i)
        definition[i] = fake->defSources[i];
    return true;
}
