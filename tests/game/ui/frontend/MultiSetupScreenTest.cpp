// The multiplayer setup screen on a real host shell and real client shells
// over loopback, headless on the starter content: the rows and who may change
// them, the slot selector (a computer row, a kick), the settings dialog
// reaching every client's session record, when "play" may be pressed, the
// random civilisations drawn alike on every machine, what a hostile peer
// sends refused, and the kingdoms' scripts checked with every client before
// the start (a client whose copy differs stops it). Beside them the rules that need no network: the slot
// bytes, the settings block's offsets, the map paths and random-map records a client accepts, and the
// quor.ini keys of the dialog.
#include "game/ui/frontend/MultiSetupScreen.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/DiskService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/ClientSync.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/StartScreenServices.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/SetupRows.h"
#include "game/ui/frontend/SlotSelector.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/randommap/MapSettings.h"
#include "tests/game/net/ShellTestSupport.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using shelltest::CRawPeer;

// ---- The rules without a network ----

TEST(MultiSetupRulesTest, SlotBytesFromAPeerAreBroughtIntoTheirRanges) {
    const struct {
        BYTE in[5];
        TMultiSlot out;
    } cases[] = {
        {{1, 0, 2, 5, 1}, {1, kRowPerson, 2, 5, 1}}, {{7, 1, 9, 200, 77}, {1, kRowComputer, 0, 0, 4}},
        {{0, 5, 3, 15, 4}, {0, kRowOpen, 3, 7, 4}},  {{0, 9, 0, 0, 0}, {0, kRowNone, 0, 0, 0}},
        {{0, 255, 4, 8, 5}, {0, kRowOpen, 0, 0, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadMultiSlot(c.in), c.out) << int(c.in[1]);
        BYTE back[5] = {};
        StoreMultiSlot(c.out, back);
        EXPECT_EQ(ReadMultiSlot(back), c.out);
    }
}

TMultiSlot Row(BYTE kind, BYTE ready, BYTE colour, BYTE team = 4) {
    TMultiSlot slot;
    slot.kind = kind;
    slot.takePart = ready;
    slot.colour = colour;
    slot.team = team;
    return slot;
}

TEST(MultiSetupRulesTest, PlayNeedsTwoPersonsAllReadyDistinctColoursAndChosenSettings) {
    const TMultiSlot open = Row(kRowOpen, 0, 0);
    const struct {
        const char* what;
        std::vector<TMultiSlot> rows;
        bool chosen;
        bool play;
    } cases[] = {
        {"two ready persons", {Row(0, 1, 0), Row(0, 1, 1)}, true, true},
        {"settings not chosen", {Row(0, 1, 0), Row(0, 1, 1)}, false, false},
        {"one person and a computer", {Row(0, 1, 0), Row(1, 1, 1)}, true, false},
        {"two persons and a computer", {Row(0, 1, 0), Row(1, 1, 1), Row(0, 1, 2)}, true, true},
        {"a person not ready", {Row(0, 1, 0), Row(0, 0, 1)}, true, false},
        {"one colour without teams", {Row(0, 1, 3), Row(0, 1, 3)}, true, false},
        {"one colour in one team", {Row(0, 1, 3, 2), Row(0, 1, 3, 2)}, true, true},
        {"one colour in two teams", {Row(0, 1, 3, 1), Row(0, 1, 3, 2)}, true, false},
        {"one colour, a team and a loner", {Row(0, 1, 3, 1), Row(0, 1, 3)}, true, false},
        {"closed rows do not count", {Row(0, 1, 0), Row(kRowClosed, 0, 0), Row(0, 1, 1)}, true, true},
        {"a lone person", {Row(0, 1, 0)}, true, false},
    };
    for (const auto& c : cases) {
        TMultiSlot rows[kMultiSetupRows];
        for (TMultiSlot& row : rows)
            row = open;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            rows[i] = c.rows[i];
        EXPECT_EQ(CanStartMultiGame(rows, c.chosen), c.play) << c.what;
    }
}

TEST(MultiSetupRulesTest, TheNextFreeColourSkipsThoseOfPlayingRowsOnly) {
    TMultiSlot rows[kMultiSetupRows];
    for (int i = 0; i < kMultiSetupRows; ++i)
        rows[i] = Row(kRowOpen, 0, BYTE(i));
    rows[0] = Row(kRowPerson, 0, 6);
    rows[1] = Row(kRowComputer, 1, 7);
    rows[2] = Row(kRowPerson, 0, 0);
    // 7 and 0 are taken; the open row's colour 1 is not.
    EXPECT_EQ(NextFreeColour(rows, 0), 1);
    for (int i = 0; i < kMultiSetupRows; ++i)
        rows[i] = Row(kRowPerson, 1, BYTE(i));
    EXPECT_EQ(NextFreeColour(rows, 4), 4); // nothing is free
}

TEST(MultiSetupRulesTest, OnlyPlainFileNamesOfTheMapFolderAreOpened) {
    const struct {
        const char* path;
        bool plain;
    } cases[] = {
        {"MAPS\\Four Fords.wmp", true},
        {"maps\\x.wmp", true},
        {"MAPS\\..\\quor.ini", false},
        {"MAPS\\sub\\x.wmp", false},
        {"MAPS\\a/b.wmp", false},
        {"MAPS\\C:x.wmp", false},
        {"C:\\MAPS\\x.wmp", false},
        {"/etc/passwd", false},
        {"MAPS\\", false},
        {"x.wmp", false},
        {"MAPS\\a\x01.wmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainMapPath(c.path, kMsMapPathSize), c.plain) << c.path;
    // A path that fills its field without a terminator is refused.
    char full[kMsMapPathSize];
    std::memset(full, 'a', sizeof full);
    std::memcpy(full, "MAPS\\", 5);
    EXPECT_FALSE(IsPlainMapPath(full, sizeof full));
}

TEST(MultiSetupRulesTest, ARandomMapRecordIsCheckedBeforeTheGeneratorGetsIt) {
    TMapSettingsValues values;
    values.mapSizeIndex = 3;
    BYTE good[56] = {};
    MakeRandomMapRecord(values, good);
    ASSERT_TRUE(CheckRandomMapRecord(good));
    EXPECT_EQ(LoadLE16(good), 192);
    EXPECT_NE(LoadLE32(good + 4), 0u);
    const struct {
        const char* what;
        std::size_t offset;
        BYTE value;
    } cases[] = {{"a size of no table", 0, 100}, {"no players", 2, 0},   {"nine players", 2, 9},
                 {"map type 6", 8, 6},           {"resources 3", 17, 3}, {"a civilisation 4", 31 + 5, 4},
                 {"player number 9", 47, 9}};
    for (const auto& c : cases) {
        BYTE record[56];
        std::memcpy(record, good, sizeof record);
        record[c.offset] = c.value;
        EXPECT_FALSE(CheckRandomMapRecord(record)) << c.what;
    }
    BYTE unseeded[56];
    std::memcpy(unseeded, good, sizeof unseeded);
    StoreLE32(unseeded + 4, 0);
    EXPECT_FALSE(CheckRandomMapRecord(unseeded));
}

TEST(MultiSetupRulesTest, TheSettingsBlockLiesAtItsOffsetsOfTheSessionRecord) {
    TMultiSettings s;
    s.mapKind = kMapKindRandom;
    std::snprintf(s.mapPath, sizeof s.mapPath, "MAPS\\a.wmp");
    for (std::size_t i = 0; i < sizeof s.random; ++i)
        s.random[i] = BYTE(i + 1);
    std::snprintf(s.terrainSet, sizeof s.terrainSet, "Grass");
    s.fog = 0;
    s.explore = 1;
    s.gameType = 0x0102;
    s.victory = 0x0304;
    s.value = 0x05060708;
    s.mapSettingsFlag = 1;
    s.populationLimit = 150;
    s.resources = 2;
    s.difficulty = 1;
    s.clock = 0x11223344;
    s.aiAssist = 1;
    BYTE record[SESSION_RECORD_MAX] = {};
    StoreMultiSettings(s, record);
    const struct {
        std::size_t offset;
        int value;
    } expected[] = {{74, 0x74}, {75, 0xCE}, {76, 0xC4},  {77, 0x05},  {78, 'M'}, {148, 1},   {152, 5},
                    {179, 32},  {203, 56},  {204, 'G'},  {268, 0},    {269, 1},  {270, 2},   {271, 1},
                    {272, 4},   {273, 3},   {274, 8},    {277, 5},    {278, 1},  {280, 150}, {281, 0},
                    {282, 2},   {283, 1},   {284, 0x44}, {287, 0x11}, {288, 1}};
    for (const auto& e : expected)
        EXPECT_EQ(record[e.offset], e.value) << e.offset;
    const TMultiSettings back = LoadMultiSettings(record);
    EXPECT_STREQ(back.mapPath, "MAPS\\a.wmp");
    EXPECT_STREQ(back.terrainSet, "Grass");
    EXPECT_EQ(back.value, s.value);
    EXPECT_EQ(back.clock, s.clock);
    EXPECT_EQ(std::memcmp(back.random, s.random, sizeof s.random), 0);
    EXPECT_EQ(kMsAiAssist + 1 - SESSION_SETTINGS, std::size_t(kMultiSetupSettingsSize) - 1);

    // Texts that fill their fields come back terminated.
    std::memset(record + kMsMapPath, 'x', kMsMapPathSize);
    std::memset(record + kMsTerrainSet, 'y', kMsTerrainSetSize);
    const TMultiSettings cut = LoadMultiSettings(record);
    EXPECT_EQ(std::strlen(cut.mapPath), kMsMapPathSize - 1);
    EXPECT_EQ(std::strlen(cut.terrainSet), kMsTerrainSetSize - 1);
}

TEST(MultiSetupRulesTest, TheDialogsKeysReadIntoTheirRanges) {
    const struct {
        const char* key;
        std::int32_t stored;
        int TMapSettingsValues::*field;
        int expected;
    } cases[] = {
        {"MAPSIZE", 0, &TMapSettingsValues::mapSizeIndex, 2},
        {"MAPSIZE", 9, &TMapSettingsValues::mapSizeIndex, 6},
        {"GAMETYPE", 2, &TMapSettingsValues::gameType, 0},
        {"POPLIMIT", 7, &TMapSettingsValues::populationIndex, 3},
        {"RES", 3, &TMapSettingsValues::resources, 2},
        {"DIFFLVL", -4, &TMapSettingsValues::difficulty, 0},
        {"VICTCOND", 5, &TMapSettingsValues::victory, 3},
        {"MAPTYPE", 6, &TMapSettingsValues::mapType, 5},
        {"MAPTERR", 5, &TMapSettingsValues::terrain, 1},
        {"MAPCLF", 2, &TMapSettingsValues::cliffs, 1},
    };
    for (const auto& c : cases) {
        CHashIni ini;
        ini.Set(kMultiplayerSection, c.key, c.stored);
        EXPECT_EQ(LoadMapSettingsValues(&ini, 2).*c.field, c.expected) << c.key << " " << c.stored;
    }
    CHashIni ini;
    ini.Set(kMultiplayerSection, "VALUE", 5);
    ini.Set(kMultiplayerSection, "RANDCUST", 1);
    const TMapSettingsValues read = LoadMapSettingsValues(&ini, 2);
    EXPECT_EQ(read.value, 30u);
    EXPECT_TRUE(read.randomMap);
    EXPECT_FALSE(LoadMapSettingsValues(nullptr, 2).randomMap);

    // Written back, they read the same.
    TMapSettingsValues v = read;
    v.mapType = 4;
    v.aiAssist = 1;
    CHashIni saved;
    SaveMapSettingsValues(saved, v);
    const TMapSettingsValues again = LoadMapSettingsValues(&saved, 2);
    EXPECT_EQ(again.mapType, 4);
    EXPECT_TRUE(again.randomMap);
    std::int32_t assist = 0;
    EXPECT_EQ(saved.Get(kMultiplayerSection, "AIASSIST", assist), nullptr);
    EXPECT_EQ(assist, 1);
}

// ---- The screens over loopback ----

class MultiSetupScreenTest : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The screens keep their choices in the program's quor.ini: one of
        // the test's own, beside the starter content's data.
        const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
        std::ofstream(folder + "quor.ini") << "[SETUP]\nDONESETUP=1\n";
        SetProgramDirectoryOverride(folder.c_str());
        ASSERT_TRUE(content.Start());
        InitPlayerSetupTable();
        InitGameSessionState();
        InitClientSync();
        desktop = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        shelltest::ShellNoteHandler() = &MultiSetupShellNote;
        SetClientSyncServices(&sync);
    }
    void TearDown() override {
        delete GetMapSettingsDialog();
        // The screens take their shells with them, before the network goes.
        while (g_pMultiSetupScreen)
            delete g_pMultiSetupScreen;
        SetClientSyncServices(nullptr);
        desktop.reset();
        ShellFixture::TearDown();
        InitPlayerSetupTable();
        InitGameSessionState();
        InitClientSync();
    }

    // The fixture lets go of a shell that a screen takes over.
    void Release(CNGameShell* shell) {
        for (auto it = m_shells.begin(); it != m_shells.end(); ++it) {
            if (it->get() == shell) {
                (void)it->release();
                m_shells.erase(it);
                return;
            }
        }
    }
    CMultiSetupScreen* OpenHost() {
        CNGameShell* shell = Host(8);
        Release(shell);
        return static_cast<CMultiSetupScreen*>(OpenMultiSetupScreen(desktop->Desktop(), shell, true));
    }
    CMultiSetupScreen* OpenClient(CMultiSetupScreen* host, const char* name) {
        CNGameShell* shell = JoinAs(host->GetShell(), name);
        if (!shell)
            return nullptr;
        Release(shell);
        auto* screen =
            static_cast<CMultiSetupScreen*>(OpenMultiSetupScreen(desktop->Desktop(), shell, false));
        Settle();
        return screen;
    }
    void Settle(int rounds = 8) {
        for (int i = 0; i < rounds; ++i) {
            desktop->Pump();
            PumpSettle(2);
        }
    }
    // Settles until what the other machine sent has arrived: a busy machine
    // can take longer than a fixed number of rounds. False when it never
    // arrived.
    bool SettleUntil(const std::function<bool()>& arrived, int rounds = 250) {
        for (int i = 0; i < rounds; ++i) {
            if (arrived())
                return true;
            Settle(1);
        }
        return arrived();
    }
    void Front(CMultiSetupScreen* screen) {
        desktop->Desktop()->BringChildToTop(screen, TRUE);
        Settle(1);
    }
    void Click(const CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TRect& r = control->Rect();
        // The pointer comes from elsewhere, as a player's would.
        desktop->MouseMove(799, 0);
        Settle(1);
        desktop->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Settle(2);
        // The next click is a click of its own, not the second of a double one.
        desktop->Advance(600, 100);
    }
    void RightClick(const CWindow* control) {
        const TRect& r = control->Rect();
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        desktop->MouseMove(x, y);
        desktop->RightDown(x, y);
        desktop->RightUp(x, y);
        Settle(2);
        desktop->Advance(600, 100);
    }
    // The slot selector opened at a row of the host, then one of its entries
    // clicked (0 open, 1 computer, 2 closed).
    void ChooseSlot(CMultiSetupScreen* host, int row, int entry) {
        Front(host);
        Click(host->GetSlotButton(row));
        CSlotSelector* selector = GetSlotSelector();
        ASSERT_NE(selector, nullptr);
        TRect r;
        ASSERT_TRUE(selector->GetList()->EntryRect(selector->GetList()->EntryAt(entry), &r));
        desktop->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Settle(3);
        desktop->Advance(600, 100);
        EXPECT_EQ(GetSlotSelector(), nullptr);
    }
    // The settings dialog accepted with a random map, or with the first
    // prepared map.
    void AcceptSettings(CMultiSetupScreen* host, bool random) {
        Front(host);
        Click(host->GetSettingsButton());
        CMapSettingsDialog* dialog = GetMapSettingsDialog();
        ASSERT_NE(dialog, nullptr);
        Click(dialog->GetCheckBox(random ? kMpsRandomId : kMpsCustomId));
        ASSERT_EQ(dialog->GetValues().randomMap, random);
        Click(dialog->GetAcceptButton());
        EXPECT_EQ(GetMapSettingsDialog(), nullptr);
        Settle();
    }
    // Left clicks on the row's colour until it shows `colour` (at most eight).
    void SetColour(CMultiSetupScreen* screen, int row, BYTE colour) {
        Front(screen);
        for (int i = 0; i < 8 && screen->GetRow(row).colour != colour; ++i)
            Click(screen->GetColourButton(row));
        EXPECT_EQ(screen->GetRow(row).colour, colour);
    }
    // Both machines live in this process, where one map file opens once: the
    // host lets go of its map and sends the session record again, which the
    // client opens the map of.
    void LetTheClientOpenTheMap(CMultiSetupScreen* host) {
        host->CloseLoadedMap();
        ASSERT_EQ(host->GetLoadedMap(), nullptr);
        host->GetShell()->SendSessionRecord();
        Settle();
    }
    static bool Enabled(const CHelpCtl* control) { return control && control->GetState() != BTN_DISABLED; }
    static std::string MessageText() {
        CMsgBox* box = GetCurrentMsgBox();
        if (!box || !box->GetTextBox() || !box->GetTextBox()->GetFirstLine())
            return {};
        const tagTextLine* line = box->GetTextBox()->GetFirstLine();
        return std::string(line->start, line->count);
    }

    CTempFolder tmp;
    CStarterContent content;
    CMultiSetupSyncServices sync;
    std::unique_ptr<CTestDesktop> desktop;
};

TEST_F(MultiSetupScreenTest, RowsAndRightsOfTheHostAndAClient) {
    CMultiSetupScreen* host = OpenHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(g_pMultiSetupScreen, host);
    // The host's defaults: a prepared map of MAPS\ with its own settings.
    const TMultiSettings defaults = LoadMultiSettings(host->GetShell()->GetSessionRecord().Data());
    EXPECT_EQ(defaults.mapKind, kMapKindCustom);
    EXPECT_TRUE(IsPlainMapPath(defaults.mapPath, sizeof defaults.mapPath)) << defaults.mapPath;
    EXPECT_EQ(defaults.mapSettingsFlag, 1);
    EXPECT_NE(host->GetLoadedMap(), nullptr);
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetShell()->GetLocalSlot(), 1);
    // Rows beyond the map's kingdoms are no rows.
    const int mapRows = std::clamp(int(MapMaxPlayers(*host->GetLoadedMap())), 1, 8);
    for (int row = mapRows; row < kMultiSetupRows; ++row) {
        EXPECT_EQ(host->GetRow(row).kind, kRowNone) << row;
        EXPECT_FALSE(host->GetSlotButton(row)->HasStyle(WS_VISIBLE)) << row;
    }
    // A random map has every row.
    AcceptSettings(host, true);
    ChooseSlot(host, 2, 1); // a computer

    const struct {
        CMultiSetupScreen* screen;
        int row;
        BYTE kind;
        bool editable, slotButton, checkButton, aiShown;
    } cases[] = {
        {host, 0, kRowPerson, true, false, true, false},
        {host, 1, kRowPerson, false, true, false, false},
        {host, 2, kRowComputer, true, true, false, true},
        {host, 3, kRowOpen, false, true, false, false},
        {client, 0, kRowPerson, false, false, false, false},
        {client, 1, kRowPerson, true, false, true, false},
        {client, 2, kRowComputer, false, false, false, false},
        {client, 3, kRowOpen, false, false, false, false},
    };
    for (const auto& c : cases) {
        const char* who = c.screen == host ? "host" : "client";
        EXPECT_EQ(c.screen->GetRow(c.row).kind, c.kind) << who << " row " << c.row;
        EXPECT_EQ(c.screen->IsRowEditable(c.row), c.editable) << who << " row " << c.row;
        EXPECT_EQ(Enabled(c.screen->GetSlotButton(c.row)), c.slotButton) << who << " row " << c.row;
        EXPECT_EQ(Enabled(c.screen->GetCheckButton(c.row)), c.checkButton) << who << " row " << c.row;
        EXPECT_EQ(c.screen->GetCivilisationList(c.row)->HasStyle(WS_VISIBLE), c.editable)
            << who << " " << c.row;
        if (CSheetFrameButton* ai = c.screen->GetAiButton(c.row)) {
            EXPECT_EQ(ai->HasStyle(WS_VISIBLE), c.aiShown) << who << " row " << c.row;
        } else {
            EXPECT_FALSE(c.aiShown);
        }
    }
    // The names: the players' own, the kinds' labels for the others.
    EXPECT_STREQ(host->GetNameText(1)->GetText(), "Guest");
    EXPECT_STREQ(client->GetNameText(0)->GetText(), "Hostess");
    EXPECT_STREQ(client->GetNameText(2)->GetText(), "Computer");
    EXPECT_STREQ(client->GetNameText(3)->GetText(), "Open");
    // A computer row takes part; only the host has play and settings.
    EXPECT_EQ(host->GetRow(2).takePart, 1);
    EXPECT_NE(host->GetPlayButton(), nullptr);
    EXPECT_EQ(client->GetPlayButton(), nullptr);
    EXPECT_EQ(client->GetSettingsButton(), nullptr);
    EXPECT_NE(host->GetShell()->GetPlayer(2)->pRecord, nullptr);
    EXPECT_TRUE(GetPlayerFlags(host->GetShell()->GetPlayerRecord(2)) & PLAYERFLAG_COMPUTER);

    // The client's own changes reach the host; the host's team click on the
    // computer row reaches the client.
    const BYTE colour = client->GetRow(1).colour;
    Front(client);
    Click(client->GetColourButton(1));
    Click(client->GetTeamButton(1));
    EXPECT_EQ(client->GetRow(1).colour, (colour + 1) % 8);
    SettleUntil([&] { return host->GetRow(1).colour == (colour + 1) % 8 && host->GetRow(1).team == 0; });
    EXPECT_EQ(host->GetRow(1).colour, (colour + 1) % 8);
    EXPECT_EQ(host->GetRow(1).team, 0);
    Front(host);
    Click(host->GetTeamButton(2));
    Click(host->GetTeamButton(2));
    SettleUntil([&] { return client->GetRow(2).team == 1; });
    EXPECT_EQ(client->GetRow(2).team, 1);
    // A click on a row the client may not change changes nothing.
    Front(client);
    const TMultiSlot before = client->GetRow(0);
    Click(client->GetColourButton(0));
    EXPECT_EQ(client->GetRow(0), before);

    // Ready: the own row locks until the mark is cleared.
    Click(client->GetCheckButton(1));
    EXPECT_EQ(client->GetRow(1).takePart, 1);
    EXPECT_FALSE(client->IsRowEditable(1));
    SettleUntil([&] { return host->GetRow(1).takePart == 1; });
    EXPECT_EQ(host->GetRow(1).takePart, 1);
    Click(client->GetCheckButton(1));
    EXPECT_TRUE(client->IsRowEditable(1));
}

