// The characters of data paths. Data paths are Windows paths: either separator,
// names matched without regard to case. Folding touches A-Z only, so the bytes
// of other code pages compare as they are; it is for matching names, never for
// making a host path that is then opened.
#pragma once

#include <cstddef>
#include <string_view>

inline bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// A-Z to a-z; every other byte as it is.
inline char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal ignoring the case of A-Z.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

// `text` begins with `prefix`, ignoring the case of A-Z.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// `part` occurs in `text`, ignoring the case of A-Z.
inline bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (EqualNoCase(text.substr(at, part.size()), part))
            return true;
    }
    return false;
}
