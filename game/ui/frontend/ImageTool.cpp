/*
 * Edits objects that are described by text lines, next to a view of the picture those lines cut
 * into frames. ReadObjectSettings turns the selected object's lines into the grid, rectangles and
 * delays that painting, dragging and animation work from, so edits made through the dialogs run it
 * again. Ask opens a dialog with m_text as its buffer, and the reply comes back as a message that
 * Answer applies according to the request. What a drag does depends on m_flags first and then on
 * m_mode, which follows the selected line and the bound editing switch. The file path doubles as
 * the mark that a file is loaded.
 */
#include "game/ui/frontend/ImageTool.h"

#include "compat/VirtualKeys.h"
#include "engine/core/StringUtil.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/Palette.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/session/ShellIntegration.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/ImageToolDialogs.h"
#include "game/ui/frontend/ScreenControls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

const char kFolder[] = "IMAGES\\screens\\S_Tool\\";
const char kDefaultFile[] = "DATA\\Images.ini";
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The side of a mask cell in pixels. FinishDrag builds mask areas in whole multiples of it, and
// ToggleCell and Paint divide by it to find a cell again.
constexpr int kCell = 32;
// The snap puts the reference point here in the image area.
constexpr int kSnapAnchor = 192;
// Used for the first animation step and for a row whose delay is zero or not given.
constexpr DWORD kDefaultDelayMs = 100;
constexpr TColorRGB kNone = 0xFFFFFFFF;
// These are written as 0xRRGGBB and pass through PixelOf before drawing, so 0xFFFF00 is yellow.
constexpr DWORD kObjectColour = 0x00FF00;
constexpr DWORD kSelectionColour = 0xFFFF00;
constexpr DWORD kBoundColour = 0xFF00FF;
constexpr DWORD kPressedColour = 0xFFFFFF;
// The fill of a list's chosen row.
constexpr DWORD kToolSelection = 0x404040;

const char kSaved[] = "FILE SAVED !";
const char kBackupFailed[] = "CANNOT CREATE BACKUP FILE !";
const char kWriteFailed[] = "CANNOT WRITE THE FILE !";
const char kNoFile[] = "NO FILE LOADED !";
const char kRefused[] = "CANNOT LOAD THE FILE !";
const char kExported[] = "You get it .....!!!";
const char kNotExported[] = "Impossible  ....!!!";

// One button of the tool: its sheet, frame size, place and id.
struct TToolButton {
    const char* sheet;
    int width, height;
    int left, top;
    DWORD id;
};
// The order matters. m_buttons and the first ten m_sheets use the same indices, and PaintOver
// takes entries 4 to 7 as the toggles. The ids of those four are also their bits in m_flags.
constexpr TToolButton kButtons[10] = {
    {"new.bmp", 98, 34, 575, 28, kToolNewObjectId}, {"delete.bmp", 98, 34, 674, 28, kToolDeleteObjectId},
    {"new.bmp", 98, 34, 575, 220, kToolNewLineId},  {"delete.bmp", 98, 34, 674, 220, kToolDeleteLineId},
    {"snap.bmp", 19, 19, 6, 30, kToolSnap},         {"tran.bmp", 19, 19, 6, 55, kToolTransparent},
    {"move.bmp", 19, 19, 6, 80, kToolMove},         {"visb.bmp", 19, 19, 6, 105, kToolVisible},
    {"save.bmp", 86, 34, 575, 543, kToolSaveId},    {"quit.bmp", 85, 34, 684, 543, kToolQuitId},
};

CImageTool* g_tool = nullptr;

std::string ScreenPath(const char* name) {
    return std::string(kFolder) + name;
}

// Hands the colour over lowest byte first: 0xFF8000 becomes the bytes 0x00, 0x80, 0xFF, which is
// blue, green, red.
DWORD PixelOf(CDC* dc, DWORD colour) {
    const BYTE bgr[3] = {BYTE(colour & 0xFF), BYTE((colour >> 8) & 0xFF), BYTE((colour >> 16) & 0xFF)};
    DWORD pixel = 0;
    dc->ColorToPixel(bgr, &pixel);
    return pixel;
}

// Right and bottom are inclusive, so the whole of a 64 by 48 frame is 0,0,63,47.
bool IsWholeFrame(const tagToolRect& r, int width, int height) {
    return r.left == 0 && r.top == 0 && r.right == width - 1 && r.bottom == height - 1;
}

// A drag may run in any direction, so the corners are sorted: from 10,40 to 4,12 gives left 4, top
// 12, right 10, bottom 40. Values are clamped because the fields hold 16 bits and a plain cast
// could change the sign.
tagToolRect Normalised(int x0, int y0, int x1, int y1) {
    const auto clamp = [](int v) { return std::int16_t(std::clamp(v, -32768, 32767)); };
    tagToolRect r;
    r.left = clamp(std::min(x0, x1));
    r.top = clamp(std::min(y0, y1));
    r.right = clamp(std::max(x0, x1));
    r.bottom = clamp(std::max(y0, y1));
    return r;
}

} // namespace

