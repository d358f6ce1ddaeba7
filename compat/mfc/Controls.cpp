/*
 * Carries the calls and notifications of MFC controls over to Qt widgets. For controls the user
 * works with, BindWidget connects the widget's signals, and for edits and combo boxes its focus
 * events, to NotifyParent with the matching code. The other methods look the widget up through
 * GetWidget on each call and give an error value or do nothing when it isn't of the class they
 * need. Methods that add or remove entries, set checks or move a spin's number hold a CQuiet
 * meanwhile. Item values, last check states, the sorting mark and a multi-line edit's limit live
 * in the widget itself.
 */
#include "compat/mfc/Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>

#include <algorithm>
#include <functional>

namespace mfc {

namespace {

QString Text(const char* text) {
    return QString::fromUtf8(text != nullptr ? text : "");
}

// The role that holds a list entry's value. CCheckListBox keeps its last check state under
// Qt::UserRole + 2, so the two numbers must stay apart. Combo boxes don't use this role: their
// values sit under Qt::UserRole, the default of setItemData.
constexpr int kDataRole = Qt::UserRole + 1;
// Dynamic property on a QPlainTextEdit, which has no length limit of its own. CEdit::LimitText
// writes it and TrimToLimit reads it; while it is unset it reads as 0, which means no limit.
constexpr const char* kMaxLengthProperty = "quorMaxLength";

// A multi-line edit keeps at most its limit of characters, as a one-line
// edit does: what goes past it is cut from the end. True when it cut.
bool TrimToLimit(QPlainTextEdit* plain) {
    const int limit = plain->property(kMaxLengthProperty).toInt();
    const QString text = plain->toPlainText();
    if (limit <= 0 || text.size() <= limit)
        return false;
    // setPlainText sends the caret back to the start, so its place is noted first and capped at
    // the limit. With a limit of 5, "abcdefg" with the caret at 7 becomes "abcde" with the caret
    // at 5.
    const int position = std::min(plain->textCursor().position(), limit);
    // Without the blocker setPlainText would emit textChanged and enter the handler in
    // CEdit::BindWidget again from inside itself, and a cut made by LimitText would look like an
    // edit.
    const QSignalBlocker quiet(plain);
    plain->setPlainText(text.left(limit));
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(position);
    plain->setTextCursor(cursor);
    return true;
}

// Where a new entry of a sorted list goes: after every entry that sorts
// before or equal to it, compared without regard to case.
int SortedIndex(int count, const std::function<QString(int)>& at, const QString& text) {
    // Walks from the front, so the entries must already be in this order. Adding "banana" to
    // "apple", "Banana", "cherry" passes the first two and gives 2; a text that sorts after
    // everything gives count, which appends.
    int index = 0;
    while (index < count && QString::compare(at(index), text, Qt::CaseInsensitive) <= 0)
        ++index;
    return index;
}

// Tells an edit's parent when the edit gets or loses the keyboard focus.
class CFocusNotifier : public QObject {
public:
    CFocusNotifier(QObject* parent, std::function<void(UINT)> notify)
        : QObject(parent), m_notify(std::move(notify)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            m_notify(EN_SETFOCUS);
        else if (event->type() == QEvent::FocusOut)
            m_notify(EN_KILLFOCUS);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(UINT)> m_notify;
};

} // namespace

// ---- Static ----

void CStatic::BindWidget(QWidget* widget) {
    // A CStatic can also stand on a frame, which is no QLabel and takes no colours here.
    // ApplyColors finds the label through GetWidget, so the widget must already be attached.
    if (qobject_cast<QLabel*>(widget) != nullptr)
        ApplyColors();
}

void CStatic::ApplyColors() {
    auto* label = qobject_cast<QLabel*>(GetWidget());
    if (label == nullptr)
        return;
    // The device context just carries colours: it starts with the system's button colours, a
    // handler may change its text colour, and what it then holds is read back below.
    CDC dc;
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    // The control's own answer (reflection) wins over the parent's.
    const CBrush* brush = CtlColor(&dc, WM_CTLCOLORSTATIC);
    if (brush == nullptr && GetParent() != nullptr)
        brush = GetParent()->OnCtlColor(&dc, this, WM_CTLCOLORSTATIC);
    QPalette palette = label->palette();
    const COLORREF text = dc.GetTextColor();
    palette.setColor(QPalette::WindowText, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    // The background follows the brush alone. Without one the label isn't filled, and what lies
    // behind it shows through.
    if (brush != nullptr) {
        const COLORREF back = brush->GetColor();
        palette.setColor(QPalette::Window, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
        label->setAutoFillBackground(true);
    } else {
        label->setAutoFillBackground(false);
    }
    label->setPalette(palette);
}

// ---- Buttons ----

void CButton::BindWidget(QWidget* widget) {
    // The lambda holds this, so it is tied to BindingContext(): Qt drops the connection when that
    // object is destroyed. The other controls bind the same way.
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button == nullptr)
        return;
    // `clicked` comes from the user (or a click made like one), never from
    // setChecked.
    QObject::connect(button, &QAbstractButton::clicked, BindingContext(),
                     [this] { NotifyParent(BN_CLICKED); });
}

void CButton::SetIcon(const QIcon* icon) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget()))
        button->setIcon(icon != nullptr ? *icon : QIcon());
}

