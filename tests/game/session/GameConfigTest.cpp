/*
 * Checks how the game's settings travel between quor.ini, the TGameConfig in memory and the layers
 * that use them. A test writes an ini text into a temporary program folder, has LoadConfig read it
 * and compares the config, graphics, network and sound values; the saving tests then change
 * fields, call SaveConfig and reopen the file. The config, graphics settings, file system tables
 * and interface services are global, so the fixtures set them up in a fixed order and put them
 * back afterwards. Message boxes go to a log that the tests search for error texts. The last
 * fixture reads the starter content's own quor.ini instead of a written one.
 */
#include "game/session/GameConfig.h"

#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/net/NetSettings.h"
#include "game/session/InterfaceServices.h"
#include "gamedata/Startup.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Stands in for the interface layer, so a test can count how often loading and saving hand over
// the sound options and see which volume passed through.
class CSoundOptionsSpy : public CInterfaceServices {
public:
    void LoadSoundOptions(CHashIni& ini) override {
        ++loads;
        ini.Get("SOUND", "VOLUME", volume);
    }
    void SaveSoundOptions(CHashIni* ini) override {
        ++saves;
        // Writes one more than it holds, so a saved volume can be told from the one already in the
        // file: 4 loaded becomes 5 saved. A null ini is accepted and still counts as a save.
        if (ini)
            ini->Set("SOUND", "VOLUME", volume + 1);
    }
    int loads = 0;
    int saves = 0;
    std::int32_t volume = 0;
};

// A program folder with its own quor.ini, the file system's first steps run
// as the program runs them, and every setting at its default.
class GameConfigTest : public ::testing::Test {
protected:
    // The program directory must point at the temporary folder before the roots are built and the
    // config is read. The init calls report success differently, 0 for the root table and null for
    // the other two; if one fails, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        InitGameConfig();
        ResetGraphicsSettings();
        ClearHeadlessMessageBoxLog();
        SetInterfaceServices(&spy);
        SetProgramDirectoryOverride(tmp.Dir().c_str());
        ASSERT_EQ(InitRootTable(128), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
    }
    // Undoes SetUp in reverse: pack 0 goes first, then the roots, the disk service and the root
    // table. The interface pointer is cleared here because the spy is a member and dies with the
    // fixture.
    void TearDown() override {
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
        SetInterfaceServices(nullptr);
        InitGameConfig();
        ResetGraphicsSettings();
    }
    // Replaces the whole quor.ini and returns LoadConfig's result, 0 for success. It does not put
    // the settings back to their defaults itself; a test that needs them before a second load
    // calls InitGameConfig in between.
    int Load(const std::string& ini) {
        tmp.Write("quor.ini", ini);
        return LoadConfig();
    }
    CTempFolder tmp;
    CSoundOptionsSpy spy;
};