CImageTool::CImageTool(CWindow* desktop) : CWindow(desktop, nullptr, WS_VISIBLE) {
    g_tool = this;
    m_backgroundImage = GetImage(ScreenPath("back.bmp").c_str(), nullptr);
    // The control rectangles below are worked out from m_rect, so the tool has to be in its final
    // place before they are made.
    CentreOnScreen(*this, m_backgroundImage, kScreenWidth, kScreenHeight);
    m_cantMove = GetImage(ScreenPath("cantmove.bmp").c_str(), nullptr);
    m_cantDraw = GetImage(ScreenPath("cantdraw.bmp").c_str(), nullptr);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    for (int i = 0; i < 10; ++i) {
        const TToolButton& b = kButtons[i];
        m_sheets[i] = CreateSpriteSheet(nullptr, ScreenPath(b.sheet).c_str(), b.width, b.height, 1, 1,
                                        SHEET_NO_KEY, false);
        const TRect r = RectAt(m_rect, b.left, b.top, b.width, b.height);
        m_buttons[i] = new CStateButton(this, &r, m_sheets[i], b.id, "N", WS_VISIBLE, 0);
    }
    // Both scroll bars receive these three sheets as one run starting at m_sheets + 10, so they
    // must stay next to each other and in this order.
    m_sheets[10] =
        CreateSpriteSheet(nullptr, ScreenPath("thumb.bmp").c_str(), 20, 20, 1, 1, SHEET_NO_KEY, false);
    m_sheets[11] =
        CreateSpriteSheet(nullptr, ScreenPath("up.bmp").c_str(), 20, 20, 1, 1, SHEET_NO_KEY, false);
    m_sheets[12] =
        CreateSpriteSheet(nullptr, ScreenPath("dn.bmp").c_str(), 20, 20, 1, 1, SHEET_NO_KEY, false);

    const TRect objectRect = RectIn(m_rect, 576, 65, 746, 184);
    m_objectList = MakeListControl(this, objectRect, kToolObjectListId, nullptr, colour, kToolSelection);
    m_objectBar =
        MakeScrollBar(this, m_sheets + 10, RectIn(m_rect, 748, 65, 767, 192), kToolObjectBarId, "N");
    m_objectList->AttachScrollBar(m_objectBar);
    const TRect lineRect = RectIn(m_rect, 576, 256, 746, 508);
    m_lineList = MakeListControl(this, lineRect, kToolLineListId, nullptr, colour, kToolSelection);
    m_lineBar = MakeScrollBar(this, m_sheets + 10, RectIn(m_rect, 748, 256, 767, 511), kToolLineBarId, "N");
    m_lineList->AttachScrollBar(m_lineBar);

    const TRect statusRect = RectIn(m_rect, 32, 544, 543, 575);
    m_statusCaption = new CCaptionCtl(this, &statusRect, 0, WS_VISIBLE | WS_TRANSPARENT);
    m_statusCaption->SetFont(font, TRUE);
    m_statusCaption->SetColors(colour, kNone, kNone, TRUE);
    m_statusCaption->SetAlign(CAPTION_LEFT, TRUE);
    m_statusCaption->SetText(m_status, TRUE);

    // Nothing to save before a file is loaded.
    if (CStateButton* save = GetButton(kToolSaveId))
        save->SetState(BTN_DISABLED);
    // Writes to m_statusCaption, so it can run only after the caption has been made.
    UpdateStatus();
    if (CDesktop* top = GetDesktop()) {
        top->BringChildToTop(this, TRUE);
        top->SetFocus(this);
    }
    Invalidate(nullptr, TRUE);
}

// The two dialogs are opened on the desktop, not inside the tool, so the loop over the children
// does not reach them and they are deleted by name. The loop relies on a deleted child leaving its
// parent's list. The sheets go last because the buttons and scroll bars were built on them.
CImageTool::~CImageTool() {
    delete m_dialog;
    delete m_settingsDialog;
    if (g_tool == this)
        g_tool = nullptr;
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_image;
    delete m_backgroundImage;
    delete m_cantMove;
    delete m_cantDraw;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
}

// Finds the button through the table's index. An unknown id gives null, which is why callers test
// the result.
CStateButton* CImageTool::GetButton(DWORD id) const {
    for (int i = 0; i < 10; ++i)
        if (kButtons[i].id == id)
            return m_buttons[i];
    return nullptr;
}

// The pointer is dropped only if it still names this dialog, so a notice from an earlier dialog
// cannot make the tool forget a newer one.
void CImageTool::DialogClosed(CToolValueDialog* dialog) {
    if (m_dialog == dialog)
        m_dialog = nullptr;
}

// The old dialog goes first, so there is one at most. The pointer is cleared in between because no
// new dialog follows when there is no desktop.
void CImageTool::OpenSettings() {
    delete m_settingsDialog;
    m_settingsDialog = nullptr;
    if (CDesktop* top = GetDesktop())
        m_settingsDialog = new CToolSettingsDialog(top, this);
}

void CImageTool::SettingsClosed(CToolSettingsDialog* dialog) {
    if (m_settingsDialog == dialog)
        m_settingsDialog = nullptr;
}

// An empty result means there is no place to export to, and ExportFrames then refuses. Otherwise
// the path ends in a separator, so a file name can be appended directly.
std::string CImageTool::ExportFolder() {
    const std::string home = GetDesktopFolders().dataHome;
    if (home.empty())
        return "";
    return home + "/quor/ImageTool/";
}

TRect CImageTool::AreaRect() const {
    return RectAt(m_rect, kToolAreaLeft, kToolAreaTop, kToolAreaWidth, kToolAreaHeight);
}

// m_viewOrigin is measured from the tool's corner, not from the image area's. With the tool at x
// 100 and a view origin of 192, frame x 10 lands at screen x 302. FramePoint is the exact inverse.
TPoint CImageTool::FrameToScreen(int x, int y) const {
    return {std::int16_t(m_rect.left + m_viewOrigin.x + x), std::int16_t(m_rect.top + m_viewOrigin.y + y)};
}

TPoint CImageTool::FramePoint(const TPoint& screen) const {
    return {std::int16_t(screen.x - m_rect.left - m_viewOrigin.x),
            std::int16_t(screen.y - m_rect.top - m_viewOrigin.y)};
}

void CImageTool::InvalidateArea() {
    const TRect area = AreaRect();
    Invalidate(&area, TRUE);
}

// ---- Loading and selecting ----

bool CImageTool::LoadFile(const char* path) {
    // The selected object and line belong to m_objects, which is about to be loaded anew, so the
    // pointers are dropped before that.
    m_animating = false;
    m_object = nullptr;
    m_line = nullptr;
    delete m_image;
    m_image = nullptr;
    std::snprintf(m_iniPath, sizeof m_iniPath, "%s", path ? path : "");
    const TError error = LoadToolObjects(m_iniPath, m_objects);
    if (error) {
        // An empty path stands for "no file": Save then only reports it, and the button for a new
        // object does nothing. The lists are filled again so that they match m_objects after the
        // failed load.
        m_iniPath[0] = 0;
        FillObjectList();
        FillLineList();
        if (CStateButton* save = GetButton(kToolSaveId))
            save->SetState(BTN_DISABLED);
        ShowResult(kRefused);
        Invalidate(nullptr, TRUE);
        return false;
    }
    if (CStateButton* save = GetButton(kToolSaveId))
        save->SetState(BTN_NORMAL);
    FillObjectList();
    // For a file without objects this passes null, which SelectObject accepts: the line list is
    // emptied and the grid falls back to one frame.
    SelectObject(m_objects.First());
    Invalidate(nullptr, TRUE);
    return true;
}

