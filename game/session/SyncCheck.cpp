/*
 * Detects when the machines of a network game have drifted apart and records the state they were
 * in. ComputeSyncValue folds game state into one number and keeps its parts; CheckSync compares
 * the players' values, which must already be in the state, and on a difference writes the desync
 * log, informs the player and, on a machine outside the majority, leaves the session. These
 * functions share g_sync, which also holds the log file, so the section writers reach it without a
 * parameter. A separate text log can take down the values tick by tick, and a reset of the state
 * leaves it open.
 */
#include "game/session/SyncCheck.h"

#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/net/NetSession.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CrashHandler.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SessionMessages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The call site of the synchronisation value's draw.
constexpr std::int32_t kSyncRandomTag = 100;
constexpr std::size_t kSyncLogLineSize = 8192;

const char kErrorSection[] = "err";
const char kExplainedDesyncKey[] = "explasync";
const char kNetDesyncKey[] = "netasync";
const char kNetDesyncLeftKey[] = "netasyncleft";
const char kNetDesyncLeftLabel[] = "left_async";

// A text of the string tables, kept: the tables' own buffer lives only
// until the next look-up.
std::string StringOf(const char* section, const char* key) {
    // A missing text becomes an empty string; CheckSync relies on this when it decides whether to
    // add its second paragraph.
    const char* text = GetString(section, key, 0);
    return text ? text : "";
}

// ResetSyncState replaces the state member alone and leaves the log pointer as it is.
struct TSyncModule {
    TSyncState state;
    std::unique_ptr<CFile> log; // open while WriteDesyncLog writes
};

TSyncModule g_sync;

// Drops the text when no log is open, so WriteDesyncLogText may be called at any time. The length
// comes from strlen, so the text has to be terminated.
void WriteRaw(const char* text) {
    if (!g_sync.log || !text)
        return;
    DWORD done = 0;
    g_sync.log->Write(text, static_cast<DWORD>(std::strlen(text)), &done);
}

// One line of the desync log in printf form, ended with "\r\n".
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) {
    char line[kSyncLogLineSize];
    va_list args;
    va_start(args, format);
    // Two bytes are held back for the line ending: at most 8189 characters are formatted, then
    // "\r\n" and the terminator fill the 8192. Longer text is cut but still ends its line.
    std::vsnprintf(line, sizeof line - 2, format, args);
    va_end(args);
    std::strcat(line, "\r\n");
    WriteRaw(line);
}

void LogTitle(const char* title) {
    LogLine("%s", title);
    LogLine("%s", "");
}

const char* YesNo(std::uint32_t value) {
    return value ? "Yes" : "No";
}

// The sight map keeps the sum as corners get explored, so the value costs
// nothing per tick.
std::uint32_t FogSum() {
    return GetExploredSum();
}

// fogSum is not added, because ComputeSyncValue gives it a byte of its own. The sum may wrap
// around; only its low 8 bits are used.
std::uint32_t SumParts(const TSyncValueParts& p) {
    return p.random + p.threadTime + p.tickLength + p.menuDefs + p.handleCounter + p.aiHash + p.mapChecksum +
           p.pathChecksum + p.lastOrderId;
}

// ---- The sections of the desync log ----

void LogCommon(const TNetSession& session) {
    const TSyncState& s = g_sync.state;
    const TSyncValueParts& p = s.lastParts;
    LogTitle("COMMON");
    // The random number comes from the last computed value instead of a new draw. Most lines below
    // are read at the moment of writing, so they can be newer than the values being compared.
    LogLine("Random: %d", static_cast<int>(p.random));
    LogLine("Last Order ID: %d", static_cast<int>(s.lastOrderId));
    LogLine("MenuDef Count: %d", GetMenuDefCount());
    LogLine("Current Obj Handle: %d", static_cast<int>(GetSyncedHandleCursor()));
    LogLine("Thread Sync Time: %d", static_cast<int>(session.GetGameTime()));
    LogLine("AI Checksum: %d", static_cast<int>(GetAiServices().GetSyncHash()));
    LogLine("Path Checksum: %d", static_cast<int>(GetPathStats().checksum));
    LogLine("ObjectDefs Checksum: %d", static_cast<int>(GetObjectDefsChecksum()));
    LogLine("Map Checksum: %d", static_cast<int>(s.mapChecksum));
    LogLine("Tick Duration: %d", static_cast<int>(session.GetTickLength()));
    // Hexadecimal keeps the two halves of a value apart: 003400AB means 34 for the summed parts
    // and AB for the exploration. Once CheckSync has cleared the exploration bytes, the last two
    // digits are 00.
    for (int p2 = 0; p2 < kSyncPlayers; ++p2)
        if (session.GetPresentMask() & (1u << p2))
            LogLine("Player %d Checksum: %08X", p2, s.values[p2]);
    LogLine("%s", "");
}