// DONESETUP=1 is the least a file needs to load, so each value below is what a missing key gives.
TEST_F(GameConfigTest, OnlyDoneSetupGivesEveryDefault) {
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n"), 0);
    const TGameConfig& c = GetGameConfig();
    EXPECT_STREQ(c.layout, "LAYOUT800L");
    EXPECT_EQ(c.screenWidth, 800);
    EXPECT_EQ(c.screenHeight, 600);
    EXPECT_EQ(c.hardwareCursor, 0);
    EXPECT_EQ(c.startScreen, 0);
    // The field holds milliseconds per water frame, not the rate: the default rate of 7 gives 1000
    // / 7 = 142 in whole numbers.
    EXPECT_EQ(c.waterFrameTime, 142u);
    EXPECT_EQ(c.rleFirst, 1);
    // Loading also passes this choice on to the graphics settings, which is why the fixture resets
    // those as well as the config.
    EXPECT_TRUE(GetGraphicsSettings().preferRle);
    EXPECT_EQ(c.spGameTick, 50);
    EXPECT_EQ(c.mpGameTick, 200);
    EXPECT_STREQ(c.commandLine, "");
    EXPECT_EQ(c.weather, 0);
    EXPECT_STREQ(c.userName, "Player");
    EXPECT_EQ(c.dayNight, 1);
    EXPECT_EQ(GetScrollStep(), 32);
    EXPECT_EQ(c.separateLogFolder, 1);
    EXPECT_GT(c.runStartTime, 0);
    EXPECT_EQ(std::string(c.logsDir), std::string(GetProgramDirectory()));
    EXPECT_EQ(c.directXDevice, -1);
    // Follows from the device number -1 above: the device terminal is used only for numbers of 0
    // and up.
    EXPECT_FALSE(UseDeviceTerminal());
    EXPECT_EQ(c.bufferInVideoMemory, 1);
    EXPECT_EQ(c.directDrawDevices, -1);
    EXPECT_EQ(c.force16, 0);
    EXPECT_STREQ(c.betaIp, "127.0.0.1");
    EXPECT_EQ(c.betaPort, 45002);
    EXPECT_EQ(c.port1, 40444);
    EXPECT_EQ(c.port2, 40445);
    EXPECT_EQ(c.port3, 4446);
    EXPECT_EQ(c.runSetupOnExit, 0);
    EXPECT_EQ(spy.loads, 1);
    EXPECT_EQ(IsFileSystemReady(), 1);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// DONESETUP=0 and a file without the key both count as a first run, with its own return code and
// no error. A missing file is a different case: LoadConfig fails and names the file in a message
// box.
TEST_F(GameConfigTest, FirstRunAndMissingFile) {
    EXPECT_EQ(Load("[SETUP]\nDONESETUP=0\n[DEFAULTS]\nUSERNAME=Kim\n"), kConfigFirstRun);
    EXPECT_EQ(GetGameConfig().runSetupOnExit, 1);
    EXPECT_STREQ(GetGameConfig().userName, "Player"); // nothing read on the first run
    EXPECT_EQ(spy.loads, 0);

    InitGameConfig();
    EXPECT_EQ(Load("[DEFAULTS]\n"), kConfigFirstRun);

    std::filesystem::remove(tmp.Dir() + "quor.ini");
    ClearHeadlessMessageBoxLog();
    EXPECT_NE(LoadConfig(), 0);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Error loading config file: quor.ini"), std::string::npos);
}

// A ROOTS section that leaves no root registered stops the load with 1, even though setup is done.
// The other tests have no such section and load without trouble.
TEST_F(GameConfigTest, RootsNamedButNoneRegisteredFail) {
    EXPECT_EQ(Load("[ROOTS]\nnowhere=\n[SETUP]\nDONESETUP=1\n"), 1);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Error initializing virtual file system"), std::string::npos);
}

// One LAYOUT line and the screen it must give. The line carries its own newline, since it is
// appended to the ini text as it stands.
struct TLayoutCase {
    const char* line; // the LAYOUT line, or "" for none
    int width, height, layoutId;
};

// gtest finds this by argument lookup when it prints a parameter. Without it the struct would be
// shown as raw bytes, among them a pointer that can change from run to run.
void PrintTo(const TLayoutCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class GameConfigLayoutTest : public GameConfigTest, public ::testing::WithParamInterface<TLayoutCase> {};

// Only the layout line varies, so the size and the id must both come from the name.
TEST_P(GameConfigLayoutTest, ScreenSizeFollowsTheLayoutName) {
    const TLayoutCase& c = GetParam();
    ASSERT_EQ(Load(std::string("[SETUP]\nDONESETUP=1\n[DEFAULTS]\n") + c.line), 0);
    EXPECT_EQ(GetGameConfig().screenWidth, c.width);
    EXPECT_EQ(GetGameConfig().screenHeight, c.height);
    EXPECT_EQ(GetGameConfig().layoutId, c.layoutId);
}

// A name containing 1024 gives 1024 x 768, even one that does not start with LAYOUT; the others
// here give 800 x 600. Names ending in H, L and R give the ids 1, 2 and 3, and other endings give
// 1. With no line the default LAYOUT800L applies, hence 800 x 600 and id 2.
INSTANTIATE_TEST_SUITE_P(Layouts, GameConfigLayoutTest,
                         ::testing::Values(TLayoutCase{"LAYOUT=LAYOUT1024R\n", 1024, 768, 3},
                                           TLayoutCase{"LAYOUT=LAYOUT800R\n", 800, 600, 3},
                                           TLayoutCase{"LAYOUT=LAYOUT1024H\n", 1024, 768, 1},
                                           TLayoutCase{"", 800, 600, 2},
                                           TLayoutCase{"LAYOUT=MY1024WIDE\n", 1024, 768, 1},
                                           // Cut to 20 characters: the "1024" lies past them.
                                           TLayoutCase{"LAYOUT=LAYOUTXXXXXXXXXXXXXXXX1024\n", 800, 600, 1}));

// The ini lines of a case and the five values expected after loading them. A case must state the
// default for each key it leaves out: step 32, frame time 142, ticks 50 and 200, device -1.
struct TNumberCase {
    const char* lines;
    int scrollStep;
    DWORD waterFrameTime;
    std::int32_t spTick, mpTick;
    std::int16_t device;
};

void PrintTo(const TNumberCase& c, std::ostream* os) {
    *os << '"' << c.lines << '"';
}

class GameConfigNumberTest : public GameConfigTest, public ::testing::WithParamInterface<TNumberCase> {};

// Besides the numbers, this ties the terminal choice to the device: it must be on exactly when the
// stored number is 0 or more.
TEST_P(GameConfigNumberTest, NumbersAreReadAndBounded) {
    const TNumberCase& c = GetParam();
    ASSERT_EQ(Load(std::string("[SETUP]\nDONESETUP=1\n") + c.lines), 0);
    EXPECT_EQ(GetScrollStep(), c.scrollStep);
    EXPECT_EQ(GetGameConfig().waterFrameTime, c.waterFrameTime);
    EXPECT_EQ(GetGameConfig().spGameTick, c.spTick);
    EXPECT_EQ(GetGameConfig().mpGameTick, c.mpTick);
    EXPECT_EQ(GetGameConfig().directXDevice, c.device);
    EXPECT_EQ(UseDeviceTerminal(), c.device >= 0);
}

// The scroll step is 16 + 8 * speed, with the speed held to 0..1000: 5 gives 56, -4 gives 16, and
// the largest integer gives 16 + 8000 = 8016. The frame time is 1000 / rate and stays within
// 1..1000, so a rate of 99999 gives 1 and not 0. The single-player tick is held to 10..2000, and
// the multiplayer tick has the same lower bound.
INSTANTIATE_TEST_SUITE_P(
    Numbers, GameConfigNumberTest,
    ::testing::Values(TNumberCase{"[DEFAULTS]\nSCROLLSPEED=0\n", 16, 142, 50, 200, -1},
                      TNumberCase{"[DEFAULTS]\nSCROLLSPEED=5\nWATERFPS=10\n", 56, 100, 50, 200, -1},
                      // A water rate of 0 and ticks of 0 or below would stop the game: they are clamped.
                      TNumberCase{"[DEFAULTS]\nSCROLLSPEED=-4\nWATERFPS=0\nSPGAMETICK=0\nMPGAMETICK=-5\n", 16,
                                  1000, 10, 10, -1},
                      TNumberCase{
                          "[DEFAULTS]\nSCROLLSPEED=2147483647\nWATERFPS=99999\nSPGAMETICK=2147483647\n", 8016,
                          1, 2000, 200, -1},
                      TNumberCase{"[VIDEO]\nDIRECTXDEVICE=0\n", 32, 142, 50, 200, 0},
                      // Read as a signed 16-bit number: 65535 is -1.
                      TNumberCase{"[VIDEO]\nDIRECTXDEVICE=65535\n", 32, 142, 50, 200, -1},
                      TNumberCase{"[VIDEO]\nDIRECTXDEVICE=65536\n", 32, 142, 50, 200, 0}));

// Each text is longer than its field and must be cut, not rejected: the user name to 64
// characters, the command line to 200, the log folder to 64 and the address to 32.
TEST_F(GameConfigTest, TextsAreCutToTheirFields) {
    const std::string longName(100, 'n');
    const std::string longLine(300, 'c');
    const std::string longDir(100, 'd');
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n[DEFAULTS]\nUSERNAME=" + longName + "\nCOMMANDLINE=" + longLine +
                   "\nLOGSDIR=" + longDir + "\nWEATHER=3\nDIRECTDRAW_DEVICESNUMBER=1\n[NET]\nBETAIP=" +
                   std::string(40, '9') + "\nPORT1=70000\n[VIDEO]\nDIRECTDRAW_DEVICESNUMBER=3\n"),
              0);
    const TGameConfig& c = GetGameConfig();
    EXPECT_EQ(std::string(c.userName), std::string(64, 'n'));
    EXPECT_EQ(std::string(c.commandLine), std::string(200, 'c'));
    // The backslash is added after the cut, so the stored folder can be 65 characters long.
    EXPECT_EQ(std::string(c.logsDir), std::string(64, 'd') + "\\");
    EXPECT_EQ(std::string(c.betaIp), std::string(32, '9'));
    // A port keeps only its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(c.port1, std::uint16_t(70000 & 0xFFFF));
    // Any weather number but 0 is not kept as such: 3 is stored as 1, and the running state
    // weatherOn is switched on with it.
    EXPECT_EQ(c.weather, 1);
    EXPECT_EQ(c.weatherOn, 1);
    EXPECT_EQ(c.directDrawDevices, 2);
}

