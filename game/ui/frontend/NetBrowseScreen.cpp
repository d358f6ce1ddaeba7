/*
 * Lets the player find network games over TCP/IP, IPX or the lobby service, look at their
 * settings, and join one or host a new one. A search creates a locator, whose notes return through
 * a static callback and reach the screen only while that locator is still its current one. The
 * list rows hold indexes into the locator's games, so a new search replaces both together. Joining
 * and hosting both end with a game shell, which is installed as the game's shell and given to the
 * setup screen. That hand-over deletes the browse screen, so nothing may touch its members
 * afterwards.
 */
#include "game/ui/frontend/NetBrowseScreen.h"

#include "compat/VirtualKeys.h"
#include "engine/core/ByteOrder.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/net/NGameLocator.h"
#include "game/net/NGameShell.h"
#include "game/net/NetError.h"
#include "game/net/ServiceLink.h"
#include "game/net/ShellMessages.h"
#include "game/objects/core/GameRandom.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TableText.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreenServices.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/ScreenControls.h"
#include "game/ui/frontend/ScreenPanels.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Set by the constructor and cleared by the destructor. The static locator callback has no screen
// pointer of its own and finds the screen through this one; null means that no browse screen is
// open.
CNetBrowseScreen* g_screen = nullptr;

const char kFolder[] = "IMAGES\\screens\\S_MultiSetup\\";
const char kCommon[] = "IMAGES\\screens\\common\\";
const char kTexts[] = "mp_search";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 27;
constexpr int kSmallButton = 27;
constexpr int kCheckSize = 31;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr DWORD kSelectionColour = 255;
constexpr DWORD kListBarId = 76473713;
// The painted frames, relative to the window.
constexpr int kFrameX = kBrowseBigFrame.x;
constexpr int kFrameY = kBrowseBigFrame.y;
constexpr int kAddressFrameX = kBrowseAddressFrame.x;
constexpr int kAddressFrameY = kBrowseAddressFrame.y;

// Every game is made with 8 slots, 5 extra bytes per player record (the
// setup screen's slot state) and no password.
constexpr WORD kSlots = 8;
constexpr BYTE kExtraBytes = 5;
// Index 2 follows the order of TMultiSlot: takePart is 0, kind is 1, civilisation is 2. HostGame
// adds it to PLAYER_RECORD_HEAD to reach the byte, so a change in the order of the slot bytes has
// to be made here too.
constexpr std::size_t kCivilisationByte = 2; // of the slot state

// The settings block, offsets from its start (the session record's byte 74).
constexpr std::size_t kMapKind = 0;
// These offsets are the kMs ones of the setup screen less 74: the path is 78 - 74 = 4, the terrain
// name 204 - 74 = 130, the fog flag 268 - 74 = 194, the clock 284 - 74 = 210. Both sets describe
// the same bytes and must change together.
constexpr std::size_t kMapPath = 4;
constexpr std::size_t kMapPathSize = 70;
constexpr std::size_t kTerrainName = 130;
constexpr std::size_t kTerrainNameSize = 64;
constexpr std::size_t kFog = 194;
constexpr std::size_t kExplored = 195;
constexpr std::size_t kGameType = 196;
constexpr std::size_t kVictory = 198;
constexpr std::size_t kVictoryValue = 200;
constexpr std::size_t kPopulation = 206;
constexpr std::size_t kResources = 208;
constexpr std::size_t kDifficulty = 209;
constexpr std::size_t kClock = 210;
// The texts of the setup's items the information text uses.
const char kSettingsTexts[] = "mp_setupmap";

// A text field of a peer's record: up to the field's end or its first
// terminator, with control characters left out.
std::string FieldText(const BYTE* field, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && field[i]; ++i)
        if (field[i] >= 0x20 && field[i] != 0x7F)
            text += char(field[i]);
    return text;
}

// "<caption>: <item>" for an item of the setup's lists; nothing for a value
// past its list.
void AddItemLine(std::string& text, const char* caption, const char* prefix, unsigned value, unsigned count) {
    // The value can come from another machine's record, so it is checked before it becomes part of
    // a text key. With a count of 3, the values 0 to 2 give keys such as "g_type_0" to "g_type_2",
    // and a 3 adds no line at all.
    if (value >= count)
        return;
    char key[32];
    std::snprintf(key, sizeof key, "%s%u", prefix, value);
    text += TableText(kSettingsTexts, caption) + ": " + TableText(kSettingsTexts, key) + "\n";
}

std::string ConfigPath() {
    return GetConfigFilePath();
}

} // namespace

// ---- Pure parts ----

std::string DefaultNetGameName(const char* playerName) {
    // A null player name counts as empty, which leaves the brackets with nothing between them.
    // HostGame uses this name when the game name field is empty.
    return TableText("general", "gamename") + " ( " + (playerName ? playerName : "") + " )";
}

