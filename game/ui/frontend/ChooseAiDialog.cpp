/*
 * Gathers the computer-player scripts from ini catalogues, shows them in a modal popup and sends
 * the picked path to the owner window. The choice list is built before the controls because the
 * rows point at the titles inside it, and a selected row is traced back to its choice through that
 * pointer. While open, the dialog holds the mouse, the focus and the modal key handler; the
 * constructor saves the previous mouse owner and key handler, and the destructor gives them back.
 * Closing is done with `delete this` inside the handlers, so no member may be read once a handler
 * has closed the dialog.
 */
#include "game/ui/frontend/ChooseAiDialog.h"

#include "compat/VirtualKeys.h"
#include "engine/core/ItemList.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/ScreenControls.h"
#include "gamedata/defs/Strings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

const char kAiScriptFolder[] = "DATA\\AI";
const char kAiCatalogueName[] = "ai.ini";

namespace {

// The one open dialog.
CChooseAiDialog* g_open = nullptr;

const char kSection[] = "chooseai";
const char kScriptsSection[] = "scripts";
const char kDefaultTitle[] = "Default";
const char kTooLongText[] = "The script path %s is too long for a computer player.";
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr DWORD kSelectionColour = 255;
constexpr int kSmallButton = 27;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 27;

// The list holds untyped pointers, so the cast back to the real type is needed for the delete.
void FreeChoice(void* item) {
    delete static_cast<tagAiChoice*>(item);
}

// A script file name that stays inside its catalogue's folder.
bool IsPlainScriptName(const char* name) {
    // Paths below the folder pass: "sub\x.txt" is accepted, while "\x.txt" and "C:x.txt" are
    // refused.
    if (name[0] == '\\' || name[0] == '/')
        return false;
    // The two dots are refused anywhere in the name, so "a..b" fails as well as "..\b".
    return !std::strchr(name, ':') && !std::strstr(name, "..");
}

// Appends a choice; false (nothing added) when a text does not fit its field.
bool AddChoice(CItemList& list, const std::string& path, const char* title) {
    // The >= keeps a byte for the terminator: with a field of 255, a text of 254 characters fits
    // and one of 255 does not.
    if (path.size() >= kAiChoiceFieldSize || std::strlen(title) >= kAiChoiceFieldSize)
        return false;
    // The braces zero both fields, so Choose can copy the whole path field without reading unset
    // bytes.
    auto* choice = new tagAiChoice{};
    std::memcpy(choice->path, path.c_str(), path.size() + 1);
    std::memcpy(choice->title, title, std::strlen(title) + 1);
    // The entry belongs to this function until the list takes it; after that the list's free
    // function deletes it.
    if (!list.AddTail(choice)) {
        delete choice;
        return false;
    }
    return true;
}

// The folders directly under the catalogue folder, in the file system's order.
std::vector<std::string> ScriptFolders() {
    std::vector<std::string> folders;
    TFindRecord record;
    const TError first = VfsFindFirst(&record, (std::string(kAiScriptFolder) + "\\").c_str());
    // The first result is kept apart because the loop overwrites error, and the search is closed
    // only if it was opened.
    TError error = first;
    // A null error means a record was found. The guard ends a search that never reports its end
    // after 10000 records.
    for (int guard = 0; !error && guard < 10000; ++guard) {
        // Taking "." would read the top catalogue a second time and list its scripts twice; ".."
        // would lead out of the folder.
        if (record.pszName && (record.dwAttributes & FILEATTR_DIRECTORY) &&
            std::strcmp(record.pszName, ".") && std::strcmp(record.pszName, ".."))
            folders.emplace_back(record.pszName);
        error = VfsFindNext(&record);
    }
    if (!first)
        VfsFindClose(&record);
    return folders;
}

// The result may lie in the string tables' shared buffer, so it must be used or copied before the
// next look-up.
const char* Text(const char* key, const char* fallback) {
    const char* text = GetString(kSection, key, 0);
    return text && *text ? text : fallback;
}

} // namespace

// This limit is separate from the choice field's: a path can be listed and still be refused here
// when it is chosen.
bool FitsPlayerAiScript(const char* path) {
    return path && std::strlen(path) < kPlayerAiScriptSize;
}

void AddAiCatalogue(CItemList& list, const char* folder) {
    if (!folder)
        return;
    TError error = nullptr;
    std::unique_ptr<CHashIni> ini(
        OpenIniFile((std::string(folder) + "\\" + kAiCatalogueName).c_str(), &error));
    if (!ini)
        return;
    // The key is the title and the value is the file: in folder DATA\AI\Extra, the line
    // "Hard=hard.txt" gives the title "Hard" and the path "DATA\AI\Extra\hard.txt".
    for (tagKey* key = ini->GetFirstKey(kScriptsSection); key; key = ini->GetNextKey(key)) {
        const char* title = ini->GetKeyName(key);
        const char* file = ini->GetKeyValue(key);
        if (!title || !file || !*title || !*file || !IsPlainScriptName(file))
            continue;
        // The result is ignored on purpose: an entry that does not fit is skipped and the
        // following ones are still added.
        AddChoice(list, std::string(folder) + "\\" + file, title);
    }
}

