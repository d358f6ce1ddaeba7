/*
 * Holds the process-wide AI counters and turns them, and the kingdoms' losses, into text tables
 * for the debug log. Both formatters build a string and return an empty one when there is nothing
 * to report; WriteAiTableToLog then writes nothing for it. The losses come from the running AI
 * manager, the rows and names from the session services. The end-of-game hook is a plain function
 * pointer kept beside them.
 */
#include "game/ai/AiStatistics.h"

#include "game/ai/AiManager.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/AiStrength.h"
#include "game/platform/support/DebugLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    // One call adds at most 255 characters; vsnprintf cuts off the rest. Longer output has to be
    // split over several calls.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

constexpr const char* kSeparator = "-------- ------ ---------- -------- --------\n";

// The columns print as the signed words they are kept in.
int Signed(std::uint32_t v) {
    return static_cast<int>(v);
}

std::uint32_t Average(std::uint32_t total, std::uint32_t count) {
    // A row that was never added to prints an average of 0 instead of dividing by zero.
    return count ? total / count : 0;
}

} // namespace

// The sums are 32-bit and wrap round. `last` takes the newest time even when it is below `max`.
void TAiTimeRow::Add(std::uint32_t elapsed) {
    ++count;
    total += elapsed;
    max = std::max(max, elapsed);
    last = elapsed;
}

TAiStatistics& AiStatistics() {
    static TAiStatistics stats;
    return stats;
}

std::string FormatAiTimeTable(const TAiStatistics& s) {
    std::string out;
    // Row 0 is the total of the think cycle, so its count alone tells whether any thinking took
    // place.
    if (s.think[0].count == 0)
        return out;
    static const char* const kThinkNames[kAiThinkRows] = {"Total",    "Build", "Harvest",
                                                          "Storages", "War",   "Special"};
    Append(out, "\n****** AI Time Stats ******\n");
    Append(out, "Think     Count Total Time Max Time Avg Time\n");
    Append(out, "======== ====== ========== ======== ========\n");
    for (int i = 0; i < kAiThinkRows; ++i) {
        const TAiTimeRow& r = s.think[i];
        // Only the think rows are scaled by 1000. The average is taken from the scaled total,
        // which keeps the fraction: a total of 7 over 2 counts prints 3500, not 3000.
        const std::uint32_t total = r.total * 1000u;
        Append(out, "%-8s %6d %10d %8d %8d\n", kThinkNames[i], Signed(r.count), Signed(total),
               Signed(r.max * 1000u), Signed(Average(total, r.count)));
    }
    // Draws a separator above each row and prints the values unscaled, in the same column widths
    // as the think rows.
    const auto row = [&out](const char* name, const TAiTimeRow& r) {
        Append(out, "%s", kSeparator);
        Append(out, "%-8s %6d %10d %8d %8d\n", name, Signed(r.count), Signed(r.total), Signed(r.max),
               Signed(Average(r.total, r.count)));
    };
    row("Script", s.script);
    row("Path", s.path);
    row("Capture", s.capture);
    Append(out, "%s", kSeparator);
    static const char* const kSiteNames[kAiSiteRows] = {"SETotal", "SESpace", "SEPO", "SEPath", "SESafe"};
    for (int i = 0; i < kAiSiteRows; ++i) {
        const TAiTimeRow& r = s.sites[i];
        // The site rows show dashes in place of a maximum, although Add keeps one for them as
        // well.
        Append(out, "%-8s %6d %10d    --    %8d\n", kSiteNames[i], Signed(r.count), Signed(r.total),
               Signed(Average(r.total, r.count)));
    }
    Append(out, "-------- ------ ---------- -------- --------\n\n");
    Append(out, "Spreads: %d/%d\n", Signed(s.spreads[0]), Signed(s.spreads[1]));
    Append(out, "LookForHelps: %d, rejected: %d\n", Signed(s.lookForHelps), Signed(s.lookForHelpsRejected));
    Append(out, "Builds:\n");
    Append(out, "  Tries:      %d\n", Signed(s.tries));
    Append(out, "  Delayed:    %d\n", Signed(s.delayed));
    Append(out, "  No peon:    %d\n", Signed(s.noPeon));
    Append(out, "  No spot:    %d\n", Signed(s.noSpot));
    Append(out, "  Other fail: %d\n", Signed(s.otherFail));
    Append(out, "  Succesful:  %d\n\n", Signed(s.successful));
    return out;
}

std::string FormatAiLossTable() {
    std::string out;
    AiManager* manager = TheAiManager();
    if (!manager)
        return out;
    Append(out, "\n****** Loses ******\n");
    Append(out, "Player           Total      MilUnits   CivUnits   Towers     CivBuildings Barracks \n");
    const char* const dashes =
        "---------------- ---------- ---------- ---------- ---------- ------------ ----------\n";
    Append(out, "%s", dashes);
    CAiSessionServices& session = GetAiSessionServices();
    // The order must follow the column titles above. kAiMaskAll covers the five category bits, so
    // the first column is the sum of the others.
    static const std::uint32_t kMasks[6] = {kAiMaskAll,    kAiMaskMilUnits,     kAiMaskCivUnits,
                                            kAiMaskTowers, kAiMaskCivBuildings, kAiMaskBarracks};
    // Goes through twelve indices and leaves it to the session which of them get a row; losses are
    // fetched only for those.
    for (int k = 0; k < 12; ++k) {
        if (!session.IsPlayerInUse(static_cast<std::uint8_t>(k)))
            continue;
        const char* name = session.GetPlayerName(static_cast<std::uint8_t>(k));
        // An installed session may return null, which must not reach the %s conversion.
        Append(out, "%-16s ", name ? name : "");
        const TAiStrength& losses = manager->Losses(k);
        // Each cell is count/value: 3 objects worth 120 print as "   3/120  ". The last column
        // ends the line instead of adding a space.
        for (int c = 0; c < 6; ++c)
            Append(out, c < 5 ? "%4d/%-5d " : "%4d/%-5d\n", Signed(losses.Count(kMasks[c])),
                   Signed(losses.Sum(kMasks[c])));
    }
    Append(out, "%s", dashes);
    return out;
}

// Each piece keeps its line break, and a last line without one is written too. The text goes
// through "%s", so a percent sign in a player's name is not read as a format.
void WriteAiTableToLog(const std::string& table) {
    std::size_t at = 0;
    while (at < table.size()) {
        const std::size_t end = table.find('\n', at);
        const std::size_t stop = end == std::string::npos ? table.size() : end + 1;
        DebugLogPrintf("%s", table.substr(at, stop - at).c_str());
        at = stop;
    }
}

namespace {
void (*g_gameEndHook)() = nullptr;
} // namespace

void SetAiGameEndHook(void (*hook)()) {
    g_gameEndHook = hook;
}

TAiGameEndHook GetAiGameEndHook() {
    return g_gameEndHook;
}

void RunAiGameEndHook() {
    if (g_gameEndHook)
        g_gameEndHook();
}
