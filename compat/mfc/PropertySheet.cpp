/*
 * Runs tabbed pages inside either a modeless widget or a modal dialog. The sheet does not own its
 * pages; each page points back to its sheet, and both destructors undo the link so that either may
 * end first. Tab clicks and SetActivePage calls first ask the active page through OnKillActive,
 * then reach ActivatePage, which makes a page's window on first need. The page list and the tab
 * bar keep the same order, so one index serves both, and m_switching marks tab changes made by the
 * code itself, which the tab handler ignores.
 */
#include "compat/mfc/PropertySheet.h"

#include "compat/mfc/WndPrivate.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace mfc {

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---- Pages ----

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {}

CPropertyPage::~CPropertyPage() {
    if (m_sheet != nullptr)
        m_sheet->ForgetPage(this);
}

// The flag is set again whenever the sheet ends the page's window, because the next window runs
// OnInitDialog afresh.
BOOL CPropertyPage::OnSetActive() {
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

// Nothing is read from the controls here: OnKillActive took the data before the sheet calls this.
void CPropertyPage::OnOK() {
    m_modified = false;
}

void CPropertyPage::OnCancel() {}

CString CPropertyPage::GetCaption() const {
    if (const std::string* text = AfxGetResourceBundle().FindString(m_captionId))
        return CString(*text);
    if (const TDialogTemplate* tmpl = AfxGetResourceBundle().FindDialog(m_templateId))
        return CString(tmpl->caption);
    return CString();
}

// ---- Sheets ----

namespace {

// Qt sends Escape and the close box to reject. Here that becomes the sheet's Cancel command
// instead of closing at once, so the pages get their OnCancel before OnCmdMsg ends the dialog.
class CSheetDialog : public QDialog {
public:
    CSheetDialog(CWnd* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }
    void reject() override {
        if (m_owner != nullptr)
            m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

private:
    CWnd* m_owner;
};

} // namespace

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_captionId(captionId), m_selectPage(selectPage) {
    SetParentWnd(parent);
}

CPropertySheet::~CPropertySheet() {
    for (CPropertyPage* page : m_pages) {
        // A page added to another sheet since then points there, and that link must stay.
        if (page->m_sheet == this)
            page->m_sheet = nullptr;
    }
}

void CPropertySheet::ForgetPage(CPropertyPage* page) {
    const int index = GetPageIndex(page);
    if (index < 0)
        return;
    m_pages.erase(m_pages.begin() + index);
    // When the active page leaves, no page is active and none is chosen in its place. An earlier
    // page leaving shifts the index: active 3 becomes 2 when page 1 goes.
    if (m_active == index)
        m_active = -1;
    else if (m_active > index)
        --m_active;
    if (m_tabs != nullptr) {
        m_switching = true;
        m_tabs->removeTab(index);
        m_switching = false;
    }
}

CString CPropertySheet::GetCaption() const {
    if (!m_title.empty())
        return CString(m_title);
    const std::string* text = AfxGetResourceBundle().FindString(m_captionId);
    return text != nullptr ? CString(*text) : CString();
}

void CPropertySheet::BuildFrame(QWidget* widget) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabBar(widget);
    m_stack = new QStackedWidget(widget);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    for (CPropertyPage* page : m_pages)
        m_tabs->addTab(QString::fromStdString(page->GetCaption().Str()));
    // Connected after the tabs are added, since Qt makes the first tab current by itself and that
    // must not activate a page. With m_tabs as context the connection ends with the tab bar.
    QObject::connect(m_tabs, &QTabBar::currentChanged, m_tabs, [this](int index) {
        if (m_switching || index < 0 || index == m_active)
            return;
        // The user picked a tab: the active page may keep the focus.
        if (!SetActivePage(index)) {
            // The tab bar has already moved when this runs, so a refusal has to move it back to
            // the active page.
            m_switching = true;
            m_tabs->setCurrentIndex(m_active);
            m_switching = false;
        }
    });
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD, DWORD) {
    if (GetWidget() != nullptr)
        return FALSE;
    if (parent == nullptr)
        parent = GetParent();
    auto* widget = new QWidget(parent != nullptr ? parent->GetWidget() : nullptr);
    BuildFrame(widget);
    AttachWidget(widget, parent, 0);
    // A start index past the last page falls back to page 0.
    if (!m_pages.empty())
        ActivatePage(m_selectPage < m_pages.size() ? static_cast<int>(m_selectPage) : 0);
    widget->show();
    return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
    if (GetWidget() != nullptr)
        return -1;
    CWnd* parent = GetParent();
    auto* dialog = new CSheetDialog(this, parent != nullptr ? parent->GetWidget() : nullptr);
    dialog->setWindowTitle(QString::fromStdString(GetCaption().Str()));
    BuildFrame(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", dialog);
    auto* cancel = new QPushButton("Cancel", dialog);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(buttons);
    // The buttons send commands rather than close the dialog, so OnCmdMsg decides what happens and
    // the pages can refuse an OK.
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     [this] { SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    QObject::connect(cancel, &QPushButton::clicked, dialog,
                     [this] { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    AttachWidget(dialog, parent, 0);
    if (!m_pages.empty())
        ActivatePage(m_selectPage < m_pages.size() ? static_cast<int>(m_selectPage) : 0);
    m_modal = true;
    // What DoModal returns is this member, not the answer of exec; it stays IDCANCEL unless
    // OnSheetOK changes it.
    m_result = IDCANCEL;
    dialog->setModal(true);
    dialog->exec();
    m_modal = false;
    // From here on a reject no longer reaches the sheet, so taking the window down cannot send
    // another Cancel.
    dialog->Detach();
    const int result = m_result;
    DestroyWindow();
    return result;
}

// Message handlers get the command first. What is left is the default OK and Cancel, and only for
// a modal sheet, whose widget is the QDialog that the casts below rely on.
BOOL CPropertySheet::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    if (CWnd::OnCmdMsg(id, code, ui, probe))
        return TRUE;
    if (!m_modal || code != static_cast<int>(BN_CLICKED) || (id != IDOK && id != IDCANCEL))
        return FALSE;
    // A probe only asks whether the command would be handled, so it is answered before anything
    // runs.
    if (probe)
        return TRUE;
    if (id == IDOK) {
        OnSheetOK();
    } else {
        for (CPropertyPage* page : m_pages) {
            if (page->GetWidget() != nullptr)
                page->OnCancel();
        }
        m_result = IDCANCEL;
        static_cast<QDialog*>(GetWidget())->done(IDCANCEL);
    }
    return TRUE;
}

// Only the active page is asked, as pages left through SetActivePage have already agreed. Its
// refusal leaves the sheet open and no page gets OnOK.
void CPropertySheet::OnSheetOK() {
    CPropertyPage* active = GetActivePage();
    if (active != nullptr && !active->OnKillActive())
        return;
    for (CPropertyPage* page : m_pages) {
        if (page->GetWidget() != nullptr)
            page->OnOK();
    }
    m_result = IDOK;
    static_cast<QDialog*>(GetWidget())->done(IDOK);
}

// The pages stay in the list, so the sheet can be created or run again and builds their windows
// anew.
void CPropertySheet::EndPages() {
    for (CPropertyPage* page : m_pages) {
        if (page->GetWidget() != nullptr)
            page->DestroyWindow();
        page->m_firstSetActive = true;
    }
    m_active = -1;
}

BOOL CPropertySheet::DestroyWindow() {
    if (GetWidget() == nullptr)
        return FALSE;
    // Page windows go first, while the stack that holds them still exists. The two pointers are
    // cleared because the tab bar and stack end with the sheet's widget; a null m_tabs then tells
    // AddPage and RemovePage that there is no frame.
    EndPages();
    m_tabs = nullptr;
    m_stack = nullptr;
    return CWnd::DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page == nullptr || GetPageIndex(page) >= 0)
        return;
    m_pages.push_back(page);
    page->m_sheet = this;
    page->SetParentWnd(this);
    // Without a frame the page is only listed; BuildFrame adds its tab later.
    if (m_tabs == nullptr)
        return;
    m_switching = true;
    m_tabs->addTab(QString::fromStdString(page->GetCaption().Str()));
    m_tabs->setCurrentIndex(m_active);
    m_switching = false;
    if (m_active < 0)
        ActivatePage(static_cast<int>(m_pages.size()) - 1);
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    // An unknown page gives -1, which the index version ignores.
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[index];
    if (index == m_active) {
        const int count = GetPageCount();
        // The neighbour is activated before the erase, so its index is still in the old numbering:
        // with pages 0 to 2 and page 1 active, page 2 becomes active and m_active drops to 1
        // afterwards. The leaving page is not asked through OnKillActive.
        if (count > 1 && GetWidget() != nullptr)
            ActivatePage(index + 1 < count ? index + 1 : index - 1);
        else
            m_active = -1;
    }
    if (page->GetWidget() != nullptr)
        page->DestroyWindow();
    page->m_firstSetActive = true;
    page->m_sheet = nullptr;
    m_pages.erase(m_pages.begin() + index);
    if (m_active > index)
        --m_active;
    if (m_tabs != nullptr) {
        m_switching = true;
        m_tabs->removeTab(index);
        // Qt picks its own current tab on removal, so the bar is set to m_active again.
        m_tabs->setCurrentIndex(m_active);
        m_switching = false;
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[index] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_pages[i] == page)
            return i;
    }
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_active);
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (index == m_active)
        return TRUE;
    // Before there is a window the choice is only remembered as the page to start with.
    if (GetWidget() == nullptr) {
        m_selectPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (CPropertyPage* active = GetActivePage(); active != nullptr && !active->OnKillActive())
        return FALSE;
    return ActivatePage(index);
}

// Needs a valid index and a built frame, and does not ask the page that was active; SetActivePage
// does that.
BOOL CPropertySheet::ActivatePage(int index) {
    CPropertyPage* page = m_pages[index];
    if (page->GetWidget() == nullptr) {
        if (!page->CreateFromTemplate(this, true))
            return FALSE;
        m_stack->addWidget(page->GetWidget());
        page->SendMessage(WM_INITDIALOG);
        page->OnInitDialog();
    }
    m_active = index;
    // Looked up again because the initialisation handlers may have ended the window.
    if (page->GetWidget() != nullptr)
        m_stack->setCurrentWidget(page->GetWidget());
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    // m_active has already moved, so the page finds itself active when it asks the sheet.
    return page->OnSetActive();
}

} // namespace mfc