// The choose-AI and settings dialogs answer to the screen that opened them:
// the screen going (the host leaves, the game starts) takes both with it.
TEST_F(MultiSetupScreenTest, TheScreensDialogsGoWithIt) {
    CMultiSetupScreen* host = OpenHost();
    ASSERT_NE(host, nullptr);
    Settle();
    ASSERT_NE(OpenChooseAiDialog(host, desktop->Desktop(), 1), nullptr);
    ASSERT_NE(OpenMapSettingsDialog(host, desktop->Desktop()), nullptr);
    desktop->Pump();
    delete host;
    EXPECT_EQ(GetChooseAiDialog(), nullptr);
    EXPECT_EQ(GetMapSettingsDialog(), nullptr);
    for (CWindow* w = desktop->Desktop()->GetFirstChild(); w; w = w->GetNextSibling()) {
        EXPECT_EQ(dynamic_cast<CChooseAiDialog*>(w), nullptr);
        EXPECT_EQ(dynamic_cast<CMapSettingsDialog*>(w), nullptr);
    }
    desktop->PressKey(VK_ESCAPE);
    desktop->Pump();
}

TEST_F(MultiSetupScreenTest, ARightClickTakesTheNextColourNoPlayingRowUses) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    AcceptSettings(host, true);
    ChooseSlot(host, 2, 1);
    // Host 0 and computer 2: the client's next free colour skips theirs.
    SetColour(host, 0, 3);
    SetColour(host, 2, 4);
    SetColour(client, 1, 2);
    RightClick(client->GetColourButton(1));
    EXPECT_EQ(client->GetRow(1).colour, 5);
    SettleUntil([&] { return host->GetRow(1).colour == 5; });
    EXPECT_EQ(host->GetRow(1).colour, 5);
}

