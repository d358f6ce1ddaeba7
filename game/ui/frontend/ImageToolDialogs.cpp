/*
 * Runs the image tool's two popups, one that asks for a single line of text and one that tunes the
 * random map tables against a live preview. The text popup edits the tool's own buffer in place
 * and posts the request code back, so the tool reads the answer from that buffer once the message
 * arrives. The settings popup keeps its numbers in one generator record: fields are parsed into
 * the record, and the preview is made from the record, so typed text counts only after it has been
 * written. Both popups delete themselves on closing and tell the tool from their destructors.
 */
#include "game/ui/frontend/ImageToolDialogs.h"

#include "compat/VirtualKeys.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "game/platform/gamedata/MapPreview.h"
#include "game/platform/gamedata/TerrainGraphics.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/ui/frontend/ImageTool.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/randommap/LibraryMapSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const char kBackground[] = "IMAGES\\screens\\S_Tool\\dlg.bmp";
constexpr int kWidth = 360;
constexpr int kHeight = 90;
constexpr TColorRGB kNone = 0xFFFFFFFF;

} // namespace

// A request outside the list gets an empty caption, so the dialog still opens without a special
// case.
const char* ToolRequestTitle(DWORD request) {
    switch (request) {
    case kToolEditLine:
        return "EDIT DEFINITION";
    case kToolEditName:
        return "EDIT OBJECT NAME";
    case kToolNewLine:
        return "CREATE NEW DEFINITION";
    case kToolNewObject:
        return "CREATE NEW OBJECT";
    case kToolBackground:
        return "SET BACKGROUND COLOR R,G,B";
    case kToolSetFile:
        return "SET INI FILE";
    default:
        return "";
    }
}

// The tool's buffer must already hold the starting text here, because the field is built straight
// on it.
CToolValueDialog::CToolValueDialog(CWindow* desktop, CImageTool* tool, DWORD request)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_tool(tool), m_request(request) {
    m_background = GetImage(kBackground, nullptr);
    CentreOnScreen(*this, m_background, kWidth, kHeight);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    const TRect titleRect = RectIn(m_rect, 20, 12, kWidth - 21, 32);
    m_title = new CCaptionCtl(this, &titleRect, 0, WS_VISIBLE | WS_TRANSPARENT);
    m_title->SetFont(font, TRUE);
    m_title->SetColors(colour, kNone, kNone, TRUE);
    m_title->SetAlign(CAPTION_CENTRE, TRUE);
    m_title->SetText(ToolRequestTitle(request), TRUE);

    char* text = tool->GetTextBuffer();
    // Keeps a copy of the starting text, since typing overwrites the shared buffer and Escape
    // needs something to go back to.
    m_opened = text;
    const TRect fieldRect = RectIn(m_rect, 24, 44, kWidth - 25, 60);
    m_field = new CEditBox(this, font, &fieldRect, text, kToolValueMaxLength, WS_VISIBLE | EBS_NOTIFY,
                           kToolValueFieldId);
    m_field->SetColors(kNone, colour);
    if (CDesktop* top = GetDesktop()) {
        top->BringChildToTop(this, TRUE);
        top->SetFocus(m_field);
    }
}

CToolValueDialog::~CToolValueDialog() {
    delete m_background;
    if (m_tool)
        m_tool->DialogClosed(this);
}

void CToolValueDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    else
        dc->FillRect(&m_rect, 0);
}

// Hands the text over by leaving it in the tool's buffer and posting only the request code. With
// an empty text the dialog simply stays open.
void CToolValueDialog::Confirm() {
    char* text = m_tool ? m_tool->GetTextBuffer() : nullptr;
    // A request without a text is not sent.
    if (!text || !*text)
        return;
    // Posted before Close, which deletes the dialog and with it m_request.
    PostMessage(m_tool, kToolAnswerMessage, WPARAM(m_request), 0, 0);
    Close();
}

