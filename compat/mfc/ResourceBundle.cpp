/*
 * Reads a line-based resource text into tables of strings, dialogs, menus, accelerators and tool
 * bars, then looks them up by id. Load reads a file and passes its contents to Parse, which splits
 * each line with Tokenize and follows a small state machine: outside a block a line is a string or
 * opens a block, inside one it adds to the block until "end". A finished block moves into its
 * table. Loading is all or nothing, since an error clears the whole bundle. The Find methods
 * return pointers into the tables, which stop being valid at the next Clear, Parse or Load.
 */
#include "compat/mfc/ResourceBundle.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace mfc {

namespace {

// The quoted mark keeps texts apart from keywords and numbers, so "end" in quotes does not close a
// block. It also lets an empty quoted text count as a token.
struct TToken {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts; false for an unclosed quote or
// a bad escape.
bool Tokenize(std::string_view line, std::vector<TToken>& tokens) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so lines ending in CR LF parse like those ending in
        // LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        TToken token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Four escapes exist: \n, \t, \" and \\. Another letter, or a backslash at the end
                // of the line, rejects the line. Outside quotes a backslash is an ordinary
                // character.
                if (d == '\\') {
                    if (i >= line.size())
                        return false;
                    const char e = line[i++];
                    if (e == 'n')
                        d = '\n';
                    else if (e == 't')
                        d = '\t';
                    else if (e == '"' || e == '\\')
                        d = e;
                    else
                        return false;
                }
                token.text += d;
            }
            if (!closed)
                return false;
        } else {
            // A word also ends at a quote, so item 5"Open" gives three tokens. The first character
            // is neither a blank nor a quote here, so an unquoted token has at least one
            // character; Parse relies on that when it looks at text[0].
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                token.text += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Accepts a decimal number that fills the whole text and lies between the two limits, both
// included. "12x", "+5" and the empty text fail. On failure value stays as it was.
bool Number(const std::string& text, int lowest, int highest, int& value) {
    if (text.empty())
        return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    long long v = 0;
    // Parsing into a long long lets the range check run before the value is narrowed to int; a
    // number too large even for that is reported through ec.
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || v < lowest || v > highest)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Ids fit in 16 bits. Zero passes here, so callers that cannot take it, such as menu items and
// tool bar buttons, test for it themselves.
bool Id(const TToken& token, UINT& id) {
    int v = 0;
    if (token.quoted || !Number(token.text, 0, 65535, v))
        return false;
    id = static_cast<UINT>(v);
    return true;
}

// The match is exact and case-sensitive; kind is left alone when the word is unknown.
bool Kind(const std::string& word, EControlKind& kind) {
    static const std::pair<const char*, EControlKind> kinds[] = {
        {"static", EControlKind::Static}, {"group", EControlKind::Group},
        {"button", EControlKind::Button}, {"check", EControlKind::Check},
        {"radio", EControlKind::Radio},   {"edit", EControlKind::Edit},
        {"list", EControlKind::List},     {"checklist", EControlKind::CheckList},
        {"combo", EControlKind::Combo},   {"spin", EControlKind::Spin},
        {"frame", EControlKind::Frame}};
    for (const auto& [name, k] : kinds) {
        if (word == name) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Applies one option word to the control. Plain words set a bit and may be combined or repeated;
// the others have the form key=value. False means an unknown word or a value out of range, and
// Parse then gives up on the text.
bool Option(const std::string& word, TControlTemplate& control) {
    static const std::pair<const char*, DWORD> flags[] = {
        {"group", kCtlGroup},         {"default", kCtlDefault},   {"tristate", kCtlTriState},
        {"multiline", kCtlMultiLine}, {"number", kCtlNumber},     {"readonly", kCtlReadOnly},
        {"password", kCtlPassword},   {"multi", kCtlMultiSel},    {"sort", kCtlSort},
        {"dropdown", kCtlDropDown},   {"disabled", kCtlDisabled}, {"hidden", kCtlHidden},
        {"next", kCtlNext},           {"column", kCtlColumn}};
    for (const auto& [name, bit] : flags) {
        if (word == name) {
            control.options |= bit;
            return true;
        }
    }
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return false;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "limit")
        return Number(value, 0, 32767, control.limit);
    if (key == "min")
        return Number(value, -1000000000, 1000000000, control.minimum);
    if (key == "max")
        return Number(value, -1000000000, 1000000000, control.maximum);
    if (key == "size") {
        // "size=120x40" splits at the first x into width 120 and height 40. A second x lands in
        // the height part and makes Number fail.
        const size_t x = value.find('x');
        return x != std::string::npos && Number(value.substr(0, x), 0, 4000, control.width) &&
               Number(value.substr(x + 1), 0, 4000, control.height);
    }
    return false;
}

} // namespace

void CResourceBundle::Clear() {
    m_loaded = false;
    m_strings.clear();
    m_dialogs.clear();
    m_menus.clear();
    m_accelerators.clear();
    m_toolbars.clear();
}

bool CResourceBundle::Parse(std::string_view text, std::string& error) {
    // The old contents go first, so a failed parse leaves an empty bundle and not the previous
    // one.
    Clear();
    if (text.size() > kMaxFileSize) {
        error = "the resource text is larger than " + std::to_string(kMaxFileSize) + " bytes";
        return false;
    }
    enum class EBlock { None, Dialog, Menu, Accelerators, ToolBar };
    EBlock block = EBlock::None;
    TDialogTemplate dialog;
    TMenuTemplate menu;
    // The innermost open item list is at the back. The pointers stay valid because only that list
    // grows: an outer list, whose last item owns the inner one, gets no new items until the inner
    // one is closed.
    std::vector<std::vector<TMenuItem>*> menuStack;
    UINT tableId = 0;
    std::vector<TAccelerator> accelerators;
    std::vector<UINT> buttons;
    int lineNumber = 0;

    // Reports the current line and empties the bundle, so that no half-read contents remain. It
    // returns false so that callers can leave with "return fail(...)".
    const auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        Clear();
        return false;
    };

    while (!text.empty()) {
        ++lineNumber;
        // Without a newline, end is npos: substr takes the rest and the text becomes empty, which
        // ends the loop. A last line therefore needs no newline.
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::vector<TToken> tokens;
        if (!Tokenize(line, tokens))
            return fail("unclosed text or bad escape");
        // Blank lines and lines starting with # are skipped but still counted. Tokenize has
        // already run by then, so quotes in a comment line must be closed too.
        if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#'))
            continue;
        // A quoted first token is turned into an empty word, which matches no keyword and so ends
        // in an error.
        const std::string& word = tokens[0].quoted ? std::string() : tokens[0].text;
        const size_t n = tokens.size();

        if (block == EBlock::None) {
            UINT id = 0;
            // Every item outside a block starts with a keyword and an id, so a stray "end" is
            // refused here as well.
            if (n < 2 || !Id(tokens[1], id))
                return fail("expected an item and its id");
            if (word == "string") {
                if (n != 3 || !tokens[2].quoted)
                    return fail("a string needs one quoted text");
                if (m_strings.count(id) != 0)
                    return fail("string " + std::to_string(id) + " is given twice");
                m_strings[id] = tokens[2].text;
            } else if (word == "dialog") {
                if (n < 3 || !tokens[2].quoted)
                    return fail("a dialog needs a quoted caption");
                // Ids must be unique within their own table alone; a dialog and a menu may share
                // one.
                if (m_dialogs.count(id) != 0)
                    return fail("dialog " + std::to_string(id) + " is given twice");
                // Starts from fresh values, because the previous dialog was moved into its table.
                dialog = TDialogTemplate{id, tokens[2].text, 0, false, {}};
                for (size_t i = 3; i < n; ++i) {
                    if (!tokens[i].quoted && tokens[i].text == "child")
                        dialog.child = true;
                    else if (tokens[i].quoted || tokens[i].text.rfind("width=", 0) != 0 ||
                             !Number(tokens[i].text.substr(6), 0, 4000, dialog.width))
                        return fail("unknown dialog option '" + tokens[i].text + "'");
                }
                block = EBlock::Dialog;
            } else if (word == "menu") {
                if (n != 2 || m_menus.count(id) != 0)
                    return fail("a menu needs one new id");
                menu = TMenuTemplate{id, {}};
                // The stack starts with the menu's own list, so it runs empty exactly when the
                // menu itself is closed.
                menuStack = {&menu.items};
                block = EBlock::Menu;
            } else if (word == "accelerators") {
                if (n != 2 || m_accelerators.count(id) != 0)
                    return fail("an accelerator table needs one new id");
                tableId = id;
                accelerators.clear();
                block = EBlock::Accelerators;
            } else if (word == "toolbar") {
                if (n != 2 || m_toolbars.count(id) != 0)
                    return fail("a tool bar needs one new id");
                tableId = id;
                buttons.clear();
                block = EBlock::ToolBar;
            } else {
                return fail("unknown item '" + tokens[0].text + "'");
            }
            continue;
        }

        if (word == "end" && n == 1) {
            switch (block) {
            case EBlock::Dialog:
                m_dialogs[dialog.id] = std::move(dialog);
                block = EBlock::None;
                break;
            case EBlock::Menu:
                // An "end" closes the innermost list. With one popup open the stack holds two
                // lists: the first "end" returns to the menu, the second stores it.
                menuStack.pop_back();
                if (menuStack.empty()) {
                    m_menus[menu.id] = std::move(menu);
                    block = EBlock::None;
                }
                break;
            case EBlock::Accelerators:
                m_accelerators[tableId] = std::move(accelerators);
                block = EBlock::None;
                break;
            case EBlock::ToolBar:
                m_toolbars[tableId] = std::move(buttons);
                block = EBlock::None;
                break;
            // Not reached, as lines outside a block were dealt with above.
            case EBlock::None:
                break;
            }
            continue;
        }

        if (block == EBlock::Dialog) {
            TControlTemplate control;
            if (!Kind(word, control.kind))
                return fail("unknown control kind '" + tokens[0].text + "'");
            if (n < 3 || tokens[1].quoted || !tokens[2].quoted)
                return fail("a control needs an id and a quoted label");
            // -1 is accepted besides the normal ids, for controls that need no id of their own;
            // the duplicate check below passes over it.
            if (!Number(tokens[1].text, -1, 65535, control.id))
                return fail("bad control id '" + tokens[1].text + "'");
            control.label = tokens[2].text;
            for (size_t i = 3; i < n; ++i) {
                if (tokens[i].quoted || !Option(tokens[i].text, control))
                    return fail("bad control option '" + tokens[i].text + "'");
            }
            // Checked after the whole line is read, since min and max may come in either order.
            if (control.minimum > control.maximum)
                return fail("min is above max");
            if (control.id != -1) {
                for (const TControlTemplate& other : dialog.controls) {
                    if (other.id == control.id)
                        return fail("control " + std::to_string(control.id) + " is given twice");
                }
            }
            dialog.controls.push_back(std::move(control));
        } else if (block == EBlock::Menu) {
            std::vector<TMenuItem>& items = *menuStack.back();
            if (word == "separator" && n == 1) {
                items.push_back(TMenuItem{});
            } else if (word == "item" && n == 3 && tokens[2].quoted) {
                TMenuItem item;
                if (!Id(tokens[1], item.command) || item.command == 0)
                    return fail("bad menu command");
                item.text = tokens[2].text;
                items.push_back(std::move(item));
            } else if (word == "popup" && n == 2 && tokens[1].quoted) {
                // The stack counts the menu itself as one level, so popups can nest to
                // kMaxMenuDepth - 1.
                if (static_cast<int>(menuStack.size()) >= kMaxMenuDepth)
                    return fail("menus nest too deep");
                TMenuItem item;
                item.popup = true;
                item.text = tokens[1].text;
                items.push_back(std::move(item));
                // The address is taken after the push, because the list that will be filled is the
                // one inside the stored item, not the local one.
                menuStack.push_back(&items.back().children);
            } else {
                return fail("expected item, popup, separator or end");
            }
        } else if (block == EBlock::Accelerators) {
            TAccelerator accelerator;
            if (word != "key" || n != 3 || !tokens[1].quoted || tokens[1].text.empty() ||
                !Id(tokens[2], accelerator.command))
                return fail("expected key \"<keys>\" <command>");
            // The key text is stored as written; apart from being non-empty it is not checked
            // here.
            accelerator.keys = tokens[1].text;
            accelerators.push_back(std::move(accelerator));
        } else if (block == EBlock::ToolBar) {
            UINT command = 0;
            if (word == "separator" && n == 1)
                buttons.push_back(0);
            else if (word == "button" && n == 2 && Id(tokens[1], command) && command != 0)
                buttons.push_back(command);
            else
                return fail("expected button <command>, separator or end");
        }
    }
    if (block != EBlock::None) {
        ++lineNumber;
        return fail("the last block has no end");
    }
    // Set last, so it is true only after the complete text was accepted.
    m_loaded = true;
    return true;
}