void CButton::SetButtonStyle(UINT style) {
    auto* box = qobject_cast<QCheckBox*>(GetWidget());
    if (box == nullptr)
        return;
    CQuiet quiet(this);
    const bool triState = style == BS_AUTO3STATE;
    // setTristate(false) would leave the state as it is, so an indeterminate box is cleared before
    // it loses its third state. Any style but BS_AUTO3STATE makes an ordinary box.
    if (!triState && box->checkState() == Qt::PartiallyChecked)
        box->setCheckState(Qt::Unchecked);
    box->setTristate(triState);
}

int CButton::GetCheck() const {
    // A check box is asked first because isChecked can't tell indeterminate from checked; it
    // answers true for both.
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        switch (box->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
        }
    }
    auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    return button != nullptr && button->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check) {
    CQuiet quiet(this);
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        // Qt makes a box three-state when it is set to PartiallyChecked, so 2 is passed on only to
        // a box that already is; an ordinary box takes 2 as checked.
        if (check == 2 && box->isTristate())
            box->setCheckState(Qt::PartiallyChecked);
        else
            box->setCheckState(check != 0 ? Qt::Checked : Qt::Unchecked);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget())) {
        if (!button->isCheckable())
            return;
        // A radio button of an exclusive group may be cleared too, leaving
        // none of the group checked.
        QButtonGroup* group = button->group();
        const bool exclusive = group != nullptr && group->exclusive();
        // An exclusive QButtonGroup refuses to uncheck its checked button, so exclusivity is
        // lifted for the one call and then restored. DDX_Radio depends on this to show a value of
        // -1.
        if (exclusive && check == 0)
            group->setExclusive(false);
        button->setChecked(check != 0);
        if (exclusive && check == 0)
            group->setExclusive(true);
    }
}

// ---- Edits ----

void CEdit::BindWidget(QWidget* widget) {
    widget->installEventFilter(
        new CFocusNotifier(BindingContext(), [this](UINT code) { NotifyParent(code); }));
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(line, &QLineEdit::textEdited, BindingContext(), [this] { NotifyParent(EN_CHANGE); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        // QPlainTextEdit has no signal for typing alone; textChanged also follows changes by the
        // program, which is why ReplaceSel holds a CQuiet. The text is trimmed before the parent
        // hears of it, so a handler of EN_CHANGE reads text within the limit.
        QObject::connect(plain, &QPlainTextEdit::textChanged, BindingContext(), [this, plain] {
            TrimToLimit(plain);
            NotifyParent(EN_CHANGE);
        });
    }
}

void CEdit::LimitText(int count) {
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
        // 32767 is QLineEdit's own default maximum, so a count of 0 or less puts that default
        // back.
        line->setMaxLength(count > 0 ? count : 32767);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        plain->setProperty(kMaxLengthProperty, count > 0 ? count : 0);
        TrimToLimit(plain);
    }
}

namespace {

// A position in a multi-line edit's text as the program reads it (every line
// break a CR LF pair) becomes the widget's position, whose breaks are one
// character: the CRs before it are not counted. A position inside a pair
// stands before it; one past the end stands at the end.
int WidgetPosition(const QPlainTextEdit& plain, int position) {
    const QString text = plain.toPlainText();
    int widget = 0;
    // In "ab\ncd", read by the program as "ab\r\ncd", position 4 passes a, b and the break
    // (counted 1, 2, 4) and gives widget position 3, before c. Position 3 lies inside the pair:
    // the break would raise counted to 4, so the loop stops at 2.
    for (int counted = 0; counted < position && widget < text.size(); ++widget) {
        counted += text[widget] == QLatin1Char('\n') ? 2 : 1;
        if (counted > position)
            break;
    }
    return widget;
}

} // namespace