bool IsOwnNetVersion(DWORD gameId) {
    // Only the low 16 bits are compared, because the rest of an id may differ from game to game.
    // With a version whose low half is 0x0105, both 0x12340105 and 0xABCD0105 match, while
    // 0x12340106 does not.
    return (gameId & 0xFFFFu) == (GetNetVersion() & 0xFFFFu);
}

void BuildDefaultNetSettings(BYTE (&settings)[kBrowseSettingsSize]) {
    // Whatever is not set below goes out as zero: an empty map path and terrain name, game type 0,
    // victory condition 0 and victory value 0.
    std::memset(settings, 0, sizeof settings);
    StoreLE32(settings + kMapKind, kSessionRandomMap);
    const TGameSessionState& session = GetGameSessionState();
    settings[kFog] = session.savedFogOfWar ? 1 : 0;
    settings[kExplored] = session.savedExploreMap ? 1 : 0;
    // A multiple of 50 from 50 to 200, as the information text of the searching players needs one
    // to show the limit: 200 / 50 - 1 = 3 selects the item "pop_3".
    StoreLE16(settings + kPopulation, 200);
    settings[kResources] = 1;
    settings[kDifficulty] = 1;
    StoreLE32(settings + kClock, std::uint32_t(GetGameConfig().runStartTime));
}

std::string DescribeNetGame(const CSessionRecord& record, std::size_t knownBytes) {
    std::string text;
    // The length that the record states is capped at the size of the block this code knows, so a
    // larger value from a peer cannot lead the reads below past it.
    const std::size_t length = std::min<std::size_t>(record.GetSettingsLength(), kBrowseSettingsSize);
    // The known bytes count from the start of the whole record, so the head is taken off to get
    // the known part of the settings. The comparison comes first because the subtraction is
    // unsigned and would wrap to a huge number for a record whose head is not yet complete.
    const std::size_t known =
        knownBytes > SESSION_RECORD_HEAD ? std::min(knownBytes - SESSION_RECORD_HEAD, length) : 0;
    char line[96];
    std::snprintf(line, sizeof line, "%s: %u / %u\n", TableText(kSettingsTexts, "t_num_players").c_str(),
                  unsigned(record.GetJoinedCount()), unsigned(record.GetSlotCount()));
    text += line;
    const BYTE* s = record.GetSettings();
    // A field is shown only when all its bytes are known. The population limit, for example, is
    // two bytes at offset 206 and needs 208 known settings bytes; with 207 its line is left out
    // rather than built from half a value.
    auto has = [known](std::size_t offset, std::size_t width) { return offset + width <= known; };
    if (has(kMapKind, 4)) {
        const DWORD kind = LoadLE32(s + kMapKind);
        // A custom map whose path field has not wholly arrived gets no map line: the 70 bytes from
        // offset 4 need 74 known bytes, while the kind alone needs 4.
        if (kind == kSessionCustomMap && has(kMapPath, kMapPathSize)) {
            std::string path = FieldText(s + kMapPath, kMapPathSize);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. "MAPS\hills" is shown as "hills", and a path without the folder is
            // shown as it came.
            if (path.rfind("MAPS\\", 0) == 0)
                path.erase(0, 5);
            text += TableText(kSettingsTexts, "t_custom") + ": " + path + "\n";
        } else if (kind == kSessionRandomMap) {
            text += TableText(kSettingsTexts, "t_random");
            if (has(kTerrainName, kTerrainNameSize)) {
                const std::string terrain = FieldText(s + kTerrainName, kTerrainNameSize);
                if (!terrain.empty())
                    text += ": " + terrain;
            }
            text += "\n";
        }
    }
    if (has(kGameType, 2))
        AddItemLine(text, "t_game_type", "g_type_", LoadLE16(s + kGameType), 3);
    if (has(kVictory, 2))
        AddItemLine(text, "t_vict_cond", "vcond_", LoadLE16(s + kVictory), 4);
    if (has(kVictoryValue, 4) && has(kVictory, 2)) {
        const unsigned victory = LoadLE16(s + kVictory);
        // The value has a meaning only for two of the conditions: it is the time limit for 2 and
        // the score limit for 3. For the others it is left out even when it is not zero.
        if (victory == 2 || victory == 3) {
            std::snprintf(line, sizeof line, "%s: %u\n",
                          TableText(kSettingsTexts, victory == 2 ? "t_time_lim" : "t_score_lim").c_str(),
                          unsigned(LoadLE32(s + kVictoryValue)));
            text += line;
        }
    }
    if (has(kPopulation, 2)) {
        // The limit is turned into a list index: 50 gives 0, 100 gives 1, 200 gives 3. A value
        // between the steps, such as 120, has no item and is skipped here. 250 gives index 4 and
        // is refused by AddItemLine, as is 0, whose unsigned 0 - 1 wraps to a very large number.
        const unsigned population = LoadLE16(s + kPopulation);
        if (population % 50 == 0)
            AddItemLine(text, "t_poplimit", "pop_", population / 50 - 1, 4);
    }
    if (has(kResources, 1))
        AddItemLine(text, "t_st_res", "resurcs_", s[kResources], 4);
    if (has(kDifficulty, 1))
        AddItemLine(text, "t_diff_lvl", "difflvl_", s[kDifficulty], 3);
    if (has(kFog, 1) && s[kFog])
        text += TableText(kSettingsTexts, "t_fog") + "\n";
    if (has(kExplored, 1) && s[kExplored])
        text += TableText(kSettingsTexts, "t_expolre") + "\n";
    return text;
}