// Each row carries the object's index, and OnMessage uses that value to find the object when a row
// is chosen. The list therefore has to be filled again whenever objects are added or removed, or
// the indices would point at the wrong ones.
void CImageTool::FillObjectList() {
    while (m_objectList->GetCount() > 0)
        m_objectList->RemoveAt(0);
    int index = 0;
    for (tagToolObject* o = m_objects.First(); o; o = o->next, ++index)
        AddListRow(*m_objectList, o->name, DWORD(index));
    m_objectList->UpdateScrollBar();
    m_objectList->Invalidate(nullptr, TRUE);
}

// Works like FillObjectList for the lines of the current object, and leaves the list empty when
// there is none.
void CImageTool::FillLineList() {
    while (m_lineList->GetCount() > 0)
        m_lineList->RemoveAt(0);
    if (m_object) {
        int index = 0;
        for (tagToolLine* l = m_object->firstLine; l; l = l->next, ++index)
            AddListRow(*m_lineList, l->text, DWORD(index));
    }
    m_lineList->UpdateScrollBar();
    m_lineList->Invalidate(nullptr, TRUE);
}

// Makes an object current, or clears the view when given null. The line, the frame position and
// the animation are reset, since they belonged to the previous object.
void CImageTool::SelectObject(tagToolObject* object) {
    m_object = object;
    m_line = nullptr;
    m_row = 0;
    m_column = 0;
    m_animating = false;
    FillLineList();
    if (object) {
        // The row is marked here because the selection can also come from code, for example after
        // a load, a new object or a deletion.
        const int index = m_objects.IndexOf(object);
        if (tagListEntry* entry = m_objectList->EntryAt(index)) {
            m_objectList->ClearSelection();
            entry->flags |= LCE_SELECTED;
            m_objectList->Invalidate(nullptr, TRUE);
        }
    }
    // The order counts: centring needs the frame size and snapping needs the object rectangle, and
    // both are read here. Snap comes last so that its view replaces the centred one.
    ReadObjectSettings();
    CentreView();
    if (m_flags & kToolSnap)
        Snap();
    m_mode = m_boundEdit ? kToolModeBounds : kToolModeNormal;
    UpdateStatus();
    Invalidate(nullptr, TRUE);
}

// Accepts null as "no line". The mode is worked out before the status text, which mentions bound
// editing.
void CImageTool::SelectLine(tagToolLine* line) {
    m_line = line;
    if (m_object && line) {
        const int index = LineIndex(*m_object, line);
        if (tagListEntry* entry = m_lineList->EntryAt(index)) {
            m_lineList->ClearSelection();
            entry->flags |= LCE_SELECTED;
            m_lineList->Invalidate(nullptr, TRUE);
        }
    }
    ModeFromLine();
    UpdateStatus();
    InvalidateArea();
}

// Bound editing wins over the selected line. Otherwise a "selection" or "object" line makes drags
// draw its rectangle, but only while that rectangle is shown; when it is hidden, a drag moves the
// view instead.
void CImageTool::ModeFromLine() {
    if (m_boundEdit) {
        m_mode = kToolModeBounds;
        return;
    }
    m_mode = kToolModeNormal;
    if (!m_line)
        return;
    if (m_showSelection && LineBeginsWith(m_line->text, "selection"))
        m_mode = kToolModeSelection;
    else if (m_showObject && LineBeginsWith(m_line->text, "object"))
        m_mode = kToolModeObject;
}

// Rebuilds the values from defaults each time, so a line that has been deleted or changed leaves
// nothing behind. Must run after the object's lines change and before anything that uses the grid
// or the frame size.
void CImageTool::ReadObjectSettings() {
    delete m_image;
    m_image = nullptr;
    m_rows = 1;
    m_columns = 1;
    m_objectRect = tagToolRect{};
    m_selectionRect = tagToolRect{};
    std::fill(std::begin(m_delays), std::end(m_delays), 0u);
    m_frameWidth = 0;
    m_frameHeight = 0;
    if (!m_object)
        return;
    for (const tagToolLine* l = m_object->firstLine; l; l = l->next) {
        // At most kToolDelayRows numbers are asked for, and the delay branch relies on that limit
        // when it fills m_delays.
        const std::vector<std::int32_t> n = ParseNumberList(LineValue(l->text), kToolDelayRows);
        // Rows and columns are kept at 1 or more because frame stepping takes a remainder by them,
        // and a zero there would be a division by zero. "rows = 0" thus counts as one row.
        if (LineBeginsWith(l->text, "rows") && !n.empty())
            m_rows = std::clamp<std::int32_t>(n[0], 1, kToolMaxGrid);
        else if (LineBeginsWith(l->text, "cols") && !n.empty())
            m_columns = std::clamp<std::int32_t>(n[0], 1, kToolMaxGrid);
        else if (LineBeginsWith(l->text, "selection"))
            ParseRectLine(l->text, m_selectionRect);
        else if (LineBeginsWith(l->text, "object"))
            ParseRectLine(l->text, m_objectRect);
        else if (LineBeginsWith(l->text, "delay"))
            for (std::size_t i = 0; i < n.size(); ++i)
                m_delays[i] = std::uint32_t(std::max<std::int32_t>(n[i], 0));
    }
    // A missing picture leaves the object without an image.
    if (const tagToolLine* image = FindLine(*m_object, "image")) {
        const std::string path = std::string("IMAGES\\") + LineValue(image->text);
        if (VfsExists(path.c_str()))
            m_image = GetImage(path.c_str(), nullptr);
    }
    // The current frame stays inside a layout that shrank.
    m_row = std::min(m_row, m_rows - 1);
    m_column = std::min(m_column, m_columns - 1);
    if (m_image) {
        // The picture is cut into the frames that the lines give.
        if (m_image->GetColumns() != m_columns || m_image->GetRows() != m_rows)
            m_image->SetGrid(m_columns, m_rows);
        // ComputeBounds treats pixels of this value as empty.
        m_imageKey = DWORD(m_image->GetParam(IMAGE_PARAM_KEY));
        // The size is that of one frame, not of the whole picture, so it is read after the grid
        // has been set.
        m_frameWidth = m_image->GetWidth();
        m_frameHeight = m_image->GetHeight();
    }
    // One bound rectangle per frame; those of the earlier layout stay.
    const std::size_t count = std::size_t(m_rows) * std::size_t(m_columns);
    if (m_object->bounds.size() != count) {
        const std::size_t kept = std::min(count, m_object->bounds.size());
        m_object->bounds.resize(kept);
        tagToolRect whole;
        whole.left = 0;
        whole.top = 0;
        whole.right = std::int16_t(m_frameWidth - 1);
        whole.bottom = std::int16_t(m_frameHeight - 1);
        m_object->bounds.resize(count, whole);
    }
    RecomputeBoundsEdited();
}

