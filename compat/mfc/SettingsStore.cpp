/*
 * Reads ini text into a list of sections and their entries, answers lookups from that list and
 * turns it back into ini text. Load bounds the file's size and hands its text to Parse; Text is
 * the way back, with Escaped and Unescaped keeping values whole across the trip. WriteInt and
 * WriteString go through WriteThrough, which loads the file afresh, sets the one value and has
 * Save replace the file. Parse and Set match names with SameName, so a key isn't stored twice
 * under different case.
 */
#include "compat/mfc/SettingsStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mfc {

namespace {

// The sizes are compared first, so strncasecmp stays within both views, which need not end in a
// null character.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A return is dropped at the end of the text, so lines ending in CRLF read like lines ending in
// LF.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Backslashes, line breaks and tabs are escaped, and so are blanks at either
// end, which the reader would otherwise trim.
std::string Escaped(std::string_view value) {
    std::string out;
    // Just the first and last blank become \s: " a b " is written as "\sa b\s". The escape stops
    // Trimmed at either end, so blanks further in can stay as they are.
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && (i == 0 || i + 1 == value.size()))
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// Undoes Escaped in one pass from the left, so the second backslash of a pair is used up and can't
// start another escape. An unknown escape gives its second character ("\q" gives "q"), and a lone
// backslash at the end is kept.
std::string Unescaped(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next == 's' ? ' ' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// mkdir makes one level at a time, so the folders are made from the top down: "/a/b/c.ini" makes
// "/a", then "/a/b". The last part is the file's own name and is left alone. The search starts at
// 1 to pass over a leading slash.
bool MakeFolders(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::string CSettingsStore::PathFor(std::string_view registryKey, std::string_view profile) {
    std::string base;
    // A relative XDG_CONFIG_HOME is passed over, so the result doesn't depend on the working
    // folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    std::string path = base;
    std::string part;
    // The added backslash closes the last part, which would otherwise not reach the path. With
    // HOME "/home/u" and no XDG_CONFIG_HOME, "Maker\Product" and profile "Ed" give
    // "/home/u/.config/Maker/Product/Ed.ini".
    for (char c : std::string(registryKey) + "\\") {
        if (c == '\\' || c == '/') {
            // Only plain folder names: no empty parts, no "." or "..".
            if (!part.empty() && part != "." && part != "..")
                path += "/" + part;
            part.clear();
        } else {
            part += c;
        }
    }
    return path + "/" + std::string(profile) + ".ini";
}

bool CSettingsStore::Parse(std::string_view text) {
    m_sections.clear();
    m_skipped = 0;
    if (text.size() > kMaxFileSize)
        return false;
    // The unnamed section goes first because Text writes it without a heading: its keys must stand
    // above the first "[section]" line.
    m_sections.push_back(TSection{});
    size_t current = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, end));
        // The last line may have no line break. Then the whole rest is taken, as npos + 1 would
        // wrap to 0 and the loop would not end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                ++m_skipped;
                continue;
            }
            // The line has both brackets, so it is at least two characters long and size() - 2
            // can't wrap.
            const std::string_view name = Trimmed(line.substr(1, line.size() - 2));
            // The size stands for "not found". A heading met before makes its old section current
            // again, so the keys of both places are merged.
            current = m_sections.size();
            for (size_t i = 0; i < m_sections.size(); ++i) {
                if (SameName(m_sections[i].name, name))
                    current = i;
            }
            if (current == m_sections.size())
                m_sections.push_back(TSection{std::string(name), {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)).empty()) {
            ++m_skipped;
            continue;
        }
        const std::string_view key = Trimmed(line.substr(0, equals));
        // The first '=' splits the line: "a=b=c" has the value "b=c". Trimming comes before
        // unescaping, or blanks written as \s would be lost.
        const std::string value = Unescaped(Trimmed(line.substr(equals + 1)));
        bool replaced = false;
        // A repeated key keeps its first place and takes the last value.
        for (TEntry& entry : m_sections[current].entries) {
            if (SameName(entry.key, key)) {
                entry.value = value;
                replaced = true;
            }
        }
        if (!replaced)
            m_sections[current].entries.push_back(TEntry{std::string(key), value});
    }
    return true;
}

