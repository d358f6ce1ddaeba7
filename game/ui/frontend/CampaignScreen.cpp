#include "game/ui/frontend/CampaignScreen.h"

#include "compat/VirtualKeys.h"
#include "engine/core/PrintableName.h"
#include "engine/core/StringUtil.h"
#include "engine/files/File.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreenServices.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/ScreenControls.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "gamedata/mapfile/MapFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char kCampaignFolder[] = "CAMPAIGN\\";
const char kDescriptionMember[] = "MAPS\\campaign description.ini";
const char kMissionsMember[] = "MAPS\\Maps.ini";
const char kMissionsSection[] = "maps";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kButtonWidth = 235;
constexpr int kButtonHeight = 25;
constexpr int kSmallButton = 27;
constexpr int kDifficultyLevels = 3;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr TColorRGB kDimmedCaption = MakeColorRGB(128, 120, 100);
constexpr DWORD kSelectionColour = 255;
// The bound of a folder walk.
constexpr int kMaxFolderEntries = 100000;

void CopyText(char* to, std::size_t size, const std::string& from) {
    std::snprintf(to, size, "%s", from.c_str());
}

const char kDamagedText[] = "This campaign file is damaged: the game cannot open it.";

// A text of the screen's string section, or `fallback` where it has none.
std::string Text(const char* key, const char* fallback) {
    const char* found = GetString("campaign", key, 0);
    return found && *found ? found : fallback;
}

// While it stands, paths of the built-in roots reach only their first source:
// the open campaign file, so that a member the campaign lacks is not taken
// from the program's own folders.
class CCampaignMembersOnly {
public:
    CCampaignMembersOnly() : m_previous(GetFirstSourceOnly()) { SetFirstSourceOnly(1); }
    ~CCampaignMembersOnly() { SetFirstSourceOnly(m_previous); }
    CCampaignMembersOnly(const CCampaignMembersOnly&) = delete;
    CCampaignMembersOnly& operator=(const CCampaignMembersOnly&) = delete;

private:
    int m_previous;
};

// The bytes of a member of the open campaign, at most kCampaignTextMax; false
// when it does not open or cannot be read.
bool ReadMember(const char* path, std::string& bytes) {
    bytes.clear();
    CCampaignMembersOnly only;
    TError error = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &error));
    if (!file || error)
        return false;
    const DWORD size = std::min<DWORD>(file->GetSize(), DWORD(kCampaignTextMax));
    bytes.resize(size);
    DWORD done = 0;
    if (size && (file->Read(bytes.data(), size, &done) || done > size))
        return false;
    bytes.resize(done);
    return true;
}

// A mission key that names a file of MAPS\ by itself: not empty, short enough
// for the entry, without separators, drive colons or "..".
bool IsPlainMissionKey(const char* key) {
    if (!key || !*key || std::strlen(key) >= kCampaignEntryTextSize)
        return false;
    return !std::strpbrk(key, "\\/:") && !std::strstr(key, "..");
}

// Whether a member of the open campaign is there at all.
bool HasMember(const char* path) {
    CCampaignMembersOnly only;
    return VfsExists(path) != 0;
}

// Whether a text, up to the zero that ends it, holds a control byte other
// than a line break or a tab: no text of a campaign does, while bytes written
// over it do.
bool HoldsControlBytes(const std::string& text) {
    const auto end = std::find(text.begin(), text.end(), '\0');
    return std::any_of(text.begin(), end, [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F;
    });
}

// Whether the open campaign holds a map file in its MAPS folder.
bool HoldsAnyMap() {
    CCampaignMembersOnly only;
    TFindRecord record;
    bool found = false;
    TError error = VfsFindFirst(&record, "MAPS\\");
    for (int guard = 0; !error && !found && guard < kMaxFolderEntries; ++guard) {
        const std::string name = record.pszName ? record.pszName : "";
        found = name.size() > 4 && StrCompareNoCase(name.c_str() + name.size() - 4, ".wmp") == 0;
        error = VfsFindNext(&record);
    }
    if (record.pService)
        VfsFindClose(&record);
    return found;
}