TEST_F(MultiSetupScreenTest, TheSettingsDialogsChoiceReachesEveryClientsSessionRecord) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(host->AreSettingsChosen());

    AcceptSettings(host, true);
    EXPECT_TRUE(host->AreSettingsChosen());
    const BYTE* hostRecord = host->GetShell()->GetSessionRecord().Data();
    const BYTE* clientRecord = client->GetShell()->GetSessionRecord().Data();
    EXPECT_EQ(
        std::memcmp(hostRecord + SESSION_SETTINGS, clientRecord + SESSION_SETTINGS, kMultiSetupSettingsSize),
        0);
    const TMultiSettings random = LoadMultiSettings(clientRecord);
    EXPECT_EQ(random.mapKind, kMapKindRandom);
    EXPECT_EQ(random.mapSettingsFlag, 0);
    EXPECT_TRUE(CheckRandomMapRecord(random.random));
    EXPECT_NE(random.terrainSet[0], 0);
    EXPECT_EQ(host->GetLoadedMap(), nullptr);
    EXPECT_NE(std::string(client->GetDescription()).find(random.terrainSet), std::string::npos);
    // The description scrolls with a bar of its own: its last line (the fog
    // of war) can always be brought into the box.
    for (CMultiSetupScreen* screen : {host, client}) {
        CTextBox* box = screen->GetDescriptionBox();
        CListBox* bar = screen->GetDescriptionBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(box->GetScrollBar(), bar);
        ASSERT_GT(box->GetLineCount(), 1u);
        EXPECT_EQ(bar->GetMax(), box->GetLineCount() > box->GetVisibleCount() ? box->GetLineCount() - 2 : 0u);
        bar->SetPos(bar->GetMax());
        Settle(2);
        EXPECT_EQ(box->GetLastVisibleLine(), box->LineAt(box->GetLineCount() - 1));
    }
    // With a random map every row is there.
    for (int row = 0; row < kMultiSetupRows; ++row)
        EXPECT_NE(client->GetRow(row).kind, kRowNone) << row;
    // The game settings the client's game will take.
    TNetGameSetup setup;
    CMultiSetupModules modules;
    ASSERT_TRUE(modules.GetNetGameSetup(setup));
    EXPECT_EQ(setup.populationLimit, random.populationLimit);
    EXPECT_EQ(setup.fogOfWar, random.fog);

    // A prepared map: its path, opened on the client as well, and found
    // there by the host's map check.
    AcceptSettings(host, false);
    EXPECT_NE(host->GetLoadedMap(), nullptr);
    LetTheClientOpenTheMap(host);
    const TMultiSettings custom = LoadMultiSettings(clientRecord);
    EXPECT_EQ(custom.mapKind, kMapKindCustom);
    EXPECT_TRUE(IsPlainMapPath(custom.mapPath, sizeof custom.mapPath)) << custom.mapPath;
    ASSERT_NE(client->GetLoadedMap(), nullptr);
    DWORD revision = 0xFFFF;
    ASSERT_EQ(g_pMultiSetupScreen, client);
    EXPECT_TRUE(sync.GetLoadedMap(custom.mapPath, &revision));
    const DWORD saved = client->GetLoadedMap()->saveCounter; // the header is packed
    EXPECT_EQ(revision, saved);
    EXPECT_FALSE(sync.GetLoadedMap("MAPS\\another.wmp", &revision));
}