void LogPlayers() {
    LogTitle("PLAYERS");
    // Setup 0 is passed over, as are setups not in use, so the numbers in the log can have gaps.
    for (int n = 1; n < kPlayerSetupCount; ++n) {
        const tagPlayerSetup* record = GetPlayerSetup(n);
        if (!record || !record->inUse)
            continue;
        LogLine("Player: %d", n);
        LogLine("Name: %s", record->name);
        LogLine("Team: %d", record->team);
        LogLine("Human: %s", YesNo(record->controller == kControllerPerson));
        LogLine("Loser: %s", YesNo(record->defeated));
        LogLine("Resign: %s", YesNo(record->resigned));
        LogLine("Disconnect: %s", YesNo(record->gone));
        LogLine("Win: %s", YesNo(record->won));
        LogLine("Lose: %s", YesNo(record->out));
        LogLine("%s", "");
    }
}

// The result points either to a fixed name or into the caller's buffer, so the buffer must live as
// long as the result is used. Race 2 gives "Arabian", race 7 gives "7".
const char* RaceName(std::uint8_t race, char (&buffer)[16]) {
    static const char* const kNames[] = {"None", "European", "Arabian"};
    if (race < sizeof kNames / sizeof kNames[0])
        return kNames[race];
    std::snprintf(buffer, sizeof buffer, "%d", race);
    return buffer;
}

// A text field of the kingdom record, which need not hold its terminator.
std::string FieldText(const char* field, std::size_t size) {
    // Stops at the first zero byte or at the end of the field, whichever comes first, so a
    // completely filled field is not read past its end.
    std::size_t n = 0;
    while (n < size && field[n])
        ++n;
    return std::string(field, n);
}