// Whether the open campaign's description reads whole as text.
bool DescriptionReads() {
    std::string description;
    return ReadMember(kDescriptionMember, description) && !HoldsControlBytes(description);
}

// Whether the open campaign holds together inside: its mission list reads
// and has its section, no mission named there holds a control byte, and its
// description, when it has one, reads whole as text. A file whose archive
// opens but whose members were written over fails here, so that it is shown
// as damaged rather than as an empty campaign under a garbled name.
bool IsCampaignIntact() {
    std::string list;
    if (HasMember(kMissionsMember) && (!ReadMember(kMissionsMember, list) || HoldsControlBytes(list)))
        return false;
    // A campaign without a mission list (or with an empty one) lists no
    // mission, as a campaign without a description shows none.
    if (list.find_first_not_of(std::string("\r\n\t \0", 5)) == std::string::npos) {
        // An archive that holds nothing of a campaign at all (no list, no
        // description, no map) has lost its directory.
        if (!HasMember(kMissionsMember) && !HasMember(kDescriptionMember) && !HoldsAnyMap())
            return false;
        return !HasMember(kDescriptionMember) || DescriptionReads();
    }
    std::unique_ptr<CHashIni> ini;
    {
        CCampaignMembersOnly only;
        TError error = nullptr;
        ini.reset(OpenIniFile(kMissionsMember, &error));
    }
    if (!ini || !ini->GetSection(kMissionsSection))
        return false;
    for (tagKey* key = ini->GetFirstKey(kMissionsSection); key; key = ini->GetNextKey(key)) {
        const char* name = ini->GetKeyName(key);
        // A key that names no plain file is left out of the list; one with
        // control bytes was written over.
        if (!name || HoldsControlBytes(name))
            return false;
    }
    return !HasMember(kDescriptionMember) || DescriptionReads();
}

// The mission's map header, opened only when the campaign holds the map.
tagMapHandle* OpenMissionMap(const char* key) {
    const std::string path = MissionMapPath(key);
    {
        CCampaignMembersOnly only;
        TError error = nullptr;
        std::unique_ptr<CFile> file(VfsOpen(path.c_str(), FILEMODE_READONLY, &error));
        if (!file || error)
            return nullptr;
    }
    return OpenMapFile(path.c_str());
}

// The map's description, bounded by what the reader takes and terminated;
// empty when it has none or it cannot be read.
std::string ReadMissionDescription(tagMapHandle* map) {
    const DWORD stated = map->descriptionSize;
    const DWORD size = std::min<DWORD>(stated, DWORD(kCampaignTextMax));
    if (!size)
        return "";
    std::string text(size, '\0');
    if (ReadDescription(map, text.data(), size, size))
        return "";
    return std::string(text.c_str());
}

std::unique_ptr<char[]> TextBuffer(const std::string& text) {
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    return buffer;
}

void MakeCaption(CWindow& screen, const TRect& rect, const char* section, const char* key, const char* help) {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    auto* caption = new CCaptionCtl(&screen, &rect, 0, WS_VISIBLE | WS_TRANSPARENT | 0x100);
    caption->SetFont(ui.GetInterfaceFont(), TRUE);
    caption->SetAlign(CAPTION_CENTRE, TRUE);
    caption->SetText(KeptText(GetString(section, key, 0)), TRUE);
    if (help)
        caption->SetHelpKey(help);
}

} // namespace

std::string CampaignTitleLine(const std::string& text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0')
        ++end;
    return text.substr(0, std::min(end, kCampaignRowTextMax));
}

std::string CampaignDescriptionText(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n' && text[at] != '\0')
        ++at;
    if (at < text.size() && text[at] == '\r')
        ++at;
    if (at < text.size() && text[at] == '\n')
        ++at;
    return std::string(text.c_str() + std::min(at, text.size()));
}

