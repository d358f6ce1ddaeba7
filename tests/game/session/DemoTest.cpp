// Demos: the header field by field, the command stream of recorded ticks and
// its buffer, the file written under the program folder, playback that
// restores the setup and queues each recorded tick two ticks ahead, its
// failures, a damaged command stream that stops playback without queueing
// half a tick, a game recorded through the executor and replayed at the same
// ticks, and chunk 'demo' of saved games.
#include "game/session/Demo.h"

#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/MapFile.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/Kingdoms.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/InterfaceServices.h"
#include "game/session/SavedGameModules.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/ObjectCoreTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects the view messages in the order they are raised, so a test can compare the whole list at
// once. After a playback ends the list must equal the single entry "demo_end"; a second or
// different message fails the comparison.
class CDemoInterface : public CInterfaceServices {
public:
    // Stores the key alone when the argument is null or empty, otherwise key and argument joined
    // by a colon, so a key "a" with argument "b" is kept as "a:b". The null check has to come
    // before the dereference.
    void AddViewMessage(const char* key, const char* argument) override {
        messages.push_back(std::string(key) + (argument && *argument ? std::string(":") + argument : ""));
    }
    std::vector<std::string> messages;
};

// Maps and terrain sets as the session flow reaches them: one prepared map
// name is known; generation and terrain loading succeed as told.
class CDemoModules : public CGameSessionModules {
public:
    // Logs the asked name whether or not it is known. The match is exact, letter case included, so
    // a test that replays its own recording must first set knownMap to the recorded name.
    tagMapHandle* OpenMap(const char* fileName) override {
        opened.push_back(fileName);
        return fileName == knownMap ? &map : nullptr;
    }
    // Logs real closes alone: a null handle is passed over but still set to null for the caller.
    // An empty list after a successful PlayDemo therefore shows that the game kept the map, and
    // one entry after a failed load shows it was given back.
    void CloseMap(tagMapHandle*& m) override {
        if (m)
            closed.push_back(m);
        m = nullptr;
    }
    // The step is logged before the outcome is returned, so a load told to fail still appears in
    // the list.
    bool LoadTerrainGraphics(const char* terrainSet) override {
        steps.push_back(std::string("terrain ") + terrainSet);
        return terrainLoads;
    }
    void FreeTerrainGraphics() override { steps.push_back("free terrain"); }
    bool ResetDefinitions() override {
        steps.push_back("reset definitions");
        return true;
    }
    // Copies kRandomMapSettingsSize bytes out of the caller's block, which therefore has to hold
    // at least that many. The copy is made before the outcome is chosen, so a generation told to
    // fail still leaves its settings and its step behind.
    tagMapHandle* GenerateRandomMap(const std::uint8_t* settings, const char* terrainSet) override {
        steps.push_back(std::string("generate ") + terrainSet);
        generatedFrom.assign(settings, settings + kRandomMapSettingsSize);
        return generates ? &map : nullptr;
    }

    // Both OpenMap and GenerateRandomMap hand out the address of this member. A loader that got
    // &modules.map proves that a map arrived, but not by which way; `opened`, `steps` and
    // `generatedFrom` tell that. Assigning a fresh CDemoModules clears the logs and keeps this
    // address, so the registered pointer stays good.
    tagMapHandle map{};
    std::string knownMap = "MAPS\\Fjord.wmp";
    bool terrainLoads = true;
    bool generates = true;
    std::vector<std::string> opened;
    std::vector<tagMapHandle*> closed;
    // Terrain, definition and generation calls share this one list, so their order relative to
    // each other can be checked, not just that each happened.
    std::vector<std::string> steps;
    Bytes generatedFrom;
};

// The scenario loader of the tests: takes the demo's map for the game and
// starts a single-player session on the configured tick length, whose ticks
// run through the executor.
struct TFakeLoader {
    int calls = 0;
    // A nonzero value makes FakeLoadScenario return it before any session is made.
    int result = 0;
    tagMapHandle* map = nullptr;
    // The tick length found in the configuration during the load. Playback puts the demo's value
    // there just for the load, so it has to be caught at this moment; after PlayDemo the
    // configuration holds its default again.
    std::int32_t tickLength = 0;
    // Begins at -1, which is neither the 0 nor the 1 the tests expect, so a load that did not
    // happen cannot pass for one with fog off.
    int fogOfWar = -1;
    // Borrowed from the fixture. Resetting g_loader clears it, and a successful load dereferences
    // it, so each reset must be followed by setting it again.
    cmdtest::CExecutorGame* game = nullptr;
};
// The loader is registered as a plain function with no object behind it, so what it should answer
// and what it saw are kept in a global. SetUp resets it for each test.
TFakeLoader g_loader;

// Takes its observations first and decides afterwards, so a load that is told to fail is still
// counted and its map still seen. On success it leaves a running two-player session in the game
// state, with tick 1 yet to run.
int FakeLoadScenario(tagMapHandle*, CSavedGameReader*, TDemoContext* demo) {
    ++g_loader.calls;
    g_loader.map = demo ? demo->map : nullptr;
    g_loader.tickLength = GetGameConfig().spGameTick;
    g_loader.fogOfWar = GetStartSettings().fogOfWar;
    // A load without a demo or without its map fails with 1 even when no failure was asked for; an
    // asked failure keeps its own value. Returning here leaves the session state untouched, so the
    // map still belongs to the caller, which is expected to close it.
    if (g_loader.result != 0 || !demo || !demo->map)
        return g_loader.result ? g_loader.result : 1;
    TGameSessionState& s = GetGameSessionState();
    // From here the game holds the map, and playback must not close it as well.
    s.map = demo->map;
    auto* session = new cmdtest::CKeptSession(tagNetSessionSetup{0, 2, 0x51, 1},
                                              static_cast<DWORD>(GetGameConfig().spGameTick), g_loader.game);
    // The executor game, the session state and the command executor must all refer to this same
    // session before it resumes: the ticks run through the first, the tests read the queue through
    // the second, and the third turns its commands into effects.
    g_loader.game->SetSession(session);
    s.netSession = session;
    InitCommandExecutor(session, TCommandSetup{});
    session->Resume(); // the game starts as the loader starts it: running
    s.gameExists = 1;
    return 0;
}

