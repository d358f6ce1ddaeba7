/*
 * Runs the set-up of a network game, from the first view of the rows to the created game. Each row
 * lives in m_rows and is copied into its player's shell record, which SendRow passes to the peers;
 * their changes come back as shell events through MultiSetupShellNote. The game settings live as
 * bytes in the session record, written by the host and read by the clients. Play checks the world,
 * lets the host sync its clients, writes the player setup and gives map and shell to CreateGame.
 * Several paths delete the screen, so code that calls out tests the m_alive token before touching
 * members.
 */
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/ScreenControls.h"

#include "compat/DataPath.h"
#include "compat/VirtualKeys.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/Rnd.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/buildings/Items.h"
#include "game/net/NGameShell.h"
#include "game/net/ShellMessages.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/SessionServices.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/ClientSync.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScenarioLoader.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/LoadingScreen.h"
#include "game/ui/frontend/MapSelectionScreen.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/SetupRows.h"
#include "game/ui/frontend/SlotSelector.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/Notifications.h"
#include "game/ui/sound/SoundChannels.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/randommap/MapSettings.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <typeinfo>

// The screen opened last, which answers for the session and the start-sync. When it goes, the
// destructor falls back to the newest one still standing.
CMultiSetupScreen* g_pMultiSetupScreen = nullptr;

namespace {

// Every screen standing, for the notifications of its own shell: one in the
// program, a host's and its clients' where they share a process.
std::vector<CMultiSetupScreen*> g_screens;

const char kTexts[] = "mp_mplayer";
const char kFolder[] = "IMAGES\\screens\\S_MultiPlayer\\";
const char kCommon[] = "IMAGES\\screens\\common\\";
constexpr int kRowTop = 84; // below the help button
constexpr int kRowStep = 35;
constexpr std::size_t kChatKeptLines = 60;
// The sound kind of a taunt, heard at full volume where it plays.
constexpr int kTauntSoundKind = 26;

// Indices into m_sheets: CreateControls fills the entries and the destructor frees them, so a new
// sheet needs its entry before kSheetCount.
enum ESheet {
    kSheetButton,
    kSheetCheck,
    kSheetAi,
    kSheetLeft,
    kSheetRight,
    kSheetColour,
    kSheetTeam,
    kSheetThumb,
    kSheetUp,
    kSheetDown,
    kSheetCount
};

// A text too long for the field is cut and still terminated, and a null source gives an empty
// field.
void CopyField(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// Fixed fields of records may fill their whole size without a terminator, so the length is bounded
// by `size`.
std::string FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// An empty string in the table counts as missing and gives the fallback too.
std::string Text(const char* section, const char* key, const char* fallback = "") {
    const char* text = GetString(section, key, 0);
    return text && *text ? text : fallback;
}

// A message of section "err" over the desktop, closed by its button.
void ShowErrorBox(CDesktop* desktop, const char* key) {
    // The key doubles as the fallback text, so an error without an entry in the table still shows
    // something that names it.
    const std::string text = Text("err", key, key);
    const std::string title = Text("msg", "sys_title");
    const std::string ok = Text("general", "ok", "OK");
    if (desktop)
        new CMsgBox(desktop, text.c_str(), title.c_str(), ok.c_str(), nullptr, nullptr);
    else
        SystemMessageBox(text.c_str(), nullptr, 0);
}

// The terrain set's folder name when it is one of the game's sets.
bool IsKnownTerrainSet(const char* name) {
    if (!name || !*name)
        return false;
    // The list of sets is loaded on first need. Names are compared without regard to case, and a
    // set without a directory cannot match.
    if (QuorGetTerrainSetCnt() == 0)
        QuorLoadTerrainSets();
    for (int i = 0; i < QuorGetTerrainSetCnt(); ++i) {
        const char* directory = nullptr;
        const char* title = nullptr;
        if (QuorGetTerrainSetInfo(i, directory, title) && directory && strcasecmp(directory, name) == 0)
            return true;
    }
    return false;
}

// The shared seed draws the random civilisations of the player setup table
// alike on every machine; the game's own sequence is left alone.
class CSeededSetupSource : public CPlayerSetupSource {
public:
    // Equal seeds give equal results only while every machine makes the same draws in the same
    // order, so a draw made on one machine alone would part their civilisations.
    explicit CSeededSetupSource(DWORD seed) { m_random.SetSeed(seed); }
    int Random(int low, int high) override { return int(m_random.Get(low, high)); }
    const char* HeroName(int civilisation) override { return GetHeroName(civilisation); }

private:
    CParityRnd m_random;
};

// What the screen keeps for the game session while a network game is set
// up, and answers for the session and the start-sync.
struct TNetSetupState {
    TNetGameSetup setup;
    // False until a session record has been read; GetNetGameSetup gives no settings before that.
    bool kept = false;
};
TNetSetupState g_netSetup;

// The six game settings of a session record as the game takes them.
void KeepSessionGameSettings(const BYTE* record) {
    // Both the host's own record and one received from a host pass through here, so every choice
    // is cut to its highest known value. The population limit is rounded down to a multiple of 50
    // between 50 and 200: 120 gives 100, 0 gives 50 and 1000 gives 200.
    const TMultiSettings s = LoadMultiSettings(record);
    TNetGameSetup& setup = g_netSetup.setup;
    setup.fogOfWar = s.fog ? 1 : 0;
    setup.exploreMap = s.explore ? 1 : 0;
    setup.options.byteOption = std::min<BYTE>(s.difficulty, 2);
    setup.options.wordOption1 = std::min<WORD>(s.gameType, 2);
    setup.options.wordOption2 = std::min<WORD>(s.victory, 3);
    setup.options.longOption = s.value;
    setup.options.furtherOption = std::min<BYTE>(s.resources, 3);
    // The population limit is one of the four the settings offer.
    setup.populationLimit = std::uint16_t(std::clamp<int>(s.populationLimit / 50, 1, 4) * 50);
    setup.startStamp = s.clock;
    GetGameSessionState().aiAssist = s.aiAssist ? 1 : 0;
    g_netSetup.kept = true;
}

} // namespace

// ---- The screen ----

CMultiSetupScreen::CMultiSetupScreen(CWindow* parent, CNGameShell* shell, bool host)
    : CWindow(parent, nullptr, WS_VISIBLE), m_shell(shell), m_host(host) {
    g_pMultiSetupScreen = this;
    g_screens.push_back(this);
    // Settings of an earlier game are forgotten here; LoadHostDefaults or TakeSessionSettings
    // fills them in again from this session's record.
    g_netSetup = TNetSetupState{};
    // Without a shell, or with a slot beyond the rows, row 0 stands in, so that m_localRow can
    // index the row arrays unchecked.
    m_localRow = shell && shell->GetLocalSlot() < kMultiSetupRows ? shell->GetLocalSlot() : 0;
    for (int i = 0; i < 3; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "name_%d", i);
        CopyField(m_labels[i], sizeof m_labels[i], Text(kTexts, key).c_str());
    }
    for (int i = 0; i < 4; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "race_%d", i);
        CopyField(m_races[i], sizeof m_races[i], Text(kTexts, key).c_str());
    }
    // Callers that may outlive the screen hold a weak pointer to this token. The destructor sets
    // it to false before it takes anything apart, so a screen in the middle of its deletion
    // already counts as gone.
    m_alive = std::make_shared<bool>(true);
    if (m_shell) {
        // The settings block has its full size on every machine.
        CSessionRecord& session = m_shell->GetSessionRecord();
        // A shorter block is padded with zeros and keeps the bytes it had. The settings are read
        // and written at fixed offsets up to the full size, which would otherwise run past its
        // end.
        if (session.GetSettingsLength() < kMultiSetupSettingsSize) {
            BYTE settings[kMultiSetupSettingsSize] = {};
            std::memcpy(settings, session.GetSettings(), session.GetSettingsLength());
            session.SetSettings(settings, kMultiSetupSettingsSize);
        }
    }
    // The controls come before the rows are read, because ReloadRow ends in RefreshRow, which uses
    // most of a row's controls without a null test.
    CreateControls();
    if (m_shell) {
        // The defaults go into the session record, and a prepared map is opened, before
        // ApplyMapKind fits the rows to them.
        if (m_host)
            LoadHostDefaults();
        for (int row = 0; row < kMultiSetupRows; ++row) {
            const tagShellPlayer* player = m_shell->GetPlayer(WORD(row));
            // The local row is set up afresh even though its player is in the shell; only the rows
            // of other joined players are read from their records.
            if (row == m_localRow || !player) {
                InitRow(row);
            } else if (player->bJoined) {
                ReloadRow(row);
            } else {
                InitRow(row);
                // Connected but not joined is how a closed slot looks in the shell; OnSlotChosen
                // marks one the same way.
                if (player->bConnected)
                    m_rows[row].kind = kRowClosed;
            }
        }
        // ApplyMapKind can change the kind, colour and civilisation of the rows just set, so it
        // runs after them and before the local row is sent.
        if (m_host)
            ApplyMapKind();
        else
            TakeSessionSettings();
        SendRow(m_localRow);
    }
    RefreshAll();
    m_helpButton = AddHelpButton(this, true) != nullptr;
    if (CDesktop* desktop = GetDesktop())
        desktop->SetFocus(m_chatEdit);
    Invalidate(nullptr, TRUE);
}