CItemList* BuildAiChoiceList(const char* defaultTitle) {
    auto* list = new CItemList();
    list->SetFree(FreeChoice);
    // Added first, so that row 0, which the constructor selects, is the default.
    AddChoice(*list, "", defaultTitle && *defaultTitle ? defaultTitle : kDefaultTitle);
    AddAiCatalogue(*list, kAiScriptFolder);
    for (const std::string& folder : ScriptFolders())
        AddAiCatalogue(*list, (std::string(kAiScriptFolder) + "\\" + folder).c_str());
    return list;
}

// ---- The dialog ----

CChooseAiDialog::CChooseAiDialog(CWindow* owner, CWindow* parent, int row)
    : CPopupWnd(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_owner(owner, [this] { delete this; }),
      m_row(row) {
    // Done before anything is saved below: the old dialog's destructor gives back the mouse and
    // the key handler, so this one saves the real previous holders and not a window about to
    // vanish.
    delete g_open;
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    m_choices = BuildAiChoiceList(GetString(kSection, "default", 0));
    m_background = GetImage("IMAGES\\SCREENS\\D_CHOOSEAI\\back.bmp", nullptr);
    // The control rectangles below are worked out from m_rect, so the dialog is placed first.
    CentreOnScreen(*this, m_background, 400, 380);
    m_sheets[0] = LoadButtonSheet("IMAGES\\screens\\d_chooseai\\btn.bmp", kButtonWidth, kButtonHeight);
    m_sheets[1] = LoadButtonSheet("IMAGES\\screens\\common\\thumb vert.bmp", kSmallButton, kSmallButton);
    m_sheets[2] = LoadButtonSheet("IMAGES\\screens\\common\\btn up.bmp", kSmallButton, kSmallButton);
    m_sheets[3] = LoadButtonSheet("IMAGES\\screens\\common\\btn down.bmp", kSmallButton, kSmallButton);

    const TColorRGB colour = ui.GetDefaultTextColour();
    const TRect titleRect = RectIn(m_rect, 30, 24, 369, 44);
    auto* title = new CCaptionCtl(this, &titleRect, 0, 0x103);
    title->SetFont(ui.GetInterfaceFont(), TRUE);
    title->SetAlign(CAPTION_CENTRE, TRUE);
    // Copied because later look-ups reuse the buffer; a longer title is cut to 254 characters.
    std::snprintf(m_title, sizeof m_title, "%s", Text("title", ""));
    title->SetText(m_title, TRUE);

    const TRect listRect = RectIn(m_rect, 36, 64, 334, 305);
    m_list = MakeListControl(this, listRect, kChooseAiListId, nullptr, colour, kSelectionColour);
    // The bar takes three sheets in a row from m_sheets[1]: thumb, up, down. The far edges are
    // inclusive, so 342 to 368 is 27 pixels.
    m_bar = MakeScrollBar(this, m_sheets + 1, RectIn(m_rect, 342, 60, 342 + kSmallButton - 1, 309),
                          kChooseAiBarId);
    m_list->AttachScrollBar(m_bar);
    for (auto* node = m_choices->GetHeadNode(); node; node = node->next) {
        auto* choice = static_cast<tagAiChoice*>(node->item);
        AddListRow(*m_list, choice->title);
    }
    m_list->UpdateScrollBar();

    const DWORD ids[2] = {kChooseAiOkId, kChooseAiCancelId};
    const char* keys[2] = {"ok", "cancel"};
    const int lefts[2] = {40, 210};
    CTextButton* buttons[2] = {};
    // The buttons span 40 to 189 and 210 to 359, each 150 wide, and share one sheet.
    for (int i = 0; i < 2; ++i) {
        const TRect rect =
            RectIn(m_rect, lefts[i], 330, lefts[i] + kButtonWidth - 1, 330 + kButtonHeight - 1);
        buttons[i] = new CTextButton(this, &rect, m_sheets[0], "NS", kSection, keys[i], ui.GetInterfaceFont(),
                                     CAPTION_CENTRE, colour, kNone, kNone, kNone, ids[i], 0,
                                     WS_VISIBLE | WS_TRANSPARENT, kNone);
    }
    m_ok = buttons[0];
    m_cancel = buttons[1];
    SelectRow(0);

    if (CDesktop* top = GetDesktop()) {
        // Watched before it is replaced, so a window that goes meanwhile reads back as null.
        m_savedOwner.Watch(top->GetMouseOwner());
        top->SetMouseOwner(this);
        top->BringChildToTop(this, TRUE);
        // Without the game's key window the keys go to the focus.
        top->SetFocus(this);
    }
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, &m_savedArgument);
    m_savedHandler.Watch(handler);
    ui.SetModalKeyHandler(this, nullptr);
    Invalidate(nullptr, TRUE);
    // Only a dialog made whole is the open one: a picture that is missing
    // ends the making half way.
    g_open = this;
}