// ---- The screen ----

CNetBrowseScreen::CNetBrowseScreen(CWindow* desktop, const TRect* rect, DWORD style)
    : CWindow(desktop, rect, style) {
    g_screen = this;
    CopyFieldText(m_playerName, sizeof m_playerName, GetGameConfig().userName);
    {
        std::string name = TableText("general", "defgamename");
        TError error = nullptr;
        std::unique_ptr<CHashIni> ini(OpenIniFile(ConfigPath().c_str(), &error));
        char stored[kBrowseGameNameSize] = {};
        // The table's default name stays when the file does not open or has no such entry.
        if (ini && ini->Get("DEFAULTS", "GAMENAME", stored, DWORD(sizeof stored)) != ERR_NOTFOUND)
            name = stored;
        CopyFieldText(m_gameName, sizeof m_gameName, name.c_str());
        // Taken from the field after the copy, not from the stored text, because the destructor
        // compares it with the same field to see whether the player changed the name. A default
        // name that nobody edits is therefore not written to the file.
        m_storedGameName = m_gameName;
    }

    m_background = GetImage((std::string(kFolder) + "back.bmp").c_str(), nullptr);
    m_frame = GetImage((std::string(kFolder) + "big frame.bmp").c_str(), nullptr);
    m_addressFrame = GetImage("IMAGES\\screens\\S_SingleSetup\\frame.bmp", nullptr);
    // The window gets its place before any control is made, since the rectangles of the controls
    // are worked out from m_rect.
    CentreOnScreen(*this, m_background, kScreenWidth, kScreenHeight);
    m_sheets[0] = LoadButtonSheet((std::string(kFolder) + "btn.bmp").c_str(), kButtonWidth, kButtonHeight);
    m_sheets[1] = LoadCommonSheet("thumb vert.bmp", kSmallButton);
    m_sheets[2] = LoadCommonSheet("btn up.bmp", kSmallButton);
    m_sheets[3] = LoadCommonSheet("btn down.bmp", kSmallButton);
    m_sheets[4] = CreateSpriteSheet(nullptr, (std::string(kCommon) + "chk.bmp").c_str(), kCheckSize,
                                    kCheckSize, 1, 2, SHEET_NO_KEY, false);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    auto label = [&](int x, int y, int width, const char* key, DWORD align) {
        const TRect r = RectAt(m_rect, x, y, width, 16);
        auto* caption = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT);
        caption->SetFont(font, FALSE);
        caption->SetColors(colour, kNone, kNone, FALSE);
        caption->SetAlign(align, FALSE);
        caption->SetText(KeptText(TableText(kTexts, key).c_str()), FALSE);
        return caption;
    };
    // The edits are given the screen's own buffers, which is why UpdateButtons, Search and
    // HostGame can read the names and the address straight from the members. The callers pass one
    // less than the buffer size as the length, which leaves room for the terminator.
    auto edit = [&](int x, int y, int width, char* text, int length, DWORD id, const char* help) {
        const TRect r = RectAt(m_rect, x, y, width, 18);
        auto* box = new CEditBox(this, font, &r, text, length, WS_VISIBLE | WS_TRANSPARENT | EBS_NOTIFY, id);
        box->SetColors(kNone, colour);
        box->SetHelpKey(help);
        return box;
    };
    // The three boxes look like independent check boxes but act as one choice: a click sends its
    // id to Command, and SetProtocol then sets the state of all three.
    auto check = [&](int x, int y, DWORD id, const char* key, const char* help) {
        const TRect r = RectAt(m_rect, x, y, kCheckSize, kCheckSize);
        auto* button =
            new CStateButton(this, &r, m_sheets[4], id, "N", WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, 0);
        button->SetHelpKey(help);
        label(x + kCheckSize + 6, y + 8, 150, key, CAPTION_LEFT);
        return button;
    };
    auto button = [&](int x, int y, const char* key, DWORD id, const char* help) {
        const TRect r = RectAt(m_rect, x, y, kButtonWidth, kButtonHeight);
        auto* b = new CTextButton(this, &r, m_sheets[0], "NS", kTexts, key, font, CAPTION_CENTRE, colour,
                                  kNone, kNone, kNone, id, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
        b->SetHelpKey(help);
        return b;
    };

    // The title just inside the board's frame.
    label(65, 32, 670, "net_title", CAPTION_CENTRE);
    label(80, 70, 150, "t_pl_name", CAPTION_LEFT);
    m_nameEdit = edit(240, 68, 200, m_playerName, int(kBrowsePlayerNameSize - 1), kBrowsePlayerNameId,
                      "MP_PLAYER_NAME");
    label(80, 94, 150, "t_gamename", CAPTION_LEFT);
    m_gameEdit =
        edit(240, 92, 400, m_gameName, int(kBrowseGameNameSize - 1), kBrowseGameNameId, "MP_GAME_NAME");

    m_tcp = check(85, 140, kBrowseTcpId, "t_tcp", "MP_TCP/IP");
    m_ipx = check(85, 180, kBrowseIpxId, "t_ipx", "MP_IPX");
    // The third way to find games: the lobby service on this machine.
    m_lobby = check(85, 220, kBrowseLobbyId, "t_lobby", "MP_LOBBY");
    m_addressLabel = label(kAddressFrameX + 15, kAddressFrameY + 20, 190, "t_ip", CAPTION_LEFT);
    m_addressEdit = edit(kAddressFrameX + 15, kAddressFrameY + 44, 190, m_address,
                         int(kBrowseAddressSize - 1), kBrowseAddressId, "MP_IP_ADDRESS");

    // The games found and their information inside the big frame, right of
    // the protocol choice.
    // The captions stand between the big frame's rim and the fields.
    label(300, 128, 220, "t_games", CAPTION_CENTRE);
    const TRect listRect = RectIn(m_rect, 300, 148, 519, 272);
    m_list = new CListCtl(this, &listRect, kBrowseListId, WS_VISIBLE | WS_TRANSPARENT);
    m_list->SetHelpKey("MP_GAMES_FOUND");
    m_list->SetColours(colour, colour, kSelectionColour, kNone);
    const TRect barRect = RectIn(m_rect, 521, 148, 547, 272);
    m_listBar = new CListBox(this, m_sheets[1], m_sheets[2], m_sheets[3], &barRect,
                             WS_VISIBLE | WS_TRANSPARENT, kListBarId, "NS", "NS", SBA_FAR);
    m_list->AttachScrollBar(m_listBar);
    label(560, 128, 160, "t_inform", CAPTION_CENTRE);
    const TRect infoRect = RectIn(m_rect, 560, 148, 720, 272);
    m_info = new CTextBox(this, &infoRect, kBrowseInfoId, WS_VISIBLE | WS_TRANSPARENT);
    m_info->SetHelpKey("MP_GAME_INFORMATION");
    m_info->SetFont(0, font);
    m_info->SetTextColour(colour);

    m_search = button(300, 420, "search", kBrowseSearchId, "MP_SEARCH");
    m_join = button(540, 420, "join", kBrowseJoinId, "MP_JOIN");
    m_create = button(300, 540, "create", kBrowseCreateId, "MP_CREATE");
    m_back = button(540, 540, "back", kBrowseBackId, "MP_BACK");

    // SetProtocol touches the three check boxes and the address label and edit, and UpdateButtons
    // the create and search buttons, so these calls must stay after all the controls are made.
    SetProtocol(kBrowseTcp);
    // Join starts disabled because nothing is listed yet; from here on Select enables it for a row
    // with a game behind it, and ClearList disables it again.
    SetButtonEnabled(m_join, false);
    UpdateButtons();
    m_helpButton = AddHelpButton(this, true) != nullptr;
    // Escape reaches the screen until an edit takes the keys.
    if (CDesktop* desktop = GetDesktop())
        desktop->SetFocus(this);
    Invalidate(nullptr, TRUE);
}

