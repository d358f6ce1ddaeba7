// The game's place in the desktop: its four document types (maps, saved
// games, demos, campaigns) are made known to the desktop so that opening one
// starts the game with the file on its command line — for maps "Play" first
// and "Edit" in the map editor second. On Linux that is the freedesktop.org
// way: a MIME package for the file kinds, a desktop entry per action, the
// program's icon, and the game as the default application of each kind. It is
// written by the explicit install step `quor --install-desktop`, never at an
// ordinary start, and only below the user's data and configuration folders
// (XDG_DATA_HOME, XDG_CONFIG_HOME).
//
// Beside it a few thin platform operations: a folder test and the time stamp
// of a saved game.
#pragma once

#include <cstdint>
#include <string>

// One document type: its extension, its type key, an action and the program
// that carries it out, and whether that action comes first.
struct TFileType {
    const char* extension;   // ".wmp"
    const char* typeKey;     // "QuorMap"
    const char* mimeType;    // "application/x-quor-map"
    const char* description; // shown by file managers
    const char* verb;        // "Play" or "Edit"
    const char* program;     // the program file in the program folder
    bool isDefault;          // the action shown first, with the icon
};

constexpr int kFileTypeCount = 5;
// The registrations, in their order: maps to play, maps to edit, saved games,
// demos, campaigns.
const TFileType* GetFileTypes();

// Where the install step writes.
struct TDesktopFolders {
    std::string dataHome;   // XDG_DATA_HOME, else ~/.local/share
    std::string configHome; // XDG_CONFIG_HOME, else ~/.config
};
// The folders from the environment; empty strings when neither the setting
// nor the home folder is known.
TDesktopFolders GetDesktopFolders();

// Writes one registration: the MIME type of the extension into the package
// mime/packages/quor.xml, the desktop entry of the verb's program with the
// command "<program folder>/<program> %f", and, for the default verb, the
// icon and the default application of the type. Files are rewritten whole
// with the same text each time, so registering twice changes nothing.
// False when a file cannot be written.
bool RegisterFileType(const TFileType& type, const std::string& programFolder,
                      const TDesktopFolders& folders);
// The registrations, in their order, of the programs that lie in the
// program folder (an action of a program that is not there is left out, and
// its entry of an earlier install removed), and the game's own entry of the
// desktop's menu; false when a file could not be written.
bool RegisterFileTypes(const std::string& programFolder, const TDesktopFolders& folders);
// Removes every file the registrations write and the default applications
// they set, keeping every other line of mimeapps.list; false when a file
// could not be removed or rewritten.
bool UnregisterFileTypes(const TDesktopFolders& folders);

// The install step of the command line: registers the types for the program
// folder, then asks the desktop's tools to refresh their caches. Returns the
// program's exit code: 0 on success, 1 (after a sentence on standard error)
// when a file could not be written or a tool could not be run or failed.
int InstallDesktopIntegration(const std::string& programFolder);
// The uninstall step of the command line: removes what the install step
// wrote for the program folder (the desktop entries, the MIME packages, the
// icon and the default applications it set) and refreshes the caches. Returns
// the program's exit code as the install step does.
int UninstallDesktopIntegration(const std::string& programFolder);

// 1 when `path` (a data path) exists and is a folder, else 0.
int IsDirectory(const char* path);
// The last-write time of the saved game `name` in the folder "save\" below
// the program folder, as a 64-bit file time (100 ns units since 1601), or 0
// when the file cannot be opened or read.
std::uint64_t GetSaveFileTime(const char* name);
// The same below another program folder.
std::uint64_t GetSaveFileTimeIn(const char* programFolder, const char* name);
