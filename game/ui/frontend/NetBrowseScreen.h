// CNetBrowseScreen: where the player of a network game gives his name,
// chooses the protocol (TCP/IP, IPX, or the lobby service), searches for games
// (by broadcast, or at the host the address field names), and joins one or
// creates one. It leads to the multiplayer setup screen as client or host, or
// back to the main menu. One screen exists at a time.
#pragma once

#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"

#include <cstddef>
#include <deque>
#include <string>

class CCaptionCtl;
class CEditBox;
class CImage;
class CListBox;
class CListCtl;
class CMsgBox;
class CNGameLocator;
class CNGameShell;
class CSessionRecord;
class CStateButton;
class CTextBox;
class CTextButton;
struct tagListEntry;
struct tagSpriteSheet;

// Control ids.
constexpr DWORD kBrowseTcpId = 76473700;
constexpr DWORD kBrowseIpxId = 76473701;
constexpr DWORD kBrowseCreateId = 76473704;
constexpr DWORD kBrowseSearchId = 76473705;
constexpr DWORD kBrowseJoinId = 76473706;
constexpr DWORD kBrowseBackId = 76473708;
constexpr DWORD kBrowseListId = 76473709;
constexpr DWORD kBrowseInfoId = 76473710;
constexpr DWORD kBrowsePlayerNameId = 76473711;
constexpr DWORD kBrowseAddressId = 76473712;
constexpr DWORD kBrowseGameNameId = 76473999;
// The command that chooses the lobby service.
constexpr DWORD kBrowseLobbyId = 99932123;

constexpr int kBrowseIpx = 1;
constexpr int kBrowseTcp = 2;
constexpr int kBrowseLobby = 3;

// Field sizes with their terminators.
constexpr std::size_t kBrowsePlayerNameSize = 16;
constexpr std::size_t kBrowseGameNameSize = 64;
constexpr std::size_t kBrowseAddressSize = 65;

// How long a search waits for answers.
constexpr std::int32_t kBrowseBroadcastTimeout = 1000;
constexpr std::int32_t kBrowseHostTimeout = 5000; // stops at the first answer
constexpr std::int32_t kBrowseLobbyTimeout = 5000;

// The settings block of a network game's session record, 216 bytes.
constexpr std::size_t kBrowseSettingsSize = 216;
constexpr DWORD kSessionCustomMap = 96783977;
constexpr DWORD kSessionRandomMap = 96783988;

// The name of a game created with an empty game name:
// "<general/gamename> ( <player> )".
std::string DefaultNetGameName(const char* playerName);
// Whether a listed game's id carries this program's network version in its
// low 16 bits.
bool IsOwnNetVersion(DWORD gameId);
// The default settings block of a new game.
void BuildDefaultNetSettings(BYTE (&settings)[kBrowseSettingsSize]);
// The information text of a found game: its settings block as lines of
// text. Only the record's known bytes count; texts are cut to their fields
// and values out of range are left out.
std::string DescribeNetGame(const CSessionRecord& record, std::size_t knownBytes);

class CNetBrowseScreen : public CWindow, public CPanelledWindow {
public:
    CNetBrowseScreen(CWindow* desktop, const TRect* rect, DWORD style);
    ~CNetBrowseScreen() override;

    // The board, the frames as painted and the fields of the picture.
    std::vector<TScreenPanel> GetPanels() const override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;

    // The locators' owner notification: routed to the open screen.
    static void OnLocatorNote(CNGameLocator* locator, DWORD code, CNGameShell* shell);

    // Creates the protocol's hosted game as "create" does (named, with the
    // player's record filled) and hands it to the caller; null when it could
    // not be made (the message is shown).
    CNGameShell* HostGame();

    int GetProtocol() const { return m_protocol; }
    CNGameLocator* GetLocator() const { return m_locator; }
    CMsgBox* GetWaitBox() const { return m_waitBox; }
    const char* GetPlayerName() const { return m_playerName; }
    const char* GetGameName() const { return m_gameName; }
    const char* GetAddress() const { return m_address; }
    const char* GetInformation() const { return m_information.c_str(); }
    CEditBox* GetPlayerNameEdit() const { return m_nameEdit; }
    CEditBox* GetGameNameEdit() const { return m_gameEdit; }
    CEditBox* GetAddressEdit() const { return m_addressEdit; }
    CListCtl* GetList() const { return m_list; }
    CTextBox* GetInformationBox() const { return m_info; }
    CStateButton* GetTcpButton() const { return m_tcp; }
    CStateButton* GetIpxButton() const { return m_ipx; }
    CStateButton* GetLobbyButton() const { return m_lobby; }
    CTextButton* GetCreateButton() const { return m_create; }
    CTextButton* GetSearchButton() const { return m_search; }
    CTextButton* GetJoinButton() const { return m_join; }
    CTextButton* GetBackButton() const { return m_back; }

private:
    void Command(DWORD id);
    void SetProtocol(int protocol);
    void Search();
    void FillList();
    void ClearList();
    void Select(const tagListEntry* row);
    void Join();
    void Joined(CNGameShell* shell);
    void Create();
    void Back();
    void HandOver(CNGameShell* shell, bool host);
    void UpdateButtons();
    void OpenWaitBox(const char* key);
    void CloseWaitBox();
    void DeleteLocator();
    void LocatorNote(DWORD code, CNGameShell* shell);

    int m_protocol = kBrowseTcp;
    char m_playerName[kBrowsePlayerNameSize] = {};
    char m_gameName[kBrowseGameNameSize] = {};
    char m_address[kBrowseAddressSize] = {};
    std::string m_storedGameName; // as quor.ini had it when the screen opened
    CNGameLocator* m_locator = nullptr;
    CMsgBox* m_waitBox = nullptr;
    bool m_joining = false;
    std::deque<std::string> m_names; // the rows' texts
    std::string m_information;
    std::string m_shownInformation; // the copy the text box lays out

    CImage* m_background = nullptr;
    CImage* m_frame = nullptr;
    CImage* m_addressFrame = nullptr;
    tagSpriteSheet* m_sheets[5] = {};
    CEditBox* m_nameEdit = nullptr;
    CEditBox* m_gameEdit = nullptr;
    CEditBox* m_addressEdit = nullptr;
    CCaptionCtl* m_addressLabel = nullptr;
    CListCtl* m_list = nullptr;
    CListBox* m_listBar = nullptr;
    CTextBox* m_info = nullptr;
    CStateButton* m_tcp = nullptr;
    CStateButton* m_ipx = nullptr;
    CStateButton* m_lobby = nullptr;
    CTextButton* m_create = nullptr;
    CTextButton* m_search = nullptr;
    CTextButton* m_join = nullptr;
    CTextButton* m_back = nullptr;
    bool m_helpButton = false;
};

// The open browse screen, null when none is.
CNetBrowseScreen* GetNetBrowseScreen();
