// The object list: a floating window listing the map's buildings, items,
// resource deposits, ruins or units, filtered by owner and by whether an
// object has a name of its own. Choosing entries selects the objects in the
// map view; its buttons centre the view on the object at the caret, open
// the properties of the selection, delete it (with the select tool) and
// close the window. CObjectListFrame is the floating frame the main frame
// owns; CObjectListDlg, its only child, holds the lists.
#pragma once

#include "compat/mfc/Dialog.h"
#include "compat/mfc/MiniFrame.h"
#include "mapeditor/dialogs/ObjectListModel.h"

#include <functional>
#include <vector>

class CQuorEditDoc;
class CQuorEditView;
class CVisualObj;

class CObjectListDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 223;
    CObjectListDlg();

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    // Enter and Escape do not end the window.
    void OnOK() override {}
    void OnCancel() override {}

    // The document filed or deleted an object: 1 when it passes the filter
    // and its entry was added (removed), else 0.
    int AddObject(CVisualObj* obj);
    int RemoveObject(CVisualObj* obj);
    // Fills the lists again for the current category.
    void Refresh() { Fill(); }

    void OnCategoryChanged();
    void OnListChanged();
    void OnNamedOnly();
    void OnOwnerCheck();
    void OnAllOwners();
    void OnCentre();
    void OnProperties();
    void OnDelete();
    void OnClose();

    // The objects of the active list, in order.
    std::vector<CVisualObj*> Entries() const;
    mfc::CListBox& ActiveList() { return filter.category == OLCAT_UNITS ? m_units : m_others; }
    const mfc::CListBox& ActiveList() const { return filter.category == OLCAT_UNITS ? m_units : m_others; }

    mfc::CComboBox m_categories;
    mfc::CListBox m_units;
    mfc::CListBox m_others;
    CObjectListFilter filter;

private:
    void Fill();
    void ReadOwnerChecks();
    void ShowOwnerChecks();
    void UpdateButtons();
    // The view's selection becomes the chosen entries.
    void SelectInView();
    // The entry at the caret; -1 when the list is empty.
    int CaretIndex() const;
    static CQuorEditView* View();
};

class CObjectListFrame : public mfc::CMiniFrameWnd {
public:
    CObjectListFrame() = default;

    // The frame, then the list dialog inside it (failure: FALSE), the frame
    // sized around it.
    BOOL Create(const char* className, const char* title, DWORD style, const mfc::RECT& rect,
                mfc::CWnd* parent, UINT id = 0) override;
    CObjectListDlg& Dialog() { return m_dlg; }
    // What closing the frame does (the main frame hides it); without one the
    // frame hides itself.
    std::function<void()> onClose;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL DestroyWindow() override;
    void PostNcDestroy() override;

private:
    CObjectListDlg m_dlg;
};