// Works in two stages: a non-empty field goes back to the text it opened with, and only an empty
// field closes the dialog. A dialog opened empty therefore clears on the first Escape and closes
// on the second.
void CToolValueDialog::Escape() {
    char* text = m_tool ? m_tool->GetTextBuffer() : nullptr;
    if (!text || !*text) {
        Close();
        return;
    }
    std::strncpy(text, m_opened.c_str(), kToolValueMaxLength);
    // strncpy adds no terminator when the source fills the whole length, so one is set here. The
    // buffer must hold kToolValueMaxLength + 1 characters.
    text[kToolValueMaxLength] = 0;
    m_field->SetText(text);
    m_field->SetCaret(int(std::strlen(text)));
}

// The tool and desktop pointers are copied first because no member may be read after the delete.
// The focus moves last, once the destructor has told the tool that the dialog is gone.
void CToolValueDialog::Close() {
    CImageTool* tool = m_tool;
    CDesktop* top = GetDesktop();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (top && tool)
        top->SetFocus(tool);
}

// Acts on the field's key-up notifications and consumes every one of them; other messages go to
// the base class.
LRESULT CToolValueDialog::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != EBN_KEYUP)
        return CPopupWnd::OnMessage(msg);
    const WORD key = WORD(msg->wParam);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const bool control = ui.IsKeyDown(VK_CONTROL);
    char* text = m_tool ? m_tool->GetTextBuffer() : nullptr;
    // Ctrl+A and Ctrl+M replace the whole text with a ready-made definition line. Control must
    // still be held when the letter is released, because the check runs on key-up.
    if (control && text && (key == 'A' || key == 'M')) {
        std::strncpy(text, key == 'A' ? "anim_time = 1000" : "move_len = 32", kToolValueMaxLength);
        m_field->SetText(text);
        m_field->SetCaret(int(std::strlen(text)));
        return 1;
    }
    if (key == VK_RETURN) {
        Confirm();
        return 1;
    }
    if (key == VK_ESCAPE) {
        // Escape may delete the dialog, as Confirm may above, so nothing but the return can
        // follow.
        Escape();
        return 1;
    }
    return 1;
}

// ---- The terrain and trees settings ----

// The content's grassland set.
const char kToolSettingsTerrainSet[] = "meadow";

namespace {

const char kSettingsBackground[] = "IMAGES\\screens\\S_Tool\\setdlg.bmp";
constexpr int kSettingsWidth = 800;
constexpr int kSettingsHeight = 600;
constexpr int kTitleLeft = 650;
constexpr int kTitleTop = 65;
constexpr int kLabelLeft = 556;
constexpr int kFieldLeft = 650;
constexpr int kFieldRight = 779;
constexpr int kFieldHeight = 18;
constexpr int kGeneralTop = 100;
constexpr int kValuesTop = 190;
constexpr int kRowStep = 26;
constexpr int kHelpTop = 420;
constexpr int kHelpStep = 18;
// The map the preview starts from.
constexpr WORD kPreviewMapSize = 128;
constexpr BYTE kPreviewPlayers = 2;
// Typed table values stay within 16 bits, so that the generator's products
// of a roughness and a span stay within its integers.
constexpr long long kValueLow = -32768;
constexpr long long kValueHigh = 32767;

const char* const kGeneralLabels[kToolSettingsGeneral] = {"Seed", "Map size", "Map type"};
// The order must match the pointer table in ValueOf, as both are indexed by the field's number
// less the general fields.
const char* const kTerrainLabels[kToolSettingsTerrainValues] = {"Kind A", "Kind B",  "Low",
                                                                "High",   "Rough R", "Rough D"};
const char* const kTreeLabels[kToolSettingsValues] = {"Wood from", "Wood to", "Rough R",    "Rough D",
                                                      "Scatter",   "Density", "Density hi", "High from"};
const char* const kHelp[] = {"PgUp/PgDn: terrain row",  "F9: terrain / trees", "Enter: write a field",
                             "Backspace: make the map", "Delete: new seed",    "Escape: close"};

// The general fields and the table values form two blocks with a gap between them. The third
// general field sits at 100 + 2 * 26 = 152, while the first table value starts at 190.
int FieldTop(int index) {
    return index < kToolSettingsGeneral ? kGeneralTop + index * kRowStep
                                        : kValuesTop + (index - kToolSettingsGeneral) * kRowStep;
}

// A typed number (leading blanks, a sign and digits; anything else ends it,
// and no digits give 0) within [low, high].
long long ParseNumber(const char* text, long long low, long long high) {
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    // Twenty digits at most: the value stays far inside 64 bits before the
    // clamp.
    constexpr long long kLarge = 1000000000000LL;
    // The cap is applied after each digit, so the next product is at most about ten times kLarge
    // and cannot overflow. The cap lies above every limit the callers pass, so it never changes
    // the clamped result.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min(kLarge, value * 10 + (*text - '0'));
    return std::clamp(negative ? -value : value, low, high);
}

} // namespace

