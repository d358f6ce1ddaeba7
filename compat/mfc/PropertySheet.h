// Property sheets and pages. A page's window is made when the page first
// becomes active and ends when the page is removed (or the sheet ends), so a
// page added again runs its initialisation again.
#pragma once

#include "compat/mfc/Dialog.h"

class QStackedWidget;
class QTabBar;

namespace mfc {

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);
    // A page that ends while in a sheet leaves it.
    ~CPropertyPage() override;

    // The page becomes active: the default shows the data again (after the
    // first time, when OnInitDialog already did). FALSE refuses.
    virtual BOOL OnSetActive();
    // The page stops being active: the default takes the data from the
    // controls; FALSE keeps the page active.
    virtual BOOL OnKillActive();
    // The sheet's OK and Cancel, for every page whose window exists.
    void OnOK() override;
    void OnCancel() override;
    void SetModified(BOOL changed = TRUE) { m_modified = changed != FALSE; }
    bool IsModified() const { return m_modified; }

    // The tab's text: the caption string, else the template's caption.
    CString GetCaption() const;
    CPropertySheet* GetSheet() const { return m_sheet; }

private:
    friend class CPropertySheet;
    UINT m_captionId;
    CPropertySheet* m_sheet = nullptr;
    bool m_firstSetActive = true;
    bool m_modified = false;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(UINT captionId = 0, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // A modeless sheet inside `parent` (tabs and pages, no buttons).
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = 0, DWORD exStyle = 0);
    // A modal sheet with OK and Cancel; returns IDOK or IDCANCEL.
    virtual INT_PTR DoModal();

    void AddPage(CPropertyPage* page);
    // Removal ends the page's window; when the page was active, the next
    // page (or the one before) becomes active first.
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // Makes the page active after the active page lets go; FALSE when the
    // active page keeps the focus or the new page refuses.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    CString GetCaption() const;
    // A caption given as text instead of the caption string.
    void SetTitle(const char* text) { m_title = text != nullptr ? text : ""; }

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe = false) override;
    // Ends every page's window, then the sheet's.
    BOOL DestroyWindow() override;

private:
    friend class CPropertyPage;
    // Drops a page that is ending, without asking anything of it.
    void ForgetPage(CPropertyPage* page);
    void BuildFrame(QWidget* widget);
    // Shows the page at `index` (making its window when needed) and asks it
    // to become active; its answer is returned.
    BOOL ActivatePage(int index);
    void EndPages();
    void OnSheetOK();

    UINT m_captionId;
    std::string m_title;
    UINT m_selectPage;
    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    bool m_modal = false;
    int m_result = IDCANCEL;
    bool m_switching = false;
};

} // namespace mfc