CMultiSetupScreen::~CMultiSetupScreen() {
    *m_alive = false;
    // From here on MultiSetupShellNote no longer finds this screen, so events raised while the
    // rest is taken down do not reach it.
    g_screens.erase(std::remove(g_screens.begin(), g_screens.end(), this), g_screens.end());
    if (g_pMultiSetupScreen == this)
        g_pMultiSetupScreen = g_screens.empty() ? nullptr : g_screens.back();
    // The own colour is the player's choice for the next game.
    {
        // When the configuration file cannot be opened the colour is simply not kept, and the rest
        // of the clean-up goes on.
        TError error = nullptr;
        const std::string path = GetConfigFilePath();
        std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &error));
        if (ini) {
            ini->Set("DEFAULTS", "COLOR", std::int32_t(m_rows[m_localRow].colour));
            ini->SaveReplacing(path.c_str());
        }
    }
    // The settings and choose-AI dialogs answer to the screen: they go with it.
    if (CMapSettingsDialog* dialog = GetMapSettingsDialog(); dialog && dialog->GetOwner() == this)
        delete dialog;
    CloseChooseAiDialog(this);
    CloseScreenControls(this, m_helpButton);
    CloseLoadedMap();
    // The shell is still the screen's: no game took it.
    if (m_shell && GetGameShell() == m_shell && !IsGameShellTaken())
        SetGameShell(nullptr);
    // Null once Play has handed the shell to a game, so only a shell the screen still owns is
    // deleted.
    delete m_shell;
    delete m_background;
    for (CImage* image : m_rowImages)
        delete image;
    delete m_settingsImage;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
}

BYTE* CMultiSetupScreen::SessionBytes() {
    // Needs a shell: callers test m_shell first, or run only where one is known to be there.
    return m_shell->GetSessionRecord().Data();
}

const BYTE* CMultiSetupScreen::SessionBytes() const {
    return m_shell->GetSessionRecord().Data();
}

BYTE* CMultiSetupScreen::ShellRecord(int row) {
    // Null without a shell or for a row out of range, so one test of the result covers both cases.
    return m_shell && ValidRow(row) ? m_shell->GetPlayerRecord(WORD(row)) : nullptr;
}

TMultiSettings CMultiSetupScreen::Settings() const {
    // Decodes the session record anew on each call and returns a copy; a changed copy takes effect
    // only through StoreMultiSettings.
    return m_shell ? LoadMultiSettings(SessionBytes()) : TMultiSettings{};
}

void CMultiSetupScreen::CreateControls() {
    m_background = GetImage((std::string(kFolder) + "back.bmp").c_str(), nullptr);
    const char* rowImages[3] = {"row edit.bmp", "row text.bmp", "row name.bmp"};
    for (int i = 0; i < 3; ++i)
        m_rowImages[i] = GetImage((std::string(kFolder) + rowImages[i]).c_str(), nullptr);
    m_settingsImage = GetImage((std::string(kFolder) + "settings.bmp").c_str(), nullptr);
    // Every control rectangle below is worked out from m_rect, so the window must have its final
    // place first.
    CentreOnScreen(*this, m_background, 800, 600);
    auto sheet = [](const char* name, int w, int h, int columns, int rows) {
        return CreateSpriteSheet(nullptr, (std::string(kCommon) + name).c_str(), w, h, columns, rows,
                                 SHEET_NO_KEY, false);
    };
    m_sheets[kSheetButton] =
        LoadButtonSheet("IMAGES\\screens\\S_SingleSetup\\btn.bmp", kWideButtonWidth, kWideButtonHeight);
    // The last two numbers are the columns and rows of the sheet, and RefreshRow picks frames by
    // them: the tick by row, the script mark, colour and team by column. The fifth team column
    // stands for no team.
    m_sheets[kSheetCheck] = sheet("chk.bmp", kCheckButtonSize, kCheckButtonSize, 1, 2);
    m_sheets[kSheetAi] = sheet("ai.bmp", kAiButtonSize, kAiButtonSize, 2, 1);
    m_sheets[kSheetLeft] = LoadCommonSheet("btn left.bmp", kArrowButtonSize);
    m_sheets[kSheetRight] = LoadCommonSheet("btn right.bmp", kArrowButtonSize);
    m_sheets[kSheetColour] = sheet("color bars.bmp", kScrollButtonSize, kScrollButtonSize, 8, 1);
    m_sheets[kSheetTeam] = sheet("teams.bmp", kScrollButtonSize, kScrollButtonSize, 5, 1);
    // The scroll bars' arrows and thumb are whole 27-pixel buttons, as on
    // every other screen.
    m_sheets[kSheetThumb] = LoadCommonSheet("thumb vert.bmp", kArrowButtonSize);
    m_sheets[kSheetUp] = LoadCommonSheet("btn up.bmp", kArrowButtonSize);
    m_sheets[kSheetDown] = LoadCommonSheet("btn down.bmp", kArrowButtonSize);
    CFont* font = GetInterfaceFont(kFontArial12Bold);

    // The chat, its bar and its edit line; the settings description.
    TRect r = RectIn(m_rect, 46, 406, 450, 500);
    m_chatBox = new CTextBox(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT);
    m_chatBox->SetFont(0, font);
    m_chatBox->SetTextColour(kCaptionColour);
    m_chatBox->SetHelpKey("MPC_CHAT_BOX");
    r = RectIn(m_rect, 454, 406, 454 + kArrowButtonSize - 1, 500);
    m_chatBar = new CListBox(this, m_sheets[kSheetThumb], m_sheets[kSheetUp], m_sheets[kSheetDown], &r,
                             WS_VISIBLE | WS_TRANSPARENT, 1135, "NS", "NS", SBA_CENTRE);
    m_chatBox->AttachScrollBar(m_chatBar);
    r = RectIn(m_rect, 46, 506, 494, 524);
    // The line edits m_chatLine in place. With EBS_NOTIFY its keys reach OnMessage, which sends
    // that buffer when Enter is pressed.
    m_chatEdit = new CEditBox(this, font, &r, m_chatLine, kMsChatChars, WS_VISIBLE | EBS_NOTIFY, 1136);
    m_chatEdit->SetHelpKey("MPC_CHAT_BOX_WRITE");
    // The description runs longer than its box: it scrolls with a bar of its
    // own, as the chat does.
    r = RectIn(m_rect, 528, 408, 720, 522);
    m_descriptionBox = new CTextBox(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT);
    m_descriptionBox->SetFont(0, font);
    m_descriptionBox->SetTextColour(kCaptionColour);
    m_descriptionBox->SetHelpKey("MPC_MAP");
    r = RectIn(m_rect, 725, 408, 725 + kArrowButtonSize - 1, 522);
    m_descriptionBar = new CListBox(this, m_sheets[kSheetThumb], m_sheets[kSheetUp], m_sheets[kSheetDown], &r,
                                    WS_VISIBLE | WS_TRANSPARENT, 1137, "NS", "NS", SBA_CENTRE);
    m_descriptionBox->AttachScrollBar(m_descriptionBar);

    // Only x varies between the buttons of the bottom line; the id passed here is what OnCommand
    // switches on.
    auto button = [&](int x, const char* key, DWORD id, const char* help) {
        // On the board, inside its frame.
        const TRect rect = RectAt(m_rect, x, 540, kWideButtonWidth, kWideButtonHeight);
        auto* b = new CTextButton(this, &rect, m_sheets[kSheetButton], "NS", kTexts, key, font,
                                  CAPTION_CENTRE, kCaptionColour, kPointedColour, kPointedColour,
                                  kDimmedColour, id, 0, WS_VISIBLE, kNoControlColour);
        b->SetHelpKey(help);
        return b;
    };
    // A client gets neither button, which is why UpdatePlay tests m_play, and the commands behind
    // both test m_host again.
    if (m_host) {
        m_play = button(40, "play", kMsPlayId, "MPC_PLAY");
        m_settings = button(295, "settings", kMsSettingsId, "MPC_SETTINGS");
    }
    m_disconnect = button(550, "disconnect", kMsDisconnectId, "MPC_DISCONNECT");

    // Most controls of a row share one id across all rows and carry the row number as their own
    // data, which comes back as the row argument of OnCommand.
    for (int i = 0; i < kMultiSetupRows; ++i) {
        TRow& row = m_controls[i];
        // Row 2, for example, starts at 84 + 2 * 35 = 154. Paint works out the same y for the row
        // pictures, so both must change together.
        const int y = kRowTop + kRowStep * i;
        r = RectAt(m_rect, 40, y - 4, kCheckButtonSize, kCheckButtonSize);
        row.check = new CStateButton(this, &r, m_sheets[kSheetCheck], kMsCheckId, "N",
                                     WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, DWORD(i));
        row.check->SetHelpKey("MPC_CHECK_BUTTON");
        r = RectAt(m_rect, 80, y, 200, 24);
        row.slot = new CStateButton(this, &r, nullptr, kMsSlotId, "N",
                                    WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, DWORD(i));
        row.slot->SetHelpKey("MPC_PLAYER_NAME");
        // The caption lies over the slot button and lets the mouse through, so a click on the name
        // still reaches the button.
        r = RectAt(m_rect, 88, y + 5, 186, 15);
        row.name = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT | HS_MOUSETHROUGH);
        row.name->SetFont(font, FALSE);
        row.name->SetColors(kCaptionColour, kNoControlColour, kNoControlColour, FALSE);
        row.name->SetAlign(CAPTION_LEFT, FALSE);
        if (m_host) {
            r = RectAt(m_rect, 286, y + 2, kAiButtonSize, kAiButtonSize);
            row.ai = new CSheetFrameButton(this, &r, m_sheets[kSheetAi], kMsAiId, DWORD(i));
            row.ai->SetHelpKey("MPC_PLAYER_AI");
        }
        r = RectAt(m_rect, 312, y - 2, 200, kArrowButtonSize);
        // The list and the caption below share one place: RefreshRow shows the list on editable
        // rows and the caption on the other playing rows. The list has no row number, so OnMessage
        // finds its row by comparing the sender.
        row.civilisation =
            new CDropDownCtl(this, &r, m_sheets[kSheetLeft], "NS", m_sheets[kSheetRight], "NS", 4, font,
                             kCaptionColour, kPointedColour, kDimmedColour, kCaptionColour, CAPTION_CENTRE,
                             kMsCivilisationId, WS_VISIBLE | WS_TRANSPARENT);
        for (int c = 0; c < 4; ++c)
            row.civilisation->SetEntryText(c, m_races[c], true);
        row.civilisation->SetHelpKey("MPC_PLAYER_CIVILIVIZATION");
        r = RectAt(m_rect, 339, y + 5, 146, 15);
        row.civilisationText = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT | HS_MOUSETHROUGH);
        row.civilisationText->SetFont(font, FALSE);
        row.civilisationText->SetColors(kCaptionColour, kNoControlColour, kNoControlColour, FALSE);
        row.civilisationText->SetAlign(CAPTION_CENTRE, FALSE);
        r = RectAt(m_rect, 530, y + 5, kScrollButtonSize, kScrollButtonSize);
        row.colour = new CSheetFrameButton(this, &r, m_sheets[kSheetColour], kMsColourId, DWORD(i));
        row.colour->SetHelpKey("MPC_PLAYER_COLOR");
        r = RectAt(m_rect, 560, y + 5, kScrollButtonSize, kScrollButtonSize);
        row.team = new CSheetFrameButton(this, &r, m_sheets[kSheetTeam], kMsTeamId, DWORD(i));
        row.team->SetHelpKey("MPC_PLAYER_TEAM");
    }
}

