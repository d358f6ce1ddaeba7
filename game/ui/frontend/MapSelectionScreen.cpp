/*
 * Lists the map files, previews the selected one and hands its name to the custom-map setup. The
 * constructor makes the controls, then BuildList fills the list and posts a toggle for the first
 * row. The list reports a selection to OnMessage, and Select reads that map's picture and
 * description, which Paint and ShowDescription put on the screen. List rows carry an index into
 * m_entries, so the entries must keep their order while the list stands. Play and Back delete the
 * screen before they open the next one, and from then on may use only local copies.
 */
#include "game/ui/frontend/MapSelectionScreen.h"

#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/RowConverters.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TableText.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/StartScreenServices.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/ScreenControls.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/MapFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char kFolder[] = "IMAGES\\screens\\S_SingleChooseMap\\";
const char kMapFolder[] = "MAPS\\";
// Loaded in Select while the map is open, since the picture belongs to that map.
const char kTitlePicturePath[] = "USER\\maptitle.bmp";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kButtonWidth = 235;
constexpr int kButtonHeight = 25;
constexpr int kSmallButton = 27;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr DWORD kSelectionColour = 255;
// The title picture area, relative to the window.
constexpr int kPictureLeft = 406;
// Both edges belong to the area, so it measures 256 by 256: 661 - 406 + 1 and 296 - 41 + 1.
constexpr int kPictureTop = 41;
constexpr int kPictureRight = 661;
constexpr int kPictureBottom = 296;

// A header text field as a terminated string, whatever the file held.
std::string FieldText(const char* field, std::size_t size) {
    // strnlen stops at the field's end, so a field filled to the last byte without a terminator is
    // not read past it.
    return std::string(field, strnlen(field, size));
}

} // namespace

// The count comes from mapKind, whatever that name suggests.
int MapMinPlayers(const tagMapHandle& map) {
    return map.mapKind;
}

int MapMaxPlayers(const tagMapHandle& map) {
    return map.playerCount;
}

bool MapHasTitlePicture(const tagMapHandle& map) {
    return map.option311 != 0;
}

std::vector<tagMapListEntry> ListMapFiles() {
    std::vector<std::string> names;
    TFindRecord record;
    TError error = VfsFindFirst(&record, kMapFolder);
    // Two limits end the search: names.size() counts the names accepted, while guard counts all
    // entries seen, including folders and rejected names.
    for (int guard = 0; !error && guard < 100000 && names.size() < kMapScreenMaxFiles; ++guard) {
        if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY)) {
            // Copied before VfsFindNext fills the record again.
            std::string name = record.pszName;
            // The cast to unsigned char matters: tolower is undefined for negative values, which
            // bytes above 127 can be in a plain char.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // "MAPS\" takes 5 of the 63 characters, which leaves 58 for the name.
            const bool fits = std::strlen(kMapFolder) + name.size() <= kMapScreenMaxPath;
            // The extension may stand anywhere, so "a.wmp.bak" passes too. Names with a separator,
            // a colon or ".." are dropped, which keeps the joined path inside the folder.
            if (fits && name.find(".wmp") != std::string::npos && !std::strpbrk(name.c_str(), "\\/:") &&
                name.find("..") == std::string::npos)
                names.push_back(name);
        }
        error = VfsFindNext(&record);
    }
    if (record.pService)
        VfsFindClose(&record);

    std::vector<tagMapListEntry> entries;
    for (const std::string& name : names) {
        const std::string path = kMapFolder + name;
        tagMapHandle* map = OpenMapFile(path.c_str());
        // A file whose header does not open is left out without a message.
        if (!map)
            continue;
        tagMapListEntry entry;
        // The file's own name: a map that was found is opened again by it.
        CopyFieldText(entry.fileName, sizeof entry.fileName, name.c_str());
        // Title and player counts must be taken before CloseMapFile, as they live in the handle.
        const std::string title = FieldText(map->title, sizeof map->title);
        // A map for 2 to 4 players reads "(2 - 4)  Title"; a text too long for the row is cut and
        // still terminated.
        std::snprintf(entry.rowText, sizeof entry.rowText, "(%d - %d)  %s", MapMinPlayers(*map),
                      MapMaxPlayers(*map), title.c_str());
        CloseMapFile(map);
        entries.push_back(entry);
    }
    return entries;
}