TEST_F(MultiSetupScreenTest, TheDialogTakesTheMapsOwnRulesAndKeepsItsChoicesInTheIni) {
    CMultiSetupScreen* host = OpenHost();
    ASSERT_NE(host, nullptr);
    Front(host);
    Click(host->GetSettingsButton());
    CMapSettingsDialog* dialog = GetMapSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    // Each caption keeps its own text: the string tables' buffer is
    // overwritten by every later look-up.
    std::set<std::string> captions;
    for (const CWindow* child = dialog->GetFirstChild(); child; child = child->GetNextSibling())
        if (const auto* caption = dynamic_cast<const CCaptionCtl*>(child); caption && caption->GetText())
            captions.insert(caption->GetText());
    for (const char* text : {"Maps", "Map size", "Fog of war"})
        EXPECT_EQ(captions.count(text), 1u) << text;
    Click(dialog->GetCheckBox(kMpsCustomId));
    ASSERT_GE(dialog->GetSelectedMap(), 0);
    // The map's own settings: starting resources "as the map says", and the
    // rules' lists locked; cleared, the lists open and the resources are the
    // player's again.
    Click(dialog->GetCheckBox(kMpsUseMapId));
    EXPECT_TRUE(dialog->IsUsingMapSettings());
    EXPECT_EQ(dialog->GetValues().resources, 3);
    for (DWORD id : {kMpsDifficultyId, kMpsResourcesId, kMpsVictoryId, kMpsPopulationId})
        EXPECT_TRUE(dialog->GetDropDown(id)->IsDisabled()) << id;
    Click(dialog->GetCheckBox(kMpsUseMapId));
    EXPECT_EQ(dialog->GetValues().resources, 0);
    EXPECT_FALSE(dialog->GetDropDown(kMpsVictoryId)->IsDisabled());
    // A time limit: steps of 30.
    for (int i = 0; i < 4 && dialog->GetValues().victory != 2; ++i)
        Click(dialog->GetDropDown(kMpsVictoryId)->GetForwardArrow());
    ASSERT_EQ(dialog->GetValues().victory, 2);
    EXPECT_EQ(dialog->GetValues().value, 30u);
    Click(dialog->GetDropDown(kMpsValueId)->GetForwardArrow());
    EXPECT_EQ(dialog->GetValues().value, 60u);
    EXPECT_FALSE(std::string(dialog->GetDescription()).empty());
    Click(dialog->GetAcceptButton());
    Settle();
    const TMultiSettings s = LoadMultiSettings(host->GetShell()->GetSessionRecord().Data());
    EXPECT_EQ(s.victory, 2);
    EXPECT_EQ(s.value, 60u);
    EXPECT_EQ(s.mapSettingsFlag, 0);
    // Kept for the next game.
    std::unique_ptr<CHashIni> ini(OpenIniFile(GetConfigFilePath().c_str(), nullptr));
    ASSERT_NE(ini, nullptr);
    std::int32_t victory = -1;
    std::int32_t value = -1;
    EXPECT_EQ(ini->Get(kMultiplayerSection, "VICTCOND", victory), nullptr);
    EXPECT_EQ(ini->Get(kMultiplayerSection, "VALUE", value), nullptr);
    EXPECT_EQ(victory, 2);
    EXPECT_EQ(value, 60);
}

