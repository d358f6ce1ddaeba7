// Message boxes and file dialogs go through providers: the real ones show Qt
// dialogs; tests install doubles that answer from a script and keep a log.
#pragma once

#include "compat/MessageBox.h"
#include "compat/mfc/AfxString.h"
#include "compat/mfc/AfxTypes.h"

#include <deque>
#include <string>
#include <vector>

namespace mfc {

class CWnd;

class IMessageBoxProvider {
public:
    virtual ~IMessageBoxProvider() = default;
    // Shows the text with the buttons of `type` (MB_OK ...); returns the
    // button pressed (IDOK ...).
    virtual int Show(CWnd* owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// What a file dialog is asked and what it answers.
struct TFileDialogRequest {
    bool open = true;
    std::string title;
    std::string initialFolder;
    std::string fileName;
    std::string defaultExtension;
    // Pairs of a caption and a pattern list ("*.map;*.cmp").
    std::vector<std::pair<std::string, std::string>> filters;
    int filterIndex = 1; // 1-based
    DWORD flags = 0;
};

class IFileDialogProvider {
public:
    virtual ~IFileDialogProvider() = default;
    // Fills `path` and returns IDOK, or returns IDCANCEL.
    virtual int Run(CWnd* owner, const TFileDialogRequest& request, std::string& path) = 0;
};

// Installs a provider (null: the real one). The provider stays the caller's.
void SetMessageBoxProvider(IMessageBoxProvider* provider);
void SetFileDialogProvider(IFileDialogProvider* provider);
IMessageBoxProvider& GetMessageBoxProvider();
IFileDialogProvider& GetFileDialogProvider();

// A message box with the application's name as caption.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// A message box with a string of the resource bundle.
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = 0);

// The caption of message boxes (the application's name).
void SetMessageBoxCaption(const std::string& caption);

// A test double: every box is logged; the answers come from a queue, and an
// empty queue answers with the first button of the box.
class CScriptedMessageBoxes : public IMessageBoxProvider {
public:
    struct TShown {
        std::string text;
        std::string caption;
        UINT type;
    };
    CScriptedMessageBoxes() { SetMessageBoxProvider(this); }
    ~CScriptedMessageBoxes() override { SetMessageBoxProvider(nullptr); }
    void Answer(int button) { m_answers.push_back(button); }
    int Show(CWnd* owner, const std::string& text, const std::string& caption, UINT type) override;
    std::vector<TShown> m_shown;

private:
    std::deque<int> m_answers;
};

// A test double: each dialog takes the next scripted path ("" cancels);
// with none left it cancels. Every request is kept.
class CScriptedFileDialogs : public IFileDialogProvider {
public:
    CScriptedFileDialogs() { SetFileDialogProvider(this); }
    ~CScriptedFileDialogs() override { SetFileDialogProvider(nullptr); }
    void Answer(std::string path) { m_answers.push_back(std::move(path)); }
    int Run(CWnd* owner, const TFileDialogRequest& request, std::string& path) override;
    std::vector<TFileDialogRequest> m_requests;

private:
    std::deque<std::string> m_answers;
};

// OPENFILENAME flags that the editors use.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// The file dialog: fill m_ofn (title, flags, filter as NUL-separated pairs
// ending in two NULs, filter index, initial folder) or give a filter in the
// constructor as "caption|patterns|...|".
class CFileDialog {
public:
    struct TOpenFileName {
        const char* lpstrTitle = nullptr;
        DWORD Flags = 0;
        const char* lpstrFilter = nullptr;
        DWORD nFilterIndex = 0;
        const char* lpstrInitialDir = nullptr;
        const char* lpstrDefExt = nullptr;
        // The chosen path is written here when set (room for nMaxFile).
        char* lpstrFile = nullptr;
        DWORD nMaxFile = 0;
    };

    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    INT_PTR DoModal();
    CString GetPathName() const { return m_path; }
    // Every chosen path: with OFN_ALLOWMULTISELECT the dialog answers one
    // path a line, in the order chosen; otherwise the one path.
    std::vector<CString> GetPathNames() const;
    // The file name with its extension.
    CString GetFileName() const;
    // The file name without folder and extension.
    CString GetFileTitle() const;
    CString GetFileExt() const;

    TOpenFileName m_ofn;

private:
    bool m_open;
    CWnd* m_parent;
    std::string m_defaultExtension;
    std::string m_fileName;
    std::string m_barFilter;
    CString m_path;
};

} // namespace mfc