// Opens the description section once just to learn its size, closes it, then reads the text with
// ReadDescription. A null map, a claimed length of zero, an empty section and a failed call all
// give an empty string.
std::string ReadMapDescription(tagMapHandle* map) {
    // The header's length is only a claim: the section holds what it holds.
    const DWORD claimed = map ? DWORD(map->descriptionSize) : 0;
    if (claimed == 0)
        return "";
    DWORD length = std::min<DWORD>(claimed, kMapScreenMaxDescription);
    if (OpenTmpFile(map, "description", 0) != nullptr) {
        CloseTmpFile(map);
        return "";
    }
    // The smallest of three lengths wins: a claim of 50000 is first cut to 32768, then to 1200 if
    // the section holds only that.
    length = std::min<DWORD>(length, GetTmpFileSize());
    CloseTmpFile(map);
    if (length == 0)
        return "";
    // The extra zero byte terminates the text, since the read fills at most length bytes.
    std::vector<char> buffer(std::size_t(length) + 1, 0);
    if (ReadDescription(map, buffer.data(), length, length) != nullptr)
        return "";
    // Built from a terminated string, so a zero byte inside the description ends it there.
    return std::string(buffer.data());
}

CCustomMapScreen::CCustomMapScreen(CWindow* desktop, const TRect* rect, DWORD style)
    : CWindow(desktop, rect, style) {
    m_captions[0] = TableText("sp_choosemap", "t_custommap");
    m_captions[1] = TableText("sp_choosemap", "t_map");
    m_captions[2] = TableText("sp_choosemap", "t_description");
    m_defaultDescription = TableText("defmsg", "nodecr");
    m_noMapTitle = TableText("defmsg", "nomaptitle");

    m_background = GetImage((std::string(kFolder) + "back.bmp").c_str(), nullptr);
    // Must come before the controls are made, because their rectangles are all worked out from
    // m_rect.
    CentreOnScreen(*this, m_background, kScreenWidth, kScreenHeight);
    m_sheets[0] = LoadButtonSheet((std::string(kFolder) + "btn.bmp").c_str(), kButtonWidth, kButtonHeight);
    // The two scroll bars get m_sheets + 1 and so rely on thumb, up and down standing in this
    // order from index 1.
    m_sheets[1] = LoadCommonSheet("thumb vert.bmp", kSmallButton);
    m_sheets[2] = LoadCommonSheet("btn up.bmp", kSmallButton);
    m_sheets[3] = LoadCommonSheet("btn down.bmp", kSmallButton);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    // The captions use the interface font when there is no small one.
    CFont* captionFont = ui.GetSmallInterfaceFont() ? ui.GetSmallInterfaceFont() : font;
    const TColorRGB colour = ui.GetDefaultTextColour();
    const int captionAt[3][2] = {{72, 17}, {402, 17}, {72, 326}};
    for (int i = 0; i < 3; ++i) {
        const int x = captionAt[i][0], y = captionAt[i][1];
        // RectIn is given inclusive edges, so a caption is 200 pixels wide and 15 high; the
        // buttons below subtract 1 for the same reason.
        const TRect r = RectIn(m_rect, x, y, x + 199, y + 14);
        auto* caption = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT);
        caption->SetFont(captionFont, TRUE);
        caption->SetColors(colour, kNone, kNone, TRUE);
        caption->SetAlign(CAPTION_CENTRE, TRUE);
        caption->SetText(m_captions[i].c_str(), TRUE);
    }

    const TRect listRect = RectIn(m_rect, 79, 41, 329, 295);
    m_list = MakeListControl(this, listRect, kMapScreenListId, "CM_MAPS", colour, kSelectionColour);
    m_listBar = MakeScrollBar(this, m_sheets + 1, RectIn(m_rect, 332, 41, 358, 296), kMapScreenListBarId);
    m_list->AttachScrollBar(m_listBar);

    const TRect textRect = RectIn(m_rect, 78, 350, 743, 497);
    m_description = MakeTextControl(this, textRect, "CM_MAP_DECRIPTION", font, colour);
    m_descriptionBar =
        MakeScrollBar(this, m_sheets + 1, RectIn(m_rect, 745, 350, 771, 497), kMapScreenTextBarId);
    m_description->AttachScrollBar(m_descriptionBar);

    const TRect playRect = RectIn(m_rect, 77, 544, 77 + kButtonWidth - 1, 544 + kButtonHeight - 1);
    m_play =
        new CTextButton(this, &playRect, m_sheets[0], "NS", "sp_choosemap", "play", font, CAPTION_CENTRE,
                        colour, kNone, kNone, kNone, kMapScreenPlayId, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
    m_play->SetHelpKey("CM_PLAY");
    const TRect backRect = RectIn(m_rect, 534, 543, 534 + kButtonWidth - 1, 543 + kButtonHeight - 1);
    m_back =
        new CTextButton(this, &backRect, m_sheets[0], "NS", "sp_choosemap", "back", font, CAPTION_CENTRE,
                        colour, kNone, kNone, kNone, kMapScreenBackId, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
    m_back->SetHelpKey("CM_BACK");

    // Nothing is selected yet, so this shows the default description. It needs the text control
    // and its scroll bar, both made above.
    ShowDescription();
    BuildList();
    // Remembers whether a help button was really added, so that the destructor removes only one
    // that exists.
    m_helpButton = AddHelpButton(this, true) != nullptr;
    Invalidate(nullptr, TRUE);
}

CCustomMapScreen::~CCustomMapScreen() {
    Invalidate(nullptr, TRUE);
    if (GetHelpWindow())
        OnHelpButton();
    if (m_helpButton)
        RemoveHelpButton(this);
    // The controls that draw from the sheets and show the texts go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    m_entries.clear();
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    delete m_titlePicture;
    delete m_background;
}

TRect CCustomMapScreen::TitlePictureArea() const {
    return RectIn(m_rect, kPictureLeft, kPictureTop, kPictureRight, kPictureBottom);
}

void CCustomMapScreen::BuildList() {
    for (const tagMapListEntry& found : ListMapFiles()) {
        // The new entry's index goes into the row as its value, which Select uses to find the
        // entry again.
        m_entries.push_back(std::make_unique<tagMapListEntry>(found));
        const tagMapListEntry& entry = *m_entries.back();
        AddListRow(*m_list, entry.rowText, DWORD(m_entries.size() - 1));
    }
    m_list->UpdateScrollBar();
    // Posted, not sent, so the first row is selected only when messages are next handled, after
    // the constructor is done. With an empty list nothing gets selected and Play does nothing.
    if (tagListEntry* first = m_list->EntryAt(0))
        m_list->PostMessage(m_list, LCM_TOGGLE, WPARAM(first), 0, 0);
}

void CCustomMapScreen::Select(const tagListEntry* row) {
    // The row's value is checked against the entries before it is used as an index.
    if (!row || row->value1 >= m_entries.size())
        return;
    const tagMapListEntry& entry = *m_entries[row->value1];
    // The map already shown is not read again.
    if (std::strcmp(entry.fileName, m_selected) == 0)
        return;
    // The old description and picture go before the file is opened, so a map that fails to open
    // shows the default text and no picture instead of the previous map's.
    m_mapDescription.clear();
    CopyFieldText(m_selected, sizeof m_selected, entry.fileName);
    // Counts attempts: a map that then fails to open is included.
    ++m_selectionLoads;
    delete m_titlePicture;
    m_titlePicture = nullptr;
    const std::string path = kMapFolder + std::string(m_selected);
    if (tagMapHandle* map = OpenMapFile(path.c_str())) {
        if (MapHasTitlePicture(*map)) {
            // A picture the map promises but does not hold shows as none.
            TError error = nullptr;
            m_titlePicture = LoadBitmapFile(kTitlePicturePath, &error, true);
        }
        // Needs the open map, so it has to come before CloseMapFile.
        m_mapDescription = ReadMapDescription(map);
        CloseMapFile(map);
    }
    ShowDescription();
    Invalidate(nullptr, TRUE);
}

void CCustomMapScreen::ShowDescription() {
    const std::string& text = m_mapDescription.empty() ? m_defaultDescription : m_mapDescription;
    // The control works on this member buffer, not on the strings, because it changes the text it
    // lays out; the stored description stays intact.
    m_shown.assign(text.begin(), text.end());
    m_shown.push_back(0);
    m_description->SetText(m_shown.data(), TRUE);
    m_description->UpdateVisibleLines();
    // A new text starts at its top, wherever the last one was scrolled to.
    m_descriptionBar->SetPos(0);
}

// Does nothing without a selection. Otherwise the screen is gone on return, whether the setup
// opened or a new map list took its place.
void CCustomMapScreen::Play() {
    if (!m_selected[0])
        return;
    // The name and the desktop are copied first, since m_selected is destroyed along with the
    // screen.
    const std::string name = m_selected;
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, TRUE);
    delete this;
    if (OpenCustomMapSetupScreen(desktop, name.c_str()))
        return;
    // The setup could not take the map: the player hears why and chooses
    // again.
    GetStartScreenServices().ShowErrorMessage("gameload2", name.c_str());
    OpenMapSelectionScreen(desktop);
}