// The dialog opens on the map the game has: an accept that changes only a
// rule, or nothing at all, keeps it; another map chosen replaces it.
TEST_F(MultiSetupScreenTest, TheSettingsReopenOnTheChosenMapAndAnAcceptKeepsIt) {
    CMultiSetupScreen* host = OpenHost();
    ASSERT_NE(host, nullptr);
    auto openSettings = [&]() -> CMapSettingsDialog* {
        Front(host);
        Click(host->GetSettingsButton());
        return GetMapSettingsDialog();
    };
    auto mapInForce = [&] {
        return std::string(LoadMultiSettings(host->GetShell()->GetSessionRecord().Data()).mapPath);
    };
    CMapSettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    Click(dialog->GetCheckBox(kMpsCustomId));
    const std::size_t count = dialog->GetMaps().size();
    ASSERT_GE(count, 2u);
    // The last map of the list, never the first.
    const int chosen = int(count) - 1;
    const std::string file = dialog->GetMaps()[std::size_t(chosen)].fileName;
    dialog->SelectMap(chosen);
    Click(dialog->GetAcceptButton());
    ASSERT_EQ(GetMapSettingsDialog(), nullptr);
    Settle();
    ASSERT_EQ(mapInForce(), "MAPS\\" + file);

    // Reopened: the map in force is the chosen row; the population changed
    // and accepted, then nothing changed and accepted.
    for (bool changeRule : {true, false}) {
        dialog = openSettings();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetSelectedMap(), chosen) << changeRule;
        if (changeRule)
            Click(dialog->GetDropDown(kMpsPopulationId)->GetForwardArrow());
        Click(dialog->GetAcceptButton());
        ASSERT_EQ(GetMapSettingsDialog(), nullptr);
        Settle();
        EXPECT_EQ(mapInForce(), "MAPS\\" + file) << changeRule;
        EXPECT_NE(host->GetLoadedMap(), nullptr);
    }

    // Another map chosen is the new one.
    dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    const std::string first = dialog->GetMaps().front().fileName;
    dialog->SelectMap(0);
    Click(dialog->GetAcceptButton());
    Settle();
    EXPECT_EQ(mapInForce(), "MAPS\\" + first);
}

TEST_F(MultiSetupScreenTest, CancelInTheSettingsKeepsTheChosenMapAndWritesTheValuesInForce) {
    CMultiSetupScreen* host = OpenHost();
    ASSERT_NE(host, nullptr);
    AcceptSettings(host, false);
    ASSERT_NE(host->GetLoadedMap(), nullptr);
    const std::string description = host->GetDescription();
    const TMultiSettings before = LoadMultiSettings(host->GetShell()->GetSessionRecord().Data());
    auto iniValue = [](const char* section, const char* key) {
        std::unique_ptr<CHashIni> ini(OpenIniFile(GetConfigFilePath().c_str(), nullptr));
        std::int32_t value = -1;
        if (!ini || ini->Get(section, key, value) != nullptr)
            return -1;
        return int(value);
    };
    const int population = iniValue(kMultiplayerSection, "POPLIMIT");
    const int day = iniValue("DEFAULTS", "DAYNIGHT");
    ASSERT_EQ(iniValue(kMultiplayerSection, "RANDCUST"), 0);

    // A random map, another population limit, day and night switched: then
    // "cancel".
    Front(host);
    Click(host->GetSettingsButton());
    CMapSettingsDialog* dialog = GetMapSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog->GetCheckBox(kMpsRandomId));
    Click(dialog->GetDropDown(kMpsPopulationId)->GetForwardArrow());
    Click(dialog->GetCheckBox(kMpsDayId));
    ASSERT_TRUE(dialog->GetValues().randomMap);
    ASSERT_NE(dialog->GetValues().populationIndex, population);
    Click(dialog->GetCancelButton());
    ASSERT_EQ(GetMapSettingsDialog(), nullptr);
    Settle();

    // The setup still names its map, the record is as it was, and the file
    // holds the values in force.
    EXPECT_NE(host->GetLoadedMap(), nullptr);
    EXPECT_EQ(host->GetDescription(), description);
    EXPECT_EQ(std::string(host->GetDescription()).find("No map chosen"), std::string::npos);
    const TMultiSettings after = LoadMultiSettings(host->GetShell()->GetSessionRecord().Data());
    EXPECT_EQ(after.mapKind, before.mapKind);
    EXPECT_STREQ(after.mapPath, before.mapPath);
    EXPECT_EQ(after.populationLimit, before.populationLimit);
    EXPECT_EQ(iniValue(kMultiplayerSection, "RANDCUST"), 0);
    EXPECT_EQ(iniValue(kMultiplayerSection, "POPLIMIT"), population);
    EXPECT_EQ(iniValue("DEFAULTS", "DAYNIGHT"), day);

    // Opened again (as after a restart, from the file), it shows them.
    Front(host);
    Click(host->GetSettingsButton());
    dialog = GetMapSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->GetValues().randomMap);
    EXPECT_EQ(dialog->GetValues().populationIndex, population);
    Click(dialog->GetCancelButton());
}

