/*
 * Registers the game's file types, menu entry and icon with a freedesktop desktop, removes them
 * again, and answers two small questions about files. Installing finds the user's data and config
 * folders, writes the MIME packages, desktop entries, icon and default lines of mimeapps.list,
 * then runs two tools that refresh the desktop's caches. Uninstalling walks the same table,
 * kFileTypes, and removes the same paths, so a changed name or folder has to change on both sides.
 * Once the folders are known, a failed file is remembered in a flag while the remaining files are
 * still handled.
 */
#include "game/session/ShellIntegration.h"

#include "compat/FileSystem.h"
#include "compat/FileWrite.h"
#include "compat/Process.h"
#include "engine/files/Vfs.h"
#include "game/platform/display/ProgramIcon.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kIconName[] = "quor";
constexpr char kMimeTypeMap[] = "application/x-quor-map";

// The two .wmp rows share their key and MIME type and differ in verb and program. One row per MIME
// type is marked as the default, so opening a map plays it and Edit stays a further choice.
const TFileType kFileTypes[kFileTypeCount] = {
    {".wmp", "QuorMap", kMimeTypeMap, "Quor map", "Play", "quor", true},
    {".wmp", "QuorMap", kMimeTypeMap, "Quor map", "Edit", "QuorEdit", false},
    {".wsv", "QuorSave", "application/x-quor-save", "Quor saved game", "Play", "quor", true},
    {".wdm", "QuorDemo", "application/x-quor-demo", "Quor demo", "Play", "quor", true},
    {".wcm", "QuorCampaign", "application/x-quor-campaign", "Quor campaign", "Play", "quor", true},
};

// Writes `text` as the whole file, making its folder; false on failure. The
// file is whole or untouched: the user's own lists (mimeapps.list) keep
// every other program's lines if the write is cut short.
bool WriteWhole(const fs::path& path, const std::string& text) {
    // The error from making the folder is not looked at: without the folder the write itself fails
    // and gives the answer.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return FsWriteWholeFile(path.string().c_str(), text.data(), text.size());
}

// A file that is not there reads as empty text, from which SetDefaultApplication builds a new
// list.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An argument of a desktop entry's Exec line, quoted with the characters the
// format reserves inside quotes escaped.
std::string QuoteExecArgument(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The map rows give quor-QuorMap-Play.desktop and QuorEdit-QuorMap-Edit.desktop. Lines in
// mimeapps.list refer to entries by this name, so after a change of the pattern uninstalling would
// no longer find entries written before.
std::string DesktopId(const TFileType& type) {
    return std::string(type.program) + "-" + type.typeKey + "-" + type.verb + ".desktop";
}

// Either kind of slash at the end counts as a separator. An empty folder leaves the bare program
// name, which is a relative path.
std::string ProgramPath(const std::string& programFolder, const char* program) {
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + program;
}

bool ProgramExists(const std::string& programFolder, const char* program) {
    std::error_code ec;
    return fs::is_regular_file(ProgramPath(programFolder, program), ec);
}

// The game's own entry of the desktop's menu; the entries of the actions
// stay out of the menu.
constexpr char kMenuEntryId[] = "quor.desktop";

std::string MenuEntry(const std::string& programFolder) {
    std::string text = "[Desktop Entry]\nType=Application\nName=Quor\n"
                       "GenericName=Real-time strategy game\nComment=Play Quor\n";
    text += "Exec=" + QuoteExecArgument(ProgramPath(programFolder, "quor")) + " %f\n";
    text += std::string("Path=") + programFolder + "\n";
    text += std::string("Icon=") + kIconName + "\n";
    text += "Terminal=false\nCategories=Game;StrategyGame;\nMimeType=";
    // Going by the default rows names each MIME type once, although maps have two rows.
    for (const TFileType& type : kFileTypes)
        if (type.isDefault)
            text += std::string(type.mimeType) + ";";
    text += "\n";
    return text;
}

// Both map rows write this text to the same file. That does no harm, as nothing of the verb or the
// program goes into it.
std::string MimePackage(const TFileType& type) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += std::string("  <mime-type type=\"") + type.mimeType + "\">\n";
    text += std::string("    <comment>") + type.description + "</comment>\n";
    text += std::string("    <icon name=\"") + kIconName + "\"/>\n";
    text += std::string("    <glob pattern=\"*") + type.extension + "\"/>\n";
    text += "  </mime-type>\n</mime-info>\n";
    return text;
}

