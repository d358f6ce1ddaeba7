// Fakes of what the game-data additions use of the layers above them: the
// session's message box and report buffer, the object core's map side and the
// units' food sources. Each test starts them clean with ResetGameDataFakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CWUnit;

struct TFakeMessageBox {
    std::string text;
    bool defaultCaption; // the caption was null
    unsigned flags;
};

// Message boxes shown since the last reset, in order.
std::vector<TFakeMessageBox>& FakeMessageBoxes();
// The report buffer handed out: `size` bytes, cursor at the start.
void SetFakeReportBuffer(char* buffer, std::size_t size);
// The map side that the object core reports.
void SetFakeMapSize(std::int16_t side);

// A unit as the food-source queries see it.
struct TFakeUnit {
    std::int32_t foodSource;
    std::int32_t defSources[3];
};
const CWUnit* AsUnit(const TFakeUnit& unit);

void ResetGameDataFakes();