void LogKingdoms() {
    LogTitle("KINGDOMS");
    for (std::uint32_t k = 1; k < kKingdomCount; ++k) {
        const TKingdom* kingdom = GetKingdom(k);
        if (!kingdom)
            continue;
        // Fields are read by value: the packed record may misalign them.
        const TKingdom r = *kingdom;
        char race[16];
        const ObjList* buildings = GetKingdomBuildings(k);
        const ObjList* units = GetKingdomUnits(k);
        const CTreasury* treasury = GetKingdomTreasury(k);
        // A kingdom without a treasury is logged with amounts of 0, just as missing building and
        // unit lists count as 0.
        auto amount = [treasury](int resource) {
            return treasury ? static_cast<int>(treasury->GetAmount(resource)) : 0;
        };
        LogLine("Kingdom: %d", static_cast<int>(k));
        LogLine("Flags: %d", r.flags);
        LogLine("AI Flags: %d", r.aiFlags);
        LogLine("Player: %s", FieldText(r.player, sizeof r.player).c_str());
        LogLine("Race: %s", RaceName(r.race, race));
        LogLine("Buildings: %d", buildings ? static_cast<int>(buildings->GetCount()) : 0);
        LogLine("Units: %d", units ? static_cast<int>(units->GetCount()) : 0);
        LogLine("Treasury: %d, %d, %d, %d", amount(kResourceGold), amount(kResourceStone),
                amount(kResourceFood), amount(kResourceWood));
        LogLine("Population: %d of %d", r.population, r.housingCapacity);
        LogLine("Pop Limit: %d", r.popLimit);
        LogLine("AI Script: %s", FieldText(r.aiScript, sizeof r.aiScript).c_str());
        LogLine("Start Point: %d, %d", r.startX, r.startY);
        LogLine("Peon Res Amount: %d, %d, %d, %d", static_cast<int>(r.peonResAmount[0]),
                static_cast<int>(r.peonResAmount[1]), static_cast<int>(r.peonResAmount[2]),
                static_cast<int>(r.peonResAmount[3]));
        LogLine("Ore Floatation: %d", r.oreFloatation);
        LogLine("Crusade Anchor: %d", r.crusadeAnchor);
        LogLine("Castles: %d", r.castles);
        LogLine("Max Exp: %d", r.maxExp);
        LogLine("Exp Speed: %d", r.expSpeed);
        LogLine("Hand Attack Bonus: %d", r.handAttackBonus);
        LogLine("Range Attack Bonus: %d", r.rangeAttackBonus);
        LogLine("Defence Bonus: %d", r.defenceBonus);
        LogLine("Siege Attack Bonus: %d", r.siegeAttackBonus);
        LogLine("Nobility: %s", YesNo(r.nobility));
        LogLine("Hero vs Hero Bonus: %d", r.heroVsHeroBonus);
        LogLine("HP Bonus: %d", r.hpBonus);
        LogLine("Heal Range: %d", r.healRange);
        LogLine("Priest Attack Bonus: %d", r.priestAttackBonus);
        LogLine("Mercenaries allowed: %s", YesNo(r.mercenariesAllowed));
        LogLine("Hero recruit: %s", YesNo(r.heroRecruit));
        LogLine("Mercenaries Bonus: %d", r.mercenariesBonus);
        LogLine("Loan Amount: %d", r.loanAmount);
        LogLine("Loan Res Type: %d", r.loanResType);
        LogLine("Trade Debit: %d", r.tradeDebit);
        LogLine("Markets: %d", r.markets);
        LogLine("Obj In Ships: %d", r.objInShips);
        LogLine("Cow Poaching: %s", YesNo(r.cowPoaching));
        LogLine("Manna Restoration: %d", r.mannaRestoration);
        LogLine("Trade Items: %s", YesNo(r.tradeItems));
        LogLine("Kung Fu Exp: %d", r.kungFuExp);
        LogLine("Monk Init Exp: %d", r.monkInitExp);
        LogLine("Kung Fu: %s", YesNo(r.kungFu));
        LogLine("Trade Profit: %d", r.tradeProfit);
        LogLine("Heal: %d", static_cast<int>(r.heal));
        LogLine("Spy Count: %d", r.spyCount);
        LogLine("Can Rescue: %s", YesNo(r.canRescue));
        LogLine("%s", "");
    }
}

void LogMapData() {
    LogTitle("MAP DATA");
    LogLine("Exploration: %s", GetGameSettings().exploreAll ? "Everything explored" : "By sight");
    int blocked[3] = {};
    int moving[3] = {};
    int freeTiles = 0;
    int pathArea = 0;
    const std::int16_t size = GetMapSize();
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            // A tile counts once in every layer that blocks it, but is free only when no layer
            // does. One blocked on the ground and in the air adds 1 to blocked[1] and to
            // blocked[2] and nothing to freeTiles. Reserved bits count as moving and do not make a
            // tile taken.
            bool taken = false;
            for (int layer = 0; layer < 3; ++layer) {
                if (cell->word & kCellBlockedBits[layer]) {
                    ++blocked[layer];
                    taken = true;
                }
                if (cell->word & kCellReservedBits[layer])
                    ++moving[layer];
            }
            if (!taken)
                ++freeTiles;
            if (((cell->word2 & kCellAreaMask) >> kCellAreaShift) != kNoArea)
                ++pathArea;
        }
    }
    // Layer 1 is the ground, 0 the water, 2 the air.
    LogLine("Ground Objects: %d", blocked[1]);
    LogLine("Ground Moving: %d", moving[1]);
    LogLine("Water Objects: %d", blocked[0]);
    LogLine("Water Moving: %d", moving[0]);
    LogLine("Air Objects: %d", blocked[2]);
    LogLine("Air Moving: %d", moving[2]);
    LogLine("Free Tiles: %d", freeTiles);
    LogLine("Path Area: %d", pathArea);
    LogLine("%s", "");
}

void LogAi() {
    // Without an AI manager the whole section is left out, its title included.
    if (!GetAiServices().HasAiManager())
        return;
    LogTitle("AI");
    GetAiServices().WriteSyncLog();
    LogLine("%s", "");
}

void LogObjects() {
    LogTitle("OBJECTS");
    const TObjectHandle highest = GetHighestHandleInUse();
    // Handles run from 1 up to and including the highest; unused ones give null and are skipped.
    // The counter has 32 bits, so it can step past a highest handle of 65535 and end the loop.
    for (std::uint32_t handle = 1; handle <= highest; ++handle)
        if (CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(handle)))
            object->DumpDebugInfo();
    LogLine("%s", "");
}

