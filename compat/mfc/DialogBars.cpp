/*
 * Gives a dialog a tool bar above its controls and a status bar below them, both driven by command
 * ids and the resource bundle's strings. Create builds the bars and one action per command;
 * AddAccelerators then hangs shortcuts on those actions or makes button-less ones, so it has to
 * come after Create. Triggered actions go to the dialog as WM_COMMAND, and UpdateCommandStates
 * asks the dialog which of them to enable. Two free functions put a window in a placeholder
 * control's layout slot and set a window's icon.
 */
#include "compat/mfc/DialogBars.h"

#include "compat/mfc/App.h"
#include "compat/mfc/ResourceBundle.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>

namespace mfc {

namespace {

// "Prompt\nTip": one part of a command's string.
QString StringPart(UINT id, int part) {
    // For "Open a file\nOpen", part 0 gives "Open a file" and part 1 gives "Open". Without a
    // newline, part 0 is the whole string, because substr accepts npos as a length, and part 1 is
    // empty. An unknown id gives an empty string for both.
    const std::string* text = AfxGetResourceBundle().FindString(id);
    if (text == nullptr)
        return QString();
    const std::size_t newline = text->find('\n');
    if (part == 0)
        return QString::fromStdString(text->substr(0, newline));
    if (newline == std::string::npos)
        return QString();
    return QString::fromStdString(text->substr(newline + 1, 80));
}

// Finds the layout item that holds `widget`, looking into nested layouts.
QLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
    if (layout == nullptr)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    // indexOf sees only direct items, so nested layouts are searched depth first. An item that
    // holds a widget or a spacer has no layout and passes null, which the check at the top turns
    // into "not found".
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = LayoutHolding(layout->itemAt(i)->layout(), widget))
            return inner;
    return nullptr;
}

// The idle prompt comes back when the mouse leaves the tool bar.
class CLeaveFilter : public QObject {
public:
    CLeaveFilter(QObject* parent, CDialogBars* bars, UINT idle, std::weak_ptr<bool> alive)
        : QObject(parent), m_bars(bars), m_idle(idle), m_alive(std::move(alive)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Leave && !m_alive.expired())
            m_bars->ShowPrompt(m_idle);
        // False lets the tool bar still handle the event itself.
        return false;
    }

private:
    CDialogBars* m_bars;
    UINT m_idle;
    std::weak_ptr<bool> m_alive;
};

} // namespace

CDialogBars::~CDialogBars() {
    // The tool bar and its actions belong to the dialog's widget and can outlive this object.
    // Expiring the weak copies held by the button slots and the leave filter keeps those from
    // calling in afterwards.
    m_alive.reset();
}

// The dialog's widget must already exist and have a box layout; otherwise the answer is FALSE and
// no member has been changed. An id of 0 in `buttons` makes a separator.
BOOL CDialogBars::Create(CDialog* dialog, const std::vector<UINT>& buttons, UINT idlePrompt) {
    QWidget* widget = dialog != nullptr ? dialog->GetWidget() : nullptr;
    auto* layout = widget != nullptr ? qobject_cast<QBoxLayout*>(widget->layout()) : nullptr;
    if (layout == nullptr)
        return FALSE;
    m_dialog = dialog;
    m_idlePrompt = idlePrompt;
    m_toolBar = new QToolBar(widget);
    m_toolBar->setObjectName("toolBar");
    for (UINT id : buttons) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QString text = StringPart(id, 1);
        // A string with no tip part labels the button with its prompt instead.
        if (text.isEmpty())
            text = StringPart(id, 0);
        auto* action = m_toolBar->addAction(text);
        // The command id travels in the action's data, where FindAction and UpdateCommandStates
        // read it back.
        action->setData(id);
        action->setToolTip(text);
        action->setStatusTip(StringPart(id, 0));
        const std::weak_ptr<bool> alive = m_alive;
        QObject::connect(action, &QAction::triggered, action, [dialog, id, alive] {
            if (!alive.expired())
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        });
        QObject::connect(action, &QAction::hovered, action, [this, id, alive] {
            if (!alive.expired())
                ShowPrompt(id);
        });
        m_actions.push_back(action);
    }
    m_toolBar->installEventFilter(new CLeaveFilter(m_toolBar, this, idlePrompt, m_alive));
    layout->insertWidget(0, m_toolBar);
    m_statusBar = new QStatusBar(widget);
    m_statusBar->setObjectName("statusBar");
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);
    ShowPrompt(idlePrompt);
    return TRUE;
}

