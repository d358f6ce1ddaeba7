// The main frame's minimap: made hidden with the frame, rebuilt for every
// attached map, shown and hidden by its command, its position kept in the
// settings with the bar layout.
#include "mapeditor/app/MainFrame.h"

#include "mapeditor/app/MiniMap.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"

namespace {

// The profile section name the frame's layout goes under.
constexpr const char* kBarStateSection = "BarState";
// A popup mini frame with a caption and a system menu, not yet visible.
constexpr DWORD kMiniMapFrameStyle = 0x80C80100 & ~mfc::WS_VISIBLE;

} // namespace

void CMainFrame::RegisterMiniMapCommands() {
    OnCommandEntry(ID_VIEW_MINIMAP, [this] { ToggleMiniMap(); });
    OnUpdateEntry(ID_VIEW_MINIMAP, [this](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(m_pMiniMap != nullptr && m_pMiniMap->IsWindowVisible() ? 1 : 0);
    });
}

bool CMainFrame::CreateMiniMap() {
    auto* frame = new CMiniMapFrame;
    const mfc::RECT empty{0, 0, 0, 0};
    if (!frame->Create(nullptr, EditorString(IDS_MINIMAP_TITLE).c_str(), kMiniMapFrameStyle, empty, this)) {
        if (frame->GetWidget() != nullptr)
            frame->DestroyWindow();
        else
            delete frame;
        return false;
    }
    m_pMiniMap = frame;
    frame->onClose = [this] { HideMiniMap(); };
    SetMainMiniMap(&frame->MiniMap());
    frame->MiniMap().Invalidate(FALSE);
    frame->CenterWindow(this);
    return true;
}

void CMainFrame::LoadMiniMapPosition() {
    if (m_pMiniMap != nullptr)
        m_pMiniMap->LoadPosition(kBarStateSection);
}

void CMainFrame::RebuildMiniMap(CQuorEditDoc& doc) {
    if (m_pMiniMap == nullptr)
        return;
    m_pMiniMap->MiniMap().Rebuild(doc);
    m_pMiniMap->MiniMap().Invalidate(FALSE);
    if (m_pMiniMap->IsWindowVisible())
        m_pMiniMap->ShowWindow(mfc::SW_SHOW);
}

void CMainFrame::DestroyMiniMap() {
    if (m_pMiniMap == nullptr)
        return;
    m_pMiniMap->SavePosition(kBarStateSection);
    CMiniMapFrame* frame = m_pMiniMap;
    m_pMiniMap = nullptr;
    frame->DestroyWindow();
}

void CMainFrame::HideMiniMap() {
    if (m_pMiniMap != nullptr)
        m_pMiniMap->ShowWindow(mfc::SW_HIDE);
}

void CMainFrame::ShowMiniMap() {
    if (m_pMiniMap != nullptr)
        m_pMiniMap->ShowWindow(mfc::SW_SHOW);
}

void CMainFrame::ToggleMiniMap() {
    if (m_pMiniMap == nullptr)
        return;
    if (m_pMiniMap->IsWindowVisible())
        HideMiniMap();
    else
        ShowMiniMap();
}