// The getters give null for a row out of range, so callers can ask without checking the row first.
CStateButton* CMultiSetupScreen::GetCheckButton(int row) const {
    return ValidRow(row) ? m_controls[row].check : nullptr;
}
CStateButton* CMultiSetupScreen::GetSlotButton(int row) const {
    return ValidRow(row) ? m_controls[row].slot : nullptr;
}
CSheetFrameButton* CMultiSetupScreen::GetAiButton(int row) const {
    // Null on a client for every row too, since only the host's rows are given this button.
    return ValidRow(row) ? m_controls[row].ai : nullptr;
}
CDropDownCtl* CMultiSetupScreen::GetCivilisationList(int row) const {
    return ValidRow(row) ? m_controls[row].civilisation : nullptr;
}
CSheetFrameButton* CMultiSetupScreen::GetColourButton(int row) const {
    return ValidRow(row) ? m_controls[row].colour : nullptr;
}
CSheetFrameButton* CMultiSetupScreen::GetTeamButton(int row) const {
    return ValidRow(row) ? m_controls[row].team : nullptr;
}
CCaptionCtl* CMultiSetupScreen::GetNameText(int row) const {
    return ValidRow(row) ? m_controls[row].name : nullptr;
}

// ---- The host's defaults ----

void CMultiSetupScreen::LoadHostDefaults() {
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(GetConfigFilePath().c_str(), &error));
    // The number of sets is an argument of the next call, so the list has to be loaded before the
    // values are read.
    if (QuorGetTerrainSetCnt() == 0)
        QuorLoadTerrainSets();
    const TMapSettingsValues values = LoadMapSettingsValues(ini.get(), QuorGetTerrainSetCnt());
    TMultiSettings s = Settings();
    s.mapKind = values.randomMap ? kMapKindRandom : kMapKindCustom;
    s.mapSettingsFlag = 0;
    std::memset(s.mapPath, 0, sizeof s.mapPath);
    if (!values.randomMap) {
        s.mapSettingsFlag = 1;
        // A prepared map starts as the first of the folder. With no map at all the path field
        // holds a message instead of a path, so the description can say that no map is open.
        const std::vector<tagMapListEntry> maps = ListMapFiles();
        if (!maps.empty())
            CopyField(s.mapPath, sizeof s.mapPath,
                      (kMapFolderPrefix + std::string(maps.front().fileName)).c_str());
        else
            CopyField(s.mapPath, sizeof s.mapPath, Text("err", "nomaps", "nomaps").c_str());
    }
    MakeRandomMapRecord(values, s.random);
    std::memset(s.terrainSet, 0, sizeof s.terrainSet);
    if (values.randomMap)
        CopyField(s.terrainSet, sizeof s.terrainSet, TerrainSetName(values.terrain).c_str());
    s.populationLimit = PopulationLimitOf(values.populationIndex);
    s.resources = BYTE(values.resources);
    s.difficulty = BYTE(values.difficulty);
    s.victory = WORD(values.victory);
    s.gameType = WORD(values.gameType);
    s.value = values.value;
    const TGameSessionState& session = GetGameSessionState();
    s.fog = session.savedFogOfWar ? 1 : 0;
    s.explore = session.savedExploreMap ? 1 : 0;
    s.clock = DWORD(GetGameConfig().runStartTime);
    s.aiAssist = BYTE(values.aiAssist ? 1 : 0);
    // The order matters: KeepSessionGameSettings decodes the record just written, and
    // OpenSessionMap takes the map's path from it.
    StoreMultiSettings(s, SessionBytes());
    KeepSessionGameSettings(SessionBytes());
    if (!values.randomMap)
        OpenSessionMap();
}

// ---- Rows ----

void CMultiSetupScreen::InitRow(int row) {
    // Everything the row held is dropped: it gets a random civilisation from 1 to 3, no team, no
    // readiness and no script. The result goes into the shell's record but is not sent; that is
    // left to SendRow.
    TMultiSlot& slot = m_rows[row];
    slot = TMultiSlot{};
    slot.civilisation = BYTE(GetLocalRandom(1, 3));
    slot.team = 4;
    m_aiScripts[row][0] = 0;
    BYTE* record = ShellRecord(row);
    if (row == m_localRow) {
        slot.kind = kRowPerson;
        TError error = nullptr;
        std::unique_ptr<CHashIni> ini(OpenIniFile(GetConfigFilePath().c_str(), &error));
        std::int32_t colour = 0;
        // A missing file or entry gives colour 0.
        if (!ini || ini->Get("DEFAULTS", "COLOR", colour) != nullptr)
            colour = 0;
        // The unsigned cast keeps the result from 0 to 7 for a negative entry as well: -1 gives 7,
        // where a signed remainder would give -1.
        slot.colour = BYTE(std::uint32_t(colour) % 8);
        if (record) {
            // A name already in the record stays; the configured user name only fills an empty
            // one.
            if (GetPlayerName(record).empty())
                SetPlayerName(record, GetGameConfig().userName);
            SetPlayerFlags(record, GetPlayerFlags(record) & ~PLAYERFLAG_COMPUTER);
        }
    } else {
        slot.kind = kRowOpen;
        // Each open row starts with its own number as colour.
        slot.colour = BYTE(row);
        if (record)
            SetPlayerFlags(record, GetPlayerFlags(record) & ~PLAYERFLAG_COMPUTER);
    }
    if (record)
        StoreMultiSlot(slot, record + PLAYER_EXTRA);
}

void CMultiSetupScreen::ReloadRow(int row) {
    BYTE* record = ShellRecord(row);
    if (!record)
        return;
    const tagShellPlayer* player = m_shell->GetPlayer(WORD(row));
    // A slot whose player has not joined may still hold the bytes of an earlier one. InitRow
    // overwrites them, and the read below then picks up the fresh values.
    if (row != m_localRow && player && !player->bJoined)
        InitRow(row);
    TMultiSlot slot = ReadMultiSlot(record + PLAYER_EXTRA);
    // Only the host says which rows the computer plays: a person's own
    // record stays a person's row, on the host.
    if (m_host && row != m_localRow && player && player->pConnection)
        slot.kind = kRowPerson;
    if (row == m_localRow)
        slot.kind = kRowPerson;
    // Readiness follows the kind, whatever the record said: rows that do not play are never ready,
    // and a computer row is always ready, since CanStartMultiGame refuses any playing row that is
    // not.
    if (slot.kind != kRowComputer && slot.kind != kRowPerson)
        slot.takePart = 0;
    if (slot.kind == kRowComputer)
        slot.takePart = 1;
    m_rows[row] = slot;
    // The corrected slot goes back into the record, so that the shell's copy and m_rows agree.
    StoreMultiSlot(slot, record + PLAYER_EXTRA);
    RefreshRow(row);
}