// Worked out afresh from the rectangles: one that differs from the whole frame is enough to set
// the flag, and dragging it back to full size clears it.
void CImageTool::RecomputeBoundsEdited() {
    if (!m_object)
        return;
    m_object->boundsEdited = 0;
    for (const tagToolRect& r : m_object->bounds)
        if (!IsWholeFrame(r, m_frameWidth, m_frameHeight))
            m_object->boundsEdited = 1;
}

// Half of the spare room goes on each side. A frame 40 pixels wider than the area starts 20 pixels
// left of it, so both edges are cut equally.
void CImageTool::CentreView() {
    m_viewOrigin = {std::int16_t((kToolAreaWidth - m_frameWidth) / 2 + kToolAreaLeft),
                    std::int16_t((kToolAreaHeight - m_frameHeight) / 2 + kToolAreaTop)};
}

void CImageTool::Snap() {
    // The object rectangle's corner is the reference point.
    const int x = m_objectRect.right >= m_objectRect.left ? m_objectRect.left : 0;
    const int y = m_objectRect.bottom >= m_objectRect.top ? m_objectRect.top : 0;
    // With the object's corner at 50,80 the origin becomes 142,112, so that corner lands 192,192
    // from the tool's own corner. An empty rectangle counts as corner 0,0.
    m_viewOrigin = {std::int16_t(kSnapAnchor - x), std::int16_t(kSnapAnchor - y)};
    InvalidateArea();
}

void CImageTool::UpdateStatus() {
    std::snprintf(m_status, sizeof m_status, "Current Row = %d,  Current Col = %d%s", m_row, m_column,
                  m_mode == kToolModeBounds ? "  - Bound Edit" : "");
    m_statusCaption->SetText(m_status, TRUE);
}

// Shares m_status and the caption with UpdateStatus, so the message stays until the next selection
// or frame step overwrites it.
void CImageTool::ShowResult(const char* text) {
    std::snprintf(m_status, sizeof m_status, "%s", text);
    m_statusCaption->SetText(m_status, TRUE);
}

// ---- Requests ----

void CImageTool::Ask(DWORD request, const char* text) {
    delete m_dialog;
    // The buffer is filled before the dialog is created, and Answer later reads the reply from it.
    // Text that does not fit is cut.
    std::snprintf(m_text, sizeof m_text, "%s", text ? text : "");
    CDesktop* top = GetDesktop();
    if (top)
        m_dialog = new CToolValueDialog(top, this, request);
}