std::string DesktopEntry(const TFileType& type, const std::string& programFolder) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += std::string("Name=") + type.program + "\n";
    text += std::string("Comment=") + type.verb + " " + type.description + "\n";
    text += "Exec=" + QuoteExecArgument(ProgramPath(programFolder, type.program)) + " %f\n";
    text += std::string("Path=") + programFolder + "\n";
    text += std::string("Icon=") + kIconName + "\n";
    text += std::string("MimeType=") + type.mimeType + ";\n";
    text += "NoDisplay=true\nTerminal=false\n";
    return text;
}

// The program's icon as an XPM picture; empty when the program has none.
std::string IconPicture() {
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    // An icon with fewer pixels than its width and height call for gives no picture, since the
    // rows below index all of them.
    if (!GetProgramIcon(PROGRAM_ICON_ID, &pixels, &width, &height) || width <= 0 || height <= 0 ||
        pixels.size() < std::size_t(width) * std::size_t(height))
        return {};
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
    std::map<DWORD, std::string> codes; // 0xRRGGBB, or 0xFFFFFFFF for see-through
    // The top byte is the opacity: below 128 a pixel becomes see-through, otherwise it counts as
    // solid and the byte is dropped. The see-through key has its top byte set, so it cannot meet a
    // real colour.
    for (DWORD p : pixels)
        codes.emplace((p >> 24) < 128 ? 0xFFFFFFFFu : (p & 0xFFFFFF), std::string());
    std::size_t index = 0;
    // Colour number n becomes three digits of base 64, the lowest first: 65 gives 1, 1, 0 and so
    // "bba". Three digits are enough for 262144 colours. No digit is a quote or a backslash, so
    // the codes need no escaping inside the picture's strings.
    for (auto& [colour, code] : codes) {
        std::size_t n = index++;
        code = std::string(1, kDigits[n % 64]) + kDigits[(n / 64) % 64] + kDigits[(n / 4096) % 64];
    }
    std::ostringstream xpm;
    xpm << "/* XPM */\nstatic char* quor[] = {\n\"" << width << ' ' << height << ' ' << codes.size()
        << " 3\",\n";
    for (const auto& [colour, code] : codes) {
        xpm << '"' << code << " c ";
        if (colour == 0xFFFFFFFFu) {
            xpm << "None";
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            xpm << '#';
            for (int shift = 20; shift >= 0; shift -= 4)
                xpm << kHex[(colour >> shift) & 0xF];
        }
        xpm << "\",\n";
    }
    for (int y = 0; y < height; ++y) {
        xpm << '"';
        for (int x = 0; x < width; ++x) {
            const DWORD p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // The key is made just as it was when the map was filled, so the lookup finds a code
            // and adds no empty one.
            xpm << codes[(p >> 24) < 128 ? 0xFFFFFFFFu : (p & 0xFFFFFF)];
        }
        xpm << (y + 1 < height ? "\",\n" : "\"\n");
    }
    xpm << "};\n";
    return xpm.str();
}

