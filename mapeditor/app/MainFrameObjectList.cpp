// The main frame's object list window (made on first use, shown and hidden
// by its command, refreshed for every attached map, told of every object the
// map gains or loses) and the object properties command.
#include "mapeditor/app/MainFrame.h"

#include "mapeditor/app/ObjectListWnd.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/Selection.h"

namespace {

// A popup mini frame with a caption and a system menu, not yet visible.
constexpr DWORD kObjectListFrameStyle = 0x80C80100 & ~mfc::WS_VISIBLE;

} // namespace

void CMainFrame::RegisterObjectListCommands() {
    OnCommandEntry(ID_VIEW_OBJECT_LIST, [this] { ToggleObjectList(); });
    OnUpdateEntry(ID_VIEW_OBJECT_LIST, [this](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(m_pObjectList != nullptr && m_pObjectList->IsWindowVisible() ? 1 : 0);
    });
    OnCommandEntry(ID_OBJECT_PROPERTIES, [this] { OnObjectProperties(); });
}

CObjectListDlg* CMainFrame::GetObjectListDlg() const {
    auto* frame = dynamic_cast<CObjectListFrame*>(m_pObjectList);
    return frame != nullptr ? &frame->Dialog() : nullptr;
}

void CMainFrame::ToggleObjectList() {
    if (m_pObjectList == nullptr) {
        auto* frame = new CObjectListFrame;
        const mfc::RECT empty{0, 0, 0, 0};
        if (!frame->Create(nullptr, EditorString(IDS_OBJECT_LIST_TITLE).c_str(), kObjectListFrameStyle, empty,
                           this)) {
            if (frame->GetWidget() != nullptr)
                frame->DestroyWindow();
            else
                delete frame;
            return;
        }
        frame->onClose = [this] { HideObjectList(); };
        frame->CenterWindow(this);
        m_pObjectList = frame;
    }
    m_pObjectList->ShowWindow(m_pObjectList->IsWindowVisible() ? mfc::SW_HIDE : mfc::SW_SHOW);
}

void CMainFrame::DestroyObjectList() {
    if (m_pObjectList == nullptr)
        return;
    mfc::CWnd* frame = m_pObjectList;
    m_pObjectList = nullptr;
    frame->DestroyWindow();
}

void CMainFrame::OnObjectProperties() {
    // No menu state of the Alt key is left behind in the view.
    if (m_wndView.GetWidget() != nullptr)
        m_wndView.SendMessage(mfc::WM_SYSKEYUP, mfc::VK_MENU, 0);
    CQuorEditDoc* doc = m_wndView.GetDocument();
    if (doc == nullptr || !m_wndView.selection || m_wndView.selection->IsEmpty())
        return;
    const std::vector<CVisualObj*> selected = m_wndView.selection->selected;
    doc->OnObjectProperties(selected);
}