void LogDiplomacy() {
    static const struct {
        std::uint32_t bit;
        const char* word;
    } kWords[] = {
        {kDiploEnemy, "Enemy"},
        {kDiploNeutral, "Neutral"},
        {kDiploAlly, "Ally"},
        {kDiploWantEnemy, "WantEnemy"},
        {kDiploWantNeutral, "WantNeutral"},
        {kDiploWantAlly, "WantAlly"},
        {kDiploSharedVision, "SharedVision"},
        {kDiploSharedResources, "SharedResources"},
        {kDiploSharedUnits, "SharedUnits"},
        {kDiploSharedVictory, "SharedVictory"},
    };
    LogTitle("DIPLOMACY");
    for (std::uint32_t a = 1; a <= 8; ++a) {
        // Both directions of a pair get a line, since the flags of a towards b are looked up
        // separately from those of b towards a. Eight kingdoms give up to 56 lines.
        for (std::uint32_t b = 1; b <= 8; ++b) {
            if (a == b || !GetKingdom(a) || !GetKingdom(b))
                continue;
            const std::uint32_t flags = GetDiplomacy(a, b);
            std::string line = "Player " + std::to_string(a) + " - Player " + std::to_string(b) + ": ";
            // Flags combine, so the words of all set bits are joined: kDiploAlly with
            // kDiploSharedVision reads "Ally SharedVision".
            for (const auto& w : kWords) {
                if (flags & w.bit) {
                    line += w.word;
                    line += ' ';
                }
            }
            LogLine("%s", line.c_str());
        }
    }
}

} // namespace

TSyncState& GetSyncState() {
    return g_sync.state;
}

// The map checksum and the last order id survive the reset, so SetMapChecksum may be called before
// or after it. Everything else goes back to its default, except the countdown, which gets its
// start value.
void ResetSyncState() {
    TSyncState& s = g_sync.state;
    const std::uint32_t mapChecksum = s.mapChecksum;
    const std::uint32_t lastOrderId = s.lastOrderId;
    s = TSyncState{};
    s.mapChecksum = mapChecksum;
    s.lastOrderId = lastOrderId;
    s.countdown = kSyncCountdownStart;
}

// Adds up selected bit fields of both words of each cell; a change in bits 11 to 15 or bit 29 of
// the first word does not show. A first word of 0x00010405 with an empty second word adds 5 + 1 +
// 1 = 7. As a plain sum it does not depend on the order of the cells, and two changes can cancel
// each other out.
std::uint32_t ComputeMapChecksum() {
    std::uint32_t sum = 0;
    const std::int16_t size = GetMapSize();
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            const std::uint32_t a = cell->word;
            const std::uint32_t b = cell->word2;
            sum += (a & 0x3FF) + ((a >> 10) & 1) + ((a >> 16) & 1) + ((a >> 19) & 0x3FF) + ((a >> 30) & 1) +
                   ((a >> 31) & 1) + ((a >> 17) & 3) + (b & 0x1FF) + ((b >> 9) & 0xFF);
        }
    }
    return sum;
}

void SetMapChecksum(std::uint32_t checksum) {
    g_sync.state.mapChecksum = checksum;
}

// More than a query: it makes a random draw and replaces lastParts, which the desync log and
// LogSyncValue read afterwards. Every machine has to call it at the same point of the same tick,
// or the values differ although the games agree.
std::uint32_t ComputeSyncValue(const TNetSession& session) {
    TSyncState& s = g_sync.state;
    TSyncValueParts p;
    p.random = static_cast<std::uint32_t>(GetGameRandom(0, 255, kSyncRandomTag));
    // The game time of the tick: the time up to which every machine runs
    // the scheduler before the next tick, the same everywhere.
    p.threadTime = session.GetGameTime();
    p.tickLength = session.GetTickLength();
    p.menuDefs = static_cast<std::uint32_t>(GetMenuDefCount());
    p.handleCounter = GetSyncedHandleCursor();
    p.aiHash = GetAiServices().GetSyncHash();
    // The stored checksum is used, not a new pass over the map, so the value reflects the map as
    // it was when SetMapChecksum was last called.
    p.mapChecksum = s.mapChecksum;
    p.pathChecksum = static_cast<std::uint32_t>(GetPathStats().checksum);
    p.lastOrderId = s.lastOrderId;
    // After an exploration difference has been explained, this part stays 0, so that it cannot
    // raise the alarm again.
    p.fogSum = s.mapByteSwitch ? 0 : FogSum();
    s.lastParts = p;
    // Bits 16 to 23 hold the summed parts and bits 0 to 7 the exploration. A sum of 0x1234 and a
    // fogSum of 0x2AB give 0x003400AB. The separate bytes let CheckSync tell an exploration
    // difference from the others.
    return ((SumParts(p) & 0xFF) << 16) | (p.fogSum & 0xFF);
}

