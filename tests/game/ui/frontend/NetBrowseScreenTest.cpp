// The network browse screen on the memory terminal with the starter content's
// texts and pictures and real loopback sockets: the names it opens with and
// stores, which buttons may be used, a search by host text that lists a hosted
// game with its settings as text, joining it (and refusing a game of another
// version without a byte sent, and a full game with its message), creating
// a game, cancelling a wait, back.
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/NetBrowseScreen.h"

#include "compat/LoopbackServer.h"
#include "compat/Socket.h"
#include "compat/VirtualKeys.h"
#include "engine/core/ByteOrder.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/net/NGameLocator.h"
#include "game/net/NGameShell.h"
#include "game/net/NetService.h"
#include "game/net/NetSettings.h"
#include "game/net/ServiceLink.h"
#include "game/net/ShellMessages.h"
#include "game/net/TCPGate.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/FrontEnd.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MainMenu.h"
#include "gamedata/Versions.h"
#include "compat/MessageBox.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// How many times the program's message box showed `text`.
std::size_t Shown(const std::string& text) {
    const std::string log = GetHeadlessMessageBoxLog();
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

std::vector<std::pair<DWORD, DWORD>>& HostNotes() {
    static std::vector<std::pair<DWORD, DWORD>> notes;
    return notes;
}

void RecordHostNote(CNGameShell*, DWORD code, DWORD value, const void*, DWORD) {
    HostNotes().emplace_back(code, value);
}

class NetBrowseScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen reads and writes the quor.ini of a program folder of the
        // test's own.
        m_folder = LinkedProgramFolder(tmp, {"quor.ini"});
        WriteIni("");
        SetProgramDirectoryOverride(m_folder.c_str());
        ASSERT_TRUE(content.Start());
        ClearHeadlessMessageBoxLog();
        InitGameConfig();
        InitGameSessionState();
        std::snprintf(GetGameConfig().userName, kUserNameSize, "Kim");
        HostNotes().clear();
        m_service = CreateNetService(64);
        ASSERT_NE(m_service, nullptr);
        // Every socket takes a port the system picks.
        GetNetSettings().wPort1 = 0;
        GetNetSettings().wPort2 = 0;
        screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        font.reset(MakeTestFont<CBMPFont>(BlockFontDef()));
        toolkit.font = font.get();
        toolkitSession.screen = screen->Desktop();
        InstallFrontEnd();
    }
    void TearDown() override {
        while (CWindow* child = screen->Desktop()->GetFirstChild())
            delete child;
        RemoveFrontEnd();
        screen.reset();
        m_hosts.clear();
        DestroyNetService();
        SetAlternateNetVersion(false);
        InitGameConfig();
        InitGameSessionState();
    }

    void WriteIni(const std::string& defaults) {
        tmp.Write("Game/quor.ini", "[ROOTS]\n[SETUP]\nDONESETUP=1\n[DEFAULTS]\n" + defaults);
    }
    std::string IniPath() const { return m_folder + "quor.ini"; }

    CNetBrowseScreen* Open() {
        OpenNetBrowseScreen(screen->Desktop());
        screen->Pump();
        return GetNetBrowseScreen();
    }
    void Click(CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TRect& r = control->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }
    // Replaces an edit's text by typing: its end, backspaces, the new text.
    void Retype(CEditBox* edit, const char* text) {
        Click(edit);
        Press(VK_END);
        for (int i = 0; i < 80 && edit->GetText()[0]; ++i)
            Press(VK_BACK);
        for (const char* c = text; *c; ++c) {
            screen->TypeChar(BYTE(*c));
            screen->Pump();
        }
        Press(VK_RETURN);
    }
    void Press(int key) {
        screen->PressKey(key);
        screen->Pump();
    }
    // Pumps the desktop and the network until the condition holds.
    bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            if (done())
                return true;
            m_service->WaitForMessages(10);
            PumpNetMessages();
            screen->Pump();
        }
        return done();
    }

    // A hosted TCP/IP game on 127.0.0.1 whose settings say a custom map with
    // a time limit.
    CNGameShell* Host(DWORD gameId, const char* name, WORD slots = 8) {
        BYTE settings[kBrowseSettingsSize];
        BuildDefaultNetSettings(settings);
        StoreLE32(settings + 0, kSessionCustomMap);
        std::memcpy(settings + 4, "MAPS\\Hill.wmp", 14);
        StoreLE16(settings + 198, 2); // victory: time limit
        StoreLE32(settings + 200, 30);
        settings[209] = 2; // hard
        TNetError error = 0;
        CNGameShell* host = CreateTCPGame(&RecordHostNote, gameId, name, "Hostess", 5,
                                          BYTE(kBrowseSettingsSize), settings, &error, slots, nullptr);
        EXPECT_NE(host, nullptr);
        if (host)
            m_hosts.emplace_back(host);
        return host;
    }
    // Searches the host at 127.0.0.1 through the screen.
    void SearchAt(CNetBrowseScreen* s, CNGameShell* host) {
        GetNetSettings().wPort1 = GetBoundPort(host->GetDatagramGate());
        Retype(s->GetAddressEdit(), "127.0.0.1");
        Click(s->GetSearchButton());
        GetNetSettings().wPort1 = 0;
    }
    std::size_t HostNoteCount(DWORD code) const {
        std::size_t n = 0;
        for (const auto& note : HostNotes())
            n += note.first == code;
        return n;
    }

    CStarterContent content;
    CTempFolder tmp;
    std::string m_folder;
    CNetService* m_service = nullptr;
    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CBMPFont> font;
    std::unique_ptr<CTestDesktop> screen;
    std::vector<std::unique_ptr<CNGameShell>> m_hosts;
};

