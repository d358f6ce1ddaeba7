/*
 * Shows message boxes and file dialogs through two replaceable provider pointers, with Qt
 * implementations as the fallback when a pointer is null. AfxMessageBox hands its text, the shared
 * caption and the focused window to the current message box provider. CFileDialog::DoModal builds
 * a request from m_ofn and the constructor's arguments, runs the current file dialog provider and
 * keeps the answer in m_path, which the path and name getters read. Those getters therefore have
 * nothing to report until a DoModal has returned IDOK. The scripted providers log what they are
 * asked and answer from queues without opening a window.
 */
#include "compat/mfc/Providers.h"

#include "compat/mfc/ResourceBundle.h"
#include "compat/mfc/Wnd.h"

#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <cstring>

namespace mfc {

namespace {

std::string g_caption = "Quor";

class CQtMessageBoxes : public IMessageBoxProvider {
public:
    int Show(CWnd* owner, const std::string& text, const std::string& caption, UINT type) override {
        QMessageBox box(owner != nullptr ? owner->GetWidget() : nullptr);
        box.setWindowTitle(QString::fromStdString(caption));
        box.setText(QString::fromStdString(text));
        // The icon sits in the second hex digit of type, apart from the button bits that
        // MB_TYPEMASK selects below. A value without a case here leaves the box without an icon.
        switch (type & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        // The table works in both directions: it tells Qt which buttons to show and turns the
        // pressed one back into its ID. With MB_YESNO, a press on QMessageBox::No comes back as
        // IDNO. The first entry of a list should agree with FirstButton, which answers for the
        // scripted boxes.
        std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT},
                       {QMessageBox::Retry, IDRETRY},
                       {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, IDOK}};
            break;
        }
        QMessageBox::StandardButtons all;
        for (const auto& [button, id] : buttons)
            all |= button;
        box.setStandardButtons(all);
        const int pressed = box.exec();
        for (const auto& [button, id] : buttons) {
            if (pressed == button)
                return id;
        }
        // The close box: cancel where there is one, else the only button.
        for (const auto& [button, id] : buttons) {
            if (id == IDCANCEL || id == IDNO)
                return id;
        }
        return buttons.front().second;
    }
};

class CQtFileDialogs : public IFileDialogProvider {
public:
    int Run(CWnd* owner, const TFileDialogRequest& request, std::string& path) override {
        QFileDialog dialog(owner != nullptr ? owner->GetWidget() : nullptr,
                           QString::fromStdString(request.title),
                           QString::fromStdString(request.initialFolder));
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // Multiple selection applies to opening alone; a save dialog ignores the flag and yields
        // one path.
        const bool several = request.open && (request.flags & OFN_ALLOWMULTISELECT) != 0;
        dialog.setFileMode(several                                               ? QFileDialog::ExistingFiles
                           : request.open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                                 : QFileDialog::AnyFile);
        // Qt asks before overwriting unless told otherwise, so a save request without
        // OFN_OVERWRITEPROMPT has to switch the question off.
        if (!request.open && (request.flags & OFN_OVERWRITEPROMPT) == 0)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        // Qt wants the patterns in parentheses and separated by spaces, so the pair "Maps" and
        // "*.map;*.cmp" becomes "Maps (*.map *.cmp)".
        for (const auto& [caption, patterns] : request.filters) {
            QString list = QString::fromStdString(patterns);
            list.replace(';', ' ');
            filters << QString::fromStdString(caption) + " (" + list + ")";
        }
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // The index counts from 1, so 2 selects filters[1]. An index outside the list leaves
            // Qt's own choice in place.
            if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
                dialog.selectNameFilter(filters[request.filterIndex - 1]);
        }
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        if (!request.fileName.empty())
            dialog.selectFile(QString::fromStdString(request.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return IDCANCEL;
        // Several paths travel in the one string, a line for each; CFileDialog::GetPathNames
        // splits them at the same '\n'.
        path = several ? dialog.selectedFiles().join('\n').toStdString()
                       : dialog.selectedFiles().front().toStdString();
        return IDOK;
    }
};

IMessageBoxProvider* g_messageBoxes = nullptr;
IFileDialogProvider* g_fileDialogs = nullptr;

// Stands in for a user when CScriptedMessageBoxes has no answer queued. The results follow the
// first entries of the button lists in CQtMessageBoxes::Show, so change both together.
int FirstButton(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

} // namespace

// Just the pointer is stored, so a provider has to be uninstalled before it is destroyed, as the
// scripted ones do in their destructors.
void SetMessageBoxProvider(IMessageBoxProvider* provider) {
    g_messageBoxes = provider;
}
void SetFileDialogProvider(IFileDialogProvider* provider) {
    g_fileDialogs = provider;
}

// The Qt provider is built on the first call and kept. The pointer is tested on every call, so a
// newly installed provider takes effect with the next box.
IMessageBoxProvider& GetMessageBoxProvider() {
    static CQtMessageBoxes real;
    return g_messageBoxes != nullptr ? *g_messageBoxes : real;
}

IFileDialogProvider& GetFileDialogProvider() {
    static CQtFileDialogs real;
    return g_fileDialogs != nullptr ? *g_fileDialogs : real;
}

void SetMessageBoxCaption(const std::string& caption) {
    g_caption = caption;
}

// The focused window becomes the owner, a null text is shown as an empty one, and the help id is
// ignored.
int AfxMessageBox(const char* text, UINT type, UINT) {
    return GetMessageBoxProvider().Show(CWnd::GetFocus(), text != nullptr ? text : "", g_caption, type);
}

// An id that the bundle lacks still brings up a box, with empty text.
int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    const std::string* text = AfxGetResourceBundle().FindString(stringId);
    return AfxMessageBox(text != nullptr ? text->c_str() : "", type, helpId);
}