void CMultiSetupScreen::SendRow(int row) {
    BYTE* record = ShellRecord(row);
    if (!record)
        return;
    // The local copy is brought up to date in every case, but only the host may send another
    // player's row; a client sends its own alone.
    StoreMultiSlot(m_rows[row], record + PLAYER_EXTRA);
    if (m_host || row == m_localRow)
        m_shell->SendPlayerRecords(WORD(row), NET_ALL_SLOTS, TRUE);
}

bool CMultiSetupScreen::IsRowEditable(int row) const {
    if (!ValidRow(row))
        return false;
    const TMultiSlot& slot = m_rows[row];
    // Ticking the box freezes a person's own choices until it is cleared again. A computer's row
    // has no such step and stays open to the host.
    if (row == m_localRow)
        return slot.kind == kRowPerson && !slot.takePart;
    return m_host && slot.kind == kRowComputer;
}

// Brings a row's controls in line with m_rows and changes neither the slot nor its record, so it
// may be called at any time and for any row number.
void CMultiSetupScreen::RefreshRow(int row) {
    if (!ValidRow(row))
        return;
    TRow& c = m_controls[row];
    const TMultiSlot& slot = m_rows[row];
    const bool shown = slot.kind != kRowNone;
    const bool playing = IsPlayingRow(slot);
    const bool editable = IsRowEditable(row);
    // Null is accepted because a client's rows have no script button.
    auto show = [](CWindow* w, bool on) {
        if (w)
            w->ModifyStyle(on ? WS_VISIBLE : 0, on ? 0 : WS_VISIBLE, TRUE);
    };
    show(c.check, shown);
    show(c.slot, shown);
    show(c.name, shown);
    show(c.ai, shown && playing && slot.kind == kRowComputer);
    show(c.civilisation, shown && playing && editable);
    show(c.civilisationText, shown && playing && !editable);
    show(c.colour, shown && playing);
    show(c.team, shown && playing);
    // A hidden row keeps whatever its controls held; the next refresh that shows it sets them all.
    if (!shown)
        return;

    c.check->SetRow(slot.takePart ? 1 : 0, TRUE);
    const bool mayReady = row == m_localRow && slot.kind == kRowPerson;
    // Everyone sees all the ticks, but only the local person's box can be clicked.
    EnableSetupControl(c.check, mayReady);
    // The slot list belongs to the host, who cannot choose a new kind for the own row.
    EnableSetupControl(c.slot, m_host && row != m_localRow);
    if (slot.kind == kRowPerson && m_shell) {
        m_shell->GetPlayerName(WORD(row), m_names[row], sizeof m_names[row]);
        c.name->SetText(m_names[row], TRUE);
    } else {
        // Labels 0, 1 and 2 are the names shown for a computer, a closed and an open row.
        const int label = slot.kind == kRowComputer ? 0 : slot.kind == kRowClosed ? 1 : 2;
        c.name->SetText(m_labels[label], TRUE);
    }
    if (c.ai) {
        c.ai->SetColumn(m_aiScripts[row][0] ? 1 : 0);
        EnableSetupControl(c.ai, editable);
    }
    c.civilisation->Select(slot.civilisation);
    c.civilisation->SetDisabled(!editable);
    c.civilisationText->SetText(m_races[std::min<int>(slot.civilisation, 3)], TRUE);
    // A prepared map whose own settings are used gives the colours.
    const bool mapColours = m_shell && Settings().mapKind == kMapKindCustom && Settings().mapSettingsFlag;
    c.colour->SetColumn(slot.colour % 8);
    // OnCommand repeats this test before it changes a colour, so the two conditions must stay
    // alike.
    EnableSetupControl(c.colour, editable && !mapColours);
    c.team->SetColumn(std::min<int>(slot.team, 4));
    EnableSetupControl(c.team, editable);
}

void CMultiSetupScreen::RefreshAll() {
    for (int row = 0; row < kMultiSetupRows; ++row)
        RefreshRow(row);
    UpdateDescription();
    UpdatePlay();
    Invalidate(nullptr, TRUE);
}

void CMultiSetupScreen::UpdatePlay() {
    // The same rule is checked again in Play, as the rows may change between this refresh and the
    // click.
    if (m_play)
        EnableSetupControl(m_play, CanStartMultiGame(m_rows, m_settingsChosen));
}

// ---- The settings description ----

void CMultiSetupScreen::UpdateDescription() {
    if (!m_shell)
        return;
    const TMultiSettings s = Settings();
    const char* section = "mp_setupmap";
    auto line = [&](const char* caption, const std::string& value) {
        // The byte 3 ends a line, as it does in the chat text, so values must not contain it.
        m_description += "\x04\x02" + Text(section, caption) + ": \x04\x01" + value + "\x03";
    };
    auto item = [&](const char* prefix, int index) {
        char key[32];
        // Index 2 with the prefix "m_size_", for instance, looks up "m_size_2". The callers limit
        // the index first, because a record's number may lie outside the texts there are.
        std::snprintf(key, sizeof key, "%s%d", prefix, index);
        return Text(section, key);
    };
    m_description.clear();
    // Three cases: a generated world is described by its record, a prepared map by its player
    // range and title, and a map that is not open by a plain notice. The rule lines after them are
    // the same for all.
    if (s.mapKind == kMapKindRandom) {
        const tagNewMapSettings random = LoadNewMapSettings(s.random);
        line("t_map_size", item("m_size_", std::max(RandomMapSizeIndex(random.mapSize), 0)));
        line("t_map_type", item("m_type_", std::min<int>(random.style, 5)));
        line("t_terrain", s.terrainSet[0] ? std::string(s.terrainSet) : Text("err", "noterrset"));
        line("t_map_res", item("m_res_", std::min<int>(random.resources, 2)));
    } else if (m_map) {
        char range[160];
        std::snprintf(range, sizeof range, "(%d - %d) %s", MapMinPlayers(*m_map), MapMaxPlayers(*m_map),
                      FieldText(m_map->title, sizeof m_map->title).c_str());
        m_description += std::string(range) + "\x03";
    } else {
        m_description += Text("general", "nomap", "No map") + "\x03";
    }
    line("t_st_res", item("resurcs_", std::min<int>(s.resources, 3)));
    line("t_diff_lvl", item("difflvl_", std::min<int>(s.difficulty, 2)));
    line("t_vict_cond", item("vcond_", std::min<int>(s.victory, 3)));
    line("t_game_type", item("g_type_", std::min<int>(s.gameType, 2)));
    line("t_poplimit", std::to_string(s.populationLimit));
    line("ai_assist", Text("general", s.aiAssist ? "yes" : "no", s.aiAssist ? "Yes" : "No"));
    line("t_expolre", Text("general", s.explore ? "yes" : "no", s.explore ? "Yes" : "No"));
    line("t_fog", Text("general", s.fog ? "yes" : "no", s.fog ? "Yes" : "No"));
    m_descriptionBuffer.assign(m_description.begin(), m_description.end());
    m_descriptionBuffer.push_back(0);
    if (m_descriptionBox) {
        m_descriptionBox->SetText(m_descriptionBuffer.data(), TRUE);
        m_descriptionBox->UpdateVisibleLines();
    }
}

// ---- Maps ----

void CMultiSetupScreen::CloseLoadedMap() {
    // Clearing the pointer makes a second call harmless, and the callers rely on that.
    if (m_map)
        CloseMapFile(m_map);
    m_map = nullptr;
}

bool CMultiSetupScreen::OpenSessionMap() {
    // The old map goes first and in every case, so a refused or failed opening leaves m_map null,
    // never pointing at the map before.
    CloseLoadedMap();
    const TMultiSettings s = Settings();
    // Only a file of our own map folder is opened, whatever the host named.
    if (s.mapKind != kMapKindCustom || !IsPlainMapPath(s.mapPath, sizeof s.mapPath))
        return false;
    m_map = OpenMapFile(s.mapPath);
    return m_map != nullptr;
}