CChooseAiDialog::~CChooseAiDialog() {
    if (g_open == this)
        g_open = nullptr;
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    // Given back only if this dialog is still the handler, so one set later stays. The argument
    // goes back only with a living handler.
    if (handler == this)
        ui.SetModalKeyHandler(m_savedHandler.Window(), m_savedHandler.Alive() ? m_savedArgument : nullptr);
    if (CDesktop* top = GetDesktop()) {
        if (top->GetMouseOwner() == this)
            top->SetMouseOwner(m_savedOwner.Window());
        // An owner that is going (the dialog closes with it) gets nothing.
        if (CWindow* owner = m_owner.Window())
            top->SetFocus(owner);
        else if (top->GetFocus() == this)
            top->SetFocus(nullptr);
    }
    // The controls that draw from the sheets and point into the choices go
    // first.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_choices;
    delete m_background;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
}

void CChooseAiDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        DrawPicture(dc, m_background, m_rect.left, m_rect.top);
}

// The message toggles, so a row already selected is left alone; sending it would clear the
// selection.
void CChooseAiDialog::SelectRow(int i) {
    if (tagListEntry* row = m_list->EntryAt(i))
        if (!(row->flags & LCE_SELECTED))
            SendMessage(m_list, LCM_TOGGLE, WPARAM(row), 0, 0);
}

const tagAiChoice* CChooseAiDialog::GetSelectedChoice() const {
    const tagListEntry* selected = m_list->GetSelected();
    if (!selected)
        return nullptr;
    for (auto* node = m_choices->GetHeadNode(); node; node = node->next) {
        const auto* choice = static_cast<const tagAiChoice*>(node->item);
        // Compares addresses, not characters, so two scripts with the same title stay distinct.
        if (selected->text == choice->title)
            return choice;
    }
    return nullptr;
}

void CChooseAiDialog::Choose() {
    const tagAiChoice* choice = GetSelectedChoice();
    // With no row selected the dialog closes and the owner hears nothing.
    if (!choice) {
        delete this;
        return;
    }
    if (!FitsPlayerAiScript(choice->path)) {
        // The game would load another file than the one chosen: refuse it
        // rather than cut it.
        // The text's first "%s" stands for the path; nothing else in it is
        // taken as a format.
        std::string line = Text("toolong", kTooLongText);
        if (const std::size_t at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, choice->path);
        if (line.size() >= std::size_t(MSGWND_TEXT_SIZE))
            line.resize(std::size_t(MSGWND_TEXT_SIZE) - 1);
        // Each text kept before the next look-up, which reuses the tables'
        // buffer.
        const char* titleText = GetString("msg", "sys_title", 0);
        const std::string title = titleText ? titleText : "";
        const char* okText = GetString("general", "ok", 0);
        const std::string ok = okText && *okText ? okText : "OK";
        if (CDesktop* top = GetDesktop())
            new CMsgBox(top, line.c_str(), title.c_str(), ok.c_str(), nullptr, nullptr);
        return;
    }
    // The path, owner and row are copied to locals because the choice list and the members die
    // with the dialog before the message is sent.
    char path[kAiChoiceFieldSize];
    std::memcpy(path, choice->path, sizeof path);
    CWindow* owner = m_owner.Window();
    const int row = m_row;
    Invalidate(nullptr, TRUE);
    // Closing first means the owner handles the result with the focus already returned and no
    // dialog open, so it may open another.
    delete this;
    if (owner)
        owner->SendMessage(owner, kChooseAiResultMessage, WPARAM(row), LPARAM(path), 0);
}

// True can mean that the dialog has been deleted, so callers must return at once.
bool CChooseAiDialog::OnKeyUp(int key) {
    switch (key) {
    case VK_RETURN:
        Choose();
        return true;
    case VK_ESCAPE:
        delete this;
        return true;
    default:
        return false;
    }
}

void CChooseAiDialog::OnKey(DWORD code, WORD high, WORD low) {
    // A handled key must not reach the base class, as the object may be gone by then.
    if (code == WMSG_KEYUP && OnKeyUp(high))
        return;
    CPopupWnd::OnKey(code, high, low);
}

LRESULT CChooseAiDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case WMSG_KEYUP:
        return OnKeyUp(int(msg->wParam)) ? 1 : 0;
    case BN_CLICKED:
        // A click from any button other than OK closes without a result.
        if (DWORD(msg->wParam) == kChooseAiOkId)
            Choose();
        else
            delete this;
        return 1;
    default:
        return 0;
    }
}

CChooseAiDialog* OpenChooseAiDialog(CWindow* owner, CWindow* parent, int row) {
    if (!parent)
        parent = GetScreenDesktop();
    if (!parent)
        return nullptr;
    // The second click of a double click finds the dialog it opened.
    if (g_open && g_open->GetOwner() == owner && g_open->GetRow() == row)
        return g_open;
    // The constructor closes a dialog open for another row or owner and records the new one as
    // open.
    return new CChooseAiDialog(owner, parent, row);
}

CChooseAiDialog* GetChooseAiDialog() {
    return g_open;
}

// A null owner closes nothing, even when the open dialog's own owner reads as null.
void CloseChooseAiDialog(const CWindow* owner) {
    if (g_open && owner && g_open->GetOwner() == owner)
        delete g_open;
}
