// Demo files (.wdm): the bytes are served as a file under DEMOS and played:
// the header's checks, the setup it restores, the game made on its map by a
// loader that starts a lock-step session, then every recorded tick queued
// with that session until playback ends. Each tick that goes on consumes at
// least its end-of-tick record, so playback must end within the input; the
// load dialog's list entry is read from the same file.
#include "fuzz/FuzzSupport.h"
#include "gamedata/mapfile/MapFile.h"
#include "game/net/NetSession.h"
#include "game/net/SessionGame.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"

#include <string>

namespace {

constexpr char kFile[] = "DEMOS\\fuzz.wdm";

// Every map the demo names exists and every generation succeeds, on one
// map record that nobody frees.
class CFuzzModules : public CGameSessionModules {
public:
    tagMapHandle* OpenMap(const char*) override { return &m_map; }
    void CloseMap(tagMapHandle*& map) override { map = nullptr; }
    tagMapHandle* GenerateRandomMap(const std::uint8_t*, const char*) override { return &m_map; }

private:
    tagMapHandle m_map{};
};

// The lock-step session's game: nothing runs, nothing is sent.
class CFuzzGame : public INetSessionGame {
public:
    DWORD GetClock() override { return 0; }
    void ExecuteCommand(DWORD, DWORD) override {}
    void OnSessionMessage(WORD, const BYTE*, WORD) override {}
    void DropPlayers(WORD) override {}
    void IssueDropLaggers(WORD) override {}
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void MarkPlayerGone(WORD) override {}
    void PlayerLeft(WORD) override {}
    void CheckDefeatedPlayers() override {}
    void Log(const char*) override {}
};

CFuzzModules g_modules;
CFuzzGame g_game;

// A session of eight slots, so that every player number a demo may hold
// has its queue.
int LoadForDemo(tagMapHandle*, CSavedGameReader*, TDemoContext* demo) {
    if (!demo || !demo->map)
        FuzzFail("a playback without its map reached the loader");
    TGameSessionState& s = GetGameSessionState();
    s.map = demo->map;
    s.netSession = new TNetSession(tagNetSessionSetup{0, 8, 1, 1},
                                   static_cast<DWORD>(GetGameConfig().spGameTick), &g_game);
    s.gameExists = 1;
    return 0;
}

void Reset() {
    InitDemoState();
    delete GetGameSessionState().netSession;
    InitGameSessionState();
    InitPlayerSetupTable();
    InitStartSettings();
    InitGameConfig();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzStartFileSystem(false);
    FuzzServeFile(kFile, data, size);
    GetProgramState().useNativeMessageBox = 1;
    SetGameSessionModules(&g_modules);
    SetLoadScenario(LoadForDemo);
    Reset();

    std::string text;
    ReadDemoListEntry(kFile, text);
    if (PlayDemo(kFile) == kDemoOk) {
        std::size_t ticks = 0;
        while (GetDemoState().playing) {
            if (++ticks > size / kDemoEndOfTickSize + 2)
                FuzzFail("playback did not end within the file");
            // Read to its end: the rest is the game's ticks, which no one
            // runs here.
            if (GetDemoState().cursor >= GetDemoState().length) {
                StopDemoPlayback();
                break;
            }
            QueueDemoTick();
        }
        const TNetSession* session = GetGameSessionState().netSession;
        if (!session || session->GetCommandCount() > size / 6)
            FuzzFail("more commands queued than the file holds");
    } else if (GetDemoState().playing || GetDemoState().buffer) {
        FuzzFail("a refused demo was left playing");
    }

    Reset();
    SetLoadScenario(nullptr);
    SetGameSessionModules(nullptr);
    FuzzForgetServedFiles();
    FuzzClearLogs();
    return 0;
}