// Adds up the numbers of the first line with this key. Negative entries count as zero, so 100, -5
// and 50 give 150. The sum is kept in 64 bits and capped, so it cannot wrap around.
std::uint32_t CImageTool::TotalOf(const char* key) const {
    if (!m_object)
        return 0;
    const tagToolLine* line = FindLine(*m_object, key);
    if (!line)
        return 0;
    std::uint64_t total = 0;
    for (std::int32_t v : ParseNumberList(LineValue(line->text), kToolDelayRows))
        total += std::uint64_t(std::max<std::int32_t>(v, 0));
    return std::uint32_t(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

// Uses the row count of the last ReadObjectSettings. When the spread comes back empty, no line is
// added.
void CImageTool::AddSpreadLine(const char* key, std::uint32_t total) {
    const std::string list = SpreadTotal(total, std::uint32_t(m_rows));
    if (list.empty() || !m_object)
        return;
    const std::string text = std::string(key) + " = " + list;
    AppendLine(*m_object, text.c_str());
}

// An old total of zero gives no ratio to scale by, so the line is then left as it is.
void CImageTool::RescaleLine(const char* key, std::uint32_t oldTotal, std::uint32_t newTotal) {
    tagToolLine* line = m_object ? FindLine(*m_object, key) : nullptr;
    if (!line || oldTotal == 0)
        return;
    const std::string text =
        std::string(key) + " = " + RescaleList(LineValue(line->text), oldTotal, newTotal);
    SetLineText(*line, text.c_str());
}

void CImageTool::Answer(DWORD request) {
    switch (request) {
    case kToolEditLine: {
        if (!m_object || !m_line)
            return;
        // A new total rescales the list that spreads it.
        const bool anim = LineBeginsWith(m_line->text, "anim_time") && LineBeginsWith(m_text, "anim_time");
        const bool move = LineBeginsWith(m_line->text, "move_len") && LineBeginsWith(m_text, "move_len");
        // The old total has to be read before SetLineText replaces the text. Changing "anim_time =
        // 400" to "anim_time = 800" then rescales the "delay" line from 400 to 800. This happens
        // only if the key stayed the same and the old total was above zero.
        const std::vector<std::int32_t> before = ParseNumberList(LineValue(m_line->text), 1);
        const std::vector<std::int32_t> after = ParseNumberList(LineValue(m_text), 1);
        if (!SetLineText(*m_line, m_text))
            return;
        if ((anim || move) && !before.empty() && !after.empty() && before[0] > 0 && after[0] >= 0)
            RescaleLine(anim ? "delay" : "step", std::uint32_t(before[0]), std::uint32_t(after[0]));
        tagToolLine* line = m_line;
        ReadObjectSettings();
        FillLineList();
        // Filling the list again removed the mark on the row, so the line is selected once more.
        SelectLine(line);
        return;
    }
    case kToolEditName:
        // A name that is too long is refused as a whole, not cut; the limit leaves room for the
        // closing null.
        if (m_object && std::strlen(m_text) < kToolTextSize) {
            std::memcpy(m_object->name, m_text, std::strlen(m_text) + 1);
            m_objectList->Invalidate(nullptr, TRUE);
        }
        return;
    case kToolNewLine: {
        if (!m_object)
            return;
        tagToolLine* line = AppendLine(*m_object, m_text);
        if (!line)
            return;
        const std::vector<std::int32_t> n = ParseNumberList(LineValue(m_text), 1);
        const std::uint32_t total = n.empty() ? 0 : std::uint32_t(std::max<std::int32_t>(n[0], 0));
        // The spread list is appended before the settings are read, so the new delays take effect
        // at once. The selection stays on the line that was typed, not on the one added for it.
        if (LineBeginsWith(m_text, "anim_time"))
            AddSpreadLine("delay", total);
        else if (LineBeginsWith(m_text, "move_len"))
            AddSpreadLine("step", total);
        ReadObjectSettings();
        FillLineList();
        SelectLine(line);
        return;
    }
    case kToolNewObject: {
        tagToolObject* object = m_objects.Add(m_text);
        if (!object)
            return;
        // SelectObject marks a row by its index, so the new object's row has to exist first.
        FillObjectList();
        SelectObject(object);
        return;
    }
    case kToolBackground: {
        const std::vector<std::int32_t> n = ParseNumberList(m_text, 3);
        // Fewer than three numbers leave the old colour in place. Others are clamped: 300, -5 and
        // 20 become 255, 0 and 20.
        if (n.size() < 3)
            return;
        for (int i = 0; i < 3; ++i)
            m_background[i] = std::clamp<std::int32_t>(n[std::size_t(i)], 0, 255);
        InvalidateArea();
        return;
    }
    case kToolSetFile:
        LoadFile(m_text);
        return;
    default:
        return;
    }
}

// ---- Saving, quitting, frames ----

void CImageTool::Save() {
    if (!m_iniPath[0]) {
        ShowResult(kNoFile);
        return;
    }
    const std::time_t now = std::time(nullptr);
    // localtime returns a shared buffer that a later call may overwrite, so the result is copied
    // at once. If it returns null, the zeroed time is passed on.
    std::tm local = {};
    if (const std::tm* t = std::localtime(&now))
        local = *t;
    switch (SaveToolObjects(m_iniPath, m_objects, local, nullptr)) {
    case EToolSaveResult::Saved:
        ShowResult(kSaved);
        return;
    case EToolSaveResult::BackupFailed:
        ShowResult(kBackupFailed);
        return;
    case EToolSaveResult::NoFile:
        ShowResult(kNoFile);
        return;
    case EToolSaveResult::WriteFailed:
        ShowResult(kWriteFailed);
        return;
    }
}

void CImageTool::Quit() {
    // Fetched first, because after the delete only this local can be used to open the main menu.
    CDesktop* top = GetDesktop();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (top)
        OpenMainMenuScreen(top);
}

// Shrinks the bound rectangle of each frame to the pixels that differ from the image's key colour.
void CImageTool::ComputeBounds() {
    if (!m_object || !m_image || m_frameWidth <= 0 || m_frameHeight <= 0)
        return;
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            // The edges start out inverted. The first filled pixel sets all four, and a frame
            // without one stays inverted, which the test after the loops detects.
            int left = m_frameWidth, top = m_frameHeight, right = -1, bottom = -1;
            for (int y = 0; y < m_frameHeight; ++y)
                for (int x = 0; x < m_frameWidth; ++x) {
                    // GetPixel is given positions in the whole picture. For 64 by 48 frames, pixel
                    // 5,3 of column 2, row 1 is read at 133,51.
                    const std::int32_t pixel =
                        m_image->GetPixel(column * m_frameWidth + x, row * m_frameHeight + y);
                    if (DWORD(pixel) == m_imageKey)
                        continue;
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            // An empty frame keeps its rectangle.
            if (right < left || bottom < top)
                continue;
            tagToolRect& r = m_object->bounds[std::size_t(row * m_columns + column)];
            r = Normalised(left, top, right, bottom);
        }
    // Set directly, so the bounds count as edited even if they all came out as whole frames. The
    // next RecomputeBoundsEdited derives the flag from the rectangles again.
    m_object->boundsEdited = 1;
    InvalidateArea();
}

void CImageTool::ExportFrames() {
    const std::string folder = ExportFolder();
    std::error_code ec;
    // The folder is created inside the condition, and only once the earlier tests have passed. The
    // error code is tested instead of the return value, because that is false for a folder that
    // already exists.
    if (!m_object || !m_image || m_frameWidth <= 0 || m_frameHeight <= 0 || folder.empty() ||
        (std::filesystem::create_directories(folder, ec), ec)) {
        ShowResult(kNotExported);
        return;
    }
    bool ok = true;
    for (int row = 0; row < m_rows && ok; ++row)
        for (int column = 0; column < m_columns && ok; ++column) {
            CBitmap frame;
            const auto* source = reinterpret_cast<const CBitmap*>(m_image->GetParam(IMAGE_PARAM_BITMAP));
            if (!source) {
                ok = false;
                break;
            }
            // Pixel values are copied unconverted, so the new bitmap needs the same kind and equal
            // palette entries. It gets its own copy of the palette. Create returns null on
            // success.
            const int kind = source->GetKind();
            CPalette* palette = source->GetPalette();
            if (frame.Create(m_frameWidth, m_frameHeight, kind, palette ? new CPalette(*palette) : nullptr, 0,
                             0) != nullptr) {
                ok = false;
                break;
            }
            for (int y = 0; y < m_frameHeight; ++y)
                for (int x = 0; x < m_frameWidth; ++x)
                    frame.PutPixel(
                        x, y, DWORD(m_image->GetPixel(column * m_frameWidth + x, row * m_frameHeight + y)));
            // Names stay inside the folder: separators of the object's name
            // become underscores.
            std::string name = m_object->name;
            for (char& c : name)
                if (c == '/' || c == '\\' || c == ':')
                    c = '_';
            // Row and column follow the name directly: row 1, column 2 of "tank" becomes
            // "tank12.bmp".
            const std::string path = folder + name + std::to_string(row) + std::to_string(column) + ".bmp";
            // A null result means the file was written. The first failure ends both loops, and
            // files written before it remain.
            ok = WriteBmpFileWhole(path.c_str(), &frame, FALSE) == nullptr;
        }
    ShowResult(ok ? kExported : kNotExported);
}

// Of move and visible, the one switched on last wins. Switching snap on moves the view at once;
// switching it off leaves the view where it is.
void CImageTool::ToggleMode(std::uint8_t flag) {
    m_flags ^= flag;
    // Move and visible exclude each other.
    if (flag == kToolMove && (m_flags & kToolMove))
        m_flags &= std::uint8_t(~kToolVisible);
    if (flag == kToolVisible && (m_flags & kToolVisible))
        m_flags &= std::uint8_t(~kToolMove);
    if (flag == kToolSnap && (m_flags & kToolSnap))
        Snap();
    Invalidate(nullptr, TRUE);
}

// The mode depends on the switch and the status text on the mode, hence this order.
void CImageTool::SetBoundEdit(bool on) {
    m_boundEdit = on;
    ModeFromLine();
    UpdateStatus();
    InvalidateArea();
}

// The animation keeps itself going: each step posts the message for the next one. Clearing
// m_animating ends it, because the message still under way then returns here without posting
// another. Only the row moves, and the column stays.
void CImageTool::StepAnimation() {
    if (!m_animating)
        return;
    m_row = (m_row + 1) % m_rows;
    UpdateStatus();
    InvalidateArea();
    // Chosen after the step, so it is the time the new row stays visible. With delays of 200 and
    // 0, row 0 stays for 200 ms and row 1 for the default 100 ms.
    const DWORD delay = m_row < kToolDelayRows && m_delays[m_row] ? m_delays[m_row] : kDefaultDelayMs;
    PostMessage(this, kToolAnimationMessage, 0, 0, delay);
}

// ---- Input ----

LRESULT CImageTool::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kToolAnswerMessage:
        Answer(DWORD(msg->wParam));
        return 1;
    case kToolAnimationMessage:
        StepAnimation();
        return 1;
    case LCN_SELECTED: {
        // Takes the focus back after a click in a list, so that the arrow and function keys keep
        // working on the tool.
        if (CDesktop* top = GetDesktop())
            top->SetFocus(this);
        const auto* entry = reinterpret_cast<const tagListEntry*>(msg->lParam);
        if (DWORD(msg->wParam) == kToolObjectListId && entry)
            SelectObject(m_objects.At(int(entry->value1)));
        else if (DWORD(msg->wParam) == kToolLineListId && entry && m_object)
            SelectLine(LineAt(*m_object, int(entry->value1)));
        return 1;
    }
    case LCN_DBLCLK:
        // Edits the current selection; the row in the message is not looked at.
        if (DWORD(msg->wParam) == kToolObjectListId && m_object)
            Ask(kToolEditName, m_object->name);
        else if (DWORD(msg->wParam) == kToolLineListId && m_line)
            Ask(kToolEditLine, m_line->text);
        return 1;
    case BN_CLICKED:
        switch (DWORD(msg->wParam)) {
        case kToolNewObjectId:
            if (m_iniPath[0])
                Ask(kToolNewObject, "");
            return 1;
        case kToolDeleteObjectId:
            if (m_object) {
                // The index is taken before the removal so that the neighbour can be selected.
                // Deleting index 3 of four objects leaves three and selects index 2, the new last
                // one. An emptied list keeps the index at 0 instead of -1.
                const int index = m_objects.IndexOf(m_object);
                m_objects.Remove(m_object);
                m_object = nullptr;
                FillObjectList();
                SelectObject(m_objects.At(std::max(0, std::min(index, m_objects.Count() - 1))));
            }
            return 1;
        case kToolNewLineId:
            if (m_object)
                Ask(kToolNewLine, "");
            return 1;
        case kToolDeleteLineId:
            if (m_object && m_line) {
                RemoveLine(*m_object, m_line);
                // Cleared before ModeFromLine runs, which would otherwise read the text of the
                // removed line.
                m_line = nullptr;
                ReadObjectSettings();
                FillLineList();
                ModeFromLine();
                InvalidateArea();
            }
            return 1;
        case kToolSaveId:
            Save();
            return 1;
        case kToolQuitId:
            // The tool is deleted by this call, so nothing here may use a member afterwards.
            Quit();
            return 1;
        case kToolSnap:
        case kToolTransparent:
        case kToolMove:
        case kToolVisible:
            // For these four buttons the id is the flag bit itself.
            ToggleMode(std::uint8_t(msg->wParam));
            return 1;
        default:
            return 0;
        }
    default:
        return CWindow::OnMessage(msg);
    }
}