std::vector<TScreenPanel> CNetBrowseScreen::GetPanels() const {
    std::vector<TPanelBox> boxes = {kBrowseBoard, kBrowseBigFrame};
    // The address frame counts as a panel only while TCP/IP is chosen, under the same condition as
    // in Paint, so that the panels and the painted frames agree.
    if (m_protocol == kBrowseTcp)
        boxes.push_back(kBrowseAddressFrame);
    for (const TPanelBox& field : BrowseFields())
        boxes.push_back(field);
    return PanelsAt(m_rect, boxes);
}

CNetBrowseScreen::~CNetBrowseScreen() {
    Invalidate(nullptr, TRUE);
    // The file is written only when the name changed.
    if (m_storedGameName != m_gameName) {
        TError error = nullptr;
        const std::string path = ConfigPath();
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
        if (ini) {
            ini->Set("DEFAULTS", "GAMENAME", m_gameName);
            ini->SaveReplacing(path.c_str());
        }
    }
    // An emptied name field does not wipe the player's configured name; the old one stays.
    if (m_playerName[0])
        CopyFieldText(GetGameConfig().userName, kUserNameSize, m_playerName);
    CloseWaitBox();
    // The locator goes while the screen is still registered. DeleteLocator has cleared m_locator
    // by the time the locator is destroyed, so a note sent from its destructor is treated as one
    // from a stranger and does not reach this half-destroyed screen.
    DeleteLocator();
    CloseScreenControls(this, m_helpButton);
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    delete m_background;
    delete m_frame;
    delete m_addressFrame;
    if (g_screen == this)
        g_screen = nullptr;
}

