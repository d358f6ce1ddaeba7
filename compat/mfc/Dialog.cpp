/*
 * Builds Qt dialogs from resource templates, runs them modally or modelessly, and moves values
 * between their controls and the program's variables. CreateFromTemplate makes a widget and a
 * wrapper for each control in the template; DoModal and Create then send WM_INITDIALOG and call
 * OnInitDialog, which fills the controls through UpdateData(FALSE). OK, Cancel, Escape and the
 * close box arrive as WM_COMMAND, and OnCmdMsg passes them to OnOK or OnCancel unless a handler
 * takes them first. OnOK reads the controls back with UpdateData(TRUE); a refused value throws
 * CUserException, which UpdateData catches, and the dialog stays open.
 */
#include "compat/mfc/Dialog.h"

#include "compat/mfc/Providers.h"
#include "compat/mfc/WndPrivate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace mfc {

namespace {

// A check box whose three-state form steps as the system's does on a click:
// cleared, checked, indeterminate, cleared again.
class CCheckBoxWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {
        if (!isTristate()) {
            QCheckBox::nextCheckState();
            return;
        }
        // Qt's own cycle for a three-state box goes from cleared to indeterminate and then to
        // checked, so the steps are set out here.
        switch (checkState()) {
        case Qt::Unchecked:
            setCheckState(Qt::Checked);
            break;
        case Qt::Checked:
            setCheckState(Qt::PartiallyChecked);
            break;
        default:
            setCheckState(Qt::Unchecked);
            break;
        }
    }
};

// The Qt dialog of a CDialog: Escape and the close box are the dialog's
// cancel command; its end is the window's decision.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

    // QDialog calls this for Escape and for its close box. The base version isn't called, so the
    // dialog stays open unless the command's handler ends it, as OnCancel does through EndDialog.
    // After Detach it does nothing.
    void reject() override {
        if (m_owner != nullptr)
            m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    void accept() override {
        if (m_owner != nullptr)
            m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

protected:
    // A dialog that grows (a larger page shown) stays on its screen.
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        if (!isVisible() || screen() == nullptr)
            return;
        const QRect room = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        // On a screen whose right edge is at 1919, a frame that reaches 1999 moves left by 80. The
        // left and top limits come last, so a dialog larger than the screen keeps its top left
        // corner in view.
        QPoint to = frame.topLeft();
        if (frame.right() > room.right())
            to.rx() -= frame.right() - room.right();
        if (frame.bottom() > room.bottom())
            to.ry() -= frame.bottom() - room.bottom();
        to.rx() = std::max(to.x(), room.left());
        to.ry() = std::max(to.y(), room.top());
        if (to != frame.topLeft())
            move(to);
    }

private:
    CDialog* m_owner;
};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The class picked here decides which exchange functions work on a control: they find it by
// dynamic_cast, so DDX_Check, say, skips a control that isn't a CButton. A frame has no class of
// its own and gets a plain CStatic.
std::unique_ptr<CWnd> WrapperFor(EControlKind kind) {
    switch (kind) {
    case EControlKind::Button:
    case EControlKind::Check:
    case EControlKind::Radio:
        return std::make_unique<CButton>();
    case EControlKind::Edit:
        return std::make_unique<CEdit>();
    case EControlKind::List:
        return std::make_unique<CListBox>();
    case EControlKind::CheckList:
        return std::make_unique<CCheckListBox>();
    case EControlKind::Combo:
        return std::make_unique<CComboBox>();
    case EControlKind::Spin:
        return std::make_unique<CSpinButtonCtrl>();
    case EControlKind::Static:
    case EControlKind::Group:
        return std::make_unique<CStatic>();
    case EControlKind::Frame:
        break;
    }
    auto plain = std::make_unique<CStatic>();
    return plain;
}