void CEdit::SetSel(int start, int end) {
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget())) {
        // setSelection wants a length rather than an end: start 2 with end -1 on a text of 7
        // characters selects 7 - 2 = 5.
        if (start == 0 && end == -1)
            line->selectAll();
        else if (start < 0)
            line->deselect();
        else
            line->setSelection(start, (end < 0 ? line->text().size() : end) - start);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        QTextCursor cursor = plain->textCursor();
        if (start == 0 && end == -1) {
            cursor.select(QTextCursor::Document);
        } else if (start < 0) {
            cursor.clearSelection();
        } else {
            const int last = static_cast<int>(plain->toPlainText().size());
            // The first setPosition moves the anchor and the caret, the second the caret alone, so
            // the caret comes to stand at the end position. last is already a widget position and
            // needs no conversion.
            cursor.setPosition(WidgetPosition(*plain, start));
            cursor.setPosition(end < 0 ? last : WidgetPosition(*plain, end), QTextCursor::KeepAnchor);
        }
        plain->setTextCursor(cursor);
    }
}

void CEdit::ReplaceSel(const char* text) {
    // The insertion is the program's change, so it is kept quiet. Line breaks in the widget are
    // single characters, hence CR LF pairs are reduced to LF before they go in.
    CQuiet quiet(this);
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()))
        line->insert(Text(text));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(GetWidget()))
        plain->insertPlainText(Text(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

int CEdit::GetLineCount() const {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(GetWidget()))
        return plain->blockCount();
    return GetWidget() != nullptr ? 1 : 0;
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()))
        line->setReadOnly(readOnly != FALSE);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(GetWidget()))
        plain->setReadOnly(readOnly != FALSE);
}

// ---- List boxes ----

namespace {

QListWidget* List(const CWnd* wnd) {
    return qobject_cast<QListWidget*>(wnd->GetWidget());
}

} // namespace

void CListBox::BindWidget(QWidget* widget) {
    auto* list = qobject_cast<QListWidget*>(widget);
    if (list == nullptr)
        return;
    QObject::connect(list, &QListWidget::itemSelectionChanged, BindingContext(),
                     [this] { NotifyParent(LBN_SELCHANGE); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, BindingContext(),
                     [this] { NotifyParent(LBN_DBLCLK); });
}

int CListBox::AddString(const char* text) {
    QListWidget* list = List(this);
    if (list == nullptr)
        return LB_ERR;
    CQuiet quiet(this);
    // The sorting mark is set when the widget is made from its template. The place is worked out
    // here and not by QListWidget, so InsertString can still put an entry anywhere.
    int index = list->count();
    if (list->property("sorted").toBool())
        index = SortedIndex(
            list->count(), [list](int i) { return list->item(i)->text(); }, Text(text));
    return InsertString(index, text);
}

int CListBox::InsertString(int index, const char* text) {
    QListWidget* list = List(this);
    if (list == nullptr || index > list->count())
        return LB_ERR;
    CQuiet quiet(this);
    if (index < 0)
        index = list->count();
    auto* item = new QListWidgetItem(Text(text));
    item->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
    list->insertItem(index, item);
    return index;
}

int CListBox::DeleteString(int index) {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return LB_ERR;
    CQuiet quiet(this);
    // takeItem gives up the list's ownership, so the item has to be deleted here.
    delete list->takeItem(index);
    return list->count();
}

void CListBox::ResetContent() {
    if (QListWidget* list = List(this)) {
        CQuiet quiet(this);
        list->clear();
    }
}

int CListBox::GetCount() const {
    QListWidget* list = List(this);
    return list != nullptr ? list->count() : 0;
}

int CListBox::GetCurSel() const {
    QListWidget* list = List(this);
    if (list == nullptr)
        return LB_ERR;
    // The current row and the selection are separate in Qt: a row can be current without being
    // selected. A single-selection list therefore answers from the selection.
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? LB_ERR : list->row(selected.front());
    }
    // In a multiple-selection list: the entry with the caret.
    return list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int index) {
    QListWidget* list = List(this);
    if (list == nullptr)
        return LB_ERR;
    CQuiet quiet(this);
    // An index out of range clears the selection in either case, but only -1 counts as a request
    // for that and returns 0. The current row is reset too, since GetCurSel reads it in a
    // multiple-selection list.
    if (!Valid(index)) {
        list->clearSelection();
        list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return index == -1 ? 0 : LB_ERR;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(index));
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return LB_ERR;
    text = CString(list->item(index)->text().toStdString());
    return text.GetLength();
}

int CListBox::GetTextLen(int index) const {
    CString text;
    return GetText(index, text);
}