// Returns 0 when the present players agree, else kSyncCountdownAfterDesync, even when the
// difference was only one of exploration. Players missing from the present mask are ignored, so
// old values in their slots do no harm.
std::uint32_t CheckSync(TNetSession& session) {
    TSyncState& s = g_sync.state;
    const WORD present = session.GetPresentMask();
    auto isPresent = [present](int p) { return (present & (1u << p)) != 0; };

    bool explained = false;
    // Compares the low bytes, the exploration part, against those of the first present player. The
    // switch makes this a single event until the state is reset.
    if (!s.mapByteSwitch) {
        int first = -1;
        bool differ = false;
        for (int p = 0; p < kSyncPlayers; ++p) {
            if (!isPresent(p))
                continue;
            if (first < 0)
                first = p;
            else if ((s.values[p] & 0xFF) != (s.values[first] & 0xFF))
                differ = true;
        }
        // Clearing the low bytes lets the comparison below judge the remaining parts alone.
        // 0x00340010 and 0x00340011 both become 0x00340000, so the difference counts as explained;
        // 0x00340010 and 0x00350011 still differ afterwards and are treated as a real desync.
        if (differ) {
            s.mapByteSwitch = 1;
            explained = true;
            for (std::uint32_t& value : s.values)
                value &= ~0xFFu;
        }
    }

    // The distinct values in the order first met, with their counts.
    std::uint32_t distinct[kSyncPlayers] = {};
    int counts[kSyncPlayers] = {};
    int distinctCount = 0;
    for (int p = 0; p < kSyncPlayers; ++p) {
        if (!isPresent(p))
            continue;
        int i = 0;
        // A linear search is enough, as there are at most kSyncPlayers distinct values, which is
        // also the size of both arrays.
        while (i < distinctCount && distinct[i] != s.values[p])
            ++i;
        if (i == distinctCount)
            distinct[distinctCount++] = s.values[p];
        ++counts[i];
    }
    if (distinctCount < 2 && !explained)
        return 0;

    // Written before anyone leaves, so that the log shows the session with the players who were
    // compared.
    WriteDesyncLog(session);

    // Only the exploration differed: the player gets a message and nobody has to leave.
    if (distinctCount < 2) {
        GetInterfaceServices().AddStringMessage(kErrorSection, kExplainedDesyncKey, "");
        SetLogFolderNumber(GetLogFolderNumber() + 1);
        return kSyncCountdownAfterDesync;
    }

    // The strict comparison lets the value met first win a tie, which is that of the lowest
    // present player number. The values X, Y, Y give the counts 1 and 2, so player 0 leaves; with
    // just X and Y player 1 leaves. Machines holding the same values therefore reach the same
    // verdict.
    int majority = 0;
    for (int i = 1; i < distinctCount; ++i)
        if (counts[i] > counts[majority])
            majority = i;
    const WORD local = session.GetLocalPlayer();
    // The range test comes first because the local player number is used as an index.
    const bool leaves = local < kSyncPlayers && s.values[local] != distinct[majority];
    // Every machine says what happened; the one that differs also says that
    // it is the one leaving, in a paragraph of its own: the message box
    // breaks its lines at carriage returns (and drops line feeds). (Each
    // text is kept before the next look-up.)
    // The players are told once: the values keep differing at every check
    // until the minority has gone, and a player who reads the first box must
    // not find a pile of them. The same players running apart again, after
    // someone left, is news again.
    const bool told = s.desyncToldPresent != 0 && s.desyncToldPresent == present;
    s.desyncToldPresent = present;
    std::string text = StringOf(kErrorSection, kNetDesyncKey);
    if (leaves) {
        const std::string left = StringOf(kErrorSection, kNetDesyncLeftKey);
        if (!left.empty())
            text += "\r\n\r\n" + left;
        // The machine that differs leaves first: its goodbye reaches the
        // others while its player reads, and its end comes behind the box.
        if (!session.IsLeaving()) {
            LeavePlayer(session, local);
            ShowLeftGameScreen(kNetDesyncLeftLabel);
        }
    }
    if (!told)
        SystemMessageBox(text.c_str());
    return kSyncCountdownAfterDesync;
}