TEST_F(NetBrowseScreenTest, OpensWithTheNamesAndStoresThemWhenItCloses) {
    WriteIni("GAMENAME=Evening battle\n");
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetPlayerName(), "Kim");
    EXPECT_STREQ(s->GetGameName(), "Evening battle");
    EXPECT_EQ(s->GetProtocol(), kBrowseTcp);
    EXPECT_EQ(s->GetTcpButton()->GetRow(), 1);
    EXPECT_EQ(s->GetIpxButton()->GetRow(), 0);
    EXPECT_NE(s->GetAddressEdit()->GetStyle() & WS_VISIBLE, 0u);
    EXPECT_FALSE(IsButtonEnabled(s->GetJoinButton()));

    // IPX has no address; TCP/IP gets it back.
    Click(s->GetIpxButton());
    EXPECT_EQ(s->GetProtocol(), kBrowseIpx);
    EXPECT_EQ(s->GetTcpButton()->GetRow(), 0);
    EXPECT_EQ(s->GetIpxButton()->GetRow(), 1);
    EXPECT_EQ(s->GetAddressEdit()->GetStyle() & WS_VISIBLE, 0u);
    EXPECT_TRUE(s->GetAddressEdit()->IsDisabled());
    Click(s->GetTcpButton());
    EXPECT_EQ(s->GetProtocol(), kBrowseTcp);
    EXPECT_FALSE(s->GetAddressEdit()->IsDisabled());

    // Names longer than their fields are cut there.
    Retype(s->GetPlayerNameEdit(), "Alexandra the Great");
    Retype(s->GetGameNameEdit(), std::string(80, 'g').c_str());
    EXPECT_STREQ(s->GetPlayerName(), "Alexandra the G");
    EXPECT_EQ(std::string(s->GetGameName()), std::string(63, 'g'));
    Click(s->GetBackButton());
    EXPECT_EQ(GetNetBrowseScreen(), nullptr);
    EXPECT_NE(GetMainMenu(), nullptr);
    EXPECT_STREQ(GetGameConfig().userName, "Alexandra the G");
    std::unique_ptr<CHashIni> ini(OpenIniFile(IniPath().c_str(), nullptr));
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(std::string(ini->Get("DEFAULTS", "GAMENAME")), std::string(63, 'g'));

    // Without a stored name the default one shows; Escape goes back too.
    WriteIni("");
    delete GetMainMenu();
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetGameName(), "My game");
    screen->PressKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetNetBrowseScreen(), nullptr);
    EXPECT_NE(GetMainMenu(), nullptr);
}

