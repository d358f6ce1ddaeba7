// Command packets and session messages from other players, over a small
// world of three kingdoms. The input is a list of records: u8 head (bits 0-2
// the sending player, bit 3 a session message instead of a command packet,
// bit 4 a command scheduled for a tick instead of run at once, bits 5-7 which
// of the three ticks), u16 length, then that many bytes (fewer at the end of
// the input); bit 7 of the first byte also makes the game one over TCP/IP.
// Commands go through
// the executor's checks and execution, messages through their handler; then
// three ticks run through ExecuteCommand with the scheduled commands, the
// synchronisation check and the tick-length rules.
#include "engine/core/ByteOrder.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/net/NetSession.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameConfig.h"
#include "game/session/CrashHandler.h"
#include "game/session/NetSessionLink.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SessionMessages.h"
#include "game/session/SyncCheck.h"
#include "tests/support/FakeObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr std::int16_t kMapSize = 32;
constexpr WORD kPlayers = 3;
constexpr DWORD kFirstTick = 10;
constexpr DWORD kTicks = 3;

class CQuietSession final : public CSessionServices {
public:
    CQuietSession() {
        m_settings.localKingdom = 1;
        m_settings.fogOfWar = 1;
        m_settings.gameRunning = 1;
    }
    void SystemMessageBox(const char*, const char*) override {}
    const TGameSettings& GetGameSettings() override { return m_settings; }

private:
    TGameSettings m_settings;
};

// The session side: ticks run through the executor, messages through their
// handler.
class CFuzzGame final : public CNetSessionGame {
public:
    DWORD GetClock() override { return 1000; }
    void ExecuteCommand(DWORD tick, DWORD) override { ::ExecuteCommand(tick); }
    void OnSessionMessage(WORD sender, const BYTE* message, WORD size) override {
        HandleSessionMessage(*GetSession(), sender, message, size);
    }
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void CheckDefeatedPlayers() override {}
    void Log(const char*) override {}
};

// A session without a network: datagrams and timers go nowhere.
class CSilentSession final : public TNetSession {
public:
    CSilentSession(const tagNetSessionSetup& setup, INetSessionGame* game) : TNetSession(setup, 100, game) {}

protected:
    void SendDatagram(WORD, const BYTE*, DWORD) override {}
    void StartTimer(DWORD, DWORD) override {}
    void StopTimer(DWORD) override {}
};

std::string g_logs;

// The starter content's definitions and a folder for the desync logs, once
// per process.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    FuzzStartFileSystem(true);
    QuorLoadStrings();
    InitGraphics();
    InitImages();
    LoadData(LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS);
    // Freed before the file system that FuzzStartFileSystem takes down.
    std::atexit([] {
        FreeData();
        DoneImages();
        DoneGraphics();
        QuorFreeStrings();
    });
    std::error_code ec;
    const std::filesystem::path logs = std::filesystem::temp_directory_path() /
                                       ("quor-fuzz-commands-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(logs, ec);
    g_logs = logs.string() + "/";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_logs, ignored);
    });
}

CWVisualObject* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
    tagObjCreateData record{};
    CreateObjData(record, x, y, kind, 1, kingdom, 0);
    return CreateObject(kind, &record, kCreateScenarioObject);
}

void SetUpWorld() {
    InitGameConfig();
    std::snprintf(GetGameConfig().logsDir, sizeof GetGameConfig().logsDir, "%s", g_logs.c_str());
    GetGameConfig().separateLogFolder = 0;
    UpdateCrashSettings();
    CreateThreadManager();
    InitGameRandom();
    InitObjectSystem();
    CreateGameMap(kMapSize);
    InitSightMap(kMapSize);
    for (std::int16_t y = 0; y < kMapSize; ++y)
        for (std::int16_t x = 0; x < kMapSize; ++x)
            GetMapCell(x, y)->word |= 1u << kCellLayerShift;
    ClearKingdoms();
    ClearDiplomacy();
    InitPlayerSetupTable();
    for (std::uint8_t k = 1; k <= kPlayers; ++k) {
        InitKingdom(k, "Player", "Kingdom", 0);
        SetDiplomacy(k, k, kDiploSharedResources);
        const std::uint32_t stock[kSpentResources] = {5000, 5000, 5000, 5000};
        GetKingdomTreasury(k)->SetAll(stock);
        tagPlayerSetup* player = GetPlayerSetup(k);
        player->inUse = 1;
        player->playerNumber = k;
        std::strcpy(player->name, "P");
    }
    FreeOrderDefs();
    std::strcpy(AddOrderDef("f_move", nullptr)->action, "Move");
    std::strcpy(AddOrderDef("f_stop", nullptr)->action, "Stop");
    std::strcpy(AddOrderDef("f_die", nullptr)->action, "Die");
    // Handles 1-6: a worker and a soldier of kingdom 1, a soldier of
    // kingdom 2, a castle of kingdom 1 holding a soldier, a barrack of 2.
    Make(1, 3, 3, 1);
    Make(3, 4, 3, 1);
    Make(3, 8, 8, 2);
    CWVisualObject* castle = Make(44, 12, 12, 1);
    CWVisualObject* inside = Make(3, 5, 5, 1);
    if (castle && inside)
        castle->TakeInside(inside);
    Make(45, 20, 20, 2);
}

void TearDownWorld() {
    DoneCommandExecutor();
    ResetSessionMessages();
    ResetSyncState();
    DeleteAllObjects();
    ResetKingdoms();
    ShutdownObjectSystem();
    DestroyGameMap();
    DoneSightMap();
    ClearDiplomacy();
    DestroyThreadManager();
    DoneGameRandom();
    FreeOrderDefs();
    InitPlayerSetupTable();
    DoneCrashHandler();
    InitGameConfig();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start();
    CQuietSession quiet;
    SetSessionServices(&quiet);
    CFakeUnits units;
    CFakeBuildings buildings;
    CDebugLogCapture log;
    SetUpWorld();
    {
        CFuzzGame game;
        CSilentSession session(tagNetSessionSetup{0, kPlayers, 0x77, 0x7}, &game);
        game.SetSession(&session);
        InitCommandExecutor(&session, TCommandSetup{true, size > 0 && (data[0] & 0x80) != 0});
        GetSyncState().countdown = 0;

        std::size_t at = 0;
        while (at + 3 <= size) {
            const std::uint8_t head = data[at];
            const std::size_t length = std::min<std::size_t>(LoadLE16(data + at + 1), size - at - 3);
            const std::uint8_t* bytes = data + at + 3;
            at += 3 + length;
            const WORD player = head & 7;
            if (head & 8) {
                HandleSessionMessage(session, player, bytes,
                                     static_cast<WORD>(std::min<std::size_t>(length, 0xFFFF)));
            } else if ((head & 16) && player < kPlayers && length >= kCommandHeadSize &&
                       LoadLE16(bytes) == length) {
                session.ScheduleCommand(bytes, kFirstTick + (head >> 5) % kTicks, player);
            } else {
                ExecuteCommandPacket(player, bytes, length);
            }
        }
        for (DWORD tick = kFirstTick; tick < kFirstTick + kTicks; ++tick)
            ExecuteCommand(tick);
        if (GetTickLengthState().index >= kTickLengthSamples)
            FuzzFail("the tick-length ring index left its ring");
    }
    TearDownWorld();
    SetSessionServices(nullptr);
    FuzzClearLogs();
    return 0;
}