std::string MissionMapPath(const char* key) {
    return std::string("MAPS\\") + (key ? key : "") + ".wmp";
}

CCampaignScreen::CCampaignScreen(CWindow* parent, const TRect* rect, DWORD style)
    : CWindow(parent, rect, style) {
    m_background = GetImage("IMAGES\\screens\\S_Campaign\\back.bmp", nullptr);
    CentreOnScreen(*this, m_background, kScreenWidth, kScreenHeight);
    m_sheets[0] = LoadButtonSheet("IMAGES\\screens\\S_Campaign\\btn.bmp", kButtonWidth, kButtonHeight);
    m_sheets[1] = LoadButtonSheet("IMAGES\\screens\\common\\thumb vert.bmp", kSmallButton, kSmallButton);
    m_sheets[2] = LoadButtonSheet("IMAGES\\screens\\common\\btn up.bmp", kSmallButton, kSmallButton);
    m_sheets[3] = LoadButtonSheet("IMAGES\\screens\\common\\btn down.bmp", kSmallButton, kSmallButton);
    m_sheets[4] = LoadButtonSheet("IMAGES\\screens\\common\\btn left.bmp", kSmallButton, kSmallButton);
    m_sheets[5] = LoadButtonSheet("IMAGES\\screens\\common\\btn right.bmp", kSmallButton, kSmallButton);
    MakeControls();
    ListCampaigns();
    m_helpButton = AddHelpButton(this, true) != nullptr;
    // The keys come to the screen (Esc).
    if (CDesktop* top = GetDesktop())
        top->SetFocus(this);
    Invalidate(nullptr, TRUE);
}

CCampaignScreen::~CCampaignScreen() {
    Invalidate(nullptr, TRUE);
    if (m_helpButton)
        RemoveHelpButton(this);
    // The controls that draw from the sheets and point into the entries and
    // texts go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    delete m_background;
}