// A stream record: a player's packet, or the end of a tick at a view origin.
Bytes Command(std::uint16_t player, const Bytes& packet) {
    // The player number stands outside the packet, whose own first word is its size. A record is
    // thus two bytes longer than its packet, and a reader steps 2 + size to the next one.
    Bytes out(2);
    StoreLE16(out.data(), player);
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

// The marker takes the place of the player word, so a reader can tell the two kinds of record
// apart from the first two bytes. The origin is signed and stored as its 16-bit pattern: -64
// becomes 0xFFC0, written as C0 FF.
Bytes EndOfTick(std::int16_t x, std::int16_t y) {
    Bytes out(kDemoEndOfTickSize);
    StoreLE16(out.data(), kDemoEndOfTick);
    StoreLE16(out.data() + 2, static_cast<std::uint16_t>(x));
    StoreLE16(out.data() + 4, static_cast<std::uint16_t>(y));
    return out;
}

// Lays the parts end to end with nothing between them. Passing a part that is cut short is how the
// tests build damaged streams.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A raw packet of `size` bytes with a code and a filler.
Bytes RawPacket(std::size_t size, std::uint8_t code) {
    // The filler is not zero, so bytes lost in a copy or left at zero show up in a comparison. The
    // size must be at least 4, as the head is written over bytes 0 to 3, and must fit 16 bits for
    // the size field to agree with the length.
    Bytes out(size, 0x5A);
    StoreLE16(out.data(), static_cast<std::uint16_t>(size));
    out[2] = code;
    out[3] = 0;
    return out;
}

class DemoTest : public CObjectCoreTest {
protected:
    // Builds the process state from the bottom up: base fixture, folder, file roots, then the game
    // tables, and the fakes last. A failed ASSERT leaves SetUp at once and the test body is
    // skipped, while TearDown still runs.
    void SetUp() override {
        CObjectCoreTest::SetUp();
        tmp.MakeDir("Game");
        // The override must be in place before the roots are built and the program folder is
        // mounted, because the mount asks GetProgramDirectory. This sends the demos into the
        // temporary folder instead of the real program folder.
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
        InitGameSessionState();
        InitPlayerSetupTable();
        InitStartSettings();
        InitGameConfig();
        InitDemoState();
        InstallGameSessionServices();
        SetInterfaceServices(&ui);
        SetGameSessionModules(&modules);
        SetLoadScenario(FakeLoadScenario);
        // Cleared before the game pointer is set, since the assignment replaces the whole struct,
        // pointer included.
        g_loader = TFakeLoader();
        g_loader.game = &game;
        // Sends message boxes by the way that ends in the headless log, which the failure tests
        // search for the shown text. The log is emptied next, so text from an earlier test cannot
        // satisfy a search.
        GetProgramState().useNativeMessageBox = 1;
        ClearHeadlessMessageBoxLog();
        TPlayerSetupTable& table = GetPlayerSetupTable();
        const char* const names[] = {"Ann", "Bo"};
        // Player numbers start at 1, so player n takes names[n - 1]. The names differ from the
        // "Cid" and "Dag" of Header(), which lets a playback test see that the table was replaced
        // by the demo's.
        for (int n = 1; n <= 2; ++n) {
            tagPlayerSetup* p = GetPlayerSetup(n);
            p->inUse = 1;
            p->playerNumber = static_cast<std::uint8_t>(n);
            p->civilisation = static_cast<std::uint8_t>(n);
            std::strcpy(p->name, names[n - 1]);
        }
        table.playerCount = 2;
        table.localPlayer = 1;
    }
    // The game goes first, while the modules, the interface and the file system it may still need
    // are in place: destroying it writes a recording in progress. The file layers then come down
    // in the reverse order of SetUp, and the base fixture last.
    void TearDown() override {
        DestroyGame();
        InitDemoState();
        SetLoadScenario(nullptr);
        SetGameSessionModules(nullptr);
        SetInterfaceServices(nullptr);
        RemoveGameSessionServices();
        // Puts the base fixture's session services back after the game's own are removed, so its
        // TearDown finds what its SetUp left.
        SetSessionServices(&session);
        InitGameSessionState();
        InitPlayerSetupTable();
        InitStartSettings();
        InitGameConfig();
        InitProgramState();
        ResetKingdoms();
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
        CObjectCoreTest::TearDown();
    }

    // A game that records: a single-player session whose ticks run through
    // the executor, on a prepared map.
    void StartGame() {
        // Fills in the same things that FakeLoadScenario does on a load, but with a tick length of
        // 100 and with a map name and terrain set for the header to pick up. The 100 and the 120
        // of Header() differ, so a tick length taken from the wrong place is noticed.
        TGameSessionState& s = GetGameSessionState();
        auto* lockstep = new cmdtest::CKeptSession(tagNetSessionSetup{0, 2, 0x51, 1}, 100, &game);
        game.SetSession(lockstep);
        s.netSession = lockstep;
        InitCommandExecutor(lockstep, TCommandSetup{});
        lockstep->Resume();
        s.gameExists = 1;
        std::strcpy(s.mapFileName, "MAPS\\Two Camps.wmp");
        s.terrainSet = "summer";
    }
    cmdtest::CKeptSession& Session() {
        // Valid only while a game exists, after StartGame or a successful PlayDemo, since both put
        // a CKeptSession there. After DestroyGame or a new load a reference taken earlier must not
        // be used.
        return *static_cast<cmdtest::CKeptSession*>(GetGameSessionState().netSession);
    }
    // One tick of the session as the frame loop drives it.
    void RunTick() {
        // Moves the clock by exactly one tick length, so one call runs one tick whether the
        // session was made with 100 or with the demo's 120. The interpolated time is asked for
        // before the check, as the session learns the new time from it.
        TNetSession& lockstep = Session();
        game.clock += lockstep.GetTickLength();
        lockstep.GetInterpolatedTime(game.clock, TRUE);
        lockstep.CheckTick();
    }
    // The packets of the players' own commands queued for a tick (the
    // executor's Adjust Tick and Synchronize left out), as player and packet.
    std::vector<std::pair<std::uint16_t, Bytes>> Queued(DWORD tick) {
        // Byte 2 of a packet is its command code. The executor adds its own commands to each
        // session's queue, so without the filter a recorded game and its replay could not be
        // compared with a plain list of the players' packets. The order of the queue is kept.
        std::vector<std::pair<std::uint16_t, Bytes>> out;
        for (const tagSessionCommand& c : Session().GetCommands())
            if (c.dwTick == tick && c.packet[2] != kCommandAdjustTick && c.packet[2] != kCommandSynchronize)
                out.push_back({c.wPlayer, c.packet});
        return out;
    }

    // Reads from "Game/Demos/", the place where a demo named "demos\\x.wdm" ends up once the
    // program folder is overridden.
    Bytes DemoFile(const char* name) const {
        const std::string text = tmp.Read(std::string("Game/Demos/") + name);
        return Bytes(text.begin(), text.end());
    }
    void WriteDemo(const char* name, const Bytes& bytes) const {
        tmp.Write(std::string("Game/Demos/") + name, std::string(bytes.begin(), bytes.end()));
    }
    // The header of a demo on the known prepared map.
    static tagDemoHeader Header() {
        // The magic is not set here; it comes from the struct's own defaults, which is why a test
        // for a wrong one has to overwrite it.
        tagDemoHeader h;
        h.version = GetDemoVersion();
        h.flags = kDemoFlagNoFog | kDemoFlagExplored;
        h.playerCount = 2;
        for (int n = 1; n <= 2; ++n) {
            h.players[n].inUse = 1;
            h.players[n].playerNumber = static_cast<std::uint8_t>(n);
            std::strcpy(h.players[n].name, n == 1 ? "Cid" : "Dag");
        }
        // Slot 3 and local player 2 differ from each other and from what the fixture sets, so a
        // playback that mixes up the two fields or leaves the old values is caught.
        h.humanSlot = 3;
        h.localPlayer = 2;
        h.tickLength = 120;
        std::strcpy(h.mapFile, "MAPS\\Fjord.wmp");
        // The third-last member is 80000 divided over no smaller field: it exceeds the 65535 of a
        // 16-bit word, so storing it in too narrow a field changes it. The first member is the
        // option byte, 5 here.
        h.options = {5, 600, 700, 80000, 9};
        std::strcpy(h.terrainSet, "winter");
        std::strcpy(h.defaultName, "Default");
        return h;
    }
    // Goes through StoreDemoHeader instead of copying the struct, so the bytes have the file's
    // layout and not the compiler's. The buffer starts as zeros.
    static Bytes Stored(const tagDemoHeader& header) {
        Bytes out(kDemoHeaderSize);
        StoreDemoHeader(header, out.data());
        return out;
    }

    CTempFolder tmp;
    CDemoInterface ui;
    CDemoModules modules;
    cmdtest::CExecutorGame game;
};

// ---- The header ----

TEST_F(DemoTest, TheHeaderOfARecordingHoldsTheSetupFieldByField) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    s.localBlockByte = 1;
    // The first option is 5 while the difficulty below is 2. The byte expected at offset 1418 is
    // 2, which proves the header takes the difficulty and not this value.
    s.netOptions = {5, 600, 700, 80000, 9};
    s.difficulty = 2; // the option byte
    GetStartSettings().fogOfWar = 0;
    TKingdom* north = InitKingdom(1, "Ann", "North", 7);
    ASSERT_NE(north, nullptr);
    tagDemoHeader header;
    ASSERT_EQ(BuildDemoHeader(GetPlayerSetupTable(), header), kDemoOk);
    const Bytes stored = Stored(header);

    // Everything not written below is expected to be zero, including unused name bytes and kingdom
    // slots. A stray byte anywhere in the header therefore fails the comparison.
    Bytes expected(kDemoHeaderSize, 0);
    std::memcpy(expected.data(), "medt", 4);
    StoreLE32(expected.data() + 4, 11);
    StoreLE32(expected.data() + 8, kDemoFlagNoFog);
    StoreLE16(expected.data() + 12, 2);
    // The records are 106 bytes each from offset 14. The next field lies at 1286, and (1286 - 14)
    // / 106 = 12, so they fill the space up to it without a gap.
    for (int n = 0; n < kPlayerSetupCount; ++n)
        StorePlayerSetup(GetPlayerSetupTable().players[n], expected.data() + 14 + n * 106);
    // The two words are the human slot, taken from localBlockByte, and the local player of the
    // setup table. Both are 1 here, so this test cannot tell them apart; the playback test uses 3
    // and 2.
    StoreLE16(expected.data() + 1286, 1);
    StoreLE16(expected.data() + 1288, 1);
    StoreLE32(expected.data() + 1290, 100);
    // The name field runs from 1298 to 1362, followed by the random map settings up to 1418. A
    // prepared map leaves those settings zero.
    std::memcpy(expected.data() + 1298, "MAPS\\Two Camps.wmp", 18);
    expected[1418] = 2;
    StoreLE16(expected.data() + 1420, 600);
    StoreLE16(expected.data() + 1422, 700);
    StoreLE32(expected.data() + 1424, 80000);
    StoreLE16(expected.data() + 1428, 9);
    std::memcpy(expected.data() + 1430, "summer", 6);
    std::memcpy(expected.data() + 1494, "Default", 7);
    // Kingdom records are 294 bytes from offset 1558 and are indexed by kingdom number, so kingdom
    // 1 lies one record in, at 1852. Slot 0 stays zero.
    std::memcpy(expected.data() + 1558 + 294, north, 294);
    EXPECT_EQ(stored, expected);

    // Read back, the header is the same.
    EXPECT_EQ(Stored(LoadDemoHeader(stored.data())), stored);
}