TEST_F(NetBrowseScreenTest, CreateAndSearchNeedAPlayerNameOrAGameName) {
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* player;
        const char* game;
        bool enabled;
    };
    const Case cases[] = {{"", "", false}, {"Kim", "", true}, {"", "Duel", true}, {"Kim", "Duel", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.player) + " / " + c.game);
        Retype(s->GetPlayerNameEdit(), c.player);
        Retype(s->GetGameNameEdit(), c.game);
        EXPECT_EQ(IsButtonEnabled(s->GetCreateButton()), c.enabled);
        EXPECT_EQ(IsButtonEnabled(s->GetSearchButton()), c.enabled);
        // A disabled search starts nothing.
        Click(s->GetSearchButton());
        EXPECT_EQ(s->GetLocator() != nullptr, c.enabled);
        if (CMsgBox* box = s->GetWaitBox())
            Click(box->GetFirstButton());
        EXPECT_EQ(s->GetWaitBox(), nullptr);
    }
}

TEST_F(NetBrowseScreenTest, ASearchByHostTextListsTheGameWithItsSettingsAndJoinsIt) {
    CNGameShell* host = Host((0x1234u << 16) | GetNetVersion(), "Open field");
    ASSERT_NE(host, nullptr);
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    SearchAt(s, host);
    ASSERT_NE(s->GetWaitBox(), nullptr);
    EXPECT_EQ(GetCurrentMsgBox(), s->GetWaitBox());
    ASSERT_TRUE(PumpUntil([&] { return s->GetList()->GetCount() > 0; }));
    EXPECT_EQ(s->GetWaitBox(), nullptr);
    ASSERT_EQ(s->GetList()->GetCount(), 1);
    EXPECT_STREQ(s->GetList()->EntryAt(0)->text, "Open field");
    EXPECT_EQ(s->GetList()->GetSelected(), s->GetList()->EntryAt(0));
    EXPECT_TRUE(IsButtonEnabled(s->GetJoinButton()));
    EXPECT_EQ(std::string(s->GetInformation()),
              "Players: 1 / 8\nCustom map: Hill.wmp\nGame type: Standard\nVictory condition: Time limit\n"
              "Time limit: 30\nPopulation limit: 200 people\nStarting resources: Medium\nDifficulty: Hard\n"
              "Fog of war\n");

    // Joining: a wait, then the game is this program's and its setup screen
    // takes it over, as a client.
    GetNetSettings().wPort2 = GetBoundPort(host->GetStreamGate());
    Click(s->GetJoinButton());
    GetNetSettings().wPort2 = 0;
    ASSERT_TRUE(PumpUntil([&] { return g_pMultiSetupScreen != nullptr; }));
    EXPECT_EQ(GetNetBrowseScreen(), nullptr);
    EXPECT_NE(GetGameShell(), nullptr);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // The setup screen lets the game go with itself: the host sees the
    // client of slot 1 leave.
    delete g_pMultiSetupScreen;
    EXPECT_EQ(GetGameShell(), nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return HostNoteCount(SHELL_SLOTEMPTY) + HostNoteCount(SHELL_PLAYERLEFT) > 0; }));
    EXPECT_EQ(HostNotes().back().second, 1u);
}