void CMultiSetupScreen::ApplyMapKind() {
    // Fits the rows to the world in the session record. A random world opens every hidden row; a
    // prepared map shows as many rows as it has players and gives them its colours and
    // civilisations. m_map must be up to date before the call, and the changed rows are stored but
    // not sent.
    const TMultiSettings s = Settings();
    int count = kMultiSetupRows;
    if (s.mapKind == kMapKindRandom) {
        CloseLoadedMap();
        for (int row = 0; row < kMultiSetupRows; ++row) {
            if (m_rows[row].kind != kRowNone)
                continue;
            m_rows[row].kind = kRowOpen;
            // Only the host changes the shell's view of a slot; on a client the player stays null
            // and just the row changes.
            if (tagShellPlayer* player = m_host ? m_shell->GetPlayer(WORD(row)) : nullptr) {
                player->bConnected = 0;
                player->bJoined = 0;
                SetPlayerFlags(player->pRecord, GetPlayerFlags(player->pRecord) & ~PLAYERFLAG_COMPUTER);
            }
        }
    } else {
        TSetupSlots slots;
        if (m_map) {
            std::vector<std::uint8_t> bytes(kKingdomInfoRecordBytes * kKingdomInfoRecordCount, 0);
            std::size_t size = 0;
            // A null result means success here. On failure the size stays 0, and the kingdoms are
            // parsed from no bytes at all.
            if (ReadKingdomInfo(m_map, bytes.data(), DWORD(bytes.size()), DWORD(bytes.size())) == nullptr)
                size = bytes.size();
            FillSlotsFromKingdoms(slots, ParseMapKingdoms(bytes.data(), size));
            // A map for 6 players keeps rows 0 to 5 and hides those after them; the clamp leaves
            // at least one row whatever the file says.
            count = std::clamp(int(MapMaxPlayers(*m_map)), 1, kMultiSetupRows);
        }
        for (int row = 0; row < kMultiSetupRows; ++row) {
            TMultiSlot& slot = m_rows[row];
            // Three outcomes: a row the open map describes takes its values, a row beyond them
            // keeps its own, and without a map every row gets civilisation 1 and colour 0.
            if (m_map && row < slots.slotCount) {
                slot.civilisation = slots.slots[row].civilisation;
                slot.colour = slots.slots[row].colour;
            } else if (!m_map) {
                slot.civilisation = 1;
                slot.colour = 0;
            }
            if (row < count && slot.kind == kRowNone) {
                slot.kind = kRowOpen;
            } else if (row >= count && row != m_localRow) {
                slot.kind = kRowNone;
                slot.takePart = 0;
                // The host lets nobody join a row the map does not have.
                if (tagShellPlayer* player = m_host ? m_shell->GetPlayer(WORD(row)) : nullptr) {
                    player->bConnected = 1;
                    player->bJoined = 0;
                    SetPlayerFlags(player->pRecord, GetPlayerFlags(player->pRecord) & ~PLAYERFLAG_COMPUTER);
                }
            }
        }
    }
    // Colours and civilisations may have changed on any row, so all the records are rewritten, not
    // only those of rows shown or hidden.
    for (int row = 0; row < kMultiSetupRows; ++row) {
        if (BYTE* record = ShellRecord(row))
            StoreMultiSlot(m_rows[row], record + PLAYER_EXTRA);
        RefreshRow(row);
    }
}

void CMultiSetupScreen::TakeSessionSettings() {
    KeepSessionGameSettings(SessionBytes());
    TMultiSettings s = Settings();
    // A map this machine lacks only leaves m_map null for now: the description says so, and Play
    // tries once more before it gives up. The map must be settled before ApplyMapKind, which
    // counts the rows by it.
    if (s.mapKind == kMapKindCustom) {
        OpenSessionMap();
    } else {
        // The generator's record and the terrain set are checked at the start.
        CloseLoadedMap();
    }
    ApplyMapKind();
}

// ---- Chat ----

void CMultiSetupScreen::AddChatLine(const char* name, const char* typed) {
    // A peer's text is bounded and holds no codes of its own.
    std::string text(typed ? typed : "", strnlen(typed ? typed : "", kMsChatChars));
    for (char& c : text)
        if (BYTE(c) < 0x20)
            c = ' ';
    // A line of nothing but blanks adds nothing to the chat.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return;
    text.erase(0, start);
    // A taunt: "/" and digits, its text after them.
    if (text[0] == '/') {
        // For "/12 hello" the scan stops at 3, so "/12" is looked up and the taunt's text goes
        // between the number and " hello". Without a matching taunt the line stays as typed.
        std::size_t end = 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (const tagGameTauntDef* taunt = FindTaunt(text.substr(0, end).c_str())) {
            const std::string sound = FieldText(taunt->sound, sizeof taunt->sound);
            if (CSoundSystem* system = GetSoundSystem(); system && !sound.empty())
                system->PlayObjectSound(("SOUND\\Taunts\\" + sound).c_str(), 0, 0, 0, 0, kTauntSoundKind,
                                        nullptr, kSoundObjectNoOwner, false);
            const std::string tauntText = FieldText(taunt->text, sizeof taunt->text);
            if (!tauntText.empty())
                text = text.substr(0, end) + " " + tauntText + text.substr(end);
        }
    }
    // The name comes from a player's record, so it is cleaned of control codes like the text; a
    // byte 3 in it would upset the count of lines below.
    std::string shownName(name ? name : "");
    for (char& c : shownName)
        if (BYTE(c) < 0x20)
            c = ' ';
    const std::string line = "\x04\x02" + shownName + " : \x04\x01" + text + "\x03";
    m_chat += line;
    // Only the newest lines are kept.
    std::size_t lines = std::count(m_chat.begin(), m_chat.end(), '\x03');
    // Each turn cuts the oldest line together with its end mark: 61 lines lose one, and 60 are
    // left.
    while (lines > kChatKeptLines) {
        m_chat.erase(0, m_chat.find('\x03') + 1);
        --lines;
    }
    m_chatBuffer.assign(m_chat.begin(), m_chat.end());
    m_chatBuffer.push_back(0);
    if (m_chatBox)
        m_chatBox->SetText(m_chatBuffer.data(), TRUE);
}

void CMultiSetupScreen::SendChat(const char* typed) {
    if (!typed || !m_shell)
        return;
    // A copy is needed because `typed` can be m_chatLine itself, which is cleared further down
    // once the text has gone out.
    std::string text(typed, strnlen(typed, kMsChatChars));
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return;
    text.erase(0, start);
    char name[PLAYER_NAME_SIZE] = {};
    m_shell->GetPlayerName(WORD(m_localRow), name, sizeof name);
    // The sender's own line is added here directly; the relay carries it to the others, where
    // OnGameData adds it.
    AddChatLine(name, text.c_str());
    m_shell->RelayGameData(text.c_str(), WORD(m_localRow));
    if (m_chatEdit) {
        m_chatLine[0] = 0;
        m_chatEdit->SetText(m_chatLine);
    }
}

void CMultiSetupScreen::OnGameData(WORD sender, const BYTE* data, DWORD length) {
    // The sender's number is checked before it is used to look up a name. The caller,
    // OnShellEvent, has already made sure of the shell.
    if (!data || length == 0 || sender >= m_shell->GetSlotCount())
        return;
    // The host's start-sync data begins with 1; what is left of it here was
    // refused (or came from another player) and is no chat.
    if (data[0] == 1)
        return;
    // The data need not end in a zero, so the scan stops at the received length or at the chat
    // limit, whichever is smaller.
    const std::string text(
        reinterpret_cast<const char*>(data),
        strnlen(reinterpret_cast<const char*>(data), std::min<DWORD>(length, kMsChatChars)));
    char name[PLAYER_NAME_SIZE] = {};
    m_shell->GetPlayerName(sender, name, sizeof name);
    AddChatLine(name, text.c_str());
}

// ---- Commands ----

void CMultiSetupScreen::OnCommand(DWORD id, int row, bool right) {
    // Cases that change a row in place break out and reach UpdatePlay at the end. The others
    // return, in part because leaving or starting may have deleted the screen.
    switch (id) {
    case kMsCheckId:
        if (ValidRow(row) && row == m_localRow && m_rows[row].kind == kRowPerson) {
            // A tick also locks the row's other controls through IsRowEditable, so the refresh has
            // to follow the change.
            m_rows[row].takePart = m_rows[row].takePart ? 0 : 1;
            RefreshRow(row);
            SendRow(row);
        }
        break;
    case kMsSlotId:
        if (m_host && ValidRow(row) && row != m_localRow && m_rows[row].kind != kRowNone) {
            // The selector's answer names no row, so the row is remembered here until OnSlotChosen
            // takes it.
            m_selectedRow = row;
            const TRect& r = m_controls[row].slot->Rect();
            OpenSlotSelector(this, kMsSlotId, r.left, r.bottom);
        }
        return;
    case kMsColourId:
        if (!IsRowEditable(row) || (Settings().mapKind == kMapKindCustom && Settings().mapSettingsFlag))
            return;
        // The right button looks for a colour nobody else plays. The left one steps on regardless
        // of the others, 7 going to 0, which lets team mates share a colour.
        if (right) {
            int playing = 0;
            for (const TMultiSlot& slot : m_rows)
                playing += IsPlayingRow(slot);
            if (playing >= kMultiSetupRows)
                return;
            m_rows[row].colour = NextFreeColour(m_rows, row);
        } else {
            m_rows[row].colour = BYTE((m_rows[row].colour + 1) % 8);
        }
        RefreshRow(row);
        SendRow(row);
        break;
    case kMsTeamId:
        if (!IsRowEditable(row))
            return;
        // Teams run from 0 to 3 and 4 is no team, so from 4 the next click gives 0.
        m_rows[row].team = BYTE((m_rows[row].team + 1) % 5);
        RefreshRow(row);
        SendRow(row);
        break;
    case kMsAiId:
        if (m_host && IsRowEditable(row) && m_rows[row].kind == kRowComputer) {
            // The dialog's answer is accepted only for this row, and only while the computer still
            // plays it.
            m_aiRow = row;
            OpenChooseAiDialog(this, GetDesktop(), row);
        }
        return;
    case kMsSettingsId:
        if (m_host)
            OpenSettings();
        return;
    case kMsDisconnectId:
        // Leave deletes the screen, so nothing may follow it but the return.
        Leave(nullptr);
        return;
    case kMsPlayId:
        if (m_host)
            Play();
        return;
    case HELP_BUTTON_ID:
        OnHelpButton();
        return;
    default:
        return;
    }
    UpdatePlay();
}