QWidget* MakeWidget(const TControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
    case EControlKind::Static:
        return new QLabel(Text(c.label), parent);
    case EControlKind::Group: {
        auto* label = new QLabel(Text(c.label), parent);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    }
    case EControlKind::Button: {
        auto* button = new QPushButton(Text(c.label), parent);
        // Push buttons in a QDialog are auto-default unless told otherwise, and one that has the
        // focus would then answer Enter in place of the button marked kCtlDefault.
        button->setAutoDefault(false);
        button->setDefault((c.options & kCtlDefault) != 0);
        return button;
    }
    case EControlKind::Check: {
        auto* box = new CCheckBoxWidget(Text(c.label), parent);
        box->setTristate((c.options & kCtlTriState) != 0);
        return box;
    }
    case EControlKind::Radio: {
        auto* radio = new QRadioButton(Text(c.label), parent);
        // Auto-exclusive buttons with the same parent form one group. The radio buttons of a
        // dialog share it as their parent, so the grouping is left to the QButtonGroup objects
        // made in CreateFromTemplate.
        radio->setAutoExclusive(false);
        return radio;
    }
    case EControlKind::Edit: {
        if (c.options & kCtlMultiLine) {
            auto* plain = new QPlainTextEdit(parent);
            plain->setReadOnly((c.options & kCtlReadOnly) != 0);
            plain->setTabChangesFocus(true);
            return plain;
        }
        auto* line = new QLineEdit(parent);
        if (c.limit > 0)
            line->setMaxLength(c.limit);
        // A field that shares its line with other controls is not squeezed
        // below the room for a short text (up to its own length), so that
        // the text it holds shows whole rather than scrolled to its end.
        const int characters = std::min(c.limit > 0 ? c.limit : 12, 16);
        const int room = line->fontMetrics().horizontalAdvance(QString(characters, QChar('x'))) + 12;
        line->setMinimumWidth(std::min(room, line->sizeHint().width()));
        line->setReadOnly((c.options & kCtlReadOnly) != 0);
        if (c.options & kCtlPassword)
            line->setEchoMode(QLineEdit::Password);
        // The validator lets digits through and nothing else, so a minus sign can't be typed. The
        // line edit owns it.
        if (c.options & kCtlNumber)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
        return line;
    }
    case EControlKind::List:
    case EControlKind::CheckList: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode((c.options & kCtlMultiSel) ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
        // CListBox::AddString reads this property to find the place of a new entry; the widget
        // doesn't sort by itself.
        list->setProperty("sorted", (c.options & kCtlSort) != 0);
        return list;
    }
    case EControlKind::Combo: {
        auto* combo = new QComboBox(parent);
        combo->setEditable((c.options & kCtlDropDown) != 0);
        // Without NoInsert, Enter in an editable box would add the typed text to the entries.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setProperty("sorted", (c.options & kCtlSort) != 0);
        if (combo->lineEdit() != nullptr && c.limit > 0)
            combo->lineEdit()->setMaxLength(c.limit);
        return combo;
    }
    case EControlKind::Spin: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(c.minimum, c.maximum);
        return spin;
    }
    case EControlKind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        return frame;
    }
    }
    return new QWidget(parent);
}

// Kinds whose widget doesn't show the template's label. CreateFromTemplate puts it in a QLabel
// beside them.
bool TakesLabel(EControlKind kind) {
    return kind == EControlKind::Edit || kind == EControlKind::List || kind == EControlKind::CheckList ||
           kind == EControlKind::Combo || kind == EControlKind::Spin;
}

// True when the text marks a letter with '&' ("&&" is a plain '&').
bool HasMnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return true;
        // Steps over the second '&' of a pair, so "A&&B" has no mnemonic while "&&&X" does: a
        // plain '&' and then a marked X. A single '&' at the very end marks nothing.
        ++i;
    }
    return false;
}

// Drops each marker and keeps the character after it: "Sa&ve" becomes "Save" and "A && B" becomes
// "A & B". It serves a label without a buddy, in which Qt shows '&' as it stands.
QString WithoutMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Buttons that go to the row at the foot of the dialog, wherever the template lists them. Column
// and same-line marks don't apply to them.
bool IsEndButton(const TControlTemplate& c) {
    return c.kind == EControlKind::Button && (c.id == IDOK || c.id == IDCANCEL || c.id == 9);
}

