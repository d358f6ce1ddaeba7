// The controls of the editors' dialogs. A control notifies its parent
// (WM_COMMAND with its id and a notification code) when the user changes it;
// the program's own changes through these methods notify no one.
#pragma once

#include "compat/mfc/Wnd.h"

class QButtonGroup;
class QIcon;

namespace mfc {

class CStatic : public CWnd {
public:
    CStatic() { m_nativePaint = true; }
    // Asks the parent for the control's colours (the reflected control-colour
    // message) and shows them.
    void ApplyColors();

protected:
    void BindWidget(QWidget* widget) override;
};

// Push buttons, check boxes and radio buttons: BN_CLICKED on a click.
class CButton : public CWnd {
public:
    CButton() { m_nativePaint = true; }
    // 0 clear, 1 checked, 2 indeterminate (three-state check boxes).
    int GetCheck() const;
    void SetCheck(int check);
    // A check box becomes a three-state box (BS_AUTO3STATE) or an ordinary
    // one (BS_AUTOCHECKBOX, which leaves an indeterminate box clear).
    void SetButtonStyle(UINT style);
    // Shows the icon on the button (null: none).
    void SetIcon(const QIcon* icon);

protected:
    void BindWidget(QWidget* widget) override;
};

// Single-line edits notify EN_CHANGE on typing; multi-line edits too. Both
// notify EN_SETFOCUS and EN_KILLFOCUS when they get and lose the focus.
class CEdit : public CWnd {
public:
    CEdit() { m_nativePaint = true; }
    // At most `count` characters may be typed (0: no limit).
    void LimitText(int count);
    // Selects from start to end (0, -1: all; start -1: none, the caret
    // stays; end -1: to the end). A multi-line edit counts each line break
    // as its two characters, CR and LF, as its text reads.
    void SetSel(int start, int end);
    // Puts the text in place of the selection (at the caret when none).
    void ReplaceSel(const char* text);
    // The lines of a multi-line edit; 1 for a one-line edit.
    int GetLineCount() const;
    void SetReadOnly(BOOL readOnly = TRUE);

protected:
    void BindWidget(QWidget* widget) override;
};

// List boxes: LBN_SELCHANGE when the user changes the selection, LBN_DBLCLK
// on a double click. Each entry carries a 32-bit (pointer-sized) item value.
class CListBox : public CWnd {
public:
    CListBox() { m_nativePaint = true; }
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    // Multiple-selection lists.
    int SetSel(int index, BOOL select = TRUE);
    int GetSel(int index) const;
    int GetSelCount() const;
    int GetSelItems(int maxItems, int* items) const;
    int SetTopIndex(int index);
    int GetTopIndex() const;
    // Room for entries to come; the count of entries.
    int InitStorage(int items, UINT bytes);

protected:
    void BindWidget(QWidget* widget) override;
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }
};

// A list box whose entries carry check boxes: CLBN_CHKCHANGE when the user
// changes a check.
class CCheckListBox : public CListBox {
public:
    void SetCheck(int index, int check);
    int GetCheck(int index) const;

protected:
    void BindWidget(QWidget* widget) override;
};

// Combo boxes: CBN_SELCHANGE when the user picks an entry, CBN_EDITCHANGE on
// typing into an editable one, CBN_SETFOCUS and CBN_KILLFOCUS when the box
// gets and loses the focus.
class CComboBox : public CWnd {
public:
    CComboBox() { m_nativePaint = true; }
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    BOOL LimitText(int count);

protected:
    void BindWidget(QWidget* widget) override;
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }
};

// A number field with arrows: EN_CHANGE when the user changes the number.
class CSpinButtonCtrl : public CWnd {
public:
    CSpinButtonCtrl() { m_nativePaint = true; }
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;

protected:
    void BindWidget(QWidget* widget) override;
};

} // namespace mfc