TEST_F(MultiSetupScreenTest, PlayIsEnabledOnlyWhenItsConditionsHold) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(Enabled(host->GetPlayButton()));
    Front(host);
    Click(host->GetCheckButton(0));
    Front(client);
    Click(client->GetCheckButton(1));
    EXPECT_FALSE(Enabled(host->GetPlayButton())) << "the settings are not chosen yet";
    // The dialog's choice puts the map's colours on the rows: the players
    // take theirs again.
    AcceptSettings(host, true);
    EXPECT_EQ(host->GetRow(1).takePart, 1);
    if (host->GetRow(0).colour == host->GetRow(1).colour) {
        Front(host);
        Click(host->GetCheckButton(0));
        Click(host->GetColourButton(0));
        Click(host->GetCheckButton(0));
    }
    EXPECT_TRUE(Enabled(host->GetPlayButton()));

    // The same colour without teams: not enabled; in one team: enabled.
    Front(client);
    Click(client->GetCheckButton(1));
    EXPECT_FALSE(Enabled(host->GetPlayButton()));
    SetColour(client, 1, host->GetRow(0).colour);
    Front(client);
    Click(client->GetCheckButton(1));
    EXPECT_FALSE(Enabled(host->GetPlayButton()));
    Click(client->GetCheckButton(1));
    Click(client->GetTeamButton(1));
    Click(client->GetCheckButton(1));
    Front(host);
    Click(host->GetCheckButton(0));
    Click(host->GetTeamButton(0));
    Click(host->GetCheckButton(0));
    EXPECT_EQ(host->GetRow(0).team, host->GetRow(1).team);
    EXPECT_TRUE(Enabled(host->GetPlayButton()));
}

TEST_F(MultiSetupScreenTest, TheSlotSelectorKicksAClientAndClosesWithoutAChoice) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);

    // A press beside the list closes the selector and changes nothing.
    Front(host);
    Click(host->GetSlotButton(1));
    ASSERT_NE(GetSlotSelector(), nullptr);
    desktop->Click(700, 580);
    Settle(3);
    desktop->Advance(600, 100);
    EXPECT_EQ(GetSlotSelector(), nullptr);
    EXPECT_EQ(host->GetRow(1).kind, kRowPerson);
    EXPECT_NE(g_pMultiSetupScreen, nullptr);

    // "Open" on the guest's row sends the guest away.
    ChooseSlot(host, 1, 0);
    ASSERT_TRUE(PumpUntil([&] {
        Settle(1);
        return g_pMultiSetupScreen == host;
    }));
    EXPECT_EQ(MessageText(), "The host has sent you away.");
    delete GetCurrentMsgBox();
    EXPECT_EQ(host->GetRow(1).kind, kRowOpen);
    EXPECT_EQ(host->GetShell()->GetPlayer(1)->bConnected, 0u);
    EXPECT_EQ(host->GetShell()->GetSessionRecord().GetJoinedCount(), 1);

    // "Closed" keeps the slot from the next joiner, who gets slot 2.
    ChooseSlot(host, 1, 2);
    EXPECT_EQ(host->GetRow(1).kind, kRowClosed);
    EXPECT_EQ(host->GetShell()->FindFreeSlot(), 2);
}

TEST_F(MultiSetupScreenTest, TheHostLeavingSendsEveryClientBackWithItsMessage) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    Front(host);
    Click(host->GetDisconnectButton());
    ASSERT_TRUE(PumpUntil([&] {
        Settle(1);
        return g_pMultiSetupScreen == nullptr;
    }));
    EXPECT_EQ(MessageText(), "The host has closed the game.");
}

TEST_F(MultiSetupScreenTest, RandomCivilisationsComeOutAlikeOnEveryMachine) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    AcceptSettings(host, true);
    ChooseSlot(host, 3, 1);
    // The computer and the client on random.
    Front(host);
    for (int i = 0; i < 4 && host->GetRow(3).civilisation != 0; ++i)
        Click(host->GetCivilisationList(3)->GetBackArrow());
    Front(client);
    for (int i = 0; i < 4 && client->GetRow(1).civilisation != 0; ++i)
        Click(client->GetCivilisationList(1)->GetBackArrow());
    Front(host);
    Click(host->GetCheckButton(0));
    Front(client);
    Click(client->GetCheckButton(1));
    ASSERT_EQ(host->GetRow(3).civilisation, 0);
    ASSERT_EQ(client->GetRow(3).civilisation, 0);

    const TPlayerSetupTable& table = GetPlayerSetupTable();
    host->WritePlayerSetup(1);
    const TPlayerSetupTable onHost = table;
    client->WritePlayerSetup(2);
    EXPECT_EQ(onHost.playerCount, 3);
    EXPECT_EQ(table.playerCount, 3);
    EXPECT_EQ(onHost.localPlayer, 1);
    EXPECT_EQ(table.localPlayer, 2);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(table.players[n].civilisation, onHost.players[n].civilisation) << n;
        EXPECT_GE(table.players[n].civilisation, 1) << n;
        EXPECT_LE(table.players[n].civilisation, 3) << n;
        EXPECT_EQ(table.players[n].colour, onHost.players[n].colour) << n;
    }
    EXPECT_EQ(table.players[3].controller, kControllerComputer);
    EXPECT_STRNE(table.players[3].name, "Computer");
    EXPECT_STREQ(table.players[2].name, "Guest");
    // The drawn civilisations go into the session's list too.
    EXPECT_EQ(host->GetShell()->GetSessionRecord().Data()[kMsCivilisations + 3],
              onHost.players[3].civilisation);
}

