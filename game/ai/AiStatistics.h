// The computer players' statistics: process-wide counters and times (in
// microseconds) that the think cycle and the planners add to while games run,
// zero at program start and never reset between games. At the end of a game
// they go to the debug log as two tables: the time use and the kingdoms'
// losses.
#pragma once

#include <cstdint>
#include <string>

struct TAiTimeRow {
    std::uint32_t count = 0;
    std::uint32_t total = 0;
    std::uint32_t max = 0;
    std::uint32_t last = 0;
    void Add(std::uint32_t elapsed);
};

constexpr int kAiThinkRows = 6; // Total, then the five phases
constexpr int kAiSiteRows = 5;

struct TAiStatistics {
    TAiTimeRow think[kAiThinkRows];
    TAiTimeRow script;
    TAiTimeRow path;
    TAiTimeRow capture;
    // Site evaluation: SETotal, SESpace, SEPO, SEPath, SESafe (count and
    // total time).
    TAiTimeRow sites[kAiSiteRows];
    std::uint32_t spreads[2] = {};
    std::uint32_t lookForHelps = 0;
    std::uint32_t lookForHelpsRejected = 0;
    std::uint32_t tries = 0;
    std::uint32_t delayed = 0;
    std::uint32_t noPeon = 0;
    std::uint32_t noSpot = 0;
    std::uint32_t otherFail = 0;
    std::uint32_t successful = 0;
};

TAiStatistics& AiStatistics();

// The time table as the debug log gets it; empty while no computer player
// has thought.
std::string FormatAiTimeTable(const TAiStatistics& stats);
// The loss table of the running AI manager: a row per player of the setup in
// use; empty without a manager.
std::string FormatAiLossTable();
// Writes a table to the debug log a line at a time.
void WriteAiTableToLog(const std::string& table);
// The end-of-game hook that takes the building hotkeys away (installed by
// the in-game interface; null for none).
void SetAiGameEndHook(void (*hook)());
using TAiGameEndHook = void (*)();
TAiGameEndHook GetAiGameEndHook();
void RunAiGameEndHook();