// Section NET reaches the network layer: the ports, and the settings for
// several programs on one machine, each bounded; bad texts leave them off.
TEST_F(GameConfigTest, NetSettingsReachTheNetworkLayer) {
    // The values outside their range are pulled to the nearest bound: a drop rate of 150 percent
    // becomes 100 and a delay of -5 becomes 0.
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n[NET]\nPORT1=5001\nPORT2=5002\nPORT3=5003\nBETAIP=10.0.0.9\n"
                   "BINDADDR=127.0.0.3\nBROADCASTRANGE=2-9\nDROPPERCENT=150\nDUPPERCENT=3\nDELAYMS=-5\n"
                   "JITTERMS=50\nFAULTSEED=77\n"),
              0);
    const tagNetSettings& net = GetNetSettings();
    EXPECT_EQ(net.wPort1, 5001);
    EXPECT_EQ(net.wPort2, 5002);
    EXPECT_EQ(net.wPort3, 5003);
    EXPECT_STREQ(net.szBetaIP, "10.0.0.9");
    // The address is kept in network byte order: the bytes 7F 00 00 03 read as a little-endian
    // number are 0x0300007F.
    EXPECT_EQ(net.dwBindAddress, 0x0300007Fu);
    EXPECT_EQ(net.bBroadcastFirst, 2);
    EXPECT_EQ(net.bBroadcastLast, 9);
    EXPECT_EQ(net.wDropPercent, 100);
    EXPECT_EQ(net.wDupPercent, 3);
    EXPECT_EQ(net.dwDelayMs, 0u);
    EXPECT_EQ(net.dwJitterMs, 50u);
    EXPECT_EQ(net.dwFaultSeed, 77u);

    // Start again from the defaults, so that nothing from the first load can pass for a result of
    // the second.
    InitGameConfig();
    // 300 does not fit in one byte of an address, and the range runs backwards. The address
    // therefore stays 0, and the range falls back to 1 to 16 as a whole instead of being swapped
    // or half used.
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n[NET]\nBINDADDR=127.0.0.300\nBROADCASTRANGE=9-2\n"), 0);
    EXPECT_EQ(GetNetSettings().dwBindAddress, 0u);
    EXPECT_EQ(GetNetSettings().bBroadcastFirst, 1);
    EXPECT_EQ(GetNetSettings().bBroadcastLast, 16);
    EXPECT_EQ(GetNetSettings().wDropPercent, 0);
    EXPECT_EQ(GetNetSettings().wPort1, NET_DEFAULT_PORT1);
}