TEST_F(MultiSetupScreenTest, ChatLinesReachEveryPlayerAndTheSyncMarkIsNoChat) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    Front(client);
    desktop->Desktop()->SetFocus(client->GetChatEdit());
    desktop->TypeText("  hello all");
    desktop->PressKey(VK_RETURN);
    Settle();
    EXPECT_NE(host->GetChatText().find("Guest : \x04\x01hello all\x03"), std::string::npos)
        << host->GetChatText();
    EXPECT_NE(client->GetChatText().find("hello all"), std::string::npos);
    EXPECT_STREQ(client->GetChatEdit()->GetText(), "");

    // Game data that begins with 1 from a player other than the host: no
    // chat line and no answer, on the host and on the other client.
    WORD rawSlot = 0;
    std::unique_ptr<CRawPeer> raw = JoinRaw(host->GetShell(), &rawSlot);
    BYTE record[PLAYER_RECORD_HEAD + kMultiSetupExtraBytes] = {};
    SetPlayerName(record, "Raw");
    raw->SendMessage(NETMSG_PLAYERRECORD, rawSlot, record, WORD(sizeof record));
    Settle();
    const std::string hostChat = host->GetChatText();
    const std::string clientChat = client->GetChatText();
    BYTE fake[kSyncMapCheckSize] = {};
    TSyncMapCheck check;
    check.head.sender = rawSlot;
    std::snprintf(check.mapName, sizeof check.mapName, "MAPS\\x.wmp");
    EncodeSyncMapCheck(check, fake);
    raw->SendMessage(NETMSG_GAMEDATA, rawSlot, fake, WORD(sizeof fake));
    const BYTE marked[] = {1, 'h', 'i', 0};
    raw->SendMessage(NETMSG_GAMEDATA, rawSlot, marked, WORD(sizeof marked));
    // A long line with codes of its own is cut and cleaned.
    std::string longLine(300, 'z');
    longLine[3] = '\x05';
    longLine[4] = '\x03';
    raw->SendMessage(NETMSG_GAMEDATA, rawSlot, longLine.c_str(), WORD(longLine.size() + 1));
    Settle();
    EXPECT_EQ(host->GetChatText().substr(0, hostChat.size()), hostChat);
    const std::string added = host->GetChatText().substr(hostChat.size());
    EXPECT_EQ(added,
              std::string("\x04\x02Raw : \x04\x01zzz  ") + std::string(kMsChatChars - 5, 'z') + "\x03");
    EXPECT_EQ(client->GetChatText().substr(clientChat.size()), added);
}

TEST_F(MultiSetupScreenTest, APeersRowBytesAreCheckedAndOnlyTheHostMakesComputerRows) {
    CMultiSetupScreen* host = OpenHost();
    WORD slot = 0;
    std::unique_ptr<CRawPeer> raw = JoinRaw(host->GetShell(), &slot);
    BYTE record[PLAYER_RECORD_HEAD + kMultiSetupExtraBytes] = {};
    SetPlayerName(record, "Raw");
    const BYTE hostile[5] = {7, kRowComputer, 9, 200, 77};
    std::memcpy(record + PLAYER_EXTRA, hostile, sizeof hostile);
    raw->SendMessage(NETMSG_PLAYERRECORD, slot, record, WORD(sizeof record));
    ASSERT_TRUE(PumpUntil([&] {
        Settle(1);
        return host->GetRow(slot).kind == kRowPerson;
    }));
    const TMultiSlot row = host->GetRow(slot);
    EXPECT_EQ(row.takePart, 1);
    EXPECT_EQ(row.civilisation, 0);
    EXPECT_EQ(row.colour, 0);
    EXPECT_EQ(row.team, 4);
    EXPECT_FALSE(host->IsRowEditable(slot));
}

TEST_F(MultiSetupScreenTest, AClientRefusesAHostileMapPathOrRandomMapRecord) {
    CMultiSetupScreen* host = OpenHost();
    CMultiSetupScreen* client = OpenClient(host, "Guest");
    ASSERT_NE(client, nullptr);
    AcceptSettings(host, false);
    LetTheClientOpenTheMap(host);
    ASSERT_NE(client->GetLoadedMap(), nullptr);

    // A path out of the map folder is not opened.
    CSessionRecord& session = host->GetShell()->GetSessionRecord();
    TMultiSettings s = LoadMultiSettings(session.Data());
    std::snprintf(s.mapPath, sizeof s.mapPath, "MAPS\\..\\quor.ini");
    StoreMultiSettings(s, session.Data());
    host->GetShell()->SendSessionRecord();
    Settle();
    EXPECT_EQ(client->GetLoadedMap(), nullptr);
    EXPECT_FALSE(sync.GetLoadedMap("MAPS\\..\\quor.ini", nullptr));
    // Told to start, it leaves rather than open it.
    client->Play();
    Settle();
    EXPECT_EQ(g_pMultiSetupScreen, host);
    EXPECT_EQ(MessageText(), "The map is missing.");
    delete GetCurrentMsgBox();

    // A random map with a size of no table, and one with a terrain set that
    // is not the game's, are never generated.
    const struct {
        std::size_t offset;
        BYTE value;
        const char* terrain;
        const char* message;
    } cases[] = {{kMsRandomSettings, 100, nullptr, "The random map could not be made."},
                 {kMsRandomSettings + 8, 9, nullptr, "The random map could not be made."},
                 {0, 0, "..\\..\\x", "The terrain set is missing."}};
    for (const auto& c : cases) {
        client = OpenClient(host, "Guest");
        ASSERT_NE(client, nullptr);
        AcceptSettings(host, true);
        TMultiSettings r = LoadMultiSettings(session.Data());
        if (c.terrain)
            std::snprintf(r.terrainSet, sizeof r.terrainSet, "%s", c.terrain);
        StoreMultiSettings(r, session.Data());
        if (c.offset)
            session.Data()[c.offset] = c.value;
        host->GetShell()->SendSessionRecord();
        Settle();
        client->Play();
        Settle();
        EXPECT_EQ(g_pMultiSetupScreen, host) << c.message;
        EXPECT_EQ(MessageText(), c.message);
        delete GetCurrentMsgBox();
    }
}

TEST_F(MultiSetupScreenTest, TheProgramAnswersTheSessionThroughTheSetupScreen) {
    InstallMultiSetupServices();
    struct TRemove {
        ~TRemove() { RemoveMultiSetupServices(); }
    } remove;
    // The test's own start-sync services stay; the session's modules are the
    // setup screen's.
    EXPECT_EQ(&GetClientSyncServices(), &sync);
    EXPECT_NE(dynamic_cast<CMultiSetupModules*>(&GetGameSessionModules()), nullptr);
    EXPECT_FALSE(IsNetworkGame());
    CMultiSetupScreen* host = OpenHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(IsNetworkGame());
    TNetGameSetup setup;
    EXPECT_TRUE(GetGameSessionModules().GetNetGameSetup(setup));
    GetGameSessionModules().DeleteMultiplayerSetup();
    EXPECT_EQ(g_pMultiSetupScreen, nullptr);
    EXPECT_FALSE(GetGameSessionModules().GetNetGameSetup(setup));
}

// ---- The kingdoms' scripts checked before the start ----

// Both machines run in this process, where one game runs at a time: the
// start that reaches a client is held, the rest goes to the screens.
struct THeldStarts {
    const CNGameShell* host = nullptr;
    std::vector<const CNGameShell*> held;
};
THeldStarts g_starts;

void HoldClientStarts(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    if (code == SHELL_GAMESTARTED && shell != g_starts.host) {
        g_starts.held.push_back(shell);
        return;
    }
    MultiSetupShellNote(shell, code, value, data, length);
}

