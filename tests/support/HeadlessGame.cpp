/*
 * Runs a whole game without a window. The constructor sets up the program-wide session, player,
 * rule and platform state over a terminal in memory, StartMap or LoadGame opens a session, and
 * Frame advances the terminal's clock and steps that session; the Run methods repeat Frame up to a
 * limit. Orders go in as a default action, as a packet executed at once or as a packet scheduled
 * with the session. Because the state is program-wide, one CHeadlessGame has to end before the
 * next begins.
 */
#include "tests/support/HeadlessGame.h"

#include "engine/graphics/Bitmap.h"
#include "game/net/NetSession.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Peon.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/objects/core/UnitServices.h"
#include "game/session/AiLink.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandPackets.h"
#include "game/session/CommandLine.h"
#include "game/session/Conversation.h"
#include "game/session/Demo.h"
#include "game/app/GameMain.h"
#include "game/session/GamePlatformServices.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SavedGameModules.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScenarioLoader.h"
#include "game/session/SyncCheck.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/MapFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kTerminalWidth = 640;
constexpr int kTerminalHeight = 480;
constexpr std::int16_t kCellPixels = 32;

// The counters that making and ending objects change start at 0 in every
// game, as after loading.
void ResetDefinitionCounters() {
    // Each block has room for kObjDefsPerBlock definitions, of which the first g_wObjDefCount are
    // reset: entry 3 of block 1 is at kObjDefsPerBlock + 3.
    for (int block = 0; block < kObjDefBlocks; ++block) {
        for (int i = 0; i < g_wObjDefCount; ++i) {
            TObjectDef& def = g_pObjDef[block * kObjDefsPerBlock + i];
            def.created = def.destroyed = def.reserved = def.alive = def.doneMark = 0;
        }
    }
}

// The result depends on the order of the values, since each step folds in the shifted digest so
// far. The constant lets a zero count too: mixing 0 into 0 gives the constant itself.
std::uint64_t Mix(std::uint64_t digest, std::uint64_t value) {
    digest ^= value + 0x9E3779B97F4A7C15ull + (digest << 6) + (digest >> 2);
    return digest;
}

// The pointers are copied out, so a caller can go through them while orders change the list. The
// objects stay owned by the game, and a null list gives an empty result.
std::vector<CWVisualObject*> ListObjects(const ObjList* list) {
    std::vector<CWVisualObject*> objects;
    if (!list)
        return objects;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = list->First(it); object; object = list->Next(it))
        objects.push_back(object);
    return objects;
}

} // namespace