void CNetBrowseScreen::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    DrawPicture(dc, m_frame, m_rect.left + kFrameX, m_rect.top + kFrameY);
    if (m_protocol == kBrowseTcp)
        DrawPicture(dc, m_addressFrame, m_rect.left + kAddressFrameX, m_rect.top + kAddressFrameY);
}

void CNetBrowseScreen::SetProtocol(int protocol) {
    // Only the choice changes here. The locator and the list of an earlier search stay as they are
    // until the next Search replaces them.
    m_protocol = protocol;
    m_tcp->SetRow(protocol == kBrowseTcp ? 1 : 0, TRUE);
    m_ipx->SetRow(protocol == kBrowseIpx ? 1 : 0, TRUE);
    m_lobby->SetRow(protocol == kBrowseLobby ? 1 : 0, TRUE);
    // The address belongs to TCP/IP only.
    const bool address = protocol == kBrowseTcp;
    if (address)
        m_addressEdit->Enable(TRUE);
    else
        m_addressEdit->Disable(TRUE);
    // The first argument is the style to add and the second the style to remove, so the address
    // edit and its label appear for TCP/IP and vanish for the other protocols. The edit is also
    // disabled above, so that it takes no input while hidden.
    m_addressEdit->ModifyStyle(address ? WS_VISIBLE : 0, address ? 0 : WS_VISIBLE, TRUE);
    m_addressLabel->ModifyStyle(address ? WS_VISIBLE : 0, address ? 0 : WS_VISIBLE, TRUE);
    Invalidate(nullptr, TRUE);
}

void CNetBrowseScreen::UpdateButtons() {
    // One of the two names is enough. A missing game name is built from the player name by
    // HostGame, and a game name can stand without a player name. Only when both fields are empty
    // are hosting and searching switched off.
    const bool named = m_playerName[0] != 0 || m_gameName[0] != 0;
    SetButtonEnabled(m_create, named);
    SetButtonEnabled(m_search, named);
}

void CNetBrowseScreen::DeleteLocator() {
    if (!m_locator)
        return;
    // The member is cleared before the delete, so that OnLocatorNote no longer takes the dying
    // locator for the current one. A join that was under way ends with its locator, hence the
    // reset of the flag.
    CNGameLocator* locator = m_locator;
    m_locator = nullptr;
    m_joining = false;
    delete locator;
}

void CNetBrowseScreen::OpenWaitBox(const char* key) {
    CloseWaitBox();
    CDesktop* desktop = GetDesktop();
    if (!desktop)
        return;
    const std::string text = TableText("msg", key);
    const std::string title = TableText("msg", "sys_title");
    const std::string cancel = TableText("general", "cancel");
    // The screen is passed as the window to be told of a click, and OnMessage recognises the box
    // by its sender pointer. Without a desktop no box is made and m_waitBox stays null.
    m_waitBox = new CMsgBox(desktop, text.c_str(), title.c_str(), cancel.empty() ? "Cancel" : cancel.c_str(),
                            nullptr, this);
}

void CNetBrowseScreen::CloseWaitBox() {
    if (!m_waitBox)
        return;
    CMsgBox* box = m_waitBox;
    // The pointer is cleared first, so that no message from the closing box is taken for the
    // player's cancel. The box is deleted only while it is still the current message box, because
    // one that has closed itself is already gone and the pointer must not be used.
    m_waitBox = nullptr;
    if (GetCurrentMsgBox() == box)
        delete box;
}

void CNetBrowseScreen::ClearList() {
    // The rows go before the names, since each row shows text that stands in m_names. Clearing the
    // strings first would leave the list pointing at freed text.
    while (m_list->GetCount() > 0)
        m_list->RemoveAt(0);
    m_list->UpdateScrollBar();
    m_names.clear();
    m_information.clear();
    m_shownInformation.clear();
    m_info->SetText(m_shownInformation.data(), TRUE);
    SetButtonEnabled(m_join, false);
}