// Loads a file, changes fields in memory, saves and reads the file again. The keys the game may
// change must carry the new values, while the others, and the comment line, must survive as text.
TEST_F(GameConfigTest, SaveWritesOnlyTheChangeableKeys) {
    const std::string before =
        "[SETUP]\n; the player's settings\nDONESETUP=1\n[DEFAULTS]\nLAYOUT=LAYOUT800H\n"
        "SPGAMETICK=0\nUSERNAME=Kim\n[VIDEO]\nDIRECTXDEVICE=7\n[NET]\nPORT1=1\n[SOUND]\nVOLUME=4\n";
    ASSERT_EQ(Load(before), 0);
    EXPECT_EQ(spy.volume, 4);
    TGameConfig& c = GetGameConfig();
    c.layoutId = 2;
    // The player's choice is written, though a small desktop gave the run
    // the 800 x 600 screen.
    c.screenWidth = 800;
    // The saved layout name is put together from this width and layoutId: 1024 and 2 give
    // LAYOUT1024L.
    c.chosenWidth = 1024;
    c.scrollSpeed = 5;
    c.hardwareCursor = 1;
    c.weather = 1; // the setting without its state writes 0
    c.dayNight = 0;
    std::snprintf(c.userName, sizeof c.userName, "%s", "Robin");
    SaveConfig();
    EXPECT_EQ(spy.saves, 1);

    std::unique_ptr<CHashIni> ini(OpenIniFile((tmp.Dir() + "quor.ini").c_str(), nullptr));
    ASSERT_TRUE(ini);
    EXPECT_STREQ(ini->Get("DEFAULTS", "LAYOUT"), "LAYOUT1024L");
    EXPECT_STREQ(ini->Get("DEFAULTS", "USERNAME"), "Robin");
    EXPECT_STREQ(ini->Get("DEFAULTS", "SCROLLSPEED"), "5");
    EXPECT_STREQ(ini->Get("DEFAULTS", "HWCURSOR"), "1");
    // The loaded file had no WATERFPS line: saving adds the key with the default rate, as a rate
    // and not as the 142 milliseconds kept in memory.
    EXPECT_STREQ(ini->Get("DEFAULTS", "WATERFPS"), "7");
    EXPECT_STREQ(ini->Get("DEFAULTS", "WEATHER"), "0");
    EXPECT_STREQ(ini->Get("DEFAULTS", "DAYNIGHT"), "0");
    EXPECT_STREQ(ini->Get("SOUND", "VOLUME"), "5");
    // The tick, video, net and setup keys stay as the player wrote them, the clamped tick too.
    EXPECT_STREQ(ini->Get("DEFAULTS", "SPGAMETICK"), "0");
    EXPECT_STREQ(ini->Get("VIDEO", "DIRECTXDEVICE"), "7");
    EXPECT_STREQ(ini->Get("NET", "PORT1"), "1");
    EXPECT_STREQ(ini->Get("SETUP", "DONESETUP"), "1");
    // Unlike WATERFPS, a tick key that the file lacked is not added, so later runs still take the
    // default for it.
    EXPECT_EQ(ini->Get("DEFAULTS", "MPGAMETICK"), nullptr);
    EXPECT_NE(tmp.Read("quor.ini").find("; the player's settings"), std::string::npos);
}