void CImageTool::OnKey(DWORD code, WORD high, WORD) {
    if (code != WMSG_KEYDOWN)
        return;
    switch (high) {
    case VK_RETURN:
        // With a single row there is nothing to step through. Pressing the key again stops the
        // animation at the row then shown.
        if (m_rows > 1) {
            m_animating = !m_animating;
            if (m_animating)
                PostMessage(this, kToolAnimationMessage, 0, 0, kDefaultDelayMs);
        }
        return;
    case VK_ESCAPE:
        Ask(kToolSetFile, m_iniPath[0] ? m_iniPath : kDefaultFile);
        return;
    case VK_LEFT:
        // Adding the count minus one steps back without going negative: column 0 of 4 becomes 3.
        m_column = (m_column + m_columns - 1) % m_columns;
        break;
    case VK_RIGHT:
        m_column = (m_column + 1) % m_columns;
        break;
    case VK_UP:
        // While the animation runs it owns the row, so the up and down keys leave it alone.
        if (!m_animating)
            m_row = (m_row + m_rows - 1) % m_rows;
        break;
    case VK_DOWN:
        if (!m_animating)
            m_row = (m_row + 1) % m_rows;
        break;
    case VK_F1:
        m_showObject = !m_showObject;
        ModeFromLine();
        break;
    // Function key codes are consecutive, so this is F2. Further down, + 3 is F4, + 8 is F9 and +
    // 10 is F11.
    case VK_F1 + 1:
        m_showSelection = !m_showSelection;
        ModeFromLine();
        break;
    case VK_F1 + 2:
        m_showCells = !m_showCells;
        break;
    case VK_F1 + 3:
        // SetBoundEdit updates the status and the area itself, so this returns instead of going on
        // to the shared refresh.
        SetBoundEdit(!m_boundEdit);
        return;
    case VK_F1 + 4: {
        char text[64];
        std::snprintf(text, sizeof text, "%d,%d,%d", m_background[0], m_background[1], m_background[2]);
        Ask(kToolBackground, text);
        return;
    }
    case VK_F1 + 8:
        OpenSettings();
        return;
    case VK_F1 + 10:
        ExportFrames();
        return;
    case VK_F12:
        ComputeBounds();
        return;
    default:
        return;
    }
    UpdateStatus();
    InvalidateArea();
}