void CDialogBars::AddAccelerators(UINT id) {
    const std::vector<TAccelerator>* keys = AfxGetResourceBundle().FindAccelerators(id);
    QWidget* widget = m_dialog != nullptr ? m_dialog->GetWidget() : nullptr;
    if (keys == nullptr || widget == nullptr)
        return;
    for (const TAccelerator& key : *keys) {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(key.keys));
        // Key text that Qt cannot parse is skipped; the remaining accelerators are still added.
        if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
            continue;
        // Reusing the button's action ties the shortcut to the button's enabled state. A command
        // without a button gets its own action, kept in m_actions so that UpdateCommandStates
        // covers it too.
        QAction* action = FindAction(key.command);
        if (action == nullptr) {
            action = new QAction(widget);
            action->setData(key.command);
            CDialog* dialog = m_dialog;
            const UINT command = key.command;
            QObject::connect(action, &QAction::triggered, action, [dialog, command] {
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
            });
            m_actions.push_back(action);
        }
        widget->addAction(action);
        action->setShortcutContext(Qt::WindowShortcut);
        // setShortcuts replaces the whole list, so the new key is appended to the existing ones.
        // Two accelerators for one command therefore both work.
        QList<QKeySequence> shortcuts = action->shortcuts();
        shortcuts.push_back(sequence);
        action->setShortcuts(shortcuts);
    }
}

QAction* CDialogBars::FindAction(UINT id) const {
    for (QAction* action : m_actions)
        if (action->data().toUInt() == id)
            return action;
    return nullptr;
}

void CDialogBars::UpdateCommandStates() {
    if (m_dialog == nullptr || m_dialog->GetWidget() == nullptr)
        return;
    for (QAction* action : m_actions) {
        const UINT id = action->data().toUInt();
        CCmdUI ui;
        ui.m_nID = id;
        // The update handler has the first say. If none marks the CCmdUI handled, the action is
        // enabled exactly when the probing CN_COMMAND call returns nonzero.
        m_dialog->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        if (ui.m_bHandled)
            action->setEnabled(ui.m_bEnabled);
        else
            action->setEnabled(m_dialog->OnCmdMsg(id, CN_COMMAND, nullptr, true) != FALSE);
    }
}

BOOL CDialogBars::IsButtonEnabled(UINT id) const {
    QAction* action = FindAction(id);
    return action != nullptr && action->isEnabled() ? TRUE : FALSE;
}

// Also works for commands that have only an accelerator. TRUE means the action was triggered, not
// that the command succeeded.
BOOL CDialogBars::PressButton(UINT id) {
    QAction* action = FindAction(id);
    if (action == nullptr || !action->isEnabled())
        return FALSE;
    action->trigger();
    return TRUE;
}

void CDialogBars::SetStatusText(const char* text) {
    if (m_statusBar != nullptr)
        m_statusBar->showMessage(QString::fromUtf8(text != nullptr ? text : ""));
}

CString CDialogBars::GetStatusText() const {
    return m_statusBar != nullptr ? CString(m_statusBar->currentMessage().toStdString()) : CString();
}

BOOL CDialogBars::ShowPrompt(UINT id) {
    // Without a string for the id, the status bar keeps its present text.
    if (id == 0 || AfxGetResourceBundle().FindString(id) == nullptr)
        return FALSE;
    SetStatusText(StringPart(id, 0).toStdString().c_str());
    return TRUE;
}

void CDialogBars::ShowToolBar(BOOL show) {
    if (m_toolBar != nullptr)
        m_toolBar->setVisible(show != FALSE);
}

void CDialogBars::ShowStatusBar(BOOL show) {
    if (m_statusBar != nullptr)
        m_statusBar->setVisible(show != FALSE);
}

BOOL CDialogBars::IsToolBarVisible() const {
    // isHidden reflects the bar's own state, so a bar that was not hidden counts as visible even
    // while the dialog itself is not on screen.
    return m_toolBar != nullptr && !m_toolBar->isHidden() ? TRUE : FALSE;
}

BOOL CDialogBars::IsStatusBarVisible() const {
    return m_statusBar != nullptr && !m_statusBar->isHidden() ? TRUE : FALSE;
}

BOOL PlaceAtDlgItem(CDialog* dialog, int placeholderId, CWnd* window) {
    CWnd* placeholder = dialog != nullptr ? dialog->GetDlgItem(placeholderId) : nullptr;
    if (placeholder == nullptr || window == nullptr || placeholder->GetWidget() == nullptr ||
        window->GetWidget() == nullptr || dialog->GetWidget() == nullptr)
        return FALSE;
    QLayout* layout = LayoutHolding(dialog->GetWidget()->layout(), placeholder->GetWidget());
    if (layout == nullptr)
        return FALSE;
    QWidget* into = window->GetWidget();
    // Reparenting comes before setTabOrder, which needs both widgets in the same window. It also
    // hides the widget, hence the show() at the end.
    into->setParent(dialog->GetWidget());
    // The window follows the placeholder in the tab order.
    QWidget::setTabOrder(placeholder->GetWidget(), into);
    // replaceWidget hands back the layout item that held the placeholder, and the caller owns it.
    // Deleting the item leaves the placeholder widget alive, so it is hidden separately.
    delete layout->replaceWidget(placeholder->GetWidget(), into);
    placeholder->GetWidget()->hide();
    into->show();
    return TRUE;
}

BOOL SetWndIcon(CWnd* wnd, UINT iconId) {
    const QIcon* icon = LoadIcon(iconId);
    // When any of these is null, the window keeps the icon it had.
    if (wnd == nullptr || wnd->GetWidget() == nullptr || icon == nullptr)
        return FALSE;
    wnd->GetWidget()->setWindowIcon(*icon);
    return TRUE;
}

} // namespace mfc