void CCampaignScreen::MakeControls() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const TColorRGB colour = ui.GetDefaultTextColour();
    const DWORD shown = WS_VISIBLE | WS_TRANSPARENT;
    const TRect& r = m_rect;

    // The campaigns and their description in the left well, the missions and
    // theirs in the right one.
    MakeCaption(*this, RectIn(r, 70, 66, 349, 80), "campaign", "t_cam", "CN_CAMPAIGNS");
    MakeCaption(*this, RectIn(r, 70, 226, 349, 240), "campaign", "t_descr", "CN_CAMPAIGN_DESCRIPTION");
    MakeCaption(*this, RectIn(r, 410, 66, 729, 80), "campaign", "t_emiss", "CN_ENTRY_MISSONS");
    MakeCaption(*this, RectIn(r, 410, 226, 729, 240), "campaign", "t_emisdes",
                "CN_ENTRY_MISSONS_DESCRIPTION");

    struct TListPlace {
        int left, right;
        const char* help;
        CListCtl** list;
        CListBox** bar;
        CTextBox** text;
        const char* textHelp;
    };
    const TListPlace places[] = {
        {70, 349, "CN_CAMPAIGNS", &m_campaignList, &m_campaignBar, &m_campaignText,
         "CN_CAMPAIGN_DESCRIPTION"},
        {410, 729, "CN_ENTRY_MISSONS", &m_missionList, &m_missionBar, &m_missionText,
         "CN_ENTRY_MISSONS_DESCRIPTION"},
    };
    for (const TListPlace& p : places) {
        const int barLeft = p.right - kSmallButton + 1;
        const TRect listRect = RectIn(r, p.left, 86, barLeft - 4, 215);
        auto* list = MakeListControl(this, listRect, kCampaignListId, p.help, colour, kSelectionColour);
        auto* bar =
            MakeScrollBar(this, m_sheets + 1, RectIn(r, barLeft, 86, p.right, 215), kCampaignListBarId);
        list->AttachScrollBar(bar);
        *p.list = list;
        *p.bar = bar;

        const TRect textRect = RectIn(r, p.left, 246, barLeft - 4, 469);
        auto* text = MakeTextControl(this, textRect, p.textHelp, ui.GetInterfaceFont(), colour);
        text->AttachScrollBar(
            MakeScrollBar(this, m_sheets + 1, RectIn(r, barLeft, 246, p.right, 469), kCampaignTextBarId));
        text->SetText(nullptr, TRUE);
        *p.text = text;
    }

    // The difficulty of the game.
    MakeCaption(*this, RectIn(r, 60, 498, 229, 512), "mp_setupmap", "t_diff_lvl", "MPS_DIFFICULTY_LEVEL");
    const TRect levelRect = RectIn(r, 235, 491, 434, 518);
    m_difficulty = new CDropDownCtl(this, &levelRect, m_sheets[4], "NS", m_sheets[5], "NS", kDifficultyLevels,
                                    ui.GetInterfaceFont(), colour, colour, colour, colour, CAPTION_CENTRE,
                                    kCampaignDifficultyId, shown);
    m_difficulty->SetHelpKey("MPS_DIFFICULTY_LEVEL");
    for (int i = 0; i < kDifficultyLevels; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "difflvl_%d", i);
        m_difficulty->SetEntryFromStrings(i, "mp_setupmap", key, true);
    }
    GetGameSessionState().difficulty = 1;
    m_difficulty->Select(1);

    const TRect backRect = RectIn(r, 60, 540, 60 + kButtonWidth - 1, 540 + kButtonHeight - 1);
    m_back = new CTextButton(this, &backRect, m_sheets[0], "NS", "campaign", "back", ui.GetInterfaceFont(),
                             CAPTION_CENTRE, colour, kNone, kNone, kNone, kCampaignBackId, 0, shown, kNone);
    m_back->SetHelpKey("CN_BACK");
    const TRect playRect = RectIn(r, 739 - kButtonWidth + 1, 540, 739, 540 + kButtonHeight - 1);
    // Its caption is dimmed while there is nothing to play (a damaged
    // campaign, a mission without its map): the sheet has no frame of its own
    // for that.
    m_play = new CTextButton(this, &playRect, m_sheets[0], "NS", "campaign", "play", ui.GetInterfaceFont(),
                             CAPTION_CENTRE, colour, kNone, kNone, kDimmedCaption, kCampaignPlayId, 0, shown,
                             kNone);
    m_play->SetHelpKey("CN_PLAY");
    // Nothing to play until a mission is chosen.
    SetButtonEnabled(m_play, false);
}