// An early return leaves m_ready false, which callers have to check through IsReady before they
// start a map. The definitions come first because the counters reset next are part of them.
CHeadlessGame::CHeadlessGame(int players) {
    InitGameSessionState();
    InitPlayerSetupTable();
    InitStartSettings();
    if (!LoadStarterDefinitions())
        return;
    ResetDefinitionCounters();
    m_files = std::make_unique<CStarterFileSystemScope>();
    if (!m_files->IsMounted())
        return;
    m_terminal = std::make_unique<CMemoryTerminal>(nullptr, kTerminalWidth, kTerminalHeight, PIXEL_KIND_565);
    m_terminal->AdvanceTime(1000);
    GetProgramState().terminal = m_terminal.get();
    GetProgramState().useNativeMessageBox = 1;
    InstallScenarioLoader();
    // The display's and terrain's services as the program installs them.
    InstallGamePlatformServices();
    InitRules();

    static const char* const kNames[] = {"Ann", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
    TPlayerSetupTable& table = GetPlayerSetupTable();
    // Every slot is filled in, used or not, so SetPlayers can later turn one on by its flag alone.
    // The civilisations go round 1, 2, 3, so player 4 has 1 again. The name table's eight entries
    // are the limit for kMaxPlayers.
    for (int n = 1; n <= kMaxPlayers; ++n) {
        tagPlayerSetup* p = GetPlayerSetup(n);
        p->playerNumber = static_cast<std::uint8_t>(n);
        p->inUse = n <= players ? 1 : 0;
        p->civilisation = static_cast<std::uint8_t>(1 + (n - 1) % 3);
        p->colour = static_cast<std::uint8_t>(n);
        p->team = kTeamNone;
        p->controller = kControllerPerson;
        std::strcpy(p->name, kNames[n - 1]);
    }
    table.playerCount = static_cast<std::uint16_t>(players);
    table.localPlayer = 1;
    m_ready = true;
}

CHeadlessGame::~CHeadlessGame() {
    // The game ends first, while the services, the rules and the terminal it was running on are
    // still in place.
    DestroyGame();
    FreeSessionData();
    SetScenarioLoaded(false);
    ResetSyncState();
    SetMapChecksum(0);
    SetNetServices(nullptr);
    RemoveGameSessionServices();
    RemoveGamePlatformServices();
    RemoveScenarioLoader();
    FreeRules();
    InitDemoState();
    ResetSavedGameModules();
    // The program state only borrows the terminal, so its pointer is cleared before m_terminal is
    // destroyed below.
    GetProgramState().terminal = nullptr;
    InitProgramState();
    InitGameSessionState();
    InitPlayerSetupTable();
    InitStartSettings();
    DoneGameRandom();
    // m_ready implies that the definitions were loaded; without them there may be no table to
    // reset.
    if (m_ready)
        ResetDefinitionCounters();
    m_terminal.reset();
    m_files.reset();
}

// Returns 0 on success and 1 when the map can't be opened; other values come from CreateGame. The
// name has neither folder nor extension.
int CHeadlessGame::StartMap(const char* name) {
    tagMapHandle* map = OpenMapFile((std::string("MAPS\\") + name + ".wmp").c_str());
    if (!map)
        return 1;
    return CreateGame(map, nullptr, nullptr);
}

int CHeadlessGame::LoadGame(const std::string& path) {
    return LoadSavedGame(path.c_str());
}

std::uint32_t CHeadlessGame::SaveGame(const std::string& path) {
    // The game is paused around the save and resumed whatever the result, so a failed save doesn't
    // leave it held.
    PauseGame(kPauseNetSession | kPauseNoNotice, 0);
    const std::uint32_t result = SaveCurrentGame(path.c_str(), "Headless");
    ResumeGame();
    return result;
}

std::uint32_t CHeadlessGame::CurrentTick() const {
    const TNetSession* session = GetGameSessionState().netSession;
    return session ? session->GetCurrentTick() : 0;
}

std::uint32_t CHeadlessGame::TickLength() const {
    const TNetSession* session = GetGameSessionState().netSession;
    return session ? session->GetTickLength() : 0;
}

// Returns false once there is no session, which is what ends the Run loops when a game is over.
bool CHeadlessGame::Frame() {
    const TNetSession* session = GetGameSessionState().netSession;
    if (!session)
        return false;
    const std::uint32_t tick = session->GetCurrentTick();
    m_terminal->AdvanceTime(m_frameMs);
    StepGameSession(m_terminal->GetTime());
    if (m_answer)
        m_phrasesChosen += AnswerConversations();
    // The session is looked up again because the step may have ended it, and the earlier pointer
    // would then be stale.
    const TNetSession* after = GetGameSessionState().netSession;
    if (!after)
        return false;
    // Only a frame that changes the tick is recorded. If one frame passes several ticks, the
    // history gets just the last of them.
    if (m_keepHistory && after->GetCurrentTick() != tick) {
        const std::uint8_t local = GetPlayerSetupTable().localPlayer;
        TTick record;
        // Players count from 1 and the sync values from 0, so player 1 reads values[0]. A local
        // player outside the range records 0.
        record.sync = local >= 1 && local <= kSyncPlayers ? GetSyncState().values[local - 1] : 0;
        record.world = WorldDigest();
        m_history[after->GetCurrentTick()] = record;
    }
    return true;
}

namespace {

// A paused game holds its ticks until someone resumes it: nobody does here.
bool SessionPaused() {
    const TNetSession* session = GetGameSessionState().netSession;
    return session && session->IsPaused();
}

// A conversation shows its balloons.
bool ConversationOpen() {
    for (std::uint16_t i = 0; i < GetConversationCount(); ++i)
        if (const Conversation* c = GetConversation(i); c && c->GetBalloons().GetCount() != 0)
            return true;
    return false;
}

} // namespace

// Picks the first phrase of the first balloon in the first conversation that shows one, and
// returns how many phrases were chosen. The search starts afresh after each choice, because
// HandleEntry can replace the balloons and end the conversation.
int AnswerConversations() {
    int chosen = 0;
    // A phrase's follow-ups come as new balloons: the talk goes on until it
    // ends (a bound keeps a conversation that loops from holding the game).
    for (int step = 0; step < 64; ++step) {
        const TSayBalloon* balloon = nullptr;
        Conversation* open = nullptr;
        for (std::uint16_t i = 0; i < GetConversationCount() && !balloon; ++i) {
            Conversation* c = GetConversation(i);
            if (c && c->GetBalloons().GetCount() != 0) {
                open = c;
                balloon = static_cast<const TSayBalloon*>(c->GetBalloons().GetHeadNode()->item);
            }
        }
        // A balloon without phrases ends the whole call, even if a later conversation has
        // something to choose.
        if (!balloon || balloon->phrases.empty())
            break;
        open->HandleEntry(kConvEntryChosen, balloon->phrases.front());
        ++chosen;
    }
    return chosen;
}

// Unlike RunTicks and RunFor, this doesn't stop for a pause: the terminal's clock goes on for the
// full count while a session exists.
void CHeadlessGame::RunFrames(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && Frame(); ++i) {
    }
}