TEST_F(DemoTest, ARandomMapHeaderCarriesTheSettingsAndTerrainInPlaceOfAMapName) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    s.randomMap = 1;
    // The first and the last of the 56 settings bytes are set, so a copy that starts late or stops
    // early is seen at offset 1362 or 1417.
    s.randomMapSettings[0] = 64;
    s.randomMapSettings[55] = 9;
    GetStartSettings().exploreMap = 1;
    tagDemoHeader header;
    ASSERT_EQ(BuildDemoHeader(GetPlayerSetupTable(), header), kDemoOk);
    const Bytes stored = Stored(header);
    // Fog was left on, so kDemoFlagNoFog must be absent; the flag states the exception, not the
    // normal case.
    EXPECT_EQ(LoadLE32(stored.data() + 8), kDemoFlagExplored | kDemoFlagRandomMap);
    // The map name field must be empty although StartGame put a name in the session state: with a
    // random map the name is left out of the header.
    EXPECT_EQ(Bytes(stored.begin() + 1298, stored.begin() + 1362), Bytes(64, 0));
    EXPECT_EQ(stored[1362], 64);
    EXPECT_EQ(stored[1417], 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data()) + 1430), "summer");
}

TEST_F(DemoTest, NamesThatDoNotFitTheirFieldsRecordNothing) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    struct TCase {
        const char* what;
        std::function<void()> spoil;
        const char* fileName;
    };
    // As long as the whole field, which leaves no room for the terminating zero. The longest name
    // that fits is one character shorter; the same holds for the 64-byte fields below.
    const std::string longFile(kDemoFileNameSize, 'f');
    const TCase cases[] = {
        {"map file name", [&] { std::memset(s.mapFileName, 'm', 64); }, nullptr},
        {"random terrain set",
         [&] {
             s.randomMap = 1;
             s.terrainSet = std::string(64, 't');
         },
         nullptr},
        {"demo file name", [] {}, longFile.c_str()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from names that fit, so the refusal comes from the one name that the
        // case spoils.
        std::strcpy(s.mapFileName, "MAPS\\Two Camps.wmp");
        s.randomMap = 0;
        s.terrainSet = "summer";
        c.spoil();
        EXPECT_EQ(RecordDemo(GetPlayerSetupTable(), c.fileName), kDemoNameTooLong);
        // A refused recording must leave the state idle with no buffer, otherwise later commands
        // would be recorded into it.
        EXPECT_EQ(GetDemoState().recording, 0u);
        EXPECT_EQ(GetDemoState().buffer, nullptr);
    }
    // A long terrain set of a prepared map is only cut.
    std::strcpy(s.mapFileName, "MAPS\\Two Camps.wmp");
    s.randomMap = 0;
    EXPECT_EQ(RecordDemo(GetPlayerSetupTable(), nullptr), kDemoOk);
}

// ---- Recording ----

TEST_F(DemoTest, ARecordingHoldsTheTicksAndIsWrittenUnderThePlaybackFolder) {
    StartGame();
    // The end-of-tick records take their origin from the main view, so one is set up here. The
    // negative y checks that the sign survives: it is expected back as -64 in the file.
    view.hasMainView = true;
    view.mainViewPlace.originX = 320;
    view.mainViewPlace.originY = -64;
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\first.wdm"), kDemoOk);
    EXPECT_EQ(GetDemoState().length, kDemoFirstCapacity);
    // The header is put in the buffer at the start, so the stream begins right behind it and the
    // file needs no second pass to place the header.
    EXPECT_EQ(GetDemoState().cursor, kDemoHeaderSize);
    const Bytes speed = BuildGameSpeedPacket(15);
    const Bytes quit = BuildQuitGamePacket(1);
    RecordDemoCommand(speed.data(), speed.size(), 1);
    // Synchronize never reaches the file; nor does a packet too short for a
    // command head or one whose size field disagrees with its length.
    const Bytes sync = BuildSynchronizePacket(7, 100);
    RecordDemoCommand(sync.data(), sync.size(), 0);
    RecordDemoCommand(speed.data(), 3, 0);
    // The length passed in is right but the size word inside says 9. Recorded as it is, such a
    // packet would make playback step to the wrong place for the next record.
    Bytes spoilt = speed;
    StoreLE16(spoilt.data(), 9);
    RecordDemoCommand(spoilt.data(), spoilt.size(), 0);
    RecordDemoCommand(quit.data(), quit.size(), 0); // recorded; passed over on playback
    EndDemoTick();
    EndDemoTick(); // a tick without commands: its end alone
    debugLog.Clear();
    ASSERT_EQ(StopDemoRecording(), nullptr);
    EXPECT_EQ(GetDemoState().recording, 0u);
    EXPECT_EQ(GetDemoState().buffer, nullptr);
    // The count in the log comes from the session, whose ticks did not run here; the two
    // EndDemoTick calls do not raise it.
    EXPECT_NE(debugLog.GetText().find("Game ticks: 0\n"), std::string::npos);

    const Bytes file = DemoFile("first.wdm");
    ASSERT_GE(file.size(), kDemoHeaderSize);
    tagDemoHeader header;
    // Nothing in the setup has changed since RecordDemo, so a header built now must match the one
    // stored when recording began.
    BuildDemoHeader(GetPlayerSetupTable(), header);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + kDemoHeaderSize), Stored(header));
    EXPECT_EQ(Bytes(file.begin() + kDemoHeaderSize, file.end()),
              Join({Command(1, speed), Command(0, quit), EndOfTick(320, -64), EndOfTick(320, -64)}));
    // Stopping again writes nothing.
    EXPECT_EQ(StopDemoRecording(), nullptr);
}