void CNetBrowseScreen::Search() {
    // The old locator and its rows go together: a row is only an index, and used with the new
    // locator it would name a different game or none.
    DeleteLocator();
    ClearList();
    switch (m_protocol) {
    case kBrowseIpx:
        m_locator = new CIPXGameLocator(&OnLocatorNote, &MultiSetupShellNote);
        break;
    case kBrowseTcp:
        m_locator = new CTCPGameLocator(&OnLocatorNote, &MultiSetupShellNote);
        break;
    case kBrowseLobby:
        m_locator = new ServiceLink(&OnLocatorNote, &MultiSetupShellNote);
        break;
    default:
        SystemMessageBox("NOT IMPLEMENTED YET:((", nullptr, 0);
        return;
    }
    OpenWaitBox("net_browse");
    // The lobby time is the starting value and the other protocols replace it. TCP/IP has two
    // cases: with an empty address field it looks around by broadcast, and with an address it asks
    // that one host, for which the time is passed as a negative number.
    std::int32_t timeout = kBrowseLobbyTimeout;
    if (m_protocol == kBrowseIpx)
        timeout = kBrowseBroadcastTimeout;
    else if (m_protocol == kBrowseTcp)
        timeout = m_address[0] ? -kBrowseHostTimeout : kBrowseBroadcastTimeout;
    CNGameLocator* locator = m_locator;
    const TNetError result = locator->Locate(m_protocol == kBrowseTcp ? m_address : nullptr, timeout);
    // A locate that fails at once (no such protocol here, a host name that
    // does not resolve) is a failed search; the lobby link reports its own.
    if (result != 0 && m_locator == locator && g_screen == this && m_waitBox) {
        CloseWaitBox();
        GetStartScreenServices().ShowErrorMessage(m_protocol == kBrowseLobby ? "betaconnect" : "browsefail",
                                                  nullptr);
    }
}

void CNetBrowseScreen::FillList() {
    CloseWaitBox();
    ClearList();
    if (!m_locator)
        return;
    for (WORD i = 0; i < m_locator->GetGameCount(); ++i) {
        const tagGameListEntry* game = m_locator->GetGame(i);
        if (!game)
            continue;
        // The list shows the text where it stands: the screen keeps it.
        m_names.emplace_back(game->record.GetName());
        // The row carries the index of the game in the locator, not its own position. The two
        // differ when a game was skipped: if game 1 is null, the rows 0 and 1 carry 0 and 2.
        AddListRow(*m_list, m_names.back().c_str(), DWORD(i));
    }
    m_list->UpdateScrollBar();
    if (tagListEntry* first = m_list->EntryAt(0)) {
        SendMessage(m_list, LCM_TOGGLE, WPARAM(first), 0, 0);
        // Called directly as well as toggling the row in the list, so that the information and the
        // join button are right without relying on the list's own notice.
        Select(first);
    } else {
        // A search that found nothing says so where a game's information
        // would stand.
        Select(nullptr);
        const char* none = GetString("mp_search", "nogames", 0);
        m_information = none && *none ? none : "No games were found.";
        m_shownInformation = m_information;
        m_info->SetText(m_shownInformation.data(), TRUE);
        m_info->UpdateVisibleLines();
    }
    Invalidate(nullptr, TRUE);
}

void CNetBrowseScreen::Select(const tagListEntry* row) {
    const tagGameListEntry* game = row && m_locator ? m_locator->GetGame(WORD(row->value1)) : nullptr;
    // The index is cut to 16 bits for the lookup, so a value such as 0x10000 would find game 0.
    // The second test refuses it. Reading the row there is sound because a game is found only when
    // there is a row.
    if (!game || row->value1 > 0xFFFF) {
        m_information.clear();
        SetButtonEnabled(m_join, false);
    } else {
        m_information = DescribeNetGame(game->record, game->wKnownBytes);
        SetButtonEnabled(m_join, true);
    }
    m_shownInformation = m_information;
    // The box is handed the string's buffer, so SetText follows each change of m_shownInformation,
    // which may have moved that buffer.
    m_info->SetText(m_shownInformation.data(), TRUE);
    m_info->UpdateVisibleLines();
    Invalidate(nullptr, TRUE);
}