// A press inside the image area starts a drag, moves preview its effect, and the release hands
// over to FinishDrag. Moves and releases without such a press are ignored.
void CImageTool::OnMouse(DWORD code, const TPoint* point) {
    if (!point)
        return;
    const TRect area = AreaRect();
    CDesktop* top = GetDesktop();
    if (code == WMSG_LBUTTONDOWN) {
        // The keys belong to the tool again after a click on it.
        if (top)
            top->SetFocus(this);
        if (!PtInRect(area, point->x, point->y))
            return;
        m_dragging = true;
        m_dragStart = *point;
        // The view is always moved from this starting origin, so small moves do not add up errors.
        // An origin of 100 with a drag from 300 to 320 gives 120.
        m_dragOriginStart = m_viewOrigin;
        if (top)
            top->SetCapture(this);
        return;
    }
    if (!m_dragging)
        return;
    // While cells are being marked a move has no preview; only the release matters, and it toggles
    // the one cell under it.
    const bool cells = (m_flags & (kToolVisible | kToolMove)) && m_image;
    if (code == WMSG_MOUSEMOVE && !cells) {
        const TPoint from = FramePoint(m_dragStart);
        const TPoint to = FramePoint(*point);
        switch (m_mode) {
        case kToolModeNormal:
            m_viewOrigin = {std::int16_t(m_dragOriginStart.x + point->x - m_dragStart.x),
                            std::int16_t(m_dragOriginStart.y + point->y - m_dragStart.y)};
            break;
        case kToolModeObject:
            m_objectRect = Normalised(from.x, from.y, to.x, to.y);
            break;
        case kToolModeSelection:
            m_selectionRect = Normalised(from.x, from.y, to.x, to.y);
            break;
        case kToolModeBounds:
            if (m_object && !m_object->bounds.empty())
                m_object->bounds[std::size_t(m_row * m_columns + m_column)] =
                    Normalised(from.x, from.y, to.x, to.y);
            break;
        default:
            break;
        }
        InvalidateArea();
        return;
    }
    if (code == WMSG_LBUTTONUP) {
        m_dragging = false;
        // The capture is released only if the tool still holds it, so that one taken by another
        // window is left alone.
        if (top && top->GetCapture() == this)
            top->SetCapture(nullptr);
        FinishDrag(*point);
    }
}

// The visible flag toggles bit 1 and needs a point inside the mask area. The move flag toggles bit
// 2 and needs a point inside the object rectangle.
void CImageTool::ToggleCell(const TPoint& p) {
    if (!m_object)
        return;
    const tagToolRect& a = m_object->maskArea;
    const bool inArea =
        a.right >= a.left && p.x >= a.left && p.x <= a.right && p.y >= a.top && p.y <= a.bottom;
    const tagToolRect& o = m_objectRect;
    const bool inObject =
        o.right >= o.left && p.x >= o.left && p.x <= o.right && p.y >= o.top && p.y <= o.bottom;
    std::uint8_t bit = 0;
    if (m_flags & kToolVisible) {
        if (!inArea)
            return;
        bit = 1;
    } else {
        if (!inObject)
            return;
        bit = 2;
    }
    const int perRow = (a.right - a.left + 1) / kCell;
    // Division rounds towards zero, so a point slightly left of or above the area would also give
    // cell 0. That is why the position itself is tested below. An area narrower than one cell has
    // no cells per row and is refused there too.
    const int cx = (p.x - a.left) / kCell;
    const int cy = (p.y - a.top) / kCell;
    // A point outside the whole cells of the area has no byte.
    if (p.x < a.left || p.y < a.top || cx >= perRow)
        return;
    // With three cells per row, a point 70 pixels right of the area's corner and 40 below it is in
    // column 2, row 1, which is index 5.
    const std::size_t index = std::size_t(cy) * std::size_t(perRow) + std::size_t(cx);
    if (index >= m_object->mask.size())
        return;
    // A second click on the same cell clears the mark, and the other bit is kept.
    m_object->mask[index] ^= bit;
    InvalidateArea();
}