// Sets `key` in section [Default Applications] of a mimeapps.list, keeping
// every other line as it is.
std::string SetDefaultApplication(const std::string& text, const std::string& key, const std::string& value) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string section = "[Default Applications]";
    std::size_t at = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == section) {
            at = i;
            break;
        }
    }
    if (at == lines.size()) {
        lines.push_back(section);
        lines.push_back(key + "=" + value);
    } else {
        // The section reaches to the next line that begins with '[', or to the end of the text.
        std::size_t end = at + 1;
        while (end < lines.size() && !(lines[end].size() > 0 && lines[end][0] == '['))
            ++end;
        bool set = false;
        for (std::size_t i = at + 1; i < end; ++i) {
            // The '=' is part of the comparison, so a longer key that merely begins with this one
            // is left alone. If the key stands there more than once, each of its lines is set.
            if (lines[i].compare(0, key.size() + 1, key + "=") == 0) {
                lines[i] = key + "=" + value;
                set = true;
            }
        }
        // A new line goes to the end of the section. With the section's head at 0, one entry at 1
        // and the next head at 2, it is inserted at 2, before that head.
        if (!set)
            lines.insert(lines.begin() + std::ptrdiff_t(end), key + "=" + value);
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// With HOME=/home/user and no XDG_DATA_HOME this gives /home/user/.local/share. An empty answer
// means that no folder is known, and callers must test for it before they build a path.
std::string HomeFolder(const char* setting, const char* belowHome) {
    std::string value = GetEnvironmentText(setting);
    if (!value.empty())
        return value;
    const std::string home = GetEnvironmentText("HOME");
    return home.empty() ? std::string() : home + belowHome;
}

// Takes every default application whose value is one of `ids` out of a
// mimeapps.list, keeping every other line as it is.
std::string RemoveDefaultApplications(const std::string& text, const std::vector<std::string>& ids) {
    std::istringstream in(text);
    std::string out;
    bool inDefaults = false;
    for (std::string line; std::getline(in, line);) {
        // Each section head switches the flag, so lines of the same form in other sections are
        // kept.
        if (!line.empty() && line[0] == '[')
            inDefaults = line == "[Default Applications]";
        const std::size_t equals = line.find('=');
        bool ours = false;
        // The whole value must equal an id: application/x-quor-map=quor-QuorMap-Play.desktop goes,
        // while a type that the user gave to another program keeps its line.
        if (inDefaults && equals != std::string::npos)
            for (const std::string& id : ids)
                ours = ours || line.compare(equals + 1, std::string::npos, id) == 0;
        if (!ours)
            out += line + "\n";
    }
    return out;
}

// Removes a file the install step wrote; a file that is not there is no
// failure.
bool RemoveWritten(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
}

// Asks one of the desktop's tools to refresh its cache: true when it ran and
// succeeded, else a sentence on standard error.
bool RefreshCache(const char* tool, const std::string& folder) {
    const int code = RunProgramAndWait({tool, folder});
    if (code == 0)
        return true;
    if (code == -1)
        std::fprintf(stderr,
                     "quor: %s could not be run (is it installed?); the desktop may not notice the change "
                     "until it runs over %s.\n",
                     tool, folder.c_str());
    else
        std::fprintf(stderr, "quor: %s %s failed with exit code %d.\n", tool, folder.c_str(), code);
    return false;
}

} // namespace

const TFileType* GetFileTypes() {
    return kFileTypes;
}

TDesktopFolders GetDesktopFolders() {
    return TDesktopFolders{HomeFolder("XDG_DATA_HOME", "/.local/share"),
                           HomeFolder("XDG_CONFIG_HOME", "/.config")};
}

// Each write stands to the left of "&& ok", so it is made even after an earlier one failed. The
// other way round, the first failure would skip all that follow.
bool RegisterFileType(const TFileType& type, const std::string& programFolder,
                      const TDesktopFolders& folders) {
    if (folders.dataHome.empty() || folders.configHome.empty())
        return false;
    const fs::path data = folders.dataHome;
    bool ok =
        WriteWhole(data / "mime" / "packages" / (std::string(type.typeKey) + ".xml"), MimePackage(type));
    ok = WriteWhole(data / "applications" / DesktopId(type), DesktopEntry(type, programFolder)) && ok;
    if (type.isDefault) {
        const std::string icon = IconPicture();
        // A program without an icon is no failure; there is just no picture to write.
        if (!icon.empty())
            ok = WriteWhole(data / "icons" / "hicolor" / "32x32" / "apps" / (std::string(kIconName) + ".xpm"),
                            icon) &&
                 ok;
        const fs::path list = fs::path(folders.configHome) / "mimeapps.list";
        ok = WriteWhole(list, SetDefaultApplication(ReadWhole(list), type.mimeType, DesktopId(type))) && ok;
    }
    return ok;
}

bool RegisterFileTypes(const std::string& programFolder, const TDesktopFolders& folders) {
    if (folders.dataHome.empty() || folders.configHome.empty())
        return false;
    bool ok = true;
    for (const TFileType& type : kFileTypes) {
        // Only programs that lie in the folder carry an action; the entry of
        // one that is gone is taken out.
        if (!ProgramExists(programFolder, type.program)) {
            // The result is not counted, so an entry that cannot be removed does not fail the
            // registration.
            RemoveWritten(fs::path(folders.dataHome) / "applications" / DesktopId(type));
            continue;
        }
        ok = RegisterFileType(type, programFolder, folders) && ok;
    }
    if (ProgramExists(programFolder, "quor"))
        ok = WriteWhole(fs::path(folders.dataHome) / "applications" / kMenuEntryId,
                        MenuEntry(programFolder)) &&
             ok;
    return ok;
}