// With no field touched between load and save, the width and the R ending must come back as the
// same name.
TEST_F(GameConfigTest, AnUnchangedRunKeepsTheLayout) {
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n[DEFAULTS]\nLAYOUT=LAYOUT800R\n"), 0);
    SaveConfig();
    std::unique_ptr<CHashIni> ini(OpenIniFile((tmp.Dir() + "quor.ini").c_str(), nullptr));
    ASSERT_TRUE(ini);
    EXPECT_STREQ(ini->Get("DEFAULTS", "LAYOUT"), "LAYOUT800R");
}

// The file is written beside the old one and put in its place at once: a
// program that read the old file meanwhile reads it whole, and nothing else
// stays in the folder.
TEST_F(GameConfigTest, SaveReplacesTheFileInOneStep) {
    const std::string before = "[SETUP]\nDONESETUP=1\n[DEFAULTS]\nUSERNAME=Kim\n";
    ASSERT_EQ(Load(before), 0);
    std::snprintf(GetGameConfig().userName, kUserNameSize, "%s", "Robin");
    // Opened before the save but read only after it. If SaveConfig wrote into the existing file,
    // this stream would see the new text or a part of it.
    std::ifstream reader(tmp.Dir() + "quor.ini", std::ios::binary);
    ASSERT_TRUE(reader);
    SaveConfig();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), before);
    std::unique_ptr<CHashIni> ini(OpenIniFile((tmp.Dir() + "quor.ini").c_str(), nullptr));
    ASSERT_TRUE(ini);
    EXPECT_STREQ(ini->Get("DEFAULTS", "USERNAME"), "Robin");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Dir()))
        names.push_back(entry.path().filename().string());
    // A temporary file left by the save would show up here as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"quor.ini"});
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// Killed at every step of writing quor.ini, the folder holds the old
// settings or the new ones, whole, and the next start leaves nothing else;
// a step that fails (a full or read-only disk) keeps the old file, leaves
// nothing behind and says so with the system's reason, in a box captioned
// with the program's name.
TEST_F(GameConfigTest, TheSettingsAreWholeWhereverTheirWriteStops) {
    // First counts the steps of an undisturbed save, then repeats the save once for each kind of
    // fault at each step, each time from the same old file.
    const std::string before = "[SETUP]\nDONESETUP=1\n[DEFAULTS]\nUSERNAME=Kim\n";
    // The folder is listed in no particular order, which does not matter here as the lists are
    // compared with a single name.
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Dir()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    // Gives an empty text when the file cannot be opened or has no USERNAME, so a lost or torn
    // file matches neither Kim nor Robin.
    const auto userName = [this] {
        std::unique_ptr<CHashIni> ini(OpenIniFile((tmp.Dir() + "quor.ini").c_str(), nullptr));
        const char* name = ini ? ini->Get("DEFAULTS", "USERNAME") : nullptr;
        return std::string(name ? name : "");
    };
    int steps = 0;
    {
        ASSERT_EQ(Load(before), 0);
        // With no fault chosen, this only counts. It is created after Load, so the count covers
        // the steps of SaveConfig alone.
        CWriteFaults count(CWriteFaults::EFault::None, -1);
        SaveConfig();
        steps = count.Steps();
    }
    ASSERT_GE(steps, 3); // open, write, flush and replace at the least
    for (const CWriteFaults::EFault fault : {CWriteFaults::EFault::Kill, CWriteFaults::EFault::Fail}) {
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE(testing::Message()
                         << (fault == CWriteFaults::EFault::Kill ? "killed" : "failed") << " at step " << at);
            ASSERT_EQ(Load(before), 0);
            // Old and new files differ in this name, which shows afterwards which of the two is in
            // place.
            std::snprintf(GetGameConfig().userName, kUserNameSize, "%s", "Robin");
            ClearHeadlessMessageBoxLog();
            bool killed = false;
            {
                CWriteFaults faults(fault, at);
                // A kill is played as an exception that leaves SaveConfig at the chosen step. A
                // failed step must not throw: SaveConfig has to handle it and return.
                try {
                    SaveConfig();
                } catch (const TWriteKilled&) {
                    killed = true;
                }
                // Proves that the save really reached step number "at"; otherwise the checks below
                // would pass without any fault having struck.
                EXPECT_TRUE(faults.Hit());
            }
            UnmountPackFile(0);
            EXPECT_EQ(killed, fault == CWriteFaults::EFault::Kill);
            const std::string name = userName();
            // After a kill either name is right, depending on whether the new file had already
            // taken the old one's place.
            EXPECT_TRUE(name == "Kim" || name == "Robin") << name;
            // A failure is stricter than a kill: the old name must remain, and the save must
            // remove its own temporary file before it returns, ahead of the clearing below.
            if (fault == CWriteFaults::EFault::Fail) {
                EXPECT_EQ(name, "Kim");
                EXPECT_EQ(names(), std::vector<std::string>{"quor.ini"});
                const std::string shown = GetHeadlessMessageBoxLog();
                EXPECT_NE(shown.find("Error saving config file: quor.ini"), std::string::npos) << shown;
                EXPECT_NE(shown.find("Quor: Error saving config file"), std::string::npos) << shown;
            }
            // The next start clears what the kill left.
            VfsRemoveWriteLeftovers(tmp.Dir().c_str());
            EXPECT_EQ(names(), std::vector<std::string>{"quor.ini"});
        }
    }
}