void CCustomMapScreen::Back() {
    // Fetched before the delete, after which the window can no longer be asked for it.
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, TRUE);
    delete this;
    OpenSingleMenuScreen(desktop);
}

void CCustomMapScreen::Paint(CDC* dc, const TRect* clip) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
    const TRect area = TitlePictureArea();
    if (!m_titlePicture) {
        CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
        DrawTextLine(dc, ui.GetInterfaceFont(), area.left, area.top, m_noMapTitle.c_str(),
                     ui.GetDefaultTextColour());
        return;
    }
    TRect saved;
    dc->GetClipRect(&saved);
    TRect cut;
    // Drawing is limited to the part common to the picture area, the current clip and the given
    // one. If nothing is left the function returns before the clip has been changed.
    if (!IntersectRect(&cut, area, saved) || (clip && !IntersectRect(&cut, cut, *clip)))
        return;
    const int width = m_titlePicture->GetWidth();
    const int height = m_titlePicture->GetHeight();
    // Centres the picture in the area: one of 200 by 100 starts 28 pixels in and 78 down. One 300
    // wide starts 22 pixels left of the area, and the clip cuts off the overhang.
    const int x = area.left + (area.right - area.left + 1 - width) / 2;
    const int y = area.top + (area.bottom - area.top + 1 - height) / 2;
    dc->SetClipRect(&cut);
    dc->Blit(m_titlePicture, x, y, width, height, 0, 0, COLOR_KEY_NONE, nullptr);
    // Puts the caller's clip back, so that later drawing is not confined to the picture area.
    dc->SetClipRect(&saved);
}