// A whole number in [lowest, highest], surrounded by blanks at most.
bool ParseWhole(const CString& text, long long lowest, long long highest, long long& value) {
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return false;
    // strtoll leaves errno alone when it succeeds, so an old value would look like an overflow if
    // it weren't cleared. A character left at end refuses texts such as "12x" or "1.5", and value
    // is written only when every test has passed.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(trimmed.GetString(), &end, 10);
    if (errno != 0 || *end != 0 || v < lowest || v > highest)
        return false;
    value = v;
    return true;
}

// Works on long long, which holds the ranges of all the types passed in. "300" for a BYTE is
// therefore compared with 255 before the cast and not cut to 44.
template <class T>
void ExchangeNumber(CDataExchange* dx, int id, T& value, long long lowest, long long highest) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (control == nullptr)
        return;
    if (!dx->m_bSaveAndValidate) {
        control->SetWindowText(std::to_string(static_cast<long long>(value)).c_str());
        return;
    }
    long long number = 0;
    if (!ParseWhole(control->GetWindowText(), lowest, highest, number)) {
        AfxMessageBox("Please enter a whole number.", MB_OK | MB_ICONWARNING);
        // Fail throws, so a refused text doesn't reach the assignment and value keeps what it
        // held.
        dx->Fail();
    }
    value = static_cast<T>(number);
}

} // namespace

// ---- Data exchange ----