// A save into a folder that refuses it names the system's reason.
TEST_F(GameConfigTest, AFailedSaveSaysWhyInTheSystemsWords) {
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n"), 0);
    // A folder in the way of the temporary file: the system refuses to make it.
    std::filesystem::create_directory(tmp.Dir() + "quor.ini.tmp");
    // A file inside keeps the folder from being removed as an empty one, so it stays in the way.
    tmp.Write("quor.ini.tmp/x", "in the way");
    ClearHeadlessMessageBoxLog();
    SaveConfig();
    const std::string shown = GetHeadlessMessageBoxLog();
    // The open bracket after the file name is where the system's reason begins.
    EXPECT_NE(shown.find("Error saving config file: quor.ini ("), std::string::npos) << shown;
    EXPECT_EQ(shown.find("OM"), std::string::npos) << shown;
}

// Without a quor.ini the save must not create one, yet the interface layer still gets its one
// call.
TEST_F(GameConfigTest, SaveWithoutTheFileStillLetsTheSoundOptionsGo) {
    ASSERT_EQ(Load("[SETUP]\nDONESETUP=1\n"), 0);
    std::filesystem::remove(tmp.Dir() + "quor.ini");
    SaveConfig();
    EXPECT_EQ(spy.saves, 1);
    EXPECT_FALSE(tmp.Exists("quor.ini"));
}