LRESULT CCustomMapScreen::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case LCN_SELECTED:
        // The row pointer in lParam is used only when the message comes from the map list.
        if (DWORD(msg->wParam) == kMapScreenListId)
            Select(reinterpret_cast<const tagListEntry*>(msg->lParam));
        return 1;
    case LCN_DESELECTED:
        // A click on the chosen row keeps it chosen: its row stays lit and
        // the map is not read again.
        if (DWORD(msg->wParam) == kMapScreenListId && msg->lParam)
            SendMessage(m_list, LCM_TOGGLE, WPARAM(msg->lParam), 0, 0);
        return 1;
    case LCN_DBLCLK:
        if (DWORD(msg->wParam) == kMapScreenListId && m_selected[0])
            PostMessage(this, kMapScreenPlayMessage, 0, 0, 0);
        return 1;
    // Play may delete this screen, so nothing but the constant return may follow it.
    case kMapScreenPlayMessage:
        Play();
        return 1;
    // Either callback may delete the screen, so its result is returned directly without touching a
    // member.
    case BN_CLICKED:
        // The buttons' clicks come through the queue: the screen may go.
        return OnPlayBackOrHelp(
            DWORD(msg->wParam), kMapScreenPlayId, kMapScreenBackId, [this] { Play(); }, [this] { Back(); });
    default:
        return 0;
    }
}

CWindow* OpenMapSelectionScreen(CDesktop* desktop) {
    return OpenWholeScreen<CCustomMapScreen>(desktop);
}