CWnd* CDataExchange::PrepareCtrl(int id) {
    // The id is kept even when the control isn't found. Fail and DDV_MaxChars act on the last id,
    // so a DDV_ call belongs right after the DDX_ call for its control.
    m_idLastControl = id;
    return m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

// Puts the user back at the control, with an edit's text selected so that typing replaces it. The
// exception then ends DoDataExchange: variables handled before it are already changed, those after
// it are not.
void CDataExchange::Fail() {
    if (m_pDlgWnd != nullptr) {
        if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            control->SetFocus();
            if (auto* edit = dynamic_cast<CEdit*>(control))
                edit->SetSel(0, -1);
        }
    }
    throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (control == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    ExchangeNumber(dx, id, value, INT_MIN, INT_MAX);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    ExchangeNumber(dx, id, value, 0, UINT_MAX);
}
void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    ExchangeNumber(dx, id, value, 0, 255);
}
void DDX_Text(CDataExchange* dx, int id, short& value) {
    ExchangeNumber(dx, id, value, SHRT_MIN, SHRT_MAX);
}
void DDX_Text(CDataExchange* dx, int id, WORD& value) {
    ExchangeNumber(dx, id, value, 0, 65535);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    auto* button = dynamic_cast<CButton*>(dx->PrepareCtrl(id));
    if (button == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        value = button->GetCheck();
    else
        button->SetCheck(value < 0 || value > 2 ? 0 : value);
}

std::vector<CWnd*> RadioGroup(const CWnd* dialog, int firstId) {
    std::vector<CWnd*> group;
    CWnd* first = dialog != nullptr ? dialog->GetDlgItem(firstId) : nullptr;
    if (first == nullptr || qobject_cast<QRadioButton*>(first->GetWidget()) == nullptr)
        return group;
    // CreateFromTemplate sets the property. buttons() lists the buttons in the order they were
    // added, which is the template's, so a position in the result is the number DDX_Radio
    // exchanges, whichever button of the group firstId names.
    auto* buttons = first->GetWidget()->property("radioGroup").value<QButtonGroup*>();
    if (buttons == nullptr)
        return {first};
    for (QAbstractButton* b : buttons->buttons()) {
        if (CWnd* wnd = CWnd::FromWidget(b))
            group.push_back(wnd);
    }
    return group;
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    dx->PrepareCtrl(id);
    const std::vector<CWnd*> group = RadioGroup(dx->m_pDlgWnd, id);
    if (dx->m_bSaveAndValidate) {
        // -1 stands for none checked. With three buttons and the last one checked, value becomes
        // 2.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i) {
            if (static_cast<CButton*>(group[i])->GetCheck() != 0)
                value = static_cast<int>(i);
        }
        return;
    }
    for (size_t i = 0; i < group.size(); ++i)
        static_cast<CButton*>(group[i])->SetCheck(static_cast<int>(i) == value ? 1 : 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (list == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (combo == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (combo == nullptr)
        return;
    if (dx->m_bSaveAndValidate) {
        combo->GetWindowText(value);
        return;
    }
    // The search ignores case, so a value of "arial" selects an entry "Arial" and the box shows
    // the entry's spelling. A value with no entry is set as text.
    const int index = combo->FindStringExact(-1, value);
    if (index >= 0)
        combo->SetCurSel(index);
    else
        combo->SetWindowText(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // DoDataExchange runs on every UpdateData, so a control that is already attached is left
    // alone.
    if (control.GetWidget() != nullptr)
        return;
    control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
    // When the controls are filled, the limit is set on the control itself; when they are read,
    // the length is checked. The control is the one from the DDX_ call before.
    CWnd* control = dx->m_pDlgWnd != nullptr ? dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl) : nullptr;
    if (!dx->m_bSaveAndValidate) {
        if (auto* edit = dynamic_cast<CEdit*>(control))
            edit->LimitText(count);
        else if (auto* combo = dynamic_cast<CComboBox*>(control))
            combo->LimitText(count);
        return;
    }
    if (value.GetLength() > count) {
        CString message;
        message.Format("Please enter no more than %d characters.", count);
        AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        dx->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    message.Format("Please enter a whole number from %d to %d.", minimum, maximum);
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    dx->Fail();
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum) {
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    message.Format("Please enter a whole number from %u to %u.", minimum, maximum);
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    dx->Fail();
}

// ---- Dialogs ----

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parentWnd(parent) {}

CDialog::~CDialog() {
    // Detach comes first: a command from the Qt dialog while it is being torn down would otherwise
    // reach an object whose destructor is already running.
    if (m_dialog != nullptr)
        static_cast<CDialogWidget*>(m_dialog.data())->Detach();
    ReleaseWidget();
}

BOOL CDialog::DestroyWindow() {
    // The Qt dialog may outlive this call (deleted later); from here it no
    // longer speaks to this object.
    if (m_dialog != nullptr && GetWidget() == m_dialog)
        static_cast<CDialogWidget*>(m_dialog.data())->Detach();
    return CWnd::DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(CWnd* parent, bool child) {
    if (GetWidget() != nullptr)
        return FALSE;
    const TDialogTemplate* tmpl = AfxGetResourceBundle().FindDialog(m_templateId);
    if (tmpl == nullptr)
        return FALSE;
    QWidget* widget = nullptr;
    QWidget* parentWidget = parent != nullptr ? parent->GetWidget() : nullptr;
    if (child) {
        widget = new QWidget(parentWidget);
        m_dialog = nullptr;
    } else {
        m_dialog = new CDialogWidget(this, parentWidget);
        m_dialog->setWindowTitle(Text(tmpl->caption));
        widget = m_dialog;
    }
    auto* outer = new QVBoxLayout(widget);
    // The controls stand in columns side by side, each a grid of label and
    // control rows from the top; a template without column marks has one.
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    QGridLayout* grid = nullptr;
    // Finishes the grid so far by letting its control column take the spare width, then opens a
    // new one. The stretch under the grid keeps its rows at the top when another column is taller.
    // The last grid gets its column stretch after the loop.
    auto newColumn = [&] {
        if (grid != nullptr)
            grid->setColumnStretch(1, 1);
        auto* column = new QVBoxLayout;
        grid = new QGridLayout;
        column->addLayout(grid);
        column->addStretch(1);
        columns->addLayout(column, 1);
    };
    newColumn();
    // Filled during the loop but added to the layout after it, so it lands below the columns; its
    // leading stretch pushes the buttons to the right.
    auto* endRow = new QHBoxLayout;
    endRow->addStretch(1);
    if (tmpl->width > 0)
        widget->setMinimumWidth(tmpl->width);

    AttachWidget(widget, parent, m_templateId);
    m_controls.clear();
    int row = 0;
    QHBoxLayout* buttonRow = nullptr;
    QButtonGroup* radios = nullptr;
    QWidget* previous = nullptr;
    // The last control placed on a line of its own, and the line it shares
    // with the controls marked to follow it.
    QWidget* lastWidget = nullptr;
    QHBoxLayout* line = nullptr;
    int lastRow = 0;
    int lastColumn = 0;
    int lastSpan = 2;
    QLabel* pendingBuddy = nullptr;
    for (const TControlTemplate& c : tmpl->controls) {
        if ((c.options & kCtlColumn) != 0 && !IsEndButton(c)) {
            // row, buttonRow, lastWidget and line all refer to the grid being filled, so they
            // start afresh. radios is left as it is: a radio group may go on into the next column.
            newColumn();
            row = 0;
            buttonRow = nullptr;
            lastWidget = nullptr;
            line = nullptr;
        }
        QWidget* w = MakeWidget(c, widget);
        // A text's mnemonic takes the focus to the next control that can
        // have it, as the letter of a label does.
        if (pendingBuddy != nullptr && w->focusPolicy() != Qt::NoFocus && c.kind != EControlKind::Static &&
            c.kind != EControlKind::Group) {
            pendingBuddy->setBuddy(w);
            pendingBuddy = nullptr;
        }
        if ((c.kind == EControlKind::Static || c.kind == EControlKind::Group) && HasMnemonic(c.label))
            pendingBuddy = static_cast<QLabel*>(w);
        if (c.width > 0 || c.height > 0)
            w->setMinimumSize(c.width, c.height);
        // A radio button joins the current group unless it carries kCtlGroup, which starts a new
        // one. On another kind of control the mark ends the group: radios A and B, a marked edit,
        // then radio C give {A, B} and {C}. An unmarked control in between changes nothing.
        if (c.kind == EControlKind::Radio) {
            if (radios == nullptr || (c.options & kCtlGroup) != 0) {
                radios = new QButtonGroup(widget);
                radios->setExclusive(true);
            }
            radios->addButton(static_cast<QRadioButton*>(w));
            w->setProperty("radioGroup", QVariant::fromValue(radios));
        } else if (c.options & kCtlGroup) {
            radios = nullptr;
        }
        // Push buttons listed one after another share a row; any other control closes it.
        if (c.kind != EControlKind::Button || IsEndButton(c))
            buttonRow = nullptr;
        if ((c.options & kCtlNext) != 0 && lastWidget != nullptr && !IsEndButton(c)) {
            // On the line of the control before: that control moves into a
            // row of its own cell the first time.
            buttonRow = nullptr;
            if (line == nullptr) {
                grid->removeWidget(lastWidget);
                line = new QHBoxLayout;
                line->addWidget(lastWidget);
                line->addStretch(1);
                grid->addLayout(line, lastRow, lastColumn, 1, lastSpan);
            }
            // The stretch stays last because things go in at count() - 1. A line holding [A,
            // stretch] has count 2: the label goes in at 1 and the control at 2, giving [A, label,
            // control, stretch].
            if (TakesLabel(c.kind) && !c.label.empty()) {
                auto* label = new QLabel(Text(c.label), widget);
                label->setBuddy(w);
                line->insertWidget(line->count() - 1, label);
            }
            line->insertWidget(line->count() - 1, w);
        } else if (IsEndButton(c)) {
            endRow->addWidget(w);
        } else if (c.kind == EControlKind::Button) {
            lastWidget = nullptr;
            line = nullptr;
            if (buttonRow == nullptr) {
                buttonRow = new QHBoxLayout;
                grid->addLayout(buttonRow, row++, 0, 1, 2);
            }
            buttonRow->addWidget(w);
        } else if (TakesLabel(c.kind) && !c.label.empty()) {
            auto* label = new QLabel(Text(c.label), widget);
            label->setBuddy(w);
            grid->addWidget(label, row, 0);
            // lastRow, lastColumn and lastSpan remember the cell, in case the next control is
            // marked to share it. A labelled control has column 1 alone; one without a label has
            // both columns, from 0.
            lastWidget = w;
            lastRow = row;
            lastColumn = 1;
            lastSpan = 1;
            line = nullptr;
            grid->addWidget(w, row++, 1);
        } else {
            lastWidget = w;
            lastRow = row;
            lastColumn = 0;
            lastSpan = 2;
            line = nullptr;
            grid->addWidget(w, row++, 0, 1, 2);
        }
        // Tab goes through the controls in template order, skipping those that can't take the
        // focus.
        if (previous != nullptr && w->focusPolicy() != Qt::NoFocus)
            QWidget::setTabOrder(previous, w);
        if (w->focusPolicy() != Qt::NoFocus)
            previous = w;
        if (c.options & kCtlDisabled)
            w->setEnabled(false);
        if (c.options & kCtlHidden)
            w->setVisible(false);
        m_controls.push_back(WrapperFor(c.kind));
        m_controls.back()->AttachControl(w, this, static_cast<UINT>(c.id));
    }
    grid->setColumnStretch(1, 1);
    outer->addLayout(endRow);
    // A mnemonic with no control after it is shown without its marker.
    if (pendingBuddy != nullptr)
        pendingBuddy->setText(WithoutMnemonic(pendingBuddy->text()));
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(m_parentWnd, false))
        return -1;
    m_modal = true;
    m_result = IDCANCEL;
    SendMessage(WM_INITDIALOG);
    OnInitDialog();
    QDialog* dialog = m_dialog;
    // A handler may have destroyed the window during initialisation; there is nothing to run then.
    // exec returns once EndDialog calls done.
    if (dialog != nullptr && GetWidget() == dialog) {
        UpdateSizeLimits();
        dialog->setModal(true);
        dialog->exec();
    }
    m_modal = false;
    const int result = m_result;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_parentWnd = parent;
    const TDialogTemplate* tmpl = AfxGetResourceBundle().FindDialog(templateId);
    // A child dialog needs the window it sits in.
    const bool child = tmpl != nullptr && tmpl->child && parent != nullptr && parent->GetWidget() != nullptr;
    if (!CreateFromTemplate(parent, child))
        return FALSE;
    SendMessage(WM_INITDIALOG);
    // Either step runs the program's code, which may destroy the window, so it is looked for again
    // after each. The window is shown last, with its controls already filled.
    if (GetWidget() == nullptr)
        return FALSE;
    OnInitDialog();
    if (GetWidget() == nullptr)
        return FALSE;
    UpdateSizeLimits();
    GetWidget()->show();
    return TRUE;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    // A modal dialog leaves exec in DoModal, which returns m_result. A modeless one is just
    // hidden: its window and controls stay until DestroyWindow.
    if (m_modal && m_dialog != nullptr && GetWidget() == m_dialog)
        m_dialog->done(result);
    else if (GetWidget() != nullptr)
        GetWidget()->hide();
}

// FALSE means that a CUserException, such as the one from Fail, broke off the exchange. Other
// exceptions pass through to the caller.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    // The base class looks for a handler first, so a derived dialog can replace what IDOK and
    // IDCANCEL do by default.
    if (CWnd::OnCmdMsg(id, code, ui, probe))
        return TRUE;
    if (code != static_cast<int>(BN_CLICKED) || (id != IDOK && id != IDCANCEL))
        return FALSE;
    // A probe asks whether the command would be handled; nothing is carried out.
    if (probe)
        return TRUE;
    if (id == IDOK)
        OnOK();
    else
        OnCancel();
    return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The close box is the cancel command.
    if (message == WM_CLOSE) {
        // Sent as a command and not as a direct call of OnCancel, so a handler for IDCANCEL sees
        // the close box too.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control == nullptr)
        return;
    control->SetFocus();
    if (auto* edit = dynamic_cast<CEdit*>(control))
        edit->SetSel(0, -1);
}

void CDialog::SetDlgItemText(int id, const char* text) {
    if (CWnd* control = GetDlgItem(id))
        control->SetWindowText(text);
}

CString CDialog::GetDlgItemText(int id) const {
    CWnd* control = GetDlgItem(id);
    return control != nullptr ? control->GetWindowText() : CString();
}

void CDialog::SetDlgItemInt(int id, int value) {
    SetDlgItemText(id, std::to_string(value).c_str());
}

void CDialog::CheckDlgButton(int id, int check) {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
        button->SetCheck(check);
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
    return button != nullptr ? static_cast<UINT>(button->GetCheck()) : 0;
}

// Goes through the ids from first to last, so a group needs consecutive ones. For first 10, last
// 12 and checked 11 it clears 10, checks 11 and clears 12; ids with no button are passed over.
void CDialog::CheckRadioButton(int first, int last, int checked) {
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == checked ? 1 : 0);
}

} // namespace mfc