// A pause with an open conversation doesn't count as held when answering is on, since the next
// Frame chooses a phrase and may let the game go on.
bool CHeadlessGame::Held() const {
    return SessionPaused() && !(m_answer && ConversationOpen());
}

void CHeadlessGame::RunTicks(std::uint32_t count) {
    // The end is an absolute tick: from tick 100 a count of 50 runs to 150, or past it if the last
    // frame takes several ticks. Without a session the tick reads 0 and Frame stops the loop.
    const std::uint32_t end = CurrentTick() + count;
    while (CurrentTick() < end && !Held() && Frame()) {
    }
}

void CHeadlessGame::RunFor(std::uint32_t ms) {
    // Measured in the session's game time, not the terminal's time, so the number of frames needed
    // can vary with the game.
    const std::uint32_t end = GetSessionGameTime() + ms;
    while (GetSessionGameTime() < end && !Held() && Frame()) {
    }
}

bool CHeadlessGame::Order(CWVisualObject& unit, std::int16_t cellX, std::int16_t cellY) {
    // The order is aimed at the middle of the cell in pixels: cell 3 gives 3 * 32 + 16 = 112. The
    // result fits 16 bits up to cell 1023.
    return IssueDefaultActionFor(&unit, static_cast<std::int16_t>(cellX * kCellPixels + kCellPixels / 2),
                                 static_cast<std::int16_t>(cellY * kCellPixels + kCellPixels / 2));
}

namespace {

// The default action packet of the first unit at a cell (its centre) for all
// the units; empty when the unit has none there.
std::vector<std::uint8_t> OwnerDefaultActionPacket(const std::vector<CWVisualObject*>& units,
                                                   std::int16_t cellX, std::int16_t cellY) {
    if (units.empty() || !units.front())
        return {};
    const std::int16_t x = static_cast<std::int16_t>(cellX * kCellPixels + kCellPixels / 2);
    const std::int16_t y = static_cast<std::int16_t>(cellY * kCellPixels + kCellPixels / 2);
    CWVisualObject& first = *units.front();
    std::uint16_t program = 0;
    TObjectHandle target = 0;
    // The point holds x in the low and y in the high 16 bits: cell (3, 2) is pixel (112, 80),
    // packed as 0x00500070. The casts to unsigned keep a negative x from spreading its sign into
    // y.
    const std::uint32_t point =
        static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
    if (!GetUnitServices().GetDefaultAction(first, point, program, target) || program == 0)
        return {};
    // The first unit's program and target serve for the whole group. Only that first pointer was
    // checked for null, so the rest must be valid.
    std::vector<TObjectHandle> handles;
    for (const CWVisualObject* unit : units)
        handles.push_back(unit->GetHandle());
    return BuildDefaultActionPacket(handles, x, y, target, program);
}

} // namespace