// A demo written over an older one of its name: killed at every step of the
// write the folder holds the older demo or the new one, whole, and the next
// start leaves nothing else; a step that fails keeps the older demo, leaves
// nothing behind, says so with the system's reason and makes the program
// end with a failure.
TEST_F(DemoTest, ARecordingIsWrittenWholeOrNotAtAll) {
    StartGame();
    const Bytes older(9000, 0x5A);
    const Bytes speed = BuildGameSpeedPacket(15);
    // Lists the folder itself, so a temporary file left beside the demo is noticed and not only a
    // wrong demo.
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Dir() + "Game/Demos"))
            found.push_back(entry.path().filename().string());
        return found;
    };
    // Begins a recording with one command and one tick end. Each call with the same setup gives
    // the same content, which is what allows `newer` to be compared with the result of every later
    // attempt.
    const auto record = [&] {
        EXPECT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\kept.wdm"), kDemoOk);
        RecordDemoCommand(speed.data(), speed.size(), 1);
        EndDemoTick();
    };
    Bytes newer;
    int steps = 0;
    {
        WriteDemo("kept.wdm", older);
        record();
        // A run that counts steps and lets them all succeed. Its count sets how far the loops
        // below go, and its file becomes the reference for a complete new demo.
        CWriteFaults count(CWriteFaults::EFault::None, -1);
        ASSERT_EQ(StopDemoRecording(), nullptr);
        steps = count.Steps();
        newer = DemoFile("kept.wdm");
        ASSERT_NE(newer, older);
    }
    // Guards the loops: with a count of 0 they would run no case and the test would pass without
    // checking anything.
    ASSERT_GE(steps, 3);
    for (const CWriteFaults::EFault fault : {CWriteFaults::EFault::Kill, CWriteFaults::EFault::Fail}) {
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE(testing::Message()
                         << (fault == CWriteFaults::EFault::Kill ? "killed" : "failed") << " at step " << at);
            // A kill leaves StopDemoRecording by an exception, so the demo state may still be that
            // of the unfinished write. It is reset before the next recording starts.
            InitDemoState();
            WriteDemo("kept.wdm", older);
            record();
            ClearHeadlessMessageBoxLog();
            {
                // The inner block limits the faults to the write itself. Reading the file back and
                // clearing the leftovers afterwards must run without them.
                CWriteFaults faults(fault, at);
                try {
                    const TError error = StopDemoRecording();
                    EXPECT_NE(error, nullptr);
                } catch (const TWriteKilled&) {
                    // The exception stands for the process dying, so it may come only from a kill.
                    // A step that merely fails has to come back as an error value.
                    EXPECT_EQ(fault, CWriteFaults::EFault::Kill);
                }
                // Makes sure the step was really reached. Without it a write that finished in
                // fewer steps would pass as if it had survived the fault.
                EXPECT_TRUE(faults.Hit());
            }
            const Bytes found = DemoFile("kept.wdm");
            // Either version is right after a kill, since the step hit may lie before or after the
            // new file takes the name. A mixture of the two, or an empty file, equals neither.
            EXPECT_TRUE(found == older || found == newer) << found.size() << " bytes";
            if (fault == CWriteFaults::EFault::Fail) {
                EXPECT_EQ(found, older);
                EXPECT_EQ(names(), std::vector<std::string>{"kept.wdm"});
                // The message's text, or its key where no string table is loaded.
                const std::string shown = GetHeadlessMessageBoxLog();
                EXPECT_TRUE(shown.find("The demo could not be written") != std::string::npos ||
                            shown.find("demowrite") != std::string::npos)
                    << shown;
                EXPECT_TRUE(HasDemoWriteFailed());
            }
            // Does what the next start does. After a kill a partly written file may lie beside the
            // demo, so the folder is checked for a single name only once this has run.
            VfsRemoveWriteLeftovers((tmp.Dir() + "Game/Demos/").c_str());
            EXPECT_EQ(names(), std::vector<std::string>{"kept.wdm"});
        }
    }
}

TEST_F(DemoTest, TheBufferGrowsWhenARecordReachesItsCapacity) {
    StartGame();
    struct TCase {
        std::size_t packet;
        std::uint32_t length;
    };
    // 6110 bytes of header, then 2 bytes of player and the packet.
    for (const TCase c : {TCase{2079, 8192}, TCase{2080, 8192 + 32768}, TCase{9000, 6110 + 9002 + 32768}}) {
        SCOPED_TRACE(c.packet);
        // Starts a new recording for each case, so each begins with the first capacity again and
        // not with the buffer the previous case enlarged.
        ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\grow.wdm"), kDemoOk);
        const Bytes packet = RawPacket(c.packet, kCommandCheat);
        RecordDemoCommand(packet.data(), packet.size(), 2);
        EXPECT_EQ(GetDemoState().length, c.length);
        EXPECT_EQ(GetDemoState().cursor, kDemoHeaderSize + 2 + c.packet);
        // The header and the record must both lie intact in the enlarged buffer; the player word
        // and the packet are read back from their places right behind the header.
        EXPECT_EQ(LoadLE16(GetDemoState().buffer.get() + kDemoHeaderSize), 2);
        EXPECT_EQ(Bytes(GetDemoState().buffer.get() + kDemoHeaderSize + 2,
                        GetDemoState().buffer.get() + kDemoHeaderSize + 2 + c.packet),
                  packet);
    }
}

TEST_F(DemoTest, TheRecordSwitchStartsOneRecordingThatALoadedGameKeeps) {
    StartGame();
    // Without the switch the call is no error: it returns kDemoOk and starts nothing, so the
    // result alone does not tell whether a recording runs.
    EXPECT_EQ(StartRequestedDemoRecording(), kDemoOk);
    EXPECT_EQ(GetDemoState().recording, 0u); // not asked for
    TStartSettings& start = GetStartSettings();
    start.recordDemo = 1;
    std::strcpy(start.demoFile, "demos\\asked.wdm");
    EXPECT_EQ(StartRequestedDemoRecording(), kDemoOk);
    EXPECT_EQ(GetDemoState().recording, 1u);
    EXPECT_STREQ(GetDemoState().fileName, "demos\\asked.wdm");
    // Moves the cursor past the header. A second request that began anew would set it back, so an
    // equal cursor shows that the running recording was kept.
    EndDemoTick();
    const std::uint32_t cursor = GetDemoState().cursor;
    EXPECT_EQ(StartRequestedDemoRecording(), kDemoOk);
    EXPECT_EQ(GetDemoState().cursor, cursor);
    // The recording lives in memory until it is stopped, so the name appears in no folder yet.
    EXPECT_FALSE(tmp.Exists("Game/Demos/asked.wdm"));
}

TEST_F(DemoTest, DestroyingTheGameWritesTheRecordingAndEndsThePlayback) {
    // With no modules installed the session code takes its own steps when the game is destroyed,
    // in place of the fake's.
    SetGameSessionModules(nullptr); // the session's own module steps
    StartGame();
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\end.wdm"), kDemoOk);
    EndDemoTick();
    EXPECT_EQ(DestroyGame(), 0);
    EXPECT_EQ(GetDemoState().recording, 0u);
    // One tick end after the header, and no command: the recording was written by DestroyGame
    // itself, without a call to StopDemoRecording.
    EXPECT_EQ(DemoFile("end.wdm").size(), kDemoHeaderSize + kDemoEndOfTickSize);
}