TEST_F(NetBrowseScreenTest, AGameOfAnotherVersionIsNotJoinedAndNothingIsSent) {
    CNGameShell* host = Host((0x1234u << 16) | (GetNetVersion() + 1), "Old realm");
    ASSERT_NE(host, nullptr);
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    SearchAt(s, host);
    ASSERT_TRUE(PumpUntil([&] { return s->GetList()->GetCount() > 0; }));
    GetNetSettings().wPort2 = GetBoundPort(host->GetStreamGate());
    Click(s->GetJoinButton());
    EXPECT_EQ(Shown("That game runs another version."), 1u);
    EXPECT_EQ(s->GetWaitBox(), nullptr);
    EXPECT_EQ(s->GetLocator()->GetState(), LOCATOR_IDLE);
    EXPECT_EQ(s->GetLocator()->GetJoinGate(), nullptr);
    // The host hears of no one.
    PumpUntil([] { return false; });
    EXPECT_TRUE(HostNotes().empty());
    EXPECT_FALSE(host->GetPlayer(1)->bConnected);
    EXPECT_NE(GetNetBrowseScreen(), nullptr);

    // The same game with the alternate version of -nonetversioncheck is not
    // this program's either; one of that version is.
    SetAlternateNetVersion(true);
    EXPECT_FALSE(IsOwnNetVersion((0x1234u << 16) | 34));
    EXPECT_TRUE(IsOwnNetVersion((0x1234u << 16) | 666));
}

// Another player's locator: what it joined.
CNGameShell* g_otherJoined = nullptr;
void RecordOtherJoin(CNGameLocator*, DWORD code, CNGameShell* shell) {
    if (code == LOCATOR_JOINED)
        g_otherJoined = shell;
}

TEST_F(NetBrowseScreenTest, AFullGameRefusesTheJoinWithItsMessageAndAFreedSlotTakesItLater) {
    // A game of two: the host and one other player, who joins first.
    CNGameShell* host = Host((0x77u << 16) | GetNetVersion(), "Two only", 2);
    ASSERT_NE(host, nullptr);
    const WORD discovery = GetBoundPort(host->GetDatagramGate());
    const WORD stream = GetBoundPort(host->GetStreamGate());
    g_otherJoined = nullptr;
    CTCPGameLocator other(&RecordOtherJoin, &RecordHostNote);
    GetNetSettings().wPort1 = discovery;
    ASSERT_EQ(other.Locate("127.0.0.1", -kBrowseHostTimeout), 0);
    GetNetSettings().wPort1 = 0;
    ASSERT_TRUE(PumpUntil([&] { return other.GetGameCount() > 0; }));
    GetNetSettings().wPort2 = stream;
    ASSERT_EQ(other.Join(0, "Other", nullptr), 0);
    GetNetSettings().wPort2 = 0;
    ASSERT_TRUE(PumpUntil([&] { return g_otherJoined != nullptr; }));
    std::unique_ptr<CNGameShell> otherShell(g_otherJoined);
    // Its record, as its setup screen sends it, makes it a joined player.
    otherShell->SendPlayerRecords(otherShell->GetLocalSlot(), NET_ALL_SLOTS, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return host->GetSessionRecord().GetJoinedCount() == 2; }));

    // The screen finds the game with both places taken and asks to join:
    // the host refuses, and the player reads why.
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    SearchAt(s, host);
    ASSERT_TRUE(PumpUntil([&] { return s->GetList()->GetCount() > 0; }));
    EXPECT_NE(std::string(s->GetInformation()).find("Players: 2 / 2"), std::string::npos);
    GetNetSettings().wPort2 = stream;
    Click(s->GetJoinButton());
    GetNetSettings().wPort2 = 0;
    ASSERT_TRUE(PumpUntil([] { return Shown("That game is full.") > 0; }));
    EXPECT_EQ(Shown("That game is full."), 1u);
    EXPECT_EQ(s->GetWaitBox(), nullptr);
    EXPECT_EQ(GetNetBrowseScreen(), s);
    EXPECT_EQ(g_pMultiSetupScreen, nullptr);
    EXPECT_EQ(GetGameShell(), nullptr);
    EXPECT_EQ(s->GetLocator()->GetState(), LOCATOR_IDLE);
    EXPECT_EQ(s->GetLocator()->GetJoinGate(), nullptr);
    EXPECT_EQ(host->GetPlayer(1)->bConnected, TRUE);

    // The other player leaves; a second try takes the freed place.
    otherShell.reset();
    ASSERT_TRUE(PumpUntil([&] { return !host->GetPlayer(1)->bConnected; }));
    ASSERT_TRUE(IsButtonEnabled(s->GetJoinButton()));
    GetNetSettings().wPort2 = stream;
    Click(s->GetJoinButton());
    GetNetSettings().wPort2 = 0;
    ASSERT_TRUE(PumpUntil([&] { return g_pMultiSetupScreen != nullptr; }));
    EXPECT_EQ(Shown("That game is full."), 1u);
    EXPECT_NE(GetGameShell(), nullptr);
    delete g_pMultiSetupScreen;
}

