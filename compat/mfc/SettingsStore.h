// The editors' settings: sections of named values kept in one ini file under
// the user's configuration folder, in place of a registry key. Both editors
// share the file; every write reads the file again, changes the one value and
// replaces the file whole (a temporary file renamed over it), so one editor
// never drops what the other wrote. No toolkit types.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mfc {

class CSettingsStore {
public:
    // The file's text is bounded: a larger file is refused as damaged.
    static constexpr size_t kMaxFileSize = 1u << 20;

    CSettingsStore() = default;
    explicit CSettingsStore(std::string path) : m_path(std::move(path)) {}

    // The file of a registry key ("Maker\\Product") and profile: the key's
    // parts as folders under $XDG_CONFIG_HOME (else ~/.config), the profile
    // as the file name with ".ini".
    static std::string PathFor(std::string_view registryKey, std::string_view profile);

    const std::string& Path() const { return m_path; }

    // Parses ini text into the store, replacing what it held. Lines are
    // "[section]", "key=value", blank or comments (';' or '#'); keys before
    // any section belong to the unnamed section. Other lines are skipped and
    // counted. Section and key names compare without regard to case. Values
    // carry escapes: "\\n" line break, "\\r" return, "\\t" tab, "\\s" blank
    // (at either end, where the reader trims), "\\\\" backslash.
    // False (and the store emptied) for a text over kMaxFileSize.
    bool Parse(std::string_view text);
    int SkippedLines() const { return m_skipped; }
    // The store as ini text that Parse reads back to the same values.
    std::string Text() const;

    // Reads the file; a missing file is an empty store. False when the file
    // exists but cannot be read or is refused (the store is then empty).
    bool Load();

    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    bool Has(std::string_view section, std::string_view key) const;

    // Sets the value in memory and writes it through to the file; false when
    // the file could not be written (the old file is kept then).
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Sets a value in memory only.
    void Set(std::string_view section, std::string_view key, std::string_view value);

private:
    struct TEntry {
        std::string key;
        std::string value;
    };
    struct TSection {
        std::string name;
        std::vector<TEntry> entries;
    };

    const std::string* Find(std::string_view section, std::string_view key) const;
    bool WriteThrough(std::string_view section, std::string_view key, std::string_view value);
    bool Save() const;

    std::string m_path;
    std::vector<TSection> m_sections;
    int m_skipped = 0;
};

} // namespace mfc
