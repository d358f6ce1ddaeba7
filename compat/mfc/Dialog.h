// Dialogs built from the resource bundle's templates: modal (DoModal) and
// modeless (Create), with dialog data exchange and validation.
#pragma once

#include "compat/mfc/Controls.h"
#include "compat/mfc/ResourceBundle.h"

#include <QDialog>
#include <QPointer>

#include <exception>
#include <memory>
#include <vector>

namespace mfc {

// Thrown by a failed exchange or validation; UpdateData catches it.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "dialog data refused"; }
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // The control that the next validation speaks of; null when there is none.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Puts the focus on the last prepared control and refuses the exchange.
    [[noreturn]] void Fail();

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

// Numbers read from a control: a text that is not a whole number in the
// type's range is refused with a message.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, WORD& value);
// A check box: 0, 1, or 2 for a three-state box's indeterminate state.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A radio group named by its first button: the index of the checked button,
// -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
// Makes `control` the window of the dialog's control `id` (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Validation, after the matching exchange of the same control.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until it ends; returns the value given to EndDialog,
    // or -1 when the dialog could not be made (no such template).
    virtual INT_PTR DoModal();
    // A modeless dialog (inside `parent` when its template is a child
    // dialog); FALSE when it could not be made.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL DestroyWindow() override;
    BOOL Create() { return Create(m_templateId, m_parentWnd); }
    // Ends a modal dialog with `result`; a modeless one is hidden.
    void EndDialog(int result);

    // Controls to members (FALSE) or members from controls (TRUE). A refused
    // exchange shows its message, puts the focus on the control and answers
    // FALSE.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange*) {}

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT GetTemplateId() const { return m_templateId; }
    BOOL IsModal() const { return m_modal ? TRUE : FALSE; }
    void GotoDlgCtrl(CWnd* control);
    // Sets or reads a control's text or number.
    void SetDlgItemText(int id, const char* text);
    CString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    void CheckDlgButton(int id, int check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int checked);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe = false) override;

protected:
    friend class CPropertySheet;
    // Makes the dialog's widget with its controls; `child` for a dialog that
    // sits inside another window (property pages, child panels).
    BOOL CreateFromTemplate(CWnd* parent, bool child);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_templateId;
    CWnd* m_parentWnd;

private:
    std::vector<std::unique_ptr<CWnd>> m_controls;
    bool m_modal = false;
    int m_result = 0;
    QPointer<QDialog> m_dialog;
};

// The radio buttons of the group whose first button is `firstId`, in order.
std::vector<CWnd*> RadioGroup(const CWnd* dialog, int firstId);

} // namespace mfc