CToolSettingsDialog::CToolSettingsDialog(CWindow* desktop, CImageTool* tool)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_tool(tool) {
    m_background = GetImage(kSettingsBackground, nullptr);
    CentreOnScreen(*this, m_background, kSettingsWidth, kSettingsHeight);
    // Remembers whether the terrain set loaded: without it Rebuild makes no map, and the
    // destructor has nothing to free.
    m_terrainLoaded = LoadTerrainGraphics(kToolSettingsTerrainSet, 0) == 0;

    // The generator's record as a map of the set would have it.
    CreateMapStruct(&m_settings, kPreviewMapSize, kPreviewPlayers, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1,
                    0, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0);
    const CLibraryRandomMapSource source;
    m_record.seed = m_settings.seed;
    m_record.mapSize = m_settings.mapSize;
    m_record.style = m_settings.style;
    m_record.rows = source.RandomTerrainRows();
    // A size without an index of its own would give a negative row, so it falls back to row 0.
    m_record.treeRow = std::max(0, RandomMapSizeIndex(m_settings.mapSize));
    m_record.trees = source.RandomTreeRow(m_record.treeRow);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    // Each field edits its own buffer in m_texts. All fields must exist before ShowValues and
    // Rebuild run, since both write into them.
    for (int i = 0; i < kToolSettingsFields; ++i) {
        const TRect r = RectIn(m_rect, kFieldLeft, FieldTop(i), kFieldRight, FieldTop(i) + kFieldHeight - 1);
        m_fields[i] = new CEditBox(this, font, &r, m_texts[i], kToolSettingsFieldLength,
                                   WS_VISIBLE | EBS_NOTIFY, kToolSettingsFieldId + DWORD(i));
        m_fields[i]->SetColors(kNone, colour);
    }
    ShowValues();
    Rebuild();
    if (CDesktop* top = GetDesktop()) {
        top->BringChildToTop(this, TRUE);
        top->SetFocus(this);
    }
}

// The order matters: focus is released before its window dies, the fields go before their buffers,
// and the pictures before the terrain set.
CToolSettingsDialog::~CToolSettingsDialog() {
    // The fields edit the dialog's buffers: they go first.
    if (CDesktop* top = GetDesktop())
        if (top->GetFocus() && (top->GetFocus() == this || top->GetFocus()->GetParent() == this))
            top->SetFocus(nullptr);
    // Relies on a deleted child leaving its parent's list; otherwise the loop would see the same
    // child again.
    while (CWindow* child = GetFirstChild())
        delete child;
    FreePictures();
    delete m_background;
    if (m_terrainLoaded)
        QuorFreeTerrain();
    if (m_tool)
        m_tool->SettingsClosed(this);
}

// Both pointers are reset because Rebuild and Display test them to learn whether a picture exists.
void CToolSettingsDialog::FreePictures() {
    delete m_preview;
    m_preview = nullptr;
    delete m_display;
    m_display = nullptr;
}

CEditBox* CToolSettingsDialog::GetField(int index) const {
    return index >= 0 && index < kToolSettingsFields ? m_fields[index] : nullptr;
}

bool CToolSettingsDialog::IsFieldShown(int index) const {
    const CEditBox* field = GetField(index);
    return field && field->HasStyle(WS_VISIBLE);
}