// Carries the order out at once for the kingdom that owns the first unit, whoever the local player
// is. A packet that isn't empty proves that there is a first unit, so the packet test must stay
// ahead of front(). Kingdom 0 is refused, as it would give slot -1.
bool CHeadlessGame::OrderAsOwner(const std::vector<CWVisualObject*>& units, std::int16_t cellX,
                                 std::int16_t cellY) {
    const std::vector<std::uint8_t> packet = OwnerDefaultActionPacket(units, cellX, cellY);
    // The executor takes player slots from 0, kingdoms from 1.
    return !packet.empty() && units.front()->kingdom >= 1 &&
           ExecuteCommandPacket(static_cast<WORD>(units.front()->kingdom - 1), packet.data(), packet.size());
}

// Takes the same packet as OrderAsOwner but leaves its execution to the session, so it needs a
// running session and the world hasn't changed yet when it returns.
bool CHeadlessGame::ScheduleOrderAsOwner(const std::vector<CWVisualObject*>& units, std::int16_t cellX,
                                         std::int16_t cellY) {
    TNetSession* session = GetGameSessionState().netSession;
    const std::vector<std::uint8_t> packet = OwnerDefaultActionPacket(units, cellX, cellY);
    return session && !packet.empty() && units.front()->kingdom >= 1 &&
           session->ScheduleCommand(packet.data(), 0xFFFFFFFFu, units.front()->kingdom - 1u);
}

std::vector<CWVisualObject*> CHeadlessGame::Units(std::uint8_t kingdom) const {
    return ListObjects(GetKingdomUnits(kingdom));
}

std::vector<CWVisualObject*> CHeadlessGame::Buildings(std::uint8_t kingdom) const {
    return ListObjects(GetKingdomBuildings(kingdom));
}

// Whatever isn't of the worker class counts as a soldier here, whether it can fight or not.
std::vector<CWVisualObject*> CHeadlessGame::Soldiers(std::uint8_t kingdom) const {
    constexpr std::uint16_t kWorkerClass = 1;
    std::vector<CWVisualObject*> soldiers;
    for (CWVisualObject* unit : Units(kingdom))
        if (unit->GetClassId() != kWorkerClass)
            soldiers.push_back(unit);
    return soldiers;
}

int CHeadlessGame::SendArmiesAcross(std::uint8_t kingdoms) {
    int sent = 0;
    for (std::uint8_t k = 1; kingdoms > 0 && k <= kingdoms; ++k) {
        const std::vector<CWVisualObject*> enemies =
            Soldiers(static_cast<std::uint8_t>((k - 1 + kingdoms / 2) % kingdoms + 1));
        // Counts the kingdoms whose order was accepted, not the units. A kingdom with no soldiers
        // yields an empty packet and isn't counted.
        if (!enemies.empty() && OrderAsOwner(Soldiers(k), enemies.front()->tileX, enemies.front()->tileY))
            ++sent;
    }
    return sent;
}

void CHeadlessGame::SetPlayers(int players) {
    for (int n = 1; n <= kMaxPlayers; ++n)
        GetPlayerSetup(n)->inUse = n <= players ? 1 : 0;
    GetPlayerSetupTable().playerCount = static_cast<std::uint16_t>(players);
}