// The box is logged before an answer is picked, so m_shown also holds those answered by default. A
// queued answer is returned as it is, without a check that the box has such a button.
int CScriptedMessageBoxes::Show(CWnd*, const std::string& text, const std::string& caption, UINT type) {
    m_shown.push_back({text, caption, type});
    if (m_answers.empty())
        return FirstButton(type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

int CScriptedFileDialogs::Run(CWnd*, const TFileDialogRequest& request, std::string& path) {
    m_requests.push_back(request);
    if (m_answers.empty())
        return IDCANCEL;
    // An empty scripted path is taken off the queue like the others, but it is reported as a
    // cancel.
    path = m_answers.front();
    m_answers.pop_front();
    return path.empty() ? IDCANCEL : IDOK;
}

// ---- File dialog ----

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog != FALSE), m_parent(parent),
      m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName != nullptr ? fileName : ""), m_barFilter(filter != nullptr ? filter : "") {
    m_ofn.Flags = flags;
    // This keeps the caller's pointer, while m_defaultExtension holds a copy. DoModal prefers the
    // pointer, so the text must live until then unless lpstrDefExt is replaced or set to null.
    m_ofn.lpstrDefExt = defaultExtension;
}

INT_PTR CFileDialog::DoModal() {
    TFileDialogRequest request;
    request.open = m_open;
    request.title = m_ofn.lpstrTitle != nullptr ? m_ofn.lpstrTitle : "";
    request.initialFolder = m_ofn.lpstrInitialDir != nullptr ? m_ofn.lpstrInitialDir : "";
    // A name in the caller's buffer wins over the constructor's; an empty buffer counts as no
    // name.
    request.fileName = m_ofn.lpstrFile != nullptr && m_ofn.lpstrFile[0] != 0 ? m_ofn.lpstrFile : m_fileName;
    request.defaultExtension = m_ofn.lpstrDefExt != nullptr ? m_ofn.lpstrDefExt : m_defaultExtension;
    request.flags = m_ofn.Flags;
    request.filterIndex = m_ofn.nFilterIndex > 0 ? static_cast<int>(m_ofn.nFilterIndex) : 1;
    std::vector<std::string> parts;
    // A filter in m_ofn replaces the constructor's bar filter. The limit of 256 parts bounds the
    // walk through the list.
    if (m_ofn.lpstrFilter != nullptr) {
        // Pairs of NUL-ended texts; an empty text ends the list.
        for (const char* p = m_ofn.lpstrFilter; *p != 0 && parts.size() < 256; p += std::strlen(p) + 1)
            parts.emplace_back(p);
    } else {
        std::string part;
        // A part is stored when its closing bar is read, so the filter must end in a bar.
        // "Maps|*.map||" gives "Maps", "*.map" and an empty part, which the loop below removes.
        for (char c : m_barFilter) {
            if (c == '|') {
                parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        while (!parts.empty() && parts.back().empty())
            parts.pop_back();
    }
    // Parts are taken two at a time as caption and patterns; a leftover caption without patterns
    // is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        request.filters.emplace_back(parts[i], parts[i + 1]);
    std::string path;
    const int result = GetFileDialogProvider().Run(m_parent, request, path);
    // On a cancel, m_path and the caller's buffer keep their earlier contents.
    if (result != IDOK)
        return IDCANCEL;
    m_path = CString(path);
    if (m_ofn.lpstrFile != nullptr && m_ofn.nMaxFile > 0) {
        // One byte is reserved for the ending NUL: with nMaxFile 10, a path of 12 bytes is cut to
        // 9. m_path keeps the full text.
        const size_t n = std::min<size_t>(path.size(), m_ofn.nMaxFile - 1);
        std::memcpy(m_ofn.lpstrFile, path.data(), n);
        m_ofn.lpstrFile[n] = 0;
    }
    return IDOK;
}

std::vector<CString> CFileDialog::GetPathNames() const {
    std::vector<CString> paths;
    if (m_path.IsEmpty())
        return paths;
    // The flag is read at the time of this call, so m_ofn.Flags must still be what DoModal used.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0) {
        paths.push_back(m_path);
        return paths;
    }
    std::string part;
    for (char c : m_path.Str()) {
        if (c == '\n') {
            if (!part.empty())
                paths.emplace_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        paths.emplace_back(part);
    return paths;
}

CString CFileDialog::GetFileName() const {
    // Both kinds of slash count, and the later one wins. For "/maps/a.map" the slash is at 5, so
    // the name starts at 6; with no slash, -1 + 1 takes the whole text.
    const int slash = std::max(m_path.ReverseFind('/'), m_path.ReverseFind('\\'));
    return m_path.Mid(slash + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    // The last dot decides: "a.tar.gz" has the title "a.tar", and GetFileExt gives "gz". A name
    // such as ".cfg" has an empty title.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

} // namespace mfc