// Maps a field to the number it edits, in the tree row or in the current terrain row depending on
// the mode. Null means that the field has no value now: a general field, a field past the terrain
// values in terrain mode, or an empty terrain table. ShowValues hides table fields on that answer.
// The pointer goes into the record, so use it before the rows can change.
int* CToolSettingsDialog::ValueOf(int index) {
    const int value = index - kToolSettingsGeneral;
    if (value < 0 || value >= kToolSettingsValues)
        return nullptr;
    if (m_trees)
        return &m_record.trees[std::size_t(value)];
    if (value >= kToolSettingsTerrainValues || m_terrain >= int(m_record.rows.size()))
        return nullptr;
    TRandomTerrainRow& row = m_record.rows[std::size_t(m_terrain)];
    int* const values[kToolSettingsTerrainValues] = {&row.kindA, &row.kindB, &row.low,
                                                     &row.high,  &row.r,     &row.d};
    return values[value];
}

// Refills every field from the record, so typed text that was not written before is lost. It also
// decides which fields are visible.
void CToolSettingsDialog::ShowValues() {
    if (m_trees)
        std::snprintf(m_title, sizeof m_title, "Trees settings");
    else
        std::snprintf(m_title, sizeof m_title, "Terrain %d settings", m_terrain);
    for (int i = 0; i < kToolSettingsFields; ++i) {
        long long value = 0;
        bool shown = true;
        if (i == 0)
            value = m_record.seed;
        else if (i == 1)
            value = m_record.mapSize;
        else if (i == 2)
            value = m_record.style;
        else if (const int* v = ValueOf(i))
            value = *v;
        else
            shown = false;
        if (shown)
            std::snprintf(m_texts[i], sizeof m_texts[i], "%lld", value);
        else
            m_texts[i][0] = 0;
        m_fields[i]->SetText(m_texts[i]);
        if (shown != m_fields[i]->HasStyle(WS_VISIBLE)) {
            // A field about to be hidden must give up the focus first, or the keys would keep
            // going to a field nobody can see.
            if (!shown && GetDesktop() && GetDesktop()->GetFocus() == m_fields[i])
                GetDesktop()->SetFocus(this);
            m_fields[i]->ModifyStyle(shown ? WS_VISIBLE : 0, shown ? 0 : WS_VISIBLE, TRUE);
        }
    }
    Invalidate(nullptr, TRUE);
}

// Parses one field into the record and puts the accepted number back, so the user sees what was
// kept: a map size of "70000" becomes 65535. The preview stays as it is until Rebuild.
void CToolSettingsDialog::WriteField(int index) {
    // A hidden field has an empty text, which would parse as 0.
    if (!IsFieldShown(index))
        return;
    const char* text = m_texts[index];
    long long value = 0;
    if (index == 0)
        m_record.seed = DWORD(value = ParseNumber(text, 0, 0xFFFFFFFFLL));
    else if (index == 1)
        m_record.mapSize = WORD(value = ParseNumber(text, 0, 0xFFFF));
    else if (index == 2)
        m_record.style = BYTE(value = ParseNumber(text, 0, 0xFF));
    else if (int* v = ValueOf(index))
        *v = int(value = ParseNumber(text, kValueLow, kValueHigh));
    else
        return;
    std::snprintf(m_texts[index], sizeof m_texts[index], "%lld", value);
    m_fields[index]->SetText(m_texts[index]);
}

void CToolSettingsDialog::WriteShownFields() {
    for (int i = 0; i < kToolSettingsFields; ++i)
        WriteField(i);
    Invalidate(nullptr, TRUE);
}

void CToolSettingsDialog::StepTerrain(int step) {
    const int count = int(m_record.rows.size());
    if (m_trees || count == 0)
        return;
    // Adding count before the second remainder keeps the row non-negative, since C++ gives -1 % 5
    // = -1. With five rows, stepping back from row 0 gives (-1 + 5) % 5 = 4.
    m_terrain = ((m_terrain + step) % count + count) % count;
    ShowValues();
}

// The mode has to change before ShowValues, which reads it through ValueOf. The terrain row is
// kept, so leaving the trees returns to the same row.
void CToolSettingsDialog::SetTreesMode(bool trees) {
    m_trees = trees;
    ShowValues();
}

