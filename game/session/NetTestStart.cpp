#include "game/session/NetTestStart.h"

#include "compat/Process.h"
#include "compat/Timer.h"
#include "game/net/NGameLocator.h"
#include "game/net/NGameShell.h"
#include "game/net/NetService.h"
#include "game/net/ShellMessages.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/ClientSync.h"
#include "game/session/CommandLine.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr BYTE kExtraBytes = 5;
constexpr BYTE kSettingsSize = 216;
constexpr DWORD kPumpRestMs = 2;
// A client asks again for the game this often until the host answers.
constexpr std::int32_t kLocateTimeoutMs = 1000;

// What the notifications of the shell and the locator have told so far.
struct TStartWait {
    CNGameShell* joined = nullptr; // client: the shell of the game joined
    bool located = false;          // client: a search ended
    bool started = false;          // client: the host started the game
    bool lost = false;             // the connection to the host is gone
};

TStartWait g_wait;

void OnShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    // The host's checks of the map and the scripts before the start.
    if (HandleSyncShellNote(shell, code, value, data, length))
        return;
    if (code == SHELL_GAMESTARTED)
        g_wait.started = true;
    else if (code == SHELL_CONNECTIONLOST || code == SHELL_PLAYERLEFT)
        g_wait.lost = true;
}

void OnLocatorNote(CNGameLocator*, DWORD code, CNGameShell* shell) {
    if (code == LOCATOR_JOINED)
        g_wait.joined = shell;
    else
        g_wait.located = true;
}

WORD NetworkVersion() {
    return GetStartSettings().noNetVersionCheck ? NET_VERSION_NOCHECK : NET_VERSION;
}

// Pumps the network until `done` holds; false when the time ran out or the
// program was asked to end.
bool PumpUntil(const std::function<bool()>& done, unsigned ms) {
    for (unsigned waited = 0; !done(); waited += kPumpRestMs) {
        if (waited >= ms || TakeTerminationRequest())
            return false;
        PumpNetMessages();
        SleepMilliseconds(kPumpRestMs);
    }
    return true;
}

// Says why the game cannot be had and lets the shell go: null.
CNGameShell* GiveUp(CNGameShell* shell, const char* why) {
    std::fputs(why, stderr);
    delete shell;
    return nullptr;
}

int CountJoinedPeople(CNGameShell& shell) {
    int joined = 0;
    for (WORD slot = 0; slot < shell.GetSlotCount(); ++slot) {
        const tagShellPlayer* player = shell.GetPlayer(slot);
        if (player && player->bJoined && !(GetPlayerFlags(shell.GetPlayerRecord(slot)) & PLAYERFLAG_COMPUTER))
            ++joined;
    }
    return joined;
}

void FillPlayerSetup(CNGameShell& shell);

CNGameShell* Host(const TNetTestStart& start) {
    const WORD slots = static_cast<WORD>(start.people + start.computers);
    const DWORD gameId = MakeGameId(NetworkVersion());
    const BYTE settings[kSettingsSize] = {};
    TNetError error = 0;
    CNGameShell* shell = CreateTCPGame(&OnShellNote, gameId, "Test game", GetGameConfig().userName,
                                       kExtraBytes, kSettingsSize, settings, &error, slots, nullptr);
    if (!shell) {
        std::fprintf(stderr, "quor: the network game could not be hosted (error %d)\n", int(error));
        return nullptr;
    }
    if (!PumpUntil([&] { return CountJoinedPeople(*shell) >= start.people; }, start.waitMs)) {
        std::fprintf(stderr, "quor: %d of %d players joined the network game\n", CountJoinedPeople(*shell),
                     start.people);
        delete shell;
        return nullptr;
    }
    shell->SetAcceptingJoins(false);
    // The computer kingdoms take the slots after the people, as the setup
    // screen's computer rows do.
    for (WORD slot = static_cast<WORD>(start.people); slot < slots; ++slot) {
        tagShellPlayer* player = shell->GetPlayer(slot);
        BYTE* record = shell->GetPlayerRecord(slot);
        player->bConnected = 1;
        player->bJoined = 1;
        player->dwRttSum = 0;
        player->dwRttCount = 0;
        SetPlayerFlags(record, PLAYERFLAG_COMPUTER);
        SetPlayerName(record, "Computer");
    }
    if (shell->SendPlayerRecords(NET_ALL_SLOTS, NET_ALL_SLOTS, TRUE) != 0) {
        return GiveUp(shell, "quor: the players of the network game could not be sent\n");
    }
    // Every client must have the map and compile every kingdom's script as
    // the host does.
    FillPlayerSetup(*shell);
    TClientSyncSetup check;
    check.mapMarker = kPreparedMapMarker;
    check.mapName = start.map.c_str();
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    // The computer kingdoms play their scripts by name. The game's settings
    // are all zero: the default script is the one of a game of type 0, and
    // no person's kingdom gets the computer's help.
    for (WORD slot = 0; slot < slots && slot < kSyncSlots; ++slot) {
        check.slotTaken[slot] = true;
        if (slot >= start.people)
            check.scriptNames[slot] = KingdomScriptName(table.aiScript[slot], 0, 0);
    }
    if (RunClientSync(shell, check) != 0) {
        return GiveUp(shell, "quor: a client cannot play the network game\n");
    }
    if (shell->StartGame() != 0) {
        return GiveUp(shell, "quor: the start of the network game could not be sent\n");
    }
    return shell;
}