void CNetBrowseScreen::Join() {
    const tagListEntry* row = m_list->GetSelected();
    // A second join is ignored while one is under way; m_joining falls again on success, failure,
    // cancel or a new locator.
    if (!m_locator || !row || m_joining)
        return;
    const WORD index = WORD(row->value1);
    const tagGameListEntry* game = m_locator->GetGame(index);
    if (!game)
        return;
    // Compared before anything is sent, so a game of another version costs no join attempt and the
    // player gets the real reason instead of "gamefull".
    if (!IsOwnNetVersion(game->record.GetGameId())) {
        GetStartScreenServices().ShowErrorMessage("incorrectver", nullptr);
        return;
    }
    OpenWaitBox("net_join");
    // Set before the call, because the answer may arrive as a note while Join is still running,
    // and LocatorNote clears the flag then. Setting it afterwards would leave it on for good and
    // block later joins.
    m_joining = true;
    CNGameLocator* locator = m_locator;
    const TNetError result = locator->Join(index, m_playerName, nullptr);
    if (result != 0 && m_locator == locator && g_screen == this && m_joining) {
        m_joining = false;
        CloseWaitBox();
        GetStartScreenServices().ShowErrorMessage("gamefull", nullptr);
    }
}

void CNetBrowseScreen::HandOver(CNGameShell* shell, bool host) {
    // The new shell is the game's; the setup screen takes it over.
    SetGameShell(shell);
    // Fetched before the delete, as the screen's members are gone after it. The callers must
    // return at once for the same reason.
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, TRUE);
    delete this;
    if (OpenMultiSetupScreen(desktop, shell, host))
        return;
    // No setup screen took the game: it ends here, and the player is back
    // at the browse screen.
    if (GetGameShell() == shell)
        SetGameShell(nullptr);
    delete shell;
    // This builds a fresh screen, because the destructor has already cleared g_screen.
    OpenNetBrowseScreen(desktop);
}

void CNetBrowseScreen::Joined(CNGameShell* shell) {
    CloseWaitBox();
    m_joining = false;
    // A join note without a shell leaves the player on this screen, with the wait box closed and
    // the list as it was.
    if (!shell)
        return;
    HandOver(shell, false);
}

CNGameShell* CNetBrowseScreen::HostGame() {
    const std::string name = m_gameName[0] ? std::string(m_gameName) : DefaultNetGameName(m_playerName);
    char gameName[kBrowseGameNameSize];
    CopyFieldText(gameName, sizeof gameName, name.c_str());
    BYTE settings[kBrowseSettingsSize];
    BuildDefaultNetSettings(settings);
    // Drawn from the system's randomness, not from the game's sequence,
    // which stands at its fixed start in every fresh program.
    const DWORD gameId = MakeGameId(static_cast<WORD>(GetNetVersion() & 0xFFFFu));
    DebugLogPrintf("Game created: \"%s\", id %08X\n", gameName, static_cast<unsigned>(gameId));
    TNetError error = 0;
    CNGameShell* shell = nullptr;
    switch (m_protocol) {
    case kBrowseIpx:
        shell = CreateIPXGame(&MultiSetupShellNote, gameId, gameName, m_playerName, kExtraBytes,
                              BYTE(kBrowseSettingsSize), settings, &error, kSlots, nullptr);
        break;
    case kBrowseTcp:
        shell = CreateTCPGame(&MultiSetupShellNote, gameId, gameName, m_playerName, kExtraBytes,
                              BYTE(kBrowseSettingsSize), settings, &error, kSlots, nullptr);
        break;
    case kBrowseLobby:
        shell = QueryServiceLink(&MultiSetupShellNote, gameId, gameName, m_playerName, kExtraBytes,
                                 BYTE(kBrowseSettingsSize), settings, &error, kSlots, nullptr);
        break;
    default:
        SystemMessageBox("NOT IMPLEMENTED YET:((", nullptr, 0);
        return nullptr;
    }
    if (!shell) {
        // Each cause in the player's words: a port that another program
        // holds is named; the lobby message only where the lobby failed.
        CStartScreenServices& screens = GetStartScreenServices();
        if (m_protocol == kBrowseLobby) {
            screens.ShowErrorMessage("betaconnect", nullptr);
        } else if (error == NETERR_ADDRINUSE && GetHostBindFailurePort() != 0) {
            // The port with the key that sets it: "4446 (PORT3)".
            const std::string port =
                std::to_string(GetHostBindFailurePort()) + " (" + GetHostBindFailureKey() + ")";
            screens.ShowErrorMessage("hostport", port.c_str());
        } else {
            screens.ShowErrorMessage("hostfailed", std::to_string(error).c_str());
        }
        return nullptr;
    }
    // The host's own record gets the name and a drawn civilisation; its other slot bytes stay as
    // the shell made them. A missing record is no failure: the shell is still returned.
    if (BYTE* record = shell->GetPlayerRecord(shell->GetLocalSlot())) {
        SetPlayerName(record, m_playerName);
        record[PLAYER_RECORD_HEAD + kCivilisationByte] = BYTE(GetGameRandom(0, 2, 0));
    }
    return shell;
}

void CNetBrowseScreen::Create() {
    // Without a shell HostGame has already told the player why, and the screen simply stays open.
    if (CNGameShell* shell = HostGame())
        HandOver(shell, true);
}