int CListBox::FindStringExact(int startAfter, const char* text) const {
    QListWidget* list = List(this);
    if (list == nullptr)
        return LB_ERR;
    const int count = list->count();
    const QString wanted = Text(text);
    // Starts after startAfter, wraps round and tries startAfter itself last. With 3 entries and
    // startAfter 1 the order is 2, 0, 1; with -1 it is 0, 1, 2. An empty list skips the loop, so
    // the remainder by 0 is not reached.
    for (int step = 1; step <= count; ++step) {
        const int i = ((startAfter < 0 ? -1 : startAfter) + step) % count;
        if (QString::compare(list->item(i)->text(), wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return LB_ERR;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return LB_ERR;
    list->item(index)->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(list->item(index)->data(kDataRole).toULongLong());
}

int CListBox::SetSel(int index, BOOL select) {
    QListWidget* list = List(this);
    if (list == nullptr || (index != -1 && !Valid(index)))
        return LB_ERR;
    CQuiet quiet(this);
    if (index == -1) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(select != FALSE);
    } else {
        list->item(index)->setSelected(select != FALSE);
    }
    return 0;
}

int CListBox::GetSel(int index) const {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return LB_ERR;
    return list->item(index)->isSelected() ? 1 : 0;
}

int CListBox::GetSelCount() const {
    QListWidget* list = List(this);
    return list != nullptr ? static_cast<int>(list->selectedItems().size()) : LB_ERR;
}

int CListBox::GetSelItems(int maxItems, int* items) const {
    QListWidget* list = List(this);
    if (list == nullptr)
        return LB_ERR;
    // Writes indices in ascending order and stops at maxItems, so items needs room for that many.
    // The return is the number written, which can be less than GetSelCount.
    int n = 0;
    for (int i = 0; i < list->count() && n < maxItems; ++i) {
        if (list->item(i)->isSelected())
            items[n++] = i;
    }
    return n;
}

int CListBox::SetTopIndex(int index) {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return LB_ERR;
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}

int CListBox::GetTopIndex() const {
    QListWidget* list = List(this);
    if (list == nullptr || list->count() == 0)
        return 0;
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

// Nothing is reserved: QListWidget grows as entries come, so the request is simply confirmed.
int CListBox::InitStorage(int items, UINT) {
    return items;
}

// ---- Check lists ----

void CCheckListBox::BindWidget(QWidget* widget) {
    CListBox::BindWidget(widget);
    auto* list = qobject_cast<QListWidget*>(widget);
    if (list == nullptr)
        return;
    // itemChanged also follows changes of text and item values. Storing the new state emits it
    // once more, from inside this handler; by then the stored and shown states agree and the
    // nested call returns at once. An entry without a stored state reads as 0, which equals
    // Qt::Unchecked.
    QObject::connect(list, &QListWidget::itemChanged, BindingContext(), [this](QListWidgetItem* item) {
        // Only a change of the check: the last check state is kept per entry.
        const int state = item->checkState();
        if (item->data(Qt::UserRole + 2).toInt() == state)
            return;
        item->setData(Qt::UserRole + 2, state);
        NotifyParent(CLBN_CHKCHANGE);
    });
}

// An entry shows no check box until its check state is first set, so a check of 0 is what makes an
// empty box appear.
void CCheckListBox::SetCheck(int index, int check) {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return;
    CQuiet quiet(this);
    QListWidgetItem* item = list->item(index);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const Qt::CheckState state = check == 2 ? Qt::PartiallyChecked : check != 0 ? Qt::Checked : Qt::Unchecked;
    // The state is stored before it is shown, so the itemChanged that setCheckState emits finds
    // nothing new. The other way round, the handler would see a difference.
    item->setData(Qt::UserRole + 2, static_cast<int>(state));
    item->setCheckState(state);
}

int CCheckListBox::GetCheck(int index) const {
    QListWidget* list = List(this);
    if (list == nullptr || !Valid(index))
        return LB_ERR;
    switch (list->item(index)->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// ---- Combo boxes ----

namespace {

QComboBox* Combo(const CWnd* wnd) {
    return qobject_cast<QComboBox*>(wnd->GetWidget());
}

} // namespace

void CComboBox::BindWidget(QWidget* widget) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (combo == nullptr)
        return;
    // `activated` is the user's choice only.
    QObject::connect(combo, &QComboBox::activated, BindingContext(), [this] { NotifyParent(CBN_SELCHANGE); });
    combo->installEventFilter(new CFocusNotifier(BindingContext(), [this](UINT code) {
        NotifyParent(code == EN_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
    }));
    // Only an editable box has a line edit, so the box must be made editable before it is bound
    // for CBN_EDITCHANGE to be sent.
    if (combo->lineEdit() != nullptr)
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, BindingContext(),
                         [this] { NotifyParent(CBN_EDITCHANGE); });
}

int CComboBox::AddString(const char* text) {
    QComboBox* combo = Combo(this);
    if (combo == nullptr)
        return CB_ERR;
    int index = combo->count();
    if (combo->property("sorted").toBool())
        index = SortedIndex(
            combo->count(), [combo](int i) { return combo->itemText(i); }, Text(text));
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, const char* text) {
    QComboBox* combo = Combo(this);
    if (combo == nullptr || index > combo->count())
        return CB_ERR;
    CQuiet quiet(this);
    if (index < 0)
        index = combo->count();
    // Qt makes the first entry put into an empty box the current one. The index is noted before
    // the insertion so that a box without a choice stays without one.
    const int selected = combo->currentIndex();
    combo->insertItem(index, Text(text), QVariant::fromValue<qulonglong>(0));
    // A combo box shows no entry until one is chosen.
    if (selected < 0)
        combo->setCurrentIndex(-1);
    return index;
}

int CComboBox::DeleteString(int index) {
    QComboBox* combo = Combo(this);
    if (combo == nullptr || !Valid(index))
        return CB_ERR;
    CQuiet quiet(this);
    combo->removeItem(index);
    return combo->count();
}

void CComboBox::ResetContent() {
    if (QComboBox* combo = Combo(this)) {
        CQuiet quiet(this);
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    QComboBox* combo = Combo(this);
    return combo != nullptr ? combo->count() : 0;
}

int CComboBox::GetCurSel() const {
    QComboBox* combo = Combo(this);
    return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    QComboBox* combo = Combo(this);
    if (combo == nullptr)
        return CB_ERR;
    CQuiet quiet(this);
    // Unlike a list box, a combo box answers CB_ERR for -1 too, though the choice is cleared as
    // asked.
    if (!Valid(index)) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const {
    QComboBox* combo = Combo(this);
    if (combo == nullptr || !Valid(index))
        return CB_ERR;
    text = CString(combo->itemText(index).toStdString());
    return text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const {
    CString text;
    return GetLBText(index, text);
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
    QComboBox* combo = Combo(this);
    if (combo == nullptr)
        return CB_ERR;
    const int count = combo->count();
    const QString wanted = Text(text);
    for (int step = 1; step <= count; ++step) {
        const int i = ((startAfter < 0 ? -1 : startAfter) + step) % count;
        if (QString::compare(combo->itemText(i), wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return CB_ERR;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    QComboBox* combo = Combo(this);
    if (combo == nullptr || !Valid(index))
        return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    QComboBox* combo = Combo(this);
    if (combo == nullptr || !Valid(index))
        return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(combo->itemData(index).toULongLong());
}

BOOL CComboBox::LimitText(int count) {
    QComboBox* combo = Combo(this);
    if (combo == nullptr || combo->lineEdit() == nullptr)
        return FALSE;
    combo->lineEdit()->setMaxLength(count > 0 ? count : 32767);
    return TRUE;
}

// ---- Spin ----

void CSpinButtonCtrl::BindWidget(QWidget* widget) {
    auto* spin = qobject_cast<QSpinBox*>(widget);
    if (spin == nullptr)
        return;
    // valueChanged is emitted for changes by the program too, which is why SetRange and SetPos
    // hold a CQuiet.
    QObject::connect(spin, &QSpinBox::valueChanged, BindingContext(), [this] { NotifyParent(EN_CHANGE); });
}

void CSpinButtonCtrl::SetRange(int lower, int upper) {
    if (auto* spin = qobject_cast<QSpinBox*>(GetWidget())) {
        CQuiet quiet(this);
        // The limits may come in either order; GetRange gives them back with the smaller first. A
        // value outside the new range is moved into it by QSpinBox.
        spin->setRange(std::min(lower, upper), std::max(lower, upper));
    }
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    auto* spin = qobject_cast<QSpinBox*>(GetWidget());
    lower = spin != nullptr ? spin->minimum() : 0;
    upper = spin != nullptr ? spin->maximum() : 0;
}

int CSpinButtonCtrl::SetPos(int pos) {
    auto* spin = qobject_cast<QSpinBox*>(GetWidget());
    if (spin == nullptr)
        return 0;
    CQuiet quiet(this);
    // The return is the position before the call. QSpinBox holds pos to its range, so GetPos may
    // differ from what was asked for.
    const int old = spin->value();
    spin->setValue(pos);
    return old;
}

int CSpinButtonCtrl::GetPos() const {
    auto* spin = qobject_cast<QSpinBox*>(GetWidget());
    return spin != nullptr ? spin->value() : 0;
}

} // namespace mfc