// Makes the result of a drag final. Marking cells takes precedence over the mode; the object and
// selection modes also write their rectangle back into the selected line.
void CImageTool::FinishDrag(const TPoint& at) {
    const TPoint from = FramePoint(m_dragStart);
    const TPoint to = FramePoint(at);
    if ((m_flags & (kToolVisible | kToolMove)) && m_image) {
        ToggleCell(to);
        return;
    }
    char text[kToolTextSize];
    switch (m_mode) {
    case kToolModeNormal:
        if (m_flags & kToolSnap)
            Snap();
        break;
    case kToolModeObject: {
        m_objectRect = Normalised(from.x, from.y, to.x, to.y);
        const int width = m_objectRect.right - m_objectRect.left + 1;
        const int height = m_objectRect.bottom - m_objectRect.top + 1;
        if (m_object) {
            // The area holds whole cells, at least one, so that the cell
            // file's reader takes as many mask bytes as are written.
            const int cellsWide = (width + kCell - 1) / kCell;
            // Sizes are rounded up to whole cells: 70 pixels take three cells, which is 96 pixels.
            const int cellsHigh = (height + kCell - 1) / kCell;
            tagToolRect& a = m_object->maskArea;
            // The area starts at the rectangle's corner taken within one cell, from 0 to 31. The
            // second remainder keeps negative corners in that range: 100 gives 4 and -5 gives 27.
            a.left = std::int16_t(((m_objectRect.left % kCell) + kCell) % kCell);
            a.top = std::int16_t(((m_objectRect.top % kCell) + kCell) % kCell);
            a.right = std::int16_t(a.left + cellsWide * kCell - 1);
            a.bottom = std::int16_t(a.top + cellsHigh * kCell - 1);
            const std::size_t length = std::size_t(cellsWide) * std::size_t(cellsHigh);
            if (length <= kToolMaxMaskLength) {
                // A new object rectangle clears the marks set before.
                m_object->mask.assign(length, 0);
            } else {
                // The mask and its area are reset together, so that the area never describes cells
                // without bytes.
                m_object->mask.clear();
                a = tagToolRect{};
            }
        }
        if (m_flags & kToolSnap)
            Snap();
        // The line holds a position and a size, while the rectangle has inclusive edges: left 10
        // and right 41 are written as 10 with a width of 32.
        std::snprintf(text, sizeof text, "object = %d,%d,%d,%d", m_objectRect.left, m_objectRect.top, width,
                      height);
        if (m_line && SetLineText(*m_line, text))
            m_lineList->Invalidate(nullptr, TRUE);
        break;
    }
    case kToolModeSelection: {
        m_selectionRect = Normalised(from.x, from.y, to.x, to.y);
        std::snprintf(text, sizeof text, "selection = %d,%d,%d,%d", m_selectionRect.left, m_selectionRect.top,
                      m_selectionRect.right - m_selectionRect.left + 1,
                      m_selectionRect.bottom - m_selectionRect.top + 1);
        if (m_line && SetLineText(*m_line, text))
            m_lineList->Invalidate(nullptr, TRUE);
        break;
    }
    case kToolModeBounds:
        if (m_object && !m_object->bounds.empty())
            m_object->bounds[std::size_t(m_row * m_columns + m_column)] =
                Normalised(from.x, from.y, to.x, to.y);
        RecomputeBoundsEdited();
        break;
    default:
        break;
    }
    InvalidateArea();
}

// ---- Painting ----

void CImageTool::Paint(CDC* dc, const TRect* clip) {
    if (m_backgroundImage)
        DrawPicture(dc, m_backgroundImage, m_rect.left, m_rect.top);
    else
        dc->FillRect(&m_rect, 0);
    const TRect area = AreaRect();
    TRect saved;
    // From here the clip is narrowed to the image area. The old one is kept in saved and put back
    // at the end, so no return may be added in between.
    if (!NarrowClip(dc, area, clip, &saved))
        return;
    // A first component below zero means that no background colour has been chosen, and the
    // picture behind stays visible.
    if (m_background[0] >= 0)
        dc->FillRect(&area, PixelOf(dc, DWORD(m_background[0]) << 16 | DWORD(m_background[1]) << 8 |
                                            DWORD(m_background[2])));
    const TPoint at = FrameToScreen(0, 0);
    // Without the transparent flag the frame stands on black, which shows
    // its extent.
    if (m_image && m_frameWidth > 0 && m_frameHeight > 0 && !(m_flags & kToolTransparent)) {
        const TRect box = {at.x, at.y, std::int16_t(at.x + m_frameWidth - 1),
                           std::int16_t(at.y + m_frameHeight - 1)};
        dc->FillRect(&box, 0);
    }
    if (m_image && m_frameWidth > 0 && m_frameHeight > 0) {
        m_image->SetFrame(m_column, m_row);
        m_image->Draw(dc, at.x, at.y, m_frameWidth, m_frameHeight, 0, 0);
    }
    // Skips an empty rectangle, and moves both corners from frame to screen coordinates before
    // drawing.
    const auto frame = [&](const tagToolRect& r, DWORD colour) {
        if (r.right < r.left || r.bottom < r.top)
            return;
        const TPoint a = FrameToScreen(r.left, r.top);
        const TPoint b = FrameToScreen(r.right, r.bottom);
        const TRect box = {a.x, a.y, b.x, b.y};
        dc->DrawFrame(&box, PixelOf(dc, colour), 0xFFFF);
    };
    if (m_object && m_showCells) {
        // Cells whose flags are set show their markers.
        const tagToolRect& a = m_object->maskArea;
        const int perRow = (a.right - a.left + 1) / kCell;
        // This reverses the index sum of ToggleCell: with three cells per row, index 5 is drawn 64
        // pixels right of and 32 below the area's corner. The perRow test also keeps the remainder
        // from dividing by zero.
        for (std::size_t i = 0; perRow > 0 && i < m_object->mask.size(); ++i) {
            const TPoint p = FrameToScreen(a.left + int(i % std::size_t(perRow)) * kCell,
                                           a.top + int(i / std::size_t(perRow)) * kCell);
            if ((m_object->mask[i] & 1) && m_cantDraw)
                DrawPicture(dc, m_cantDraw, p.x, p.y);
            if ((m_object->mask[i] & 2) && m_cantMove)
                DrawPicture(dc, m_cantMove, p.x, p.y);
        }
    }
    if (m_showObject)
        frame(m_objectRect, kObjectColour);
    if (m_showSelection)
        frame(m_selectionRect, kSelectionColour);
    if (m_mode == kToolModeBounds && m_object && !m_object->bounds.empty())
        frame(m_object->bounds[std::size_t(m_row * m_columns + m_column)], kBoundColour);
    dc->SetClipRect(&saved);
}

void CImageTool::PaintOver(CDC* dc, const TRect*) {
    // A toggle that is on shows framed.
    for (int i = 4; i < 8; ++i)
        if (m_buttons[i] && (m_flags & kButtons[i].id)) {
            TRect r = m_buttons[i]->Rect();
            // One pixel is added on each side, so the frame runs around the button and does not
            // cover it.
            r.left = std::int16_t(r.left - 1);
            r.top = std::int16_t(r.top - 1);
            r.right = std::int16_t(r.right + 1);
            r.bottom = std::int16_t(r.bottom + 1);
            dc->DrawFrame(&r, PixelOf(dc, kPressedColour), 0xFFFF);
        }
}

CImageTool* GetImageTool() {
    return g_tool;
}

CWindow* OpenImageToolScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    // Only one tool exists at a time, so an earlier one is closed before the new one registers
    // itself. Deleting null does nothing, so the first opening needs no test.
    delete GetImageTool();
    return new CImageTool(desktop);
}