class CRecordedErrors : public CStartScreenServices {
public:
    void ShowErrorMessage(const char* key, const char* argument) override {
        shown.push_back(std::string(key) + "|" + (argument ? argument : ""));
    }
    std::vector<std::string> shown;
};

// The host's first frame step of its wait comes after it summed its scripts
// and before any client compiled them: there a client's copy can change.
class CChangingSync : public CMultiSetupSyncServices {
public:
    void RunFrameStep() override {
        if (change) {
            const std::function<void()> now = std::move(change);
            change = nullptr;
            now();
        }
        CMultiSetupSyncServices::RunFrameStep();
    }
    std::function<void()> change;
};

// Nor does the host make its world here: its start ends where the random
// map would be generated (after `onGenerate`), and it leaves the game.
class CNoWorldModules : public CGameSessionModules {
public:
    tagMapHandle* GenerateRandomMap(const std::uint8_t*, const char*) override {
        ++generated;
        if (onGenerate)
            onGenerate();
        return nullptr;
    }
    int generated = 0;
    std::function<void()> onGenerate;
};

class MultiSetupScriptCheckTest : public MultiSetupScreenTest {
protected:
    void SetUp() override {
        MultiSetupScreenTest::SetUp();
        MakeOwnAiFolder();
        g_starts = THeldStarts{};
        shelltest::ShellNoteHandler() = &HoldClientStarts;
        SetClientSyncServices(&changing);
        SetStartScreenServices(&errors);
        SetGameSessionModules(&modules);
    }
    void TearDown() override {
        SetStartScreenServices(nullptr);
        MultiSetupScreenTest::TearDown();
        SetGameSessionModules(nullptr);
        g_starts = THeldStarts{};
    }

    // The program folder's DATA\AI made a folder of the test's own, its
    // scripts copied; the rest of DATA stays linked.
    void MakeOwnAiFolder() {
        namespace fs = std::filesystem;
        const auto lower = [](std::string name) {
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return name;
        };
        for (const auto& entry : fs::directory_iterator(tmp.Path() / "Game")) {
            if (lower(entry.path().filename().string()) != "data")
                continue;
            const fs::path data = entry.path();
            const fs::path linked = fs::read_symlink(data);
            fs::remove(data);
            fs::create_directory(data);
            for (const auto& item : fs::directory_iterator(linked)) {
                const fs::path to = data / item.path().filename();
                if (lower(item.path().filename().string()) != "ai") {
                    fs::create_symlink(item.path(), to);
                    continue;
                }
                fs::create_directory(to);
                for (const auto& script : fs::directory_iterator(item.path()))
                    fs::copy_file(script.path(), to / script.path().filename());
                m_aiFolder = to;
            }
        }
        ASSERT_FALSE(m_aiFolder.empty());
    }

    // A host and a client, both taking part, with a random map and a
    // computer in row 3 playing the default script.
    void ReadyToPlay(CMultiSetupScreen** host, CMultiSetupScreen** client) {
        *host = OpenHost();
        ASSERT_NE(*host, nullptr);
        g_starts.host = (*host)->GetShell();
        *client = OpenClient(*host, "Guest");
        ASSERT_NE(*client, nullptr);
        AcceptSettings(*host, true);
        ChooseSlot(*host, 3, 1);
        ASSERT_EQ((*host)->GetRow(3).kind, kRowComputer);
        ASSERT_STREQ((*host)->GetAiScript(3), "");
        Front(*host);
        Click((*host)->GetCheckButton(0));
        Front(*client);
        Click((*client)->GetCheckButton(1));
        if ((*host)->GetRow(0).colour == (*host)->GetRow(1).colour) {
            Front(*host);
            Click((*host)->GetCheckButton(0));
            Click((*host)->GetColourButton(0));
            Click((*host)->GetCheckButton(0));
        }
        ASSERT_TRUE(Enabled((*host)->GetPlayButton()));
        ASSERT_EQ(LoadMultiSettings((*host)->GetShell()->GetSessionRecord().Data()).aiAssist, 0);
    }

    CChangingSync changing;
    CRecordedErrors errors;
    CNoWorldModules modules;
    std::filesystem::path m_aiFolder;
};

TEST_F(MultiSetupScriptCheckTest, TheSameScriptsOnBothMachinesLetTheGameStart) {
    CMultiSetupScreen* host = nullptr;
    CMultiSetupScreen* client = nullptr;
    ReadyToPlay(&host, &client);
    const CNGameShell* clientShell = client->GetShell();
    // Where the host makes its world, the client is told to start: each
    // fills its player setup, the client by the script names the host
    // checked with it.
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    std::string onHost, onClient;
    BYTE clientController = 0;
    modules.onGenerate = [&] {
        onHost = table.aiScript[2];
        EXPECT_TRUE(PumpUntil([&] { return !g_starts.held.empty(); }));
        client->WritePlayerSetup(2);
        onClient = table.aiScript[2];
        clientController = table.players[3].controller;
    };
    Front(host);
    Click(host->GetPlayButton());
    EXPECT_EQ(modules.generated, 1);
    EXPECT_EQ(errors.shown, std::vector<std::string>{});
    EXPECT_EQ(g_starts.held, std::vector<const CNGameShell*>{clientShell});
    // The computer in row 3 is the third kingdom, with the default script
    // by name on both machines.
    EXPECT_EQ(onHost, "data\\ai\\random.ais");
    EXPECT_EQ(onClient, "data\\ai\\random.ais");
    EXPECT_EQ(clientController, kControllerComputer);
    const TClientSyncState& checked = GetClientSyncState();
    EXPECT_STREQ(checked.scriptNames[3], "data\\ai\\random.ais");
    // Without the computer's help for persons, their rows check no script.
    EXPECT_STREQ(checked.scriptNames[0], "");
    EXPECT_STREQ(checked.scriptNames[1], "");
}

TEST_F(MultiSetupScriptCheckTest, AClientWhoseScriptDiffersStopsTheStartNamingTheSlot) {
    CMultiSetupScreen* host = nullptr;
    CMultiSetupScreen* client = nullptr;
    ReadyToPlay(&host, &client);
    changing.change = [&] {
        std::ofstream(m_aiFolder / "random.ais", std::ios::app)
            << "\nRULE extra_barrack\n    WHEN DIFFICULTY HARD\n    HAVE barrack\nEND\n";
    };
    Front(host);
    Click(host->GetPlayButton());
    Settle();
    EXPECT_EQ(changing.change, nullptr);
    // The client says which slot's script differs; the host, once every
    // answer is in, that the game is out of step; nobody starts.
    EXPECT_EQ(errors.shown, (std::vector<std::string>{"badkingdomscript|4", "clientsync|"}));
    EXPECT_EQ(GetClientSyncState().aiResults[1][3], kSyncBadScript);
    EXPECT_EQ(GetClientSyncState().aiResults[1][0], kSyncGood);
    EXPECT_TRUE(g_starts.held.empty());
    EXPECT_EQ(modules.generated, 0);
    EXPECT_NE(host->GetShell(), nullptr);
    EXPECT_TRUE(Enabled(host->GetPlayButton()));
    const std::string text = GetString("err", "badkingdomscript", 0);
    EXPECT_NE(text.find("differs from the host"), std::string::npos) << text;
}

} // namespace