// Makes a new map from the record and keeps only its picture. The old pictures go first, so a
// failed attempt leaves no preview and Paint shows a message in its place.
void CToolSettingsDialog::Rebuild() {
    FreePictures();
    tagMapHandle* map = m_terrainLoaded ? CreateRandomMapFrom(&m_settings, m_record) : nullptr;
    if (map) {
        m_preview = BuildMapPreview(map, map->mapSize);
        // The map is closed as soon as the preview is built, so the preview must not refer to its
        // data.
        CloseMapFile(map);
    }
    // Whole-number scaling keeps the map cells equally large. A preview that would fit three and a
    // half times is drawn at scale 3; one wider than the area stays at 1 and is cut off by the
    // size limit in GetPreviewRect and Display.
    if (m_preview)
        m_scale = std::max(1, kToolPreviewSize / m_preview->GetWidth());
    // A zero seed was replaced by the one used.
    std::snprintf(m_texts[0], sizeof m_texts[0], "%lu", static_cast<unsigned long>(m_record.seed));
    m_fields[0]->SetText(m_texts[0]);
    Invalidate(nullptr, TRUE);
}

// Without a preview the rectangle is empty, its right and bottom edges lying before its left and
// top. The side comes from the width alone, so the preview is taken to be square.
TRect CToolSettingsDialog::GetPreviewRect() const {
    if (!m_preview)
        return TRect{1, 1, 0, 0};
    const int side = std::min(kToolPreviewSize, m_preview->GetWidth() * m_scale);
    return RectAt(m_rect, kToolPreviewLeft, kToolPreviewTop, side, side);
}

// Returns the preview enlarged and converted to the given pixel kind. The result is cached until
// another kind is asked for or Rebuild drops the pictures, so ordinary repaints skip the
// conversion. The dialog keeps ownership of the bitmap.
CBitmap* CToolSettingsDialog::Display(int kind) {
    if (!m_preview)
        return nullptr;
    if (m_display && m_display->GetKind() == kind)
        return m_display;
    delete m_display;
    m_display = new CBitmap();
    const int side = std::min(kToolPreviewSize, m_preview->GetWidth() * m_scale);
    // Create reports success with null, so any other result counts as a failure, as does a bitmap
    // without bits.
    if (m_display->Create(side, side, kind, nullptr, 1, 0) != nullptr || !m_display->GetBitsHandle()) {
        delete m_display;
        m_display = nullptr;
        return nullptr;
    }
    CMemoryDC convert(m_display);
    auto* to = static_cast<BYTE*>(LockHandle(m_display->GetBitsHandle()));
    auto* from = static_cast<const BYTE*>(LockHandle(m_preview->GetBitsHandle()));
    if (to && from) {
        const int bytes = m_display->GetBytesPerPixel();
        for (int y = 0; y < side; ++y) {
            // Integer division repeats source pixels: at scale 4, rows 0 to 3 all read source row
            // 0. RowOffset is asked for every row so that the loop does not depend on how either
            // bitmap stores its rows.
            const BYTE* source = from + m_preview->RowOffset(y / m_scale);
            BYTE* row = to + m_display->RowOffset(y);
            for (int x = 0; x < side; ++x) {
                // The preview must hold two-byte pixels with five bits per channel, red highest.
                const WORD p = LoadLE16(source + 2 * (x / m_scale));
                const int r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
                // Copying the top bits into the low ones stretches five bits over the full byte:
                // 31 becomes 248 + 7 = 255, 16 becomes 128 + 4 = 132, and 0 stays 0. A plain shift
                // would leave white at 248.
                const BYTE bgr[3] = {BYTE(b << 3 | b >> 2), BYTE(g << 3 | g >> 2), BYTE(r << 3 | r >> 2)};
                DWORD pixel = 0;
                convert.ColorToPixel(bgr, &pixel);
                WritePixelAt(row + std::ptrdiff_t(x) * bytes, bytes, pixel);
            }
        }
    }
    if (from)
        UnlockHandle(m_preview->GetBitsHandle());
    if (to)
        UnlockHandle(m_display->GetBitsHandle());
    return m_display;
}