// ---- Playback ----

TEST_F(DemoTest, PlaybackRestoresTheSetupAndQueuesEachTickTwoTicksAhead) {
    StartGame(); // a game runs: it goes before the demo's settings are put in place
    // The recorded view origins move the view only for a player who follows it; this makes the
    // scrolls checked below happen.
    GetStartSettings().lockView = 1;
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\before.wdm"), kDemoOk);
    const Bytes speed15 = BuildGameSpeedPacket(15);
    const Bytes speed5 = BuildGameSpeedPacket(5);
    const Bytes quit = BuildQuitGamePacket(1);
    // Three recorded ticks: the first empty, the second with speed 15 and a Quit Game, the third
    // with speed 5. The origins all differ, so each scroll can be traced to its tick.
    WriteDemo("play.wdm", Join({Stored(Header()), EndOfTick(10, 20), Command(1, speed15), Command(0, quit),
                                EndOfTick(30, 40), Command(0, speed5), EndOfTick(50, 60)}));

    ASSERT_EQ(PlayDemo("demos\\play.wdm"), kDemoOk);
    // The recording in progress was written first.
    EXPECT_EQ(DemoFile("before.wdm").size(), kDemoHeaderSize);
    EXPECT_EQ(GetDemoState().recording, 0u);
    // The game was made on the demo's map with its tick length and fog.
    EXPECT_EQ(g_loader.calls, 1);
    EXPECT_EQ(g_loader.map, &modules.map);
    EXPECT_EQ(g_loader.tickLength, 120);
    EXPECT_EQ(g_loader.fogOfWar, 0);
    // The demo's 120 was lent to the configuration for the load alone. Left there, it would change
    // the speed of the next ordinary game.
    EXPECT_EQ(GetGameConfig().spGameTick, TGameConfig().spGameTick);
    EXPECT_EQ(modules.closed, std::vector<tagMapHandle*>{}); // the game holds the map
    const TStartSettings& start = GetStartSettings();
    EXPECT_EQ(start.fogOfWar, 0);
    EXPECT_EQ(start.exploreMap, 1);
    EXPECT_EQ(start.recordDemo, 0);
    const TGameSessionState& s = GetGameSessionState();
    // The human slot of the header comes back as localBlockByte, the same field a recording takes
    // it from.
    EXPECT_EQ(s.localBlockByte, 3);
    EXPECT_EQ(s.netOptions.longOption, 80000u);
    EXPECT_EQ(s.netOptions.furtherOption, 9);
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    EXPECT_EQ(table.localPlayer, 2);
    EXPECT_STREQ(table.players[2].name, "Dag");

    // The first two recorded ticks are queued at once, each for its own
    // tick; Quit Game is not.
    EXPECT_EQ(GetDemoState().playing, 1u);
    using Queue = std::vector<std::pair<std::uint16_t, Bytes>>;
    EXPECT_EQ(Queued(1), Queue{});
    EXPECT_EQ(Queued(2), (Queue{{1, speed15}}));
    // Two scrolls, one for each tick queued so far: the view follows when a recorded tick is read,
    // not when it runs. The third origin, 50 and 60, is still unread.
    ASSERT_EQ(view.scrolls.size(), 2u);
    EXPECT_EQ(view.scrolls[0].x, 10);
    EXPECT_EQ(view.scrolls[0].y, 20);
    EXPECT_EQ(view.scrolls[1].x, 30);
    EXPECT_EQ(view.scrolls[1].y, 40);
    // Each tick that runs queues the next recorded one two ticks ahead.
    RunTick();
    // Tick 1 has run, so the recorded tick 3 is queued; it holds just the speed 5.
    EXPECT_EQ(Queued(3), (Queue{{0, speed5}}));
    EXPECT_EQ(GetDemoState().playing, 1u);
    RunTick();
    // The speed changes when tick 2 runs, although its command was queued before tick 1.
    EXPECT_EQ(s.gameSpeed, 15);
    // The buffer is read to its end, but the last recorded tick is still to
    // run: once it has, the playback ends and pauses the game.
    EXPECT_EQ(GetDemoState().playing, 1u);
    EXPECT_EQ(s.pauseReasons, 0u);
    RunTick();
    EXPECT_EQ(s.gameSpeed, 5);
    EXPECT_EQ(GetDemoState().playing, 0u);
    EXPECT_EQ(GetDemoState().buffer, nullptr);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"demo_end"});
    // The flag kPauseNotTold tells how the pause is made and is not stored among the reasons, so
    // it is masked off.
    EXPECT_EQ(s.pauseReasons, kPauseDemoEnd & ~kPauseNotTold);
}

TEST_F(DemoTest, AFailedPlaybackShowsItsMessageAndPlaysNothing) {
    struct TCase {
        const char* what;
        std::function<void()> prepare;
        EDemoResult result;
        const char* message;
        int loads;
    };
    const Bytes good = Join({Stored(Header()), EndOfTick(0, 0)});
    auto write = [&](const Bytes& bytes) { WriteDemo("case.wdm", bytes); };
    // Writes a demo whose header is right except for the one change, followed by a complete tick,
    // so only the changed field can cause the failure.
    auto withHeader = [&](const std::function<void(tagDemoHeader&)>& change) {
        tagDemoHeader h = Header();
        change(h);
        write(Join({Stored(h), EndOfTick(0, 0)}));
    };
    const TCase cases[] = {
        {"missing file", [] {}, kDemoFileNotFound, "Demo error: Demo file not found: demos\\case.wdm", 0},
        {"wrong magic", [&] { withHeader([](tagDemoHeader& h) { h.magic = 0x74736176; }); }, kDemoBadVersion,
         "demover", 0},
        {"older version", [&] { withHeader([](tagDemoHeader& h) { h.version = 10; }); }, kDemoBadVersion,
         "demover", 0},
        {"shorter than its header", [&] { write(Bytes(good.begin(), good.begin() + 6000)); }, kDemoBadVersion,
         "demover", 0},
        {"local player past the players", [&] { withHeader([](tagDemoHeader& h) { h.localPlayer = 9; }); },
         kDemoBadVersion, "demover", 0},
        {"map renamed",
         [&] { withHeader([](tagDemoHeader& h) { std::strcpy(h.mapFile, "MAPS\\Gone.wmp"); }); }, kDemoNoMap,
         "no map", 0},
        {"random map not generated",
         [&] {
             modules.generates = false;
             withHeader([](tagDemoHeader& h) { h.flags |= kDemoFlagRandomMap; });
         },
         kDemoRandomMapFailed, "demorndmap", 0},
        {"terrain set not loaded",
         [&] {
             modules.terrainLoads = false;
             withHeader([](tagDemoHeader& h) { h.flags |= kDemoFlagRandomMap; });
         },
         kDemoRandomMapFailed, "demorndmap", 0},
        {"game not created",
         [&] {
             g_loader.result = 1;
             write(good);
         },
         kDemoGameNotCreated, "gamecreate", 1},
    };
    // Every case starts without the file and with fresh fakes, because a case may switch off
    // generation or terrain loading, or make the loader fail. The first case writes nothing and so
    // finds no file.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove(tmp.Path() / "Game/Demos/case.wdm", ec);
        modules = CDemoModules();
        g_loader = TFakeLoader();
        g_loader.game = &game;
        ClearHeadlessMessageBoxLog();
        c.prepare();
        EXPECT_EQ(PlayDemo("demos\\case.wdm"), c.result);
        // The key itself without the string tables, their text with them.
        const std::string shown = GetHeadlessMessageBoxLog();
        const char* text = GetString("err", c.message, 0);
        EXPECT_TRUE(shown.find(c.message) != std::string::npos ||
                    (text && *text && shown.find(text) != std::string::npos))
            << shown;
        EXPECT_EQ(g_loader.calls, c.loads);
        EXPECT_EQ(GetDemoState().playing, 0u);
        EXPECT_EQ(GetDemoState().buffer, nullptr);
        // Also holds where the loader was called and refused: the lent tick length is taken back
        // on failure too.
        EXPECT_EQ(GetGameConfig().spGameTick, TGameConfig().spGameTick);
        // A map that the game did not take is closed again.
        EXPECT_EQ(modules.closed.size(), c.loads ? 1u : 0u);
    }
    // The failed generation let go of the terrain it loaded.
    modules = CDemoModules();
    modules.generates = false;
    withHeader([](tagDemoHeader& h) { h.flags |= kDemoFlagRandomMap; });
    EXPECT_EQ(PlayDemo("demos\\case.wdm"), kDemoRandomMapFailed);
    // The order matters: terrain and definitions have to be there before a map is generated on
    // them, and the terrain is let go only after the generation failed.
    EXPECT_EQ(modules.steps, (std::vector<std::string>{"terrain winter", "reset definitions",
                                                       "generate winter", "free terrain"}));
}