// Opens the log for the section writers, which work only inside the callback below. A later call
// with the same path replaces the earlier log.
void WriteDesyncLog(const TNetSession& session) {
    DebugLogPrintf("------- NET DESYNC\n");
    std::string path;
    CreateDirectoryPath(GetLogsFolderPath());
    // With separate log folders the player number goes into the name, so player 2 writes
    // sync2.log. The names are appended directly, so both folder paths have to end in a separator.
    if (HasSeparateLogFolder()) {
        CreateDirectoryPath(GetRunLogFolderPath());
        path =
            std::string(GetRunLogFolderPath()) + "sync" + std::to_string(session.GetLocalPlayer()) + ".log";
    } else {
        path = std::string(GetLogsFolderPath()) + "sync.log";
    }
    // The log is whole or absent: written beside its name and put in place
    // once complete (the write owns and closes the file).
    VfsWriteReplacing(path.c_str(), [&session](CFile* file) -> TError {
        // From here on the section writers and WriteDesyncLogText reach the file through
        // g_sync.log.
        g_sync.log.reset(file);
        LogCommon(session);
        LogPlayers();
        LogKingdoms();
        LogMapData();
        LogAi();
        LogObjects();
        LogTitle("TICK INFORMATION");
        LogDiplomacy();
        // Gives the file up without closing it, since its owner closes it after the callback;
        // keeping it would destroy it twice. The pointer is null again, so later texts are
        // dropped. An early return added above would need the same release.
        g_sync.log.release();
        return nullptr;
    });
}

void WriteDesyncLogText(const char* text) {
    WriteRaw(text);
}

bool IsDesyncLogOpen() {
    return g_sync.log != nullptr;
}

namespace {
std::FILE* g_syncValueLog = nullptr;
} // namespace

// An earlier log is closed first, even when the new path is null or empty and the call then fails.
// An existing file at the path is emptied.
bool OpenSyncValueLog(const char* path) {
    CloseSyncValueLog();
    if (!path || !*path)
        return false;
    g_syncValueLog = std::fopen(path, "w");
    return g_syncValueLog != nullptr;
}

void CloseSyncValueLog() {
    if (g_syncValueLog)
        std::fclose(g_syncValueLog);
    // Cleared so that a second close does nothing and the logging functions see that no file is
    // open.
    g_syncValueLog = nullptr;
}

bool IsSyncValueLogOpen() {
    return g_syncValueLog != nullptr;
}

// The parts come from lastParts, so call this after the ComputeSyncValue that produced the value
// and before the next one. The columns are tick, value in hexadecimal, random, game time, handle
// cursor, AI hash, path checksum, last order id and exploration sum. Tick length, menu definition
// count and map checksum enter the value but have no column.
void LogSyncValue(std::uint32_t tick, std::uint32_t value) {
    if (!g_syncValueLog)
        return;
    const TSyncValueParts& p = g_sync.state.lastParts;
    std::fprintf(g_syncValueLog, "%u %08X %u %u %u %u %u %u %u\n", tick, value, p.random, p.threadTime,
                 p.handleCounter, p.aiHash, p.pathChecksum, p.lastOrderId, p.fogSum);
    // Flushed line by line, so the lines written so far reach the file even if the program ends
    // abruptly.
    std::fflush(g_syncValueLog);
}

void LogSyncPlayerGone(std::uint32_t slot, std::uint32_t tick, std::uint32_t tickLength) {
    if (!g_syncValueLog)
        return;
    // The leading word sets these lines apart from value lines, which begin with a number: slot 3
    // at tick 1200 with length 50 gives "gone 3 1200 50".
    std::fprintf(g_syncValueLog, "gone %u %u %u\n", slot, tick, tickLength);
    std::fflush(g_syncValueLog);
}