// The starter content's quor.ini, read as the game reads it.
class GameConfigStarterTest : public ::testing::Test {
protected:
    // Runs the same first steps as GameConfigTest, but on the starter content's folder and without
    // a spy. Its test only reads, so the content stays unchanged.
    void SetUp() override {
        InitGameConfig();
        SetProgramDirectoryOverride(QUOR_STARTER_CONTENT_DIR);
        ASSERT_EQ(InitRootTable(128), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
    }
    void TearDown() override {
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
        InitGameConfig();
        ResetGraphicsSettings();
    }
};

// Asks that the keys be present in the file itself: LoadConfig fills in defaults for missing ones,
// so a successful load alone would not reveal a gap.
TEST_F(GameConfigStarterTest, StarterContentHoldsEveryKeyOfTheGame) {
    ASSERT_EQ(LoadConfig(), 0);
    EXPECT_EQ(GetGameConfig().screenWidth, 1024);
    EXPECT_EQ(GetGameConfig().layoutId, 2);
    EXPECT_FALSE(UseDeviceTerminal());
    // The folder macro is joined to the file name as adjacent string literals, so it must be a
    // literal that ends with a separator.
    std::unique_ptr<CHashIni> ini(OpenIniFile(QUOR_STARTER_CONTENT_DIR "quor.ini", nullptr));
    ASSERT_TRUE(ini);
    for (const char* key :
         {"LAYOUT", "HWCURSOR", "SCREENCHOICE", "WATERFPS", "RLEFIRST", "SPGAMETICK", "MPGAMETICK",
          "COMMANDLINE", "WEATHER", "USERNAME", "DAYNIGHT", "SCROLLSPEED", "DIFLOGFOLDER"})
        EXPECT_NE(ini->Get("DEFAULTS", key), nullptr) << key;
    EXPECT_STREQ(ini->Get("SETUP", "DONESETUP"), "1");
    EXPECT_STREQ(ini->Get("VIDEO", "DIRECTXDEVICE"), "-1");
    EXPECT_STREQ(ini->Get("NET", "PORT3"), "4446");
}

} // namespace