TEST_F(DemoTest, ARandomMapIsGeneratedAgainFromTheRecordedSettings) {
    tagDemoHeader h = Header();
    // Neither the fog nor the explored flag is set here, so playback has to turn fog on, which the
    // last line of the test checks.
    h.flags = kDemoFlagRandomMap;
    h.randomMapSettings[0] = 96;
    h.randomMapSettings[55] = 3;
    WriteDemo("random.wdm", Join({Stored(h), EndOfTick(0, 0)}));
    ASSERT_EQ(PlayDemo("demos\\random.wdm"), kDemoOk);
    // All 56 bytes must reach the generator unchanged: a map generated from other settings would
    // not be the one the recorded commands were given on.
    EXPECT_EQ(modules.generatedFrom,
              Bytes(h.randomMapSettings, h.randomMapSettings + kRandomMapSettingsSize));
    EXPECT_EQ(g_loader.map, &modules.map);
    EXPECT_EQ(GetGameSessionState().terrainSet, "winter");
    EXPECT_EQ(GetStartSettings().fogOfWar, 1);
}

TEST_F(DemoTest, ADamagedTickStopsPlaybackWithNothingOfItQueued) {
    const Bytes speed = BuildGameSpeedPacket(15);
    // Builds a single 16-bit word, used for a player number or a size field where a whole record
    // would be well formed.
    auto word = [](std::uint16_t v) {
        Bytes out(2);
        StoreLE16(out.data(), v);
        return out;
    };
    // Each tail follows a good command of the same tick. The size field counts the whole packet,
    // its own two bytes included, so sizes 0, 2 and 3 are all shorter than the 4-byte command
    // head. The cut tick end has its marker and two of the four origin bytes.
    struct TCase {
        const char* what;
        Bytes tail; // after a good record of the second tick
    };
    const TCase cases[] = {
        {"size 0", Join({word(0), word(0), EndOfTick(0, 0)})},
        {"size 2", Join({word(0), word(2), EndOfTick(0, 0)})},
        {"size 3", Join({word(0), word(3), Bytes{61}, EndOfTick(0, 0)})},
        {"size past the end", Join({word(0), word(40), Bytes{61, 0, 1, 2}})},
        {"player outside 0-7", Join({Command(8, speed), EndOfTick(0, 0)})},
        // The game's session has slots 0 and 1: a command it cannot take is
        // no command to drop silently.
        {"player without a slot", Join({Command(2, speed), EndOfTick(0, 0)})},
        {"no end of the tick", Command(1, speed)},
        {"end of the tick cut", Bytes{0xFF, 0xFF, 1, 0}},
        {"a single byte", Bytes{0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the previous case's game first, so its session and queued commands cannot be
        // mistaken for those of the new one.
        DestroyGame();
        ui.messages.clear();
        WriteDemo("bad.wdm",
                  Join({Stored(Header()), Command(0, speed), EndOfTick(1, 1), Command(1, speed), c.tail}));
        // Playback starts successfully even so: the header is good, and damage in the stream ends
        // the playback instead of making the start fail.
        ASSERT_EQ(PlayDemo("demos\\bad.wdm"), kDemoOk);
        // The first tick went in, for the first tick; of the damaged
        // second none.
        using Queue = std::vector<std::pair<std::uint16_t, Bytes>>;
        EXPECT_EQ(Queued(1), (Queue{{0, speed}}));
        // The good command in front of the damage is held back too. The tick must be checked to
        // its end before its first command is queued; otherwise the game would run half a tick
        // that was not in the recording.
        EXPECT_EQ(Queued(2), Queue{});
        EXPECT_EQ(GetDemoState().playing, 0u);
        EXPECT_EQ(GetDemoState().buffer, nullptr);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"demo_end"});
    }
}

TEST_F(DemoTest, AGameRecordedThroughTheExecutorReplaysItsCommandsAtTheSameTicks) {
    StartGame();
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\run.wdm"), kDemoOk);
    // Commands issued between ticks run two ticks later.
    struct TIssue {
        int beforeTick;
        std::uint16_t player;
        Bytes packet;
    };
    // Issued before tick n, a command runs at tick n + 1, the second tick after the last one run.
    // So 1, 3 and 4 lead to ticks 2, 4 and 5, which is what the sizes of `ran` are checked
    // against.
    const std::vector<TIssue> issues = {
        {1, 0, BuildGameSpeedPacket(15)},
        {1, 1, BuildGameSpeedPacket(20)},
        {3, 0, BuildGameSpeedPacket(10)},
        {4, 1, BuildGameSpeedPacket(5)},
    };
    constexpr DWORD kTicks = 7;
    std::vector<std::vector<std::pair<std::uint16_t, Bytes>>> ran(kTicks + 3);
    for (int tick = 1; tick <= static_cast<int>(kTicks); ++tick) {
        // The tick 0xFFFFFFFF names no tick of its own and leaves the choice to the session, as
        // for a command just given by a player.
        for (const TIssue& issue : issues)
            if (issue.beforeTick == tick)
                Session().ScheduleCommand(issue.packet.data(), 0xFFFFFFFFu, issue.player);
        // Read before the tick runs, when its commands are still waiting. The replay reads its
        // queue at the same point, so the two lists can be compared directly.
        ran[static_cast<std::size_t>(tick)] = Queued(static_cast<DWORD>(tick));
        RunTick();
        ASSERT_EQ(Session().GetCurrentTick(), static_cast<DWORD>(tick));
    }
    ASSERT_EQ(ran[2].size(), 2u);
    ASSERT_EQ(ran[4].size(), 1u);
    ASSERT_EQ(ran[5].size(), 1u);
    // The last command to run is the 5 of tick 5. A replay that lost or swapped commands would be
    // likely to end at another speed.
    const std::int32_t recordedSpeed = GetGameSessionState().gameSpeed;
    EXPECT_EQ(recordedSpeed, 5);
    ASSERT_EQ(StopDemoRecording(), nullptr);
    DestroyGame();

    // The fake knows one map name only; without this the recorded name is not found and playback
    // fails with kDemoNoMap.
    modules.knownMap = "MAPS\\Two Camps.wmp";
    ASSERT_EQ(PlayDemo("demos\\run.wdm"), kDemoOk);
    for (DWORD tick = 1; tick <= kTicks; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(Queued(tick), ran[tick]);
        RunTick();
    }
    EXPECT_EQ(GetGameSessionState().gameSpeed, recordedSpeed);
    EXPECT_EQ(GetDemoState().playing, 0u); // the file ended
}