// The map package is removed once for each map row; the second time it is already gone, which
// RemoveWritten counts as success. The ids of all rows are gathered, so a default that the user
// set to the Edit entry is taken out too.
bool UnregisterFileTypes(const TDesktopFolders& folders) {
    if (folders.dataHome.empty() || folders.configHome.empty())
        return false;
    const fs::path data = folders.dataHome;
    bool ok = RemoveWritten(data / "applications" / kMenuEntryId);
    std::vector<std::string> ids;
    for (const TFileType& type : kFileTypes) {
        ok = RemoveWritten(data / "mime" / "packages" / (std::string(type.typeKey) + ".xml")) && ok;
        ok = RemoveWritten(data / "applications" / DesktopId(type)) && ok;
        ids.push_back(DesktopId(type));
    }
    ok = RemoveWritten(data / "icons" / "hicolor" / "32x32" / "apps" / (std::string(kIconName) + ".xpm")) &&
         ok;
    const fs::path list = fs::path(folders.configHome) / "mimeapps.list";
    std::error_code ec;
    // Without this test, uninstalling would create a list where the user had none.
    if (fs::exists(list, ec))
        ok = WriteWhole(list, RemoveDefaultApplications(ReadWhole(list), ids)) && ok;
    return ok;
}

// Answers a program's exit code: 0 when the files are written and both caches refreshed, otherwise
// 1. A refresh comes after the files are in place, so when one fails the closing message is still
// printed.
int InstallDesktopIntegration(const std::string& programFolder) {
    const TDesktopFolders folders = GetDesktopFolders();
    if (folders.dataHome.empty()) {
        std::fprintf(stderr,
                     "quor: neither XDG_DATA_HOME nor HOME is set: there is no folder to install into.\n");
        return 1;
    }
    if (!RegisterFileTypes(programFolder, folders)) {
        std::fprintf(stderr, "quor: the desktop files could not all be written below %s and %s.\n",
                     folders.dataHome.c_str(), folders.configHome.c_str());
        return 1;
    }
    // The desktop reads its caches: each refresh that fails is reported.
    bool refreshed = RefreshCache("update-mime-database", folders.dataHome + "/mime");
    // The call stands first, so the second tool runs even when the first one failed.
    refreshed = RefreshCache("update-desktop-database", folders.dataHome + "/applications") && refreshed;
    std::printf("quor: the game is in the desktop's menu (%s/applications/%s) and opens its maps, saved "
                "games, demos and campaigns.\n",
                folders.dataHome.c_str(), kMenuEntryId);
    return refreshed ? 0 : 1;
}

// The caches are refreshed after the files are gone, as the tools build them from what lies in the
// folders.
int UninstallDesktopIntegration(const std::string& programFolder) {
    (void)programFolder;
    const TDesktopFolders folders = GetDesktopFolders();
    if (folders.dataHome.empty()) {
        std::fprintf(stderr, "quor: neither XDG_DATA_HOME nor HOME is set: there is nothing to remove.\n");
        return 1;
    }
    if (!UnregisterFileTypes(folders)) {
        std::fprintf(stderr, "quor: the desktop files could not all be removed below %s and %s.\n",
                     folders.dataHome.c_str(), folders.configHome.c_str());
        return 1;
    }
    bool refreshed = RefreshCache("update-mime-database", folders.dataHome + "/mime");
    refreshed = RefreshCache("update-desktop-database", folders.dataHome + "/applications") && refreshed;
    std::printf("quor: the game's desktop entries and file types are removed.\n");
    return refreshed ? 0 : 1;
}

int IsDirectory(const char* path) {
    return path ? IsDirectoryPath(path) : 0;
}

std::uint64_t GetSaveFileTime(const char* name) {
    return GetSaveFileTimeIn(GetProgramDirectory(), name);
}

// Answers 0 for a null argument, for a save that cannot be opened or is no regular file, and for a
// time that cannot be read, so 0 stands for "no time".
std::uint64_t GetSaveFileTimeIn(const char* programFolder, const char* name) {
    if (!name || !programFolder)
        return 0;
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '\\';
    const fs::path path = FsResolvePath((folder + "save\\" + name).c_str());
    std::ifstream probe(path, std::ios::binary);
    std::error_code ec;
    // Opening alone is not enough of a test, as some systems let a folder be opened like a file.
    if (!probe || !fs::is_regular_file(path, ec))
        return 0;
    const auto written = fs::last_write_time(path, ec);
    if (ec)
        return 0;
    // File times count 100 ns from 1601; the system's clock from 1970.
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::file_clock::to_sys(written).time_since_epoch())
                               .count();
    constexpr std::int64_t k1601To1970 = 116444736000000000LL;
    // One second after the start of 1970 is 1000000000 ns, or 10000000 steps of 100 ns, and gives
    // 116444736010000000.
    const std::int64_t fileTime = since1970 / 100 + k1601To1970;
    return fileTime > 0 ? std::uint64_t(fileTime) : 0;
}
