#include "game/ui/frontend/ImageToolDialogs.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/ui/frontend/ImageTool.h"

#include <cstring>

namespace {

const char kBackground[] = "IMAGES\\screens\\S_Tool\\dlg.bmp";
constexpr int kWidth = 360;
constexpr int kHeight = 90;
constexpr TColorRGB kNone = 0xFFFFFFFF;

} // namespace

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

void CToolValueDialog::Confirm() {
    char* text = m_tool ? m_tool->GetTextBuffer() : nullptr;
    // A request without a text is not sent.
    if (!text || !*text)
        return;
    PostMessage(m_tool, kToolAnswerMessage, WPARAM(m_request), 0, 0);
    Close();
}

void CToolValueDialog::Escape() {
    char* text = m_tool ? m_tool->GetTextBuffer() : nullptr;
    if (!text || !*text) {
        Close();
        return;
    }
    std::strncpy(text, m_opened.c_str(), kToolValueMaxLength);
    text[kToolValueMaxLength] = 0;
    m_field->SetText(text);
    m_field->SetCaret(int(std::strlen(text)));
}

void CToolValueDialog::Close() {
    CImageTool* tool = m_tool;
    CDesktop* top = GetDesktop();
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    if (top && tool)
        top->SetFocus(tool);
}

LRESULT CToolValueDialog::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != EBN_KEYUP)
        return CPopupWnd::OnMessage(msg);
    const WORD key = WORD(msg->wParam);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    const bool control = ui.IsKeyDown(VK_CONTROL);
    char* text = m_tool ? m_tool->GetTextBuffer() : nullptr;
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
        Escape();
        return 1;
    }
    return 1;
}