// A two-player game recorded through the executor, both players giving
// commands in the first two ticks: the header field by field (the option
// byte is the game's difficulty, which a game on one machine keeps beside
// network options of 0), the command stream tick by tick with each tick's
// commands in the order they ran, and a replay that queues every recorded
// tick, the first two included, for the tick that ran it.
TEST_F(DemoTest, ATwoPlayerDemoHoldsItsHeaderAndItsTicksInOrderAndReplaysTickByTick) {
    StartGame();
    TGameSessionState& s = GetGameSessionState();
    s.difficulty = 1;
    // The option byte is 0 here and the difficulty 1, so the 1 expected at offset 1418 can come
    // only from the difficulty.
    s.netOptions = {0, 3, 4, 50000, 6};
    s.localBlockByte = 1;
    GetStartSettings().exploreMap = 1;
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\two.wdm"), kDemoOk);
    struct TIssue {
        DWORD tick;
        std::uint16_t player;
        Bytes packet;
    };
    // As a network session delivers them: both players' commands for the
    // first two ticks are there before the first tick runs.
    const std::vector<TIssue> issues = {
        {1, 1, BuildGameSpeedPacket(20)}, {1, 0, BuildGameSpeedPacket(15)}, {2, 0, BuildGameSpeedPacket(5)},
        {2, 1, BuildGameSpeedPacket(10)}, {4, 1, BuildGameSpeedPacket(12)},
    };
    // The tick is named this time, which is what puts commands into ticks 1 and 2; with the
    // session's own choice the earliest would be tick 2.
    for (const TIssue& issue : issues)
        ASSERT_TRUE(Session().ScheduleCommand(issue.packet.data(), issue.tick, issue.player));
    constexpr DWORD kTicks = 6;
    std::vector<std::vector<std::pair<std::uint16_t, Bytes>>> ran(kTicks + 1);
    for (DWORD tick = 1; tick <= kTicks; ++tick) {
        ran[tick] = Queued(tick);
        RunTick();
        ASSERT_EQ(Session().GetCurrentTick(), tick);
    }
    const std::int32_t recordedSpeed = s.gameSpeed;
    // The last command of the highest tick wins: 20 after tick 1, 10 after tick 2, 12 after tick
    // 4.
    EXPECT_EQ(recordedSpeed, 12);
    ASSERT_EQ(StopDemoRecording(), nullptr);
    const Bytes file = DemoFile("two.wdm");
    ASSERT_GT(file.size(), kDemoHeaderSize);

    struct TField {
        std::size_t offset;
        std::size_t width;
        std::uint32_t value;
        const char* what;
    };
    const TField fields[] = {
        {0, 4, LoadLE32("medt"), "magic"},
        {4, 4, 11, "version"},
        {8, 4, kDemoFlagExplored, "flags: fog on, explored, a prepared map"},
        {12, 2, 2, "setup word"},
        {1286, 2, 1, "human slot"},
        {1288, 2, 1, "local player"},
        {1290, 4, 100, "tick length"},
        {1418, 1, 1, "option byte: the difficulty"},
        {1420, 2, 3, "option word"},
        {1422, 2, 4, "option word"},
        {1424, 4, 50000, "option value"},
        {1428, 2, 6, "option word"},
    };
    // Reads each field at its own width, so a value stored too wide or at a shifted offset shows
    // as a wrong number together with its name and place.
    for (const TField& f : fields) {
        const std::uint32_t value = f.width == 1   ? file[f.offset]
                                    : f.width == 2 ? LoadLE16(file.data() + f.offset)
                                                   : LoadLE32(file.data() + f.offset);
        EXPECT_EQ(value, f.value) << f.what << " at " << f.offset;
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data()) + 1298, "MAPS\\Two Camps.wmp");
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data()) + 1494, "Default");
    for (int n = 0; n < kPlayerSetupCount; ++n) {
        tagPlayerSetup player;
        ASSERT_TRUE(LoadPlayerSetup(file.data() + 14 + n * 106, 106, player));
        EXPECT_STREQ(player.name, GetPlayerSetupTable().players[n].name) << n;
    }

    // The stream: one group per tick, the players' commands (the executor's
    // Adjust Tick left out) in the order the tick ran them.
    std::vector<std::vector<std::pair<std::uint16_t, Bytes>>> groups(1);
    for (std::size_t at = kDemoHeaderSize; at < file.size();) {
        // Four bytes are the player word and the size word, or the marker and the first half of
        // its origin. The check keeps both reads inside the file.
        ASSERT_GE(file.size() - at, 4u);
        const std::uint16_t player = LoadLE16(file.data() + at);
        if (player == kDemoEndOfTick) {
            groups.emplace_back();
            at += kDemoEndOfTickSize;
            continue;
        }
        const std::uint16_t size = LoadLE16(file.data() + at + 2);
        ASSERT_LE(at + 2 + size, file.size());
        const Bytes packet(file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 2 + size));
        if (packet[2] != kCommandAdjustTick)
            groups.back().push_back({player, packet});
        // Steps over the player word and the packet. The size field already counts itself, so only
        // the 2 bytes of the player are added.
        at += 2 + size;
    }
    ASSERT_EQ(groups.size(), kTicks + 1); // an empty piece after the last end of tick
    using Queue = std::vector<std::pair<std::uint16_t, Bytes>>;
    // In tick 1 player 1's command was scheduled first, yet player 0's is expected first: within a
    // tick the order goes by player, not by arrival. Ticks 3, 5 and 6 have no commands but still
    // count as groups, or later commands would move to earlier ticks.
    const std::vector<Queue> expected = {
        {{0, BuildGameSpeedPacket(15)}, {1, BuildGameSpeedPacket(20)}},
        {{0, BuildGameSpeedPacket(5)}, {1, BuildGameSpeedPacket(10)}},
        {},
        {{1, BuildGameSpeedPacket(12)}},
        {},
        {},
    };
    for (DWORD tick = 1; tick <= kTicks; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(groups[tick - 1], expected[tick - 1]);
        EXPECT_EQ(ran[tick], expected[tick - 1]);
    }
    DestroyGame();

    // The replay runs each recorded tick's commands at that tick.
    modules.knownMap = "MAPS\\Two Camps.wmp";
    ASSERT_EQ(PlayDemo("demos\\two.wdm"), kDemoOk);
    // The one option byte of the file returns to both places, the difficulty and the network
    // option, although the recorded game had 0 in the latter.
    EXPECT_EQ(GetGameSessionState().difficulty, 1);
    EXPECT_EQ(GetGameSessionState().netOptions.byteOption, 1);
    for (DWORD tick = 1; tick <= kTicks; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(Queued(tick), ran[tick]);
        RunTick();
    }
    EXPECT_EQ(GetGameSessionState().gameSpeed, recordedSpeed);
}

TEST_F(DemoTest, TheListEntryOfADemoIsItsFileName) {
    WriteDemo("listed.wdm", Join({Stored(Header()), EndOfTick(0, 0)}));
    // 100 bytes are fewer than a header needs, so the file cannot be a demo whatever it contains.
    WriteDemo("short.wdm", Bytes(100, 0));
    std::string text = "unchanged";
    EXPECT_EQ(ReadDemoListEntry("DEMOS\\listed.wdm", text), nullptr);
    EXPECT_EQ(text, "DEMOS\\listed.wdm");
    text = "unchanged";
    // A refused file reports an error and leaves the caller's text alone, so the list shows no
    // half-made entry.
    EXPECT_NE(ReadDemoListEntry("DEMOS\\short.wdm", text), nullptr);
    EXPECT_NE(ReadDemoListEntry("DEMOS\\missing.wdm", text), nullptr);
    EXPECT_EQ(text, "unchanged");
}