void CNetBrowseScreen::Back() {
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, TRUE);
    delete this;
    OpenMainMenuScreen(desktop);
}

void CNetBrowseScreen::LocatorNote(DWORD code, CNGameShell* shell) {
    switch (code) {
    case LOCATOR_FAILED:
        CloseWaitBox();
        // A lobby search fails when no lobby service answers: the message
        // says so.
        GetStartScreenServices().ShowErrorMessage(m_protocol == kBrowseLobby ? "betaconnect" : "browsefail",
                                                  nullptr);
        return;
    case LOCATOR_FINISHED:
        // FillList closes the wait box itself, so this case does not.
        FillList();
        return;
    case LOCATOR_JOINFAILED:
        m_joining = false;
        CloseWaitBox();
        GetStartScreenServices().ShowErrorMessage("gamefull", nullptr);
        return;
    case LOCATOR_JOINED:
        // On success this deletes the screen, so nothing but the return may follow.
        Joined(shell);
        return;
    default:
        return;
    }
}

void CNetBrowseScreen::OnLocatorNote(CNGameLocator* locator, DWORD code, CNGameShell* shell) {
    CNetBrowseScreen* screen = g_screen;
    // A note counts only when it comes from the locator that the screen holds now. A late one from
    // a replaced search would otherwise fill the list from the wrong games or close the wrong wait
    // box.
    if (screen && locator && locator == screen->m_locator) {
        screen->LocatorNote(code, shell);
        return;
    }
    // A joined shell nobody waits for any more is not left running.
    if (code == LOCATOR_JOINED)
        delete shell;
}

void CNetBrowseScreen::Command(DWORD id) {
    switch (id) {
    case kBrowseTcpId:
        SetProtocol(kBrowseTcp);
        return;
    case kBrowseIpxId:
        SetProtocol(kBrowseIpx);
        return;
    case kBrowseLobbyId:
        SetProtocol(kBrowseLobby);
        return;
    case kBrowseSearchId:
        // The state is checked again for the buttons that can be disabled, so a command that still
        // arrives from a disabled one does nothing. Back has no such test, as the player can leave
        // at any time.
        if (IsButtonEnabled(m_search))
            Search();
        return;
    case kBrowseJoinId:
        if (IsButtonEnabled(m_join))
            Join();
        return;
    case kBrowseCreateId:
        if (IsButtonEnabled(m_create))
            Create();
        return;
    case kBrowseBackId:
        Back();
        return;
    case HELP_BUTTON_ID:
        OnHelpButton();
        return;
    default:
        return;
    }
}

void CNetBrowseScreen::OnKey(DWORD code, WORD high, WORD low) {
    if (code == WMSG_KEYUP && high == VK_ESCAPE) {
        // Back deletes the screen, so the return has to keep the base class handler from running
        // on it.
        Back();
        return;
    }
    CWindow::OnKey(code, high, low);
}

LRESULT CNetBrowseScreen::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case BN_CLICKED:
        // The wait box is tested before the ids, because its click arrives with the same message
        // as those of the screen's buttons and must not be passed on to Command.
        if (m_waitBox && msg->pSender == static_cast<CWindow*>(m_waitBox)) {
            // The wait box's cancel: it closes itself; what it waited for stops.
            m_waitBox = nullptr;
            // The locator is told to stop but is kept, so after a cancelled join the listed games
            // are still there to choose from.
            if (m_locator) {
                if (m_joining)
                    m_locator->CancelJoin();
                else
                    m_locator->StopLocate();
            }
            m_joining = false;
            return 1;
        }
        Command(DWORD(msg->wParam));
        return 1;
    case LCN_SELECTED:
        if (DWORD(msg->wParam) == kBrowseListId)
            Select(reinterpret_cast<const tagListEntry*>(msg->lParam));
        return 1;
    case LCN_DESELECTED:
        if (DWORD(msg->wParam) == kBrowseListId)
            Select(nullptr);
        return 1;
    case EBN_CHANGED:
        UpdateButtons();
        return 1;
    case EBN_KEYUP:
        // Enter and Escape both end the typing and give the keys back to the screen. An Escape
        // inside an edit therefore only leaves the edit, and it takes another one to leave the
        // screen.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
            UpdateButtons();
            if (CDesktop* desktop = GetDesktop())
                desktop->SetFocus(this);
        }
        return 1;
    case WMSG_KEYUP:
        if (msg->wParam == VK_ESCAPE) {
            Back();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

CNetBrowseScreen* GetNetBrowseScreen() {
    return g_screen;
}

CWindow* OpenNetBrowseScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    // One browse screen at a time.
    if (CNetBrowseScreen* screen = GetNetBrowseScreen())
        return screen;
    const TRect screen = GameScreenRect(desktop);
    return new CNetBrowseScreen(desktop, &screen, WS_VISIBLE);
}