TEST_F(NetBrowseScreenTest, CreateNamesAGameWithoutANameAfterThePlayer) {
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    Retype(s->GetGameNameEdit(), "");
    std::unique_ptr<CNGameShell> shell(s->HostGame());
    ASSERT_NE(shell, nullptr);
    const CSessionRecord& record = shell->GetSessionRecord();
    EXPECT_EQ(record.GetName(), "Game ( Kim )");
    EXPECT_EQ(record.GetSlotCount(), 8);
    EXPECT_EQ(record.GetExtraBytes(), 5);
    EXPECT_EQ(record.GetSettingsLength(), kBrowseSettingsSize);
    EXPECT_EQ(record.GetGameId() & 0xFFFFu, GetNetVersion());
    EXPECT_EQ(LoadLE32(record.GetSettings()), kSessionRandomMap);
    const BYTE* own = shell->GetPlayerRecord(shell->GetLocalSlot());
    EXPECT_EQ(GetPlayerName(own), "Kim");
    EXPECT_LE(own[PLAYER_RECORD_HEAD + 2], 2);
    shell.reset();

    // The button: the hosted game goes to its setup screen, as the host.
    Click(s->GetCreateButton());
    ASSERT_NE(g_pMultiSetupScreen, nullptr);
    EXPECT_EQ(GetNetBrowseScreen(), nullptr);
    EXPECT_NE(GetGameShell(), nullptr);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    delete g_pMultiSetupScreen;
    EXPECT_EQ(GetGameShell(), nullptr);
}

TEST_F(NetBrowseScreenTest, CancellingTheWaitStopsTheSearchAndASecondSearchStartsAfresh) {
    CNGameShell* host = Host((0x1u << 16) | GetNetVersion(), "Late game");
    ASSERT_NE(host, nullptr);
    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    // A broadcast search waits its whole time.
    Click(s->GetSearchButton());
    CNGameLocator* first = s->GetLocator();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetState(), LOCATOR_LOCATING);
    ASSERT_NE(s->GetWaitBox(), nullptr);
    Click(s->GetWaitBox()->GetFirstButton());
    EXPECT_EQ(s->GetWaitBox(), nullptr);
    EXPECT_EQ(GetCurrentMsgBox(), nullptr);
    EXPECT_EQ(s->GetLocator()->GetState(), LOCATOR_IDLE);
    // Nothing more comes of the stopped search.
    PumpUntil([] { return false; });
    EXPECT_EQ(s->GetList()->GetCount(), 0);

    // The second search replaces the first locator and finds the host.
    SearchAt(s, host);
    ASSERT_NE(s->GetLocator(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return s->GetList()->GetCount() > 0; }));
    EXPECT_STREQ(s->GetList()->EntryAt(0)->text, "Late game");

    // A host text that is no host fails the search with its message.
    winsock::SetHostLookupHooks([](const char*, std::uint32_t*) { return winsock::WSAHOST_NOT_FOUND; },
                                nullptr);
    Retype(s->GetAddressEdit(), "nowhere");
    Click(s->GetSearchButton());
    winsock::SetHostLookupHooks(nullptr, nullptr);
    PumpUntil([&] { return Shown("The network could not") > 0; });
    EXPECT_EQ(Shown("The network could not"), 1u);
    EXPECT_EQ(s->GetWaitBox(), nullptr);
    EXPECT_EQ(s->GetList()->GetCount(), 0);
}