// ---- Chunk 'demo' ----

Bytes SaveChunk() {
    CByteSaveWriter writer;
    EXPECT_EQ(SaveDemoState(writer), kSaveOk);
    return writer.out;
}

// Returns the module's own result, so the tests can tell a wrong tag from damaged content. The
// reader covers exactly the given bytes and a short chunk runs out inside the load.
int LoadChunk(const Bytes& bytes) {
    CByteSaveReader reader(bytes.data(), bytes.size());
    return LoadDemoState(reader);
}

TEST_F(DemoTest, TheChunkCarriesARecordingThatGoesOnWhenLoaded) {
    StartGame();
    GetStartSettings().lockView = 1;
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\kept.wdm"), kDemoOk);
    const Bytes speed = BuildGameSpeedPacket(15);
    RecordDemoCommand(speed.data(), speed.size(), 1);
    EndDemoTick();
    const Bytes saved = SaveChunk();
    // The parts are the tag, four 32-bit values, the file name, then capacity and cursor: 288
    // bytes. The buffer follows at its full capacity and not just up to the cursor.
    ASSERT_EQ(saved.size(), 4 + 16 + 260 + 8 + std::size_t{kDemoFirstCapacity});
    // The tag is stored as a little-endian number, so its letters appear reversed in the bytes.
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "omed");
    EXPECT_EQ(LoadLE32(saved.data() + 4), 1u);  // recording
    EXPECT_EQ(LoadLE32(saved.data() + 8), 0u);  // playing
    EXPECT_EQ(LoadLE32(saved.data() + 12), 0u); // record request
    EXPECT_EQ(LoadLE32(saved.data() + 16), 1u); // follow view
    EXPECT_STREQ(reinterpret_cast<const char*>(saved.data()) + 20, "demos\\kept.wdm");
    EXPECT_EQ(LoadLE32(saved.data() + 280), kDemoFirstCapacity);
    // The cursor counts from the start of the buffer, header included.
    EXPECT_EQ(LoadLE32(saved.data() + 284), kDemoHeaderSize + 2 + speed.size() + kDemoEndOfTickSize);

    // Into a fresh process state: the same bytes again, and the recording
    // goes on to the same file.
    InitDemoState();
    InitStartSettings();
    ASSERT_EQ(LoadChunk(saved), kLoadOk);
    EXPECT_EQ(GetStartSettings().lockView, 1);
    // Saving again must give the identical bytes, which covers the unused rest of the buffer as
    // well as the fields.
    EXPECT_EQ(SaveChunk(), saved);
    EndDemoTick();
    ASSERT_EQ(StopDemoRecording(), nullptr);
    const Bytes file = DemoFile("kept.wdm");
    // Two tick ends: one recorded before the save and one after the load, in the same file.
    EXPECT_EQ(file.size(), kDemoHeaderSize + 2 + speed.size() + 2 * kDemoEndOfTickSize);
}

TEST_F(DemoTest, TheChunkCarriesAPlaybackAndAnIdleState) {
    const Bytes speed = BuildGameSpeedPacket(15);
    WriteDemo("kept.wdm",
              Join({Stored(Header()), EndOfTick(0, 0), EndOfTick(0, 0), Command(1, speed), EndOfTick(0, 0)}));
    ASSERT_EQ(PlayDemo("demos\\kept.wdm"), kDemoOk);
    const Bytes playing = SaveChunk();
    EXPECT_EQ(LoadLE32(playing.data() + 8), 1u);
    // Two ticks were read when playback began, so the cursor stands after two tick ends, at the
    // command of the third.
    EXPECT_EQ(LoadLE32(playing.data() + 284), kDemoHeaderSize + 2 * kDemoEndOfTickSize);
    TakeDownDemoState();
    const Bytes idle = SaveChunk();
    // An idle state has no buffer, so the chunk ends after its 288 bytes of fixed fields.
    EXPECT_EQ(idle.size(), 4 + 16 + 260 + 8u);
    ASSERT_EQ(LoadChunk(playing), kLoadOk);
    EXPECT_EQ(SaveChunk(), playing);
    // The loaded playback goes on with the next recorded tick.
    QueueDemoTick();
    using Queue = std::vector<std::pair<std::uint16_t, Bytes>>;
    // No tick of this session has run, so two ticks ahead is tick 2, although the command belongs
    // to the third recorded tick. The place in the queue comes from the session's current tick,
    // and the place in the stream from the loaded cursor.
    EXPECT_EQ(Queued(2), (Queue{{1, speed}}));
    ASSERT_EQ(LoadChunk(idle), kLoadOk);
    EXPECT_EQ(SaveChunk(), idle);
}

TEST_F(DemoTest, ASpoiltChunkIsRefusedAndChangesNothing) {
    StartGame();
    ASSERT_EQ(RecordDemo(GetPlayerSetupTable(), "demos\\kept.wdm"), kDemoOk);
    const Bytes good = SaveChunk();
    // Changes one 32-bit value of a good chunk, so each case differs from an accepted one in a
    // single respect. The offsets are 0 for the tag, 4 to 16 for the flags, 280 for the capacity
    // and 284 for the cursor.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        Bytes b = good;
        StoreLE32(b.data() + offset, value);
        return b;
    };
    Bytes unterminated = good;
    // Fills all 260 bytes of the name with letters and leaves no terminating zero; reading it as a
    // string would run on into the capacity that follows.
    std::memset(unterminated.data() + 20, 'n', 260);
    struct TCase {
        const char* what;
        Bytes bytes;
        int result;
    };
    // The cursor has to lie behind the header and below the capacity: 100 would write records into
    // the header, and a cursor equal to the capacity breaks the rule that the buffer grows on
    // reaching it. A buffer is allowed only with recording or playing, and those two exclude each
    // other. Only a foreign tag has a result of its own.
    const TCase cases[] = {
        {"another tag", with(0, MakeChunkTag("item")), kLoadWrongTag},
        {"recording flag 2", with(4, 2), kLoadFailed},
        {"recording and playing", with(8, 1), kLoadFailed},
        {"record request 5", with(12, 5), kLoadFailed},
        {"name without its end", unterminated, kLoadFailed},
        {"cursor inside the header", with(284, 100), kLoadFailed},
        {"cursor at the capacity", with(284, kDemoFirstCapacity), kLoadFailed},
        {"buffer longer than the chunk", with(280, 0x7FFFFFFF), kLoadFailed},
        {"cut short", Bytes(good.begin(), good.end() - 1), kLoadFailed},
        {"idle with a buffer", with(4, 0), kLoadFailed},
        {"nothing", Bytes{}, kLoadFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadChunk(c.bytes), c.result);
        // Saved after every case, not once at the end, so the case that altered the running
        // recording is named. The values have to be checked before any of them is taken over.
        EXPECT_EQ(SaveChunk(), good);
    }
}

TEST_F(DemoTest, TheSavedGameTableHoldsTheDemoChunkAfterTheThreadManager) {
    // The position in the table is part of the check: the chunk has number 18, right behind the
    // one tagged 'thrd' at 17.
    const TSavedGameModule& module = GetSavedGameModule(18);
    EXPECT_EQ(module.tag, MakeChunkTag("demo"));
    EXPECT_EQ(module.save, &SaveDemoState);
    EXPECT_EQ(module.load, &LoadDemoState);
    EXPECT_EQ(GetSavedGameModule(17).tag, MakeChunkTag("thrd"));
}

} // namespace