void CCampaignScreen::ListCampaigns() {
    std::vector<std::string> names;
    TFindRecord record;
    TError error = VfsFindFirst(&record, kCampaignFolder);
    for (int guard = 0; !error && guard < kMaxFolderEntries; ++guard) {
        if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY))
            names.emplace_back(record.pszName);
        error = VfsFindNext(&record);
    }
    if (record.pService)
        VfsFindClose(&record);

    // The damaged ones after those that can be played, so that the first
    // row (which is chosen) is a campaign to play when there is one.
    std::vector<std::unique_ptr<tagCampaignEntry>> damaged;
    for (std::string name : names) {
        // Shown as the folder spells it; matched in lower case.
        const std::string shown = name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const std::string path = kCampaignFolder + name;
        if (name.find(".wcm") == std::string::npos || path.size() >= kCampaignEntryTextSize)
            continue;
        _CampaignFile* campaign = OpenCampaignFile(path.c_str());
        auto entry = std::make_unique<tagCampaignEntry>();
        CopyText(entry->path, sizeof entry->path, path);
        const std::size_t dot = name.rfind('.');
        // A folder's name may hold any byte: it is shown printable, spelt as
        // the folder spells it.
        CopyText(entry->text, kCampaignRowTextMax + 1, PrintableName(shown.substr(0, dot)));
        if (campaign && !IsCampaignIntact())
            CloseCampaignFile(campaign);
        if (!campaign) {
            // A file that does not open, or opens but does not hold
            // together inside, is listed as damaged rather than left out, so
            // that the player learns why it cannot be played.
            const std::string mark = Text("damaged", "(damaged)");
            CopyText(entry->text, kCampaignRowTextMax + 1,
                     PrintableName(shown.substr(0, shown.rfind('.'))) + " " + mark);
            entry->damaged = true;
            damaged.push_back(std::move(entry));
            continue;
        }
        std::string description;
        if (ReadMember(kDescriptionMember, description) && !description.empty())
            CopyText(entry->text, sizeof entry->text, CampaignTitleLine(description));
        AddListRow(*m_campaignList, entry->text);
        m_campaigns.push_back(std::move(entry));
        CloseCampaignFile(campaign);
    }
    for (auto& entry : damaged) {
        AddListRow(*m_campaignList, entry->text);
        m_campaigns.push_back(std::move(entry));
    }
    m_campaignList->UpdateScrollBar();
    if (tagListEntry* first = m_campaignList->EntryAt(0))
        PostMessage(m_campaignList, LCM_TOGGLE, WPARAM(first), 0, 0);
}

void CCampaignScreen::ClearMissions() {
    m_chosenMission = nullptr;
    while (m_missionList->GetCount() > 0)
        m_missionList->RemoveAt(0);
    m_missions.clear();
    m_missionText->SetText(nullptr, TRUE);
    m_missionDescription.reset();
    m_missionDescriptionText.clear();
    SetButtonEnabled(m_play, false);
}

void CCampaignScreen::ChooseCampaign(const tagListEntry* row) {
    const int index = m_campaignList->IndexOf(row);
    if (index < 0 || std::size_t(index) >= m_campaigns.size())
        return;
    m_chosenCampaign = m_campaigns[std::size_t(index)].get();
    m_campaignText->SetText(nullptr, TRUE);
    m_campaignDescription.reset();
    m_campaignDescriptionText.clear();
    ClearMissions();

    _CampaignFile* campaign = m_chosenCampaign->damaged ? nullptr : OpenCampaignFile(m_chosenCampaign->path);
    if (!campaign) {
        m_campaignDescriptionText = Text("damaged_text", kDamagedText);
        m_campaignDescription = TextBuffer(m_campaignDescriptionText);
        m_campaignText->SetText(m_campaignDescription.get(), TRUE);
    }
    if (campaign) {
        std::string description;
        if (ReadMember(kDescriptionMember, description) && !description.empty()) {
            m_campaignDescriptionText = CampaignDescriptionText(description);
            m_campaignDescription = TextBuffer(m_campaignDescriptionText);
            m_campaignText->SetText(m_campaignDescription.get(), TRUE);
        }
        std::unique_ptr<CHashIni> ini;
        {
            CCampaignMembersOnly only;
            TError error = nullptr;
            ini.reset(OpenIniFile(kMissionsMember, &error));
        }
        for (tagKey* key = ini ? ini->GetFirstKey(kMissionsSection) : nullptr; key;
             key = ini->GetNextKey(key)) {
            const char* name = ini->GetKeyName(key);
            const char* value = ini->GetKeyValue(key);
            // Only the missions open from the start: no progress through a
            // campaign is kept, so no locked mission counts as reached.
            if (!value || StrCompareNoCase(value, "yes") != 0 || !IsPlainMissionKey(name))
                continue;
            auto entry = std::make_unique<tagMissionEntry>();
            CopyText(entry->name, sizeof entry->name, name);
            CopyText(entry->text, kCampaignRowTextMax + 1, name);
            if (tagMapHandle* map = OpenMissionMap(name)) {
                char title[sizeof map->title + 1] = {};
                std::memcpy(title, map->title, sizeof map->title);
                CopyText(entry->text, kCampaignRowTextMax + 1, title);
                CloseMapFile(map);
            }
            AddListRow(*m_missionList, entry->text);
            m_missions.push_back(std::move(entry));
        }
        CloseCampaignFile(campaign);
    }
    m_missionList->UpdateScrollBar();
    if (tagListEntry* first = m_missionList->EntryAt(0))
        PostMessage(m_missionList, LCM_TOGGLE, WPARAM(first), 0, 0);
    Invalidate(nullptr, TRUE);
}