void CToolSettingsDialog::Paint(CDC* dc, const TRect*) {
    if (m_background)
        DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    else
        dc->FillRect(&m_rect, 0);
    CBitmap* target = dc->GetBitmap();
    // The conversion happens here because the pixel kind is known only from the bitmap being
    // painted on; without one, 5-5-5 is used.
    if (CBitmap* picture = Display(target ? target->GetKind() : PIXEL_KIND_555)) {
        const TRect at = GetPreviewRect();
        dc->CopyRect(picture, at.left, at.top, picture->GetWidth(), picture->GetHeight(), 0, 0);
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    if (!m_preview)
        DrawTextLine(dc, font, m_rect.left + kToolPreviewLeft + 8, m_rect.top + kToolPreviewTop + 8,
                     "No map from these values", colour);
    DrawTextLine(dc, font, m_rect.left + kTitleLeft, m_rect.top + kTitleTop, m_title, colour);
    for (int i = 0; i < kToolSettingsFields; ++i) {
        // Besides leaving out labels of hidden fields, this keeps the index inside kTerrainLabels,
        // which is shorter than the tree list.
        if (!IsFieldShown(i))
            continue;
        const char* label = i < kToolSettingsGeneral ? kGeneralLabels[i]
                            : m_trees                ? kTreeLabels[i - kToolSettingsGeneral]
                                                     : kTerrainLabels[i - kToolSettingsGeneral];
        DrawTextLine(dc, font, m_rect.left + kLabelLeft, m_rect.top + FieldTop(i) + 2, label, colour);
    }
    for (std::size_t i = 0; i < std::size(kHelp); ++i)
        DrawTextLine(dc, font, m_rect.left + kLabelLeft, m_rect.top + kHelpTop + int(i) * kHelpStep, kHelp[i],
                     colour);
}

// The pointers are saved before the delete for the same reason as in the value dialog's Close.
void CToolSettingsDialog::Close() {
    CImageTool* tool = m_tool;
    CDesktop* top = GetDesktop();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (top && tool)
        top->SetFocus(tool);
}

// Receives keys when the dialog itself has the focus, and also those that OnMessage passes on from
// a field. The key code comes in `high`.
void CToolSettingsDialog::OnKey(DWORD code, WORD high, WORD) {
    if (code != WMSG_KEYDOWN)
        return;
    switch (high) {
    case VK_PRIOR:
        StepTerrain(-1);
        return;
    case VK_NEXT:
        StepTerrain(1);
        return;
    case VK_BACK:
        Rebuild();
        return;
    case VK_DELETE:
        // A zero seed asks the generator to choose one, which Rebuild then shows in the seed
        // field.
        m_record.seed = 0;
        Rebuild();
        return;
    // The function key codes are consecutive, so this is F9, the same key that opens the dialog
    // from the tool.
    case VK_F1 + 8:
        SetTreesMode(!m_trees);
        return;
    case VK_ESCAPE:
        Close();
        return;
    default:
        return;
    }
}

LRESULT CToolSettingsDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case WMSG_LBUTTONDOWN:
        // A press on a field: the field takes the keys itself.
        WriteShownFields();
        return 1;
    case EBN_KEYDOWN: {
        // The keys of the field that has the focus.
        CDesktop* top = GetDesktop();
        int index = -1;
        // Finds the field being typed in by its focus; -1 means none, and Enter then writes
        // nothing.
        for (int i = 0; i < kToolSettingsFields; ++i)
            if (top && top->GetFocus() == m_fields[i])
                index = i;
        switch (WORD(msg->wParam)) {
        case VK_RETURN:
            if (index >= 0) {
                WriteField(index);
                Invalidate(nullptr, TRUE);
            }
            // With the focus back on the dialog, Backspace makes a map again instead of erasing a
            // character.
            if (top)
                top->SetFocus(this);
            return 1;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_ESCAPE:
        case VK_F1 + 8:
            // Only these keys are passed on; Backspace and Delete stay with the field as editing
            // keys. Escape deletes the dialog inside this call, so the return must follow
            // directly.
            OnKey(WMSG_KEYDOWN, WORD(msg->wParam), 0);
            return 1;
        default:
            return 1;
        }
    }
    default:
        return CPopupWnd::OnMessage(msg);
    }
}

// A press on the dialog outside the fields writes what was typed and takes the focus, so that the
// next keys are commands.
void CToolSettingsDialog::OnMouse(DWORD code, const TPoint* point) {
    if (code != WMSG_LBUTTONDOWN || !point)
        return;
    WriteShownFields();
    if (CDesktop* top = GetDesktop())
        top->SetFocus(this);
}