void CMultiSetupScreen::OnSlotChosen(BYTE kind) {
    const int row = m_selectedRow;
    // Taken once and cleared, so a second answer without a new click on a slot finds no valid row
    // and is dropped.
    m_selectedRow = -1;
    if (!m_host || !ValidRow(row) || row == m_localRow || m_rows[row].kind == kRowNone)
        return;
    if (kind != kRowComputer && kind != kRowClosed && kind != kRowOpen)
        return;
    tagShellPlayer* player = m_shell->GetPlayer(WORD(row));
    if (!player)
        return;
    // A person in the slot is sent away; a computer or closed slot is let go.
    // The shell reports the emptied slot on the way.
    const std::weak_ptr<bool> alive = m_alive;
    // Removing a player raises events on this same screen, and SHELL_SLOTEMPTY resets the row to
    // open. The chosen kind is therefore written only afterwards.
    if (player->bConnected)
        m_shell->RemovePlayer(WORD(row));
    // An expired pointer means that the screen is gone, a false token that its destructor is
    // already running.
    if (alive.expired() || !*alive.lock())
        return;
    m_rows[row].kind = kind;
    m_rows[row].takePart = kind == kRowComputer ? 1 : 0;
    if (kind != kRowComputer)
        m_aiScripts[row][0] = 0;
    // Looked up again, as the removal above may have changed the slot.
    player = m_shell->GetPlayer(WORD(row));
    CSessionRecord& session = m_shell->GetSessionRecord();
    DWORD flags = GetPlayerFlags(player->pRecord) & ~PLAYERFLAG_COMPUTER;
    if (kind == kRowComputer) {
        // A computer counts as a joined player, but the count never goes above the number of
        // slots.
        session.SetJoinedCount(WORD(std::min<int>(session.GetJoinedCount() + 1, session.GetSlotCount())));
        // Joined and connected mark the slot as taken, and the ping figures of whoever held it
        // before start again from nothing.
        player->bConnected = 1;
        player->bJoined = 1;
        player->bPings = 0;
        player->dwRttSum = 0;
        player->dwRttCount = 0;
        flags |= PLAYERFLAG_COMPUTER;
        SetPlayerName(player->pRecord, m_labels[0]);
    } else if (kind == kRowClosed) {
        // Connected without being joined keeps the slot occupied with no player in it.
        player->bConnected = 1;
        player->bJoined = 0;
    } else {
        player->bConnected = 0;
        player->bJoined = 0;
    }
    SetPlayerFlags(player->pRecord, flags);
    RefreshRow(row);
    SendRow(row);
    UpdatePlay();
}

void CMultiSetupScreen::OpenSettings() {
    // The dialog opens every map of the folder in turn, which it cannot while
    // one stays open here: the chosen map is closed, opened again when the
    // dialog is cancelled, and an accepted dialog opens its own choice.
    CloseLoadedMap();
    UpdateDescription();
    // The dialog opens on the map in force, so that an accept without
    // another choice keeps it.
    const TMultiSettings s = Settings();
    std::string current;
    if (s.mapKind == kMapKindCustom) {
        const std::string path(s.mapPath, strnlen(s.mapPath, sizeof s.mapPath));
        // The dialog lists bare file names, so the folder prefix is cut off; sizeof counts the
        // closing zero, hence the - 1. A path outside the folder leaves the name empty, and the
        // dialog gets null.
        if (StartsWithNoCase(path, kMapFolderPrefix))
            current = path.substr(sizeof kMapFolderPrefix - 1);
    }
    OpenMapSettingsDialog(this, GetDesktop(), current.empty() ? nullptr : current.c_str());
}

void CMultiSetupScreen::OnSettingsAccepted(DWORD mapKind, const char* mapFile) {
    if (!m_host)
        return;
    const TMapSettingsResult& chosen = GetMapSettingsResult();
    // Starts from the record in force. All the changes are made on this copy, and the record
    // itself stays as it was if the function returns early.
    TMultiSettings s = Settings();
    std::memcpy(s.random, chosen.random, sizeof s.random);
    // Bytes 4 to 7 must not be zero, since CheckRandomMapRecord would refuse the world at the
    // start; a new number is drawn from 1 upwards.
    if (LoadLE32(s.random + 4) == 0)
        StoreLE32(s.random + 4, DWORD(GetLocalRandom(1, kRandomSeedRange)));
    s.fog = chosen.fog;
    s.explore = chosen.explore;
    s.mapSettingsFlag = 0;
    s.populationLimit = chosen.populationLimit;
    s.resources = chosen.resources;
    s.difficulty = chosen.difficulty;
    s.gameType = chosen.gameType;
    s.victory = chosen.victory;
    s.value = chosen.value;
    s.aiAssist = chosen.aiAssist;
    s.clock = DWORD(GetGameConfig().runStartTime);
    std::memset(s.terrainSet, 0, sizeof s.terrainSet);
    std::memset(s.mapPath, 0, sizeof s.mapPath);
    if (mapKind == kMapKindCustom) {
        // A name too long for the record would name another file once cut.
        const std::string path = kMapFolderPrefix + std::string(mapFile ? mapFile : "");
        if (path.size() >= sizeof s.mapPath)
            return;
        s.mapKind = kMapKindCustom;
        CopyField(s.mapPath, sizeof s.mapPath, path.c_str());
        // The map's own settings can be chosen for a prepared map only; for a random world the
        // flag stays 0 and colours remain free to choose.
        s.mapSettingsFlag = chosen.useMapSettings ? 1 : 0;
    } else {
        s.mapKind = kMapKindRandom;
        CopyField(s.terrainSet, sizeof s.terrainSet, chosen.terrainSet);
    }
    // Record first, then the game's settings, the map and the rows, since each step reads what the
    // one before it left. Only then is anything sent, so the peers get rows that already fit the
    // new map.
    StoreMultiSettings(s, SessionBytes());
    KeepSessionGameSettings(SessionBytes());
    if (mapKind == kMapKindCustom)
        OpenSessionMap();
    ApplyMapKind();
    // The host sends the own row and the computers' rows; a person's row is sent by that person's
    // machine when the new session record arrives there.
    for (int row = 0; row < kMultiSetupRows; ++row)
        if (row == m_localRow || m_rows[row].kind == kRowComputer)
            SendRow(row);
    m_shell->SendSessionRecord();
    // Play stays disabled until the host has accepted the settings once, however ready the rows
    // are.
    m_settingsChosen = true;
    RefreshAll();
}

// ---- Leaving ----

void CMultiSetupScreen::Leave(const char* messageKey) {
    // The desktop is fetched first because no member may be used after the deletion. The message
    // comes last, so that it lies over the newly opened game list.
    CDesktop* desktop = GetDesktop();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    Invalidate(nullptr, TRUE);
    delete this;
    if (desktop)
        OpenNetBrowseScreen(desktop);
    if (messageKey)
        ShowErrorBox(desktop, messageKey);
}

// ---- The start ----

int CMultiSetupScreen::WritePlayerSetup(int localSlot) {
    TPlayerSetupSlot slots[kMaxPlayers];
    for (int row = 0; row < kMultiSetupRows; ++row) {
        TPlayerSetupSlot& slot = slots[row];
        const TMultiSlot& own = m_rows[row];
        slot.takesPart = own.takePart;
        slot.kind = own.kind;
        slot.civilisation = own.civilisation;
        slot.colourIndex = own.colour;
        slot.team = own.team;
        // Names are read again from the shell here, as a row's name may be older than the record.
        if (m_shell)
            m_shell->GetPlayerName(WORD(row), m_names[row], sizeof m_names[row]);
        slot.name = m_names[row];
        slot.aiScript = m_aiScripts[row];
        // A client's computer rows play the scripts that the host checked
        // with this machine before the start.
        const char* checked = GetClientSyncState().scriptNames[row];
        if (!m_host && own.kind == kRowComputer && FitsPlayerAiScript(checked))
            slot.aiScript = checked;
    }
    // The seed comes from the session record, the same on every machine, so that all of them draw
    // the same civilisations.
    CSeededSetupSource source(m_shell ? LoadLE32(SessionBytes() + kMsSeed) : 0);
    // The leading :: calls the free function that fills the setup table, not this method again.
    const int result = ::WritePlayerSetup(slots, localSlot, source);
    for (int row = 0; row < kMultiSetupRows; ++row) {
        // Civilisations may have been drawn during the call, so the results go back into the rows
        // and into the session record.
        m_rows[row].civilisation = slots[row].civilisation;
        if (m_shell)
            SessionBytes()[kMsCivilisations + row] = slots[row].civilisation;
    }
    return result;
}