// Two games that agree give the same digest, so a difference shows that they have drifted apart.
// The handle is mixed in as well, so the same object under another handle changes the result.
std::uint64_t CHeadlessGame::WorldDigest() {
    std::uint64_t digest = 0;
    // (The highest handle is a scan of the whole table: looked up once.)
    // Only the synchronised objects count: the fakes that the fog leaves of
    // buildings for the local player take local handles, in the order that
    // this machine's view made them, and a loaded game makes them anew.
    const TObjectHandle highest = std::min(GetHighestHandleInUse(), kLastSyncedHandle);
    // The test for 0 ends the loop if the handle wraps round after its largest value.
    for (TObjectHandle h = kFirstSyncedHandle; h != 0 && h <= highest; ++h) {
        CWVisualObject* object = GetObjectByHandle(h);
        if (!object)
            continue;
        digest = Mix(digest, h);
        digest = Mix(digest, object->GetSyncChecksum());
        // The cast gives a negative coordinate a fixed 16-bit form: -1 is mixed in as 65535.
        digest = Mix(digest, static_cast<std::uint16_t>(object->tileX));
        digest = Mix(digest, static_cast<std::uint16_t>(object->tileY));
    }
    digest = Mix(digest, GetGameRandomState());
    if (const CThreadManager* manager = GetThreadManager())
        digest = Mix(digest, manager->GetCount());
    if (const TNetSession* session = GetGameSessionState().netSession)
        digest = Mix(digest, session->GetGameTime());
    return digest;
}

// Returns the path when the save was written and an empty string on any failure, so the caller can
// test the result alone.
std::string SaveStartedMap(const std::string& path, const char* map, std::uint32_t ticks, bool explored) {
    CHeadlessGame game;
    if (!game.IsReady())
        return "";
    // The settings are changed after the game object is made, because its constructor resets them,
    // and before StartMap, so that the new game starts with them. They are put back whether or not
    // the save succeeds.
    TStartSettings& start = GetStartSettings();
    const auto exploreMap = start.exploreMap;
    const auto fogOfWar = start.fogOfWar;
    if (explored) {
        start.exploreMap = 1;
        start.fogOfWar = 0;
    }
    bool saved = false;
    if (game.StartMap(map) == 0) {
        game.RunTicks(ticks);
        saved = game.SaveGame(path) == 0;
    }
    start.exploreMap = exploreMap;
    start.fogOfWar = fogOfWar;
    return saved ? path : "";
}

// Looks at the tree's cell and its eight neighbours, so x and y should be at least one cell inside
// the map's edge. The tree needs a passable neighbour and no standing tree in the three cells of
// the row below.
bool IsChoppableTree(int x, int y, std::uint8_t kingdom) {
    if (!IsStandingTree(x, y))
        return false;
    bool beside = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dy == 1 && IsStandingTree(x + dx, y + dy))
                return false;
            // Each of the nine cells is tested at its upper left and lower right corners for the
            // given kingdom, and one unexplored corner rules the tree out.
            if (!IsCornerExplored(x + dx, y + dy, kingdom) ||
                !IsCornerExplored(x + dx + 1, y + dy + 1, kingdom))
                return false;
            beside = beside || ((dx || dy) && IsGroundCellPassable(x + dx, y + dy));
        }
    return beside;
}

// Finds the closest pair of a peon and a choppable tree by going over the whole map for each peon.
// The four results are written only when a tree is found, so they mean nothing after false.
bool FindTreeNearAWorker(std::uint8_t kingdom, int& cellX, int& cellY, int& middleX, int& middleY) {
    const ObjList* units = GetKingdomUnits(kingdom);
    if (!units)
        return false;
    const int size = GetMapSize();
    long best = -1;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* u = units->First(it); u; u = units->Next(it)) {
        if (u->GetClassId() != kKindPeon)
            continue;
        for (int y = 1; y < size - 1; ++y)
            for (int x = 1; x < size - 1; ++x) {
                if (!IsChoppableTree(x, y, kingdom))
                    continue;
                const long dx = x - u->tileX, dy = y - u->tileY;
                // Squared distances order the trees just as real ones would. On a tie the pair
                // found first stays, and -1 stands for none yet.
                if (best >= 0 && dx * dx + dy * dy >= best)
                    continue;
                best = dx * dx + dy * dy;
                cellX = x;
                cellY = y;
                // The midpoint between the two cell centres in pixels: cells 10 and 6 have their
                // centres at 336 and 208, and (10 + 6) * 16 + 16 = 272 lies halfway.
                middleX = (x + u->tileX) * 16 + 16;
                middleY = (y + u->tileY) * 16 + 16;
            }
    }
    return best >= 0;
}