bool CResourceBundle::Load(const std::string& path, std::string& error) {
    Clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        // Stops reading once the limit is passed, which bounds the memory used. Parse then sees a
        // text that is too long and reports the size error.
        if (text.size() > kMaxFileSize)
            break;
    }
    // The error state has to be read before fclose, after which the stream may no longer be used.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        error = "cannot read " + path;
        return false;
    }
    if (!Parse(text, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// An unknown id gives null, so callers must test the result, as AfxMessageBox does. The other Find
// methods work the same way.
const std::string* CResourceBundle::FindString(UINT id) const {
    const auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

const TDialogTemplate* CResourceBundle::FindDialog(UINT id) const {
    const auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

const TMenuTemplate* CResourceBundle::FindMenu(UINT id) const {
    const auto it = m_menus.find(id);
    return it == m_menus.end() ? nullptr : &it->second;
}

const std::vector<TAccelerator>* CResourceBundle::FindAccelerators(UINT id) const {
    const auto it = m_accelerators.find(id);
    return it == m_accelerators.end() ? nullptr : &it->second;
}

const std::vector<UINT>* CResourceBundle::FindToolBar(UINT id) const {
    const auto it = m_toolbars.find(id);
    return it == m_toolbars.end() ? nullptr : &it->second;
}

// One bundle is shared by all callers and is created at the first call. It has no contents until
// Load or Parse succeeds on it.
CResourceBundle& AfxGetResourceBundle() {
    static CResourceBundle bundle;
    return bundle;
}

} // namespace mfc