TEST_F(NetBrowseScreenTest, TheLobbyChoiceListsTheGamesOfTheLobbyService) {
    // The service keeps the first 256 bytes of a record: the settings past
    // them are not known and not shown.
    CSessionRecord record;
    record.SetName("Listed");
    record.SetSlotCount(8);
    record.SetJoinedCount(3);
    record.SetGameId((0x9u << 16) | GetNetVersion());
    record.SetExtraBytes(5);
    BYTE settings[kBrowseSettingsSize];
    BuildDefaultNetSettings(settings);
    record.SetSettings(settings, BYTE(kBrowseSettingsSize));
    std::vector<BYTE> answer(1 + LOBBY_RECORD_SIZE, 0);
    answer[0] = 1;
    std::memcpy(answer.data() + 1, record.Data(), LOBBY_SESSION_BYTES);
    StoreLE32(answer.data() + 1 + LOBBY_HOST_ADDRESS, 0x0100007Fu);
    winsock::CLoopbackServer lobby([&answer](winsock::CLoopbackServer::TConnection& connection) {
        BYTE request = 0;
        if (connection.Read(&request, 1) && request == LOBBY_LIST)
            connection.Write(answer.data(), int(answer.size()));
    });
    ASSERT_NE(lobby.GetPort(), 0);
    GetNetSettings().wBetaPort = lobby.GetPort();

    CNetBrowseScreen* s = Open();
    ASSERT_NE(s, nullptr);
    // The lobby choice has no button of its own: its command comes as a message.
    tagWndMsg choose = {};
    choose.dwMessage = BN_CLICKED;
    choose.wParam = WPARAM(kBrowseLobbyId);
    s->OnMessage(&choose);
    EXPECT_EQ(s->GetProtocol(), kBrowseLobby);
    EXPECT_EQ(s->GetTcpButton()->GetRow(), 0);
    EXPECT_EQ(s->GetIpxButton()->GetRow(), 0);
    EXPECT_EQ(s->GetAddressEdit()->GetStyle() & WS_VISIBLE, 0u);
    Click(s->GetSearchButton());
    ASSERT_TRUE(PumpUntil([&] { return s->GetList()->GetCount() > 0; }));
    EXPECT_EQ(s->GetWaitBox(), nullptr);
    EXPECT_STREQ(s->GetList()->EntryAt(0)->text, "Listed");
    EXPECT_EQ(std::string(s->GetInformation()), "Players: 3 / 8\nRandom map\n");
    EXPECT_TRUE(IsButtonEnabled(s->GetJoinButton()));
}

TEST(NetBrowseText, SettingsTextTakesOnlyWhatTheRecordHolds) {
    CSessionRecord record;
    record.SetName("X");
    record.SetSlotCount(4);
    record.SetJoinedCount(2);
    BYTE settings[kBrowseSettingsSize] = {};
    StoreLE32(settings, kSessionRandomMap);
    // A terrain name without its terminator, with control characters.
    std::memset(settings + 130, 'T', 64);
    settings[131] = '\n';
    StoreLE16(settings + 196, 77);   // no such game type
    StoreLE16(settings + 206, 1234); // no such population limit
    settings[208] = 200;             // no such resources
    record.SetSettings(settings, BYTE(kBrowseSettingsSize));
    // Without strings the captions are empty: the shape is what counts.
    // Victory and difficulty 0 are items; the rest is left out.
    const std::string text = DescribeNetGame(record, SESSION_RECORD_MAX);
    EXPECT_EQ(text, ": 2 / 4\n: " + std::string(63, 'T') + "\n: \n: \n");
    // A record of which only the head came says only the players.
    EXPECT_EQ(DescribeNetGame(record, SESSION_RECORD_HEAD), ": 2 / 4\n");
}

} // namespace