void CCampaignScreen::ChooseMission(const tagListEntry* row) {
    const int index = m_missionList->IndexOf(row);
    if (index < 0 || std::size_t(index) >= m_missions.size() || !m_chosenCampaign)
        return;
    m_chosenMission = m_missions[std::size_t(index)].get();
    m_missionText->SetText(nullptr, TRUE);
    m_missionDescription.reset();
    bool playable = false;
    std::string description;
    if (_CampaignFile* campaign = OpenCampaignFile(m_chosenCampaign->path)) {
        if (tagMapHandle* map = OpenMissionMap(m_chosenMission->name)) {
            playable = true;
            description = ReadMissionDescription(map);
            CloseMapFile(map);
        }
        CloseCampaignFile(campaign);
    }
    SetButtonEnabled(m_play, playable);
    m_missionDescriptionText = description;
    m_missionDescription = TextBuffer(description);
    m_missionText->SetText(m_missionDescription.get(), TRUE);
}

void CCampaignScreen::Play() {
    if (!m_chosenCampaign || !m_chosenMission || !IsButtonEnabled(m_play))
        return;
    // A campaign that the session could not enter would leave no screen at
    // all: it stays here, with play off.
    _CampaignFile* check = std::strlen(m_chosenCampaign->path) < kCampaignNameSize
                               ? OpenCampaignFile(m_chosenCampaign->path)
                               : nullptr;
    if (!check) {
        SetButtonEnabled(m_play, false);
        return;
    }
    CloseCampaignFile(check);
    TGameSessionState& session = GetGameSessionState();
    session.savedFogOfWar = 1;
    session.savedExploreMap = 0;
    const std::string mission = MissionMapPath(m_chosenMission->name);
    const std::string campaign = m_chosenCampaign->path;
    Invalidate(nullptr, TRUE);
    delete this;
    GetStartScreenServices().StartCampaign(campaign.c_str(), mission.c_str());
}

void CCampaignScreen::Back() {
    CDesktop* desktop = GetDesktop();
    delete this;
    OpenSingleMenuScreen(desktop);
}

void CCampaignScreen::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, 32000, 32000, 0, 0);
}

void CCampaignScreen::OnKey(DWORD code, WORD high, WORD) {
    if (code == WMSG_KEYUP && high == VK_ESCAPE)
        Back();
}

LRESULT CCampaignScreen::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case LCN_SELECTED: {
        const auto* row = reinterpret_cast<const tagListEntry*>(msg->lParam);
        if (m_campaignList->IndexOf(row) >= 0)
            ChooseCampaign(row);
        else if (m_missionList->IndexOf(row) >= 0)
            ChooseMission(row);
        return 1;
    }
    case DDN_STEPPED:
        if (DWORD(msg->wParam) == kCampaignDifficultyId) {
            const int level = int(msg->lParam);
            if (level >= 0 && level < kDifficultyLevels)
                GetGameSessionState().difficulty = std::uint8_t(level);
            return 1;
        }
        return 0;
    case BN_CLICKED:
        return OnPlayBackOrHelp(
            DWORD(msg->wParam), kCampaignPlayId, kCampaignBackId, [this] { Play(); }, [this] { Back(); });
    default:
        return 0;
    }
}

CWindow* OpenCampaignScreen(CDesktop* desktop) {
    return OpenWholeScreen<CCampaignScreen>(desktop);
}
