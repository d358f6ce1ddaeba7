// The editors' resources: strings by id, dialog templates (ordered lists of
// controls that the dialogs lay out themselves), menus, accelerator tables
// and tool-bar button lists, read from one text file. No toolkit types.
//
// The text, one item a line ('#' starts a comment line; texts are in double
// quotes with \" \\ \t \n escapes; numbers are decimal):
//
//   string <id> "<text>"
//   dialog <id> "<caption>" [width=<w>] [child]
//     <kind> <id> "<label>" [options]     one control a line, in tab order
//   end
//   menu <id>
//     popup "<text>" ... end | item <command> "<text>" | separator
//   end
//   accelerators <id>
//     key "<Ctrl+Shift+Alt+Key>" <command>
//   end
//   toolbar <id>
//     button <command> | separator
//   end
//
// A child dialog sits inside another window (a panel of a page or dialog)
// instead of being a window of its own.
//
// Control kinds: static, group, button, check, radio, edit, list, checklist,
// combo, spin, frame. Options: group (starts a radio group), default (the
// default button), tristate, multiline, number, readonly, password, multi
// (several selections), sort, dropdown (an editable combo box), disabled,
// hidden, next (on the same line as the control before it), column (starts
// a new column to the right of the controls before it), limit=<chars>,
// min=<n>, max=<n>, size=<w>x<h>.
#pragma once

#include "compat/WinTypes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mfc {

enum class EControlKind { Static, Group, Button, Check, Radio, Edit, List, CheckList, Combo, Spin, Frame };

// Control option bits.
constexpr DWORD kCtlGroup = 0x0001;
constexpr DWORD kCtlDefault = 0x0002;
constexpr DWORD kCtlTriState = 0x0004;
constexpr DWORD kCtlMultiLine = 0x0008;
constexpr DWORD kCtlNumber = 0x0010;
constexpr DWORD kCtlReadOnly = 0x0020;
constexpr DWORD kCtlPassword = 0x0040;
constexpr DWORD kCtlMultiSel = 0x0080;
constexpr DWORD kCtlSort = 0x0100;
constexpr DWORD kCtlDropDown = 0x0200;
constexpr DWORD kCtlDisabled = 0x0400;
constexpr DWORD kCtlHidden = 0x0800;
constexpr DWORD kCtlNext = 0x1000;
constexpr DWORD kCtlColumn = 0x2000;

struct TControlTemplate {
    EControlKind kind = EControlKind::Static;
    // -1 (IDC_STATIC) for a control that nothing addresses.
    int id = -1;
    std::string label;
    DWORD options = 0;
    int limit = 0;
    int minimum = 0;
    int maximum = 100;
    int width = 0;
    int height = 0;
};

struct TDialogTemplate {
    UINT id = 0;
    std::string caption;
    int width = 0;
    bool child = false;
    std::vector<TControlTemplate> controls;
};

struct TMenuItem {
    // 0 with no children: a separator.
    UINT command = 0;
    std::string text;
    bool popup = false;
    std::vector<TMenuItem> children;
};

struct TMenuTemplate {
    UINT id = 0;
    std::vector<TMenuItem> items;
};

struct TAccelerator {
    std::string keys;
    UINT command = 0;
};

class CResourceBundle {
public:
    static constexpr size_t kMaxFileSize = 4u << 20;
    static constexpr int kMaxMenuDepth = 8;

    // Reads the bundle's text, replacing what was held. On a fault the
    // bundle is left empty and `error` names the line and the fault.
    bool Parse(std::string_view text, std::string& error);
    // Reads the file; false with `error` when it is missing, too large or
    // faulty.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return m_loaded; }
    void Clear();

    // The string, or null when there is no such id.
    const std::string* FindString(UINT id) const;
    const TDialogTemplate* FindDialog(UINT id) const;
    const TMenuTemplate* FindMenu(UINT id) const;
    const std::vector<TAccelerator>* FindAccelerators(UINT id) const;
    const std::vector<UINT>* FindToolBar(UINT id) const;

    // Adds or replaces one item (programs that build resources in code).
    void AddString(UINT id, std::string text) { m_strings[id] = std::move(text); }
    void AddDialog(TDialogTemplate dialog) { m_dialogs[dialog.id] = std::move(dialog); }

    const std::map<UINT, std::string>& Strings() const { return m_strings; }
    const std::map<UINT, TDialogTemplate>& Dialogs() const { return m_dialogs; }

private:
    bool m_loaded = false;
    std::map<UINT, std::string> m_strings;
    std::map<UINT, TDialogTemplate> m_dialogs;
    std::map<UINT, TMenuTemplate> m_menus;
    std::map<UINT, std::vector<TAccelerator>> m_accelerators;
    std::map<UINT, std::vector<UINT>> m_toolbars;
};

// The bundle the editors' windows read their templates and strings from.
CResourceBundle& AfxGetResourceBundle();

} // namespace mfc