std::string CSettingsStore::Text() const {
    std::string out;
    for (const TSection& section : m_sections) {
        if (section.entries.empty())
            continue;
        if (!section.name.empty())
            out += "[" + section.name + "]\n";
        for (const TEntry& entry : section.entries)
            out += entry.key + "=" + Escaped(entry.value) + "\n";
        out += "\n";
    }
    return out;
}

bool CSettingsStore::Load() {
    m_sections.clear();
    m_skipped = 0;
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (file == nullptr)
        return errno == ENOENT;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        // Checked while reading, so memory use stays within one buffer of the limit.
        if (text.size() > kMaxFileSize) {
            ok = false;
            break;
        }
    }
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    if (!ok)
        return false;
    return Parse(text);
}

// The pointer leads into m_sections, so a later Set, Parse or Load may invalidate it.
const std::string* CSettingsStore::Find(std::string_view section, std::string_view key) const {
    for (const TSection& s : m_sections) {
        if (!SameName(s.name, section))
            continue;
        for (const TEntry& entry : s.entries) {
            if (SameName(entry.key, key))
                return &entry.value;
        }
    }
    return nullptr;
}

bool CSettingsStore::Has(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

int CSettingsStore::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string* value = Find(section, key);
    if (value == nullptr || value->empty())
        return defaultValue;
    // strtol reports overflow through errno but doesn't clear it. Text left after the number
    // ("12x") gives the default, as does a number that fits long but not int.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value->c_str(), &end, 10);
    if (errno != 0 || *end != 0 || number < INT32_MIN || number > INT32_MAX)
        return defaultValue;
    return static_cast<int>(number);
}

std::string CSettingsStore::GetString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    const std::string* value = Find(section, key);
    return value != nullptr ? *value : std::string(defaultValue);
}

void CSettingsStore::Set(std::string_view section, std::string_view key, std::string_view value) {
    TSection* target = nullptr;
    for (TSection& s : m_sections) {
        if (SameName(s.name, section))
            target = &s;
    }
    if (target == nullptr) {
        m_sections.push_back(TSection{std::string(section), {}});
        target = &m_sections.back();
    }
    for (TEntry& entry : target->entries) {
        if (SameName(entry.key, key)) {
            entry.value = value;
            return;
        }
    }
    target->entries.push_back(TEntry{std::string(key), std::string(value)});
}

bool CSettingsStore::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteThrough(section, key, std::to_string(value));
}

bool CSettingsStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return WriteThrough(section, key, value);
}

bool CSettingsStore::WriteThrough(std::string_view section, std::string_view key, std::string_view value) {
    if (m_path.empty()) {
        Set(section, key, value);
        return true;
    }
    // Another editor may have written since this one read: its file is the
    // base, and only this one value changes.
    CSettingsStore onDisk(m_path);
    // The file's sections replace those in memory, so a value given to Set alone doesn't outlast
    // the next write.
    if (onDisk.Load())
        m_sections = std::move(onDisk.m_sections);
    Set(section, key, value);
    return Save();
}

bool CSettingsStore::Save() const {
    if (!MakeFolders(m_path))
        return false;
    // The temporary file lies in the same folder, so rename can replace the target in one step;
    // the process number keeps two editors off the same temporary file.
    const std::string temporary = m_path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const std::string text = Text();
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that the final name isn't given to a file whose
    // content has yet to reach the disk.
    const bool ok = written == text.size() && fsync(fd) == 0;
    // close stands first in the condition so that it runs even when writing has failed.
    if (close(fd) != 0 || !ok || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace mfc