// The client's side of the host's map check: the map of the command line
// is the one loaded.
class CCommandLineMap final : public CClientSyncServices {
public:
    explicit CCommandLineMap(const std::string& map) : m_map(map) {}
    bool GetLoadedMap(const char* mapName, DWORD* revision) override {
        if (!mapName || m_map != mapName)
            return false;
        *revision = 0;
        return true;
    }

private:
    std::string m_map;
};

CNGameShell* Join(const TNetTestStart& start) {
    auto locator = std::make_unique<CTCPGameLocator>(&OnLocatorNote, &OnShellNote);
    unsigned waited = 0;
    // Until the host answers (it may start after this program) and the join
    // is done.
    while (!g_wait.joined) {
        if (waited >= start.waitMs) {
            std::fprintf(stderr, "quor: no network game found at %s\n", start.join.c_str());
            return nullptr;
        }
        g_wait.located = false;
        if (locator->GetState() == LOCATOR_IDLE &&
            locator->Locate(start.join.c_str(), -kLocateTimeoutMs) != 0) {
            std::fprintf(stderr, "quor: %s is no address to look for a game at\n", start.join.c_str());
            return nullptr;
        }
        if (!PumpUntil([] { return g_wait.located || g_wait.joined != nullptr; }, kLocateTimeoutMs * 2))
            return nullptr;
        waited += kLocateTimeoutMs;
        if (g_wait.joined)
            break;
        if (locator->GetGameCount() == 0) {
            SleepMilliseconds(kLocateTimeoutMs / 4);
            continue;
        }
        if ((locator->GetGame(0)->record.GetGameId() & 0xFFFF) != NetworkVersion()) {
            std::fprintf(stderr, "quor: the network game at %s is of another version\n", start.join.c_str());
            return nullptr;
        }
        g_wait.located = false;
        if (locator->Join(0, GetGameConfig().userName, nullptr) != 0)
            continue;
        PumpUntil([] { return g_wait.located || g_wait.joined != nullptr; }, start.waitMs);
    }
    CNGameShell* shell = g_wait.joined;
    locator.reset();
    CCommandLineMap map(start.map);
    SetClientSyncServices(&map);
    struct TRemove {
        ~TRemove() { SetClientSyncServices(nullptr); }
    } remove;
    const WORD local = shell->GetLocalSlot();
    SetPlayerName(shell->GetPlayerRecord(local), GetGameConfig().userName);
    if (shell->SendPlayerRecords(local, NET_ALL_SLOTS, FALSE) != 0 ||
        !PumpUntil([] { return g_wait.started || g_wait.lost; }, start.waitMs) || g_wait.lost) {
        return GiveUp(shell, "quor: the host did not start the network game\n");
    }
    return shell;
}

// Nothing random is drawn: each machine fills the same table on its own.
class CFixedSetupSource final : public CPlayerSetupSource {
public:
    int Random(int low, int) override { return low; }
    const char* HeroName(int) override { return "Hero"; }
};

void FillPlayerSetup(CNGameShell& shell) {
    TPlayerSetupSlot rows[kMaxPlayers];
    std::vector<std::string> names(kMaxPlayers);
    for (WORD slot = 0; slot < kMaxPlayers && slot < shell.GetSlotCount(); ++slot) {
        const tagShellPlayer* player = shell.GetPlayer(slot);
        const BYTE* record = shell.GetPlayerRecord(slot);
        if (!player || !player->bJoined)
            continue;
        TPlayerSetupSlot& row = rows[slot];
        row.kind = (GetPlayerFlags(record) & PLAYERFLAG_COMPUTER) ? kSlotComputer : kSlotPerson;
        row.takesPart = 1;
        row.civilisation = static_cast<std::uint8_t>(1 + slot % 3);
        row.colourIndex = static_cast<std::uint8_t>(slot);
        row.team = kTeamNone;
        names[slot] = std::string(GetPlayerName(record));
        row.name = names[slot].c_str();
    }
    ResetPlayerSetupForMap();
    CFixedSetupSource source;
    WritePlayerSetup(rows, shell.GetLocalSlot() + 1, source);
}

} // namespace

bool WantsNetTestStart(const TNetTestStart& start) {
    return start.people > 0 || !start.join.empty();
}

std::string CheckNetTestStart(const TNetTestStart& start) {
    if (start.people > 0 && !start.join.empty())
        return "a program either hosts or joins a network game";
    if (start.people > 0 && (start.people < 2 || start.people + start.computers > kMaxPlayers))
        return "a network game has 2 to 8 people and at most 8 kingdoms";
    if (start.computers < 0 || start.computers > kMaxPlayers)
        return "a network game has at most 8 kingdoms";
    if (start.map.empty())
        return "a network game needs a map (--net-map)";
    return {};
}

bool RunNetTestStart(const TNetTestStart& start) {
    g_wait = TStartWait{};
    if (!GetNetService()) {
        std::fprintf(stderr, "quor: the network service does not run\n");
        return false;
    }
    CNGameShell* shell = start.people > 0 ? Host(start) : Join(start);
    if (!shell)
        return false;
    FillPlayerSetup(*shell);
    CGameSessionModules& modules = GetGameSessionModules();
    tagMapHandle* map = modules.OpenMap(start.map.c_str());
    if (!map) {
        std::fprintf(stderr, "quor: the map %s does not open\n", start.map.c_str());
        delete shell;
        return false;
    }
    TGameSessionState& session = GetGameSessionState();
    session.campaign = 0;
    session.setupPopulationLimit = 200;
    SetGameShell(shell);
    const int result = CreateGame(map, nullptr, nullptr);
    if (!IsGameShellTaken()) {
        SetGameShell(nullptr);
        delete shell;
    }
    DebugLogPrintf("Network game over the command line: %s\n", result == 0 ? "started" : "failed");
    return result == 0;
}