void CMultiSetupScreen::Play() {
    // m_starting blocks a second start while the first is still under way, for example when a
    // click or an event arrives during the client sync.
    if (m_starting || !m_shell)
        return;
    if (m_host && !CanStartMultiGame(m_rows, m_settingsChosen))
        return;
    // A copy, so the values used to the end of the start are those checked here, even if the
    // record changes meanwhile.
    const TMultiSettings s = Settings();
    const bool random = s.mapKind == kMapKindRandom;
    // What a peer named is checked before anything is loaded from it.
    const char* refused = nullptr;
    if (random && !IsKnownTerrainSet(s.terrainSet))
        refused = "noterrset";
    else if (random && !CheckRandomMapRecord(s.random))
        refused = "rndmap";
    else if (!random && (!IsPlainMapPath(s.mapPath, sizeof s.mapPath) || (!m_map && !OpenSessionMap())))
        refused = "nomap";
    if (refused) {
        // A client that cannot make the host's world leaves the game rather
        // than hold the others up.
        if (m_host)
            ShowErrorBox(GetDesktop(), refused);
        else
            Leave(refused);
        return;
    }
    m_starting = true;
    const std::weak_ptr<bool> alive = m_alive;
    // True while the screen exists and is not being deleted. It looks only at the local weak
    // pointer, so it may be called when `this` is already gone.
    auto standing = [&alive] {
        const std::shared_ptr<bool> token = alive.lock();
        return token && *token;
    };
    if (m_host) {
        // Nobody joins a game while its clients are being made ready for
        // it: a player who came in now would miss the check of the map and
        // the scripts. The doors open again when the start goes no further.
        m_shell->SetAcceptingJoins(false);
        // A failure here, as one of the sync below, opens the game to joins again and lets the
        // host try once more.
        if (!GetGameSessionModules().ResetDefinitions()) {
            m_shell->SetAcceptingJoins(true);
            m_starting = false;
            return;
        }
        TClientSyncSetup sync;
        sync.mapMarker = s.mapKind;
        // The world is named by its terrain set or by its map, never by both. For a map the
        // revision is the file's save counter, the number GetLoadedMap gives for comparison.
        sync.terrainSet = random ? s.terrainSet : nullptr;
        sync.mapName = random ? nullptr : s.mapPath;
        sync.mapRevision = m_map && !random ? m_map->saveCounter : 0;
        // Every kingdom's script is checked on every machine: a computer
        // row's choice or the default one, and the default one that a
        // person's kingdom plays when the computer helps it.
        for (int row = 0; row < kMultiSetupRows; ++row) {
            // Only playing rows that are ready count as taken; the rest get no script to check.
            sync.slotTaken[row] = IsPlayingRow(m_rows[row]) && m_rows[row].takePart;
            const bool computer = m_rows[row].kind == kRowComputer;
            if (sync.slotTaken[row] && (computer || s.aiAssist))
                sync.scriptNames[row] =
                    KingdomScriptName(computer ? m_aiScripts[row] : nullptr, s.gameType, s.resources);
        }
        const int synced = RunClientSync(m_shell, sync);
        // Events handled during the sync can close the screen, so this test comes before the
        // result is looked at and before any member is used.
        if (!standing())
            return;
        if (synced != 0) {
            m_shell->SetAcceptingJoins(true);
            m_starting = false;
            return;
        }
        // The computer rows play the scripts checked, by name, as the
        // clients do.
        for (int row = 0; row < kMultiSetupRows; ++row)
            if (sync.slotTaken[row] && m_rows[row].kind == kRowComputer)
                CopyField(m_aiScripts[row], sizeof m_aiScripts[row], sync.scriptNames[row]);
    }
    ModifyStyle(0, WS_VISIBLE, TRUE);
    // The setup table numbers its players from 1, while rows count from 0.
    WritePlayerSetup(m_localRow + 1);
    m_shell->StartGame();
    if (!standing())
        return;

    CDesktop* desktop = GetDesktop();
    CNGameShell* shell = m_shell;
    // Set before the game is created, so that it finds its shell. Every way out without a game has
    // to clear it again.
    SetGameShell(shell);
    GetGameSessionState().aiAssist = s.aiAssist ? 1 : 0;
    tagMapHandle* map = nullptr;
    CGameSessionModules& modules = GetGameSessionModules();
    if (random) {
        ShowLoadingScreen("game_random", true, nullptr);
        BYTE record[kMsRandomSettingsSize];
        // The generator gets a changed copy; the record in the session stays as the peers agreed
        // on it.
        std::memcpy(record, SessionBytes() + kMsRandomSettings, sizeof record);
        const TPlayerSetupTable& table = GetPlayerSetupTable();
        record[2] = BYTE(table.playerCount);
        // Player n of the table is the n-th taken row: its civilisation and team.
        for (int n = 1; n <= kRandomMapPlayers; ++n) {
            const tagPlayerSetup& player = table.players[n];
            const bool used = n <= table.playerCount && player.inUse;
            // Player 3, for instance, fills bytes 33 and 41. Entries past the last player are
            // zeroed, so nothing of the dialog's own record remains in them.
            record[31 + n - 1] = used ? player.civilisation : 0;
            record[39 + n - 1] = used ? player.team : 0;
        }
        // The terrain's graphics come first, then fresh definitions, then the world. If either
        // later step fails the graphics are freed again, so a failed start leaves none loaded.
        if (modules.LoadTerrainGraphics(s.terrainSet)) {
            if (modules.ResetDefinitions())
                map = modules.GenerateRandomMap(record, s.terrainSet);
            if (!map)
                modules.FreeTerrainGraphics();
        }
        if (map) {
            // The field is cleared and filled to one byte less than its size, so the name in it is
            // terminated.
            std::memset(map->terrainSet, 0, sizeof map->terrainSet);
            std::memcpy(map->terrainSet, s.terrainSet, strnlen(s.terrainSet, sizeof map->terrainSet - 1));
            GetGameSessionState().terrainSet = FieldText(s.terrainSet, sizeof s.terrainSet);
            KeepRandomMapSettings(record);
        }
        HideLoadingScreen();
    } else {
        // The game takes the map over.
        map = m_map;
        // With m_map empty, the screen's destructor does not close the map that the game is about
        // to use.
        m_map = nullptr;
    }
    // The shell still belongs to the screen at this point, so Leave disposes of it along with the
    // screen.
    if (!map) {
        SetGameShell(nullptr);
        Leave(random ? "rndmap" : "nomap");
        return;
    }
    // The shell runs the game's session from here on; a game that could not
    // be made leaves it to the screen, which lets it go with itself.
    m_shell = nullptr;
    CreateGame(map, nullptr, nullptr);
    // No game took the shell. It goes back to the screen if that still stands and is deleted here
    // otherwise, so it has exactly one owner either way.
    if (!IsGameShellTaken() && GetGameShell() == shell) {
        SetGameShell(nullptr);
        if (standing())
            m_shell = shell;
        else
            delete shell;
    }
    // The game may have removed the screen already, through DeleteMultiplayerSetup for one; the
    // test prevents a second deletion.
    if (standing())
        delete this;
    (void)desktop;
}

// ---- Painting and messages ----

std::vector<TScreenPanel> CMultiSetupScreen::GetPanels() const {
    // The board comes first in the list, ahead of the panels that lie on it.
    std::vector<TPanelBox> boxes = {kSetupBoard};
    boxes.insert(boxes.end(), MultiSetupPanels().begin(), MultiSetupPanels().end());
    return PanelsAt(m_rect, boxes);
}

void CMultiSetupScreen::Paint(CDC* dc, const TRect*) {
    // Pictures are drawn from back to front: the board, the settings panel, then each row's
    // fields. A picture that failed to load is left out and the rest still appear.
    if (m_background)
        DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    if (m_settingsImage)
        DrawPicture(dc, m_settingsImage, m_rect.left + 520, m_rect.top + 400);
    for (int row = 0; row < kMultiSetupRows; ++row) {
        if (m_rows[row].kind == kRowNone)
            continue;
        const int y = m_rect.top + kRowTop + kRowStep * row;
        if (m_rowImages[2])
            DrawPicture(dc, m_rowImages[2], m_rect.left + 80, y);
        if (IsPlayingRow(m_rows[row])) {
            // An editable row gets the picture made for the list and any other the plain text
            // field, by the same rule with which RefreshRow chooses between the two controls.
            CImage* back = IsRowEditable(row) ? m_rowImages[0] : m_rowImages[1];
            if (back)
                DrawPicture(dc, back, m_rect.left + 312, y);
        }
    }
}

