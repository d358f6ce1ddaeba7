// CToolValueDialog: the image definition tool's one-line request. It edits
// the tool's text buffer under a title that names the request; Enter with a
// text answers the tool (kToolAnswerMessage with the request) and closes,
// Escape restores the text it opened with or, on an empty field, closes
// without an answer. Ctrl+A and Ctrl+M put the two usual timing lines into
// the field. Closing gives the keyboard back to the tool.
#pragma once

#include "game/platform/windows/toolkit/PopupWnd.h"

#include <string>

class CCaptionCtl;
class CEditBox;
class CImage;
class CImageTool;

constexpr int kToolValueMaxLength = 255;
constexpr DWORD kToolValueFieldId = 76473714;

// The title of a request; "" for an unknown one.
const char* ToolRequestTitle(DWORD request);

class CToolValueDialog : public CPopupWnd {
public:
    CToolValueDialog(CWindow* desktop, CImageTool* tool, DWORD request);
    ~CToolValueDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The field's key notifications.
    LRESULT OnMessage(tagWndMsg* msg) override;

    void Confirm();
    void Escape();
    void Close();

    DWORD GetRequest() const { return m_request; }
    CEditBox* GetField() const { return m_field; }

private:
    CImageTool* m_tool;
    DWORD m_request;
    std::string m_opened;
    CImage* m_background = nullptr;
    CCaptionCtl* m_title = nullptr;
    CEditBox* m_field = nullptr;
};