LRESULT CMultiSetupScreen::OnMessage(tagWndMsg* msg) {
    // A result of 1 marks the message as handled and 0 leaves it. Handlers that can delete the
    // screen are followed by a plain return that reads no member.
    switch (msg->dwMessage) {
    case BN_CLICKED:
        OnCommand(DWORD(msg->wParam), int(msg->lParam), false);
        return 1;
    case BN_RCLICKED:
    case BN_RDBLCLK:
        // Only the colour button has a meaning for the right button; such clicks on the others are
        // taken and ignored.
        if (DWORD(msg->wParam) == kMsColourId)
            OnCommand(kMsColourId, int(msg->lParam), true);
        return 1;
    case DDN_STEPPED:
        if (DWORD(msg->wParam) == kMsCivilisationId) {
            for (int row = 0; row < kMultiSetupRows; ++row) {
                // The sender tells which row's list was stepped. A row that is no longer editable
                // is passed over, so a late step cannot change a ready player.
                if (msg->pSender != m_controls[row].civilisation || !IsRowEditable(row))
                    continue;
                m_rows[row].civilisation = BYTE(std::clamp(int(msg->lParam), 0, 3));
                RefreshRow(row);
                SendRow(row);
            }
        }
        return 1;
    case kSlotSelectorChoice:
        if (DWORD(msg->wParam) == kMsSlotId)
            OnSlotChosen(BYTE(msg->lParam));
        return 1;
    case kChooseAiResultMessage: {
        const int row = int(msg->wParam);
        const char* path = reinterpret_cast<const char*>(msg->lParam);
        // The dialog stays open while the set-up goes on, so its answer is dropped when the row
        // has changed hands or the path does not fit a script's field.
        if (row == m_aiRow && ValidRow(row) && m_rows[row].kind == kRowComputer && path &&
            FitsPlayerAiScript(path))
            CopyField(m_aiScripts[row], sizeof m_aiScripts[row], path);
        m_aiRow = -1;
        // The script is not sent now; the clients learn its name from the sync at the start.
        // RefreshRow ignores a row out of range.
        RefreshRow(row);
        return 1;
    }
    case kMapSettingsAccepted:
        OnSettingsAccepted(DWORD(msg->wParam), reinterpret_cast<const char*>(msg->lParam));
        return 1;
    case kMapSettingsCancelled:
        // Undoes the closing in OpenSettings: the session record still names the old map, so it is
        // simply opened again.
        OpenSessionMap();
        UpdateDescription();
        return 1;
    case EBN_KEYDOWN:
        if (msg->wParam == VK_RETURN)
            SendChat(m_chatLine);
        return 1;
    default:
        return 0;
    }
}

// ---- Shell events ----

void CMultiSetupScreen::OnShellEvent(CNGameShell* shell, DWORD code, DWORD value, const void* data,
                                     DWORD length) {
    if (shell != m_shell || !m_shell)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    // The start-sync sees each event first, and what it takes as its own goes no further.
    if (HandleSyncShellNote(shell, code, value, data, length))
        return;
    // For events about a player `value` is the slot, which is also the row; the cases check it
    // before use.
    const int row = int(value);
    switch (code) {
    case SHELL_PLAYERJOINED:
    case SHELL_RECORDCHANGED:
        // The local row is never read back, since m_rows holds the player's latest choice and the
        // record might undo it.
        if (ValidRow(row) && row != m_localRow)
            ReloadRow(row);
        break;
    case SHELL_CONNECTIONLOST:
        Leave("servercancel");
        return;
    case SHELL_PLAYERLEFT:
        // On a client this event ends its stay in the game; only on the host does it stand for
        // some other player who left.
        if (!m_host) {
            Leave("serverkick");
            return;
        }
        // A client that leaves gives its slot back.
        if (ValidRow(row) && row != m_localRow) {
            m_rows[row] = TMultiSlot{};
            m_rows[row].colour = BYTE(row);
            RefreshRow(row);
        }
        break;
    case SHELL_GAMEDATA:
        OnGameData(WORD(value), static_cast<const BYTE*>(data), length);
        break;
    case SHELL_RECORDSRECEIVED:
        RefreshAll();
        break;
    case SHELL_SLOTEMPTY:
        if (ValidRow(row) && row != m_localRow) {
            // The row starts again as open with its own number as colour, and the script chosen
            // for it is forgotten.
            m_rows[row] = TMultiSlot{};
            m_rows[row].kind = kRowOpen;
            m_rows[row].colour = BYTE(row);
            m_aiScripts[row][0] = 0;
            if (BYTE* record = ShellRecord(row))
                StoreMultiSlot(m_rows[row], record + PLAYER_EXTRA);
            RefreshRow(row);
        }
        break;
    case SHELL_SESSIONRECORD:
        if (!m_host) {
            TakeSessionSettings();
            // The new map may have changed the own colour and civilisation, so the row goes back
            // to the host after the settings are taken.
            SendRow(m_localRow);
        }
        break;
    case SHELL_GAMESTARTED:
        // The host is already inside its own Play when the game starts, so only clients enter it
        // here. The screen may be gone afterwards, hence the return.
        if (!m_host)
            Play();
        return;
    case SHELL_SLOTCONNECTED:
        // The host holds the rows the map does not have in the same way.
        if (ValidRow(row) && row != m_localRow && m_rows[row].kind != kRowNone) {
            m_rows[row].kind = kRowClosed;
            m_rows[row].takePart = 0;
            RefreshRow(row);
        }
        break;
    default:
        return;
    }
    // Members may be read below only if the screen has survived the event.
    if (alive.expired())
        return;
    UpdateDescription();
    UpdatePlay();
    Invalidate(nullptr, TRUE);
}

void MultiSetupShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    for (CMultiSetupScreen* screen : g_screens) {
        if (screen->GetShell() == shell) {
            screen->OnShellEvent(shell, code, value, data, length);
            // Returns at once, since the event may have deleted the screen and removed it from
            // g_screens, which ends the validity of the loop's iterators.
            return;
        }
    }
    // The session record that reaches a client before its screen opens
    // still gives the game its settings.
    if (code == SHELL_SESSIONRECORD && shell &&
        shell->GetSessionRecord().GetSettingsLength() >= kMultiSetupSettingsSize)
        KeepSessionGameSettings(shell->GetSessionRecord().Data());
}

CWindow* OpenMultiSetupScreen(CDesktop* desktop, CNGameShell* shell, bool host) {
    if (!desktop || !shell) {
        // The shell is taken over in every case: by the new screen, or deleted here when none can
        // be opened.
        delete shell;
        return nullptr;
    }
    return new CMultiSetupScreen(desktop, shell, host);
}

// ---- What the session and the start-sync ask of the setup ----

bool CMultiSetupModules::IsMultiplayerSetup() {
    return g_pMultiSetupScreen != nullptr;
}

bool CMultiSetupModules::GetNetGameSetup(TNetGameSetup& setup) {
    // False also when a screen stands but has not read a session record yet, so the caller never
    // gets the empty defaults.
    if (!g_pMultiSetupScreen || !g_netSetup.kept)
        return false;
    setup = g_netSetup.setup;
    return true;
}

void CMultiSetupModules::DeleteMultiplayerSetup() {
    // The destructor resets the pointer, so a second call deletes nothing unless another screen
    // stands.
    delete g_pMultiSetupScreen;
}

void CMultiSetupModules::ResetHeroNames() {
    ::ResetHeroNames();
}

void CMultiSetupModules::PlaceCaptureFlags() {
    // The time-limit victory is the one played for the flag. The game is marked either way, which
    // clears the mark of an earlier game, and a flag that already exists is not placed twice.
    const bool captureTheFlag = GetVictoryCondition().kind == kVictoryTimeLimit;
    SetCaptureFlagGame(captureTheFlag);
    if (captureTheFlag && !GetCaptureFlag())
        SpawnCaptureFlag();
}

bool CMultiSetupSyncServices::GetLoadedMap(const char* mapName, DWORD* revision) {
    const CMultiSetupScreen* screen = g_pMultiSetupScreen;
    const tagMapHandle* map = screen ? screen->GetLoadedMap() : nullptr;
    // In a random game no map is loaded, so the answer is false there too.
    if (!map || !mapName || !screen->GetShell())
        return false;
    const TMultiSettings s = LoadMultiSettings(screen->GetShell()->GetSessionRecord().Data());
    // The open map is reported only under the name in the session record, compared without regard
    // to case, so another name is never given this map's revision.
    if (strcasecmp(s.mapPath, mapName) != 0)
        return false;
    if (revision)
        *revision = map->saveCounter;
    return true;
}

namespace {
CMultiSetupModules g_modules;
CMultiSetupSyncServices g_syncServices;
// These remember what was installed here, so that the removal does not take away services put in
// place by others.
bool g_modulesInstalled = false;
bool g_syncInstalled = false;
} // namespace

void InstallMultiSetupServices() {
    // A test that installed its own keeps them.
    if (typeid(GetGameSessionModules()) == typeid(CGameSessionModules)) {
        // typeid of a polymorphic reference gives the real type of the object, so only the plain
        // base services are replaced and a derived set stays.
        SetGameSessionModules(&g_modules);
        g_modulesInstalled = true;
    }
    if (typeid(GetClientSyncServices()) == typeid(CClientSyncServices)) {
        SetClientSyncServices(&g_syncServices);
        g_syncInstalled = true;
    }
}

void RemoveMultiSetupServices() {
    // Both tests are needed: services installed here may have been replaced since, and the
    // replacement must stay.
    if (g_modulesInstalled && &GetGameSessionModules() == &g_modules)
        SetGameSessionModules(nullptr);
    if (g_syncInstalled && &GetClientSyncServices() == &g_syncServices)
        SetClientSyncServices(nullptr);
    g_modulesInstalled = g_syncInstalled = false;
}
