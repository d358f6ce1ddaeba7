/*
 * Formats, slices, searches, recases and trims the byte string. Slices return new strings, while
 * formatting, case changes and trimming alter the text in place. Positions and counts are in
 * bytes, slice bounds are clamped to the text, and a search without a match gives -1.
 */
#include "compat/mfc/AfxString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace mfc {

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
    if (format == nullptr) {
        m_text.clear();
        return;
    }
    // The arguments are walked twice, first to measure and then to print, and a va_list is spent
    // after one walk; hence the copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Covers both an empty result and a formatting error, which is negative.
    if (length <= 0) {
        m_text.clear();
        return;
    }
    // The old text stays until the result is complete, so an argument may point into this same
    // string.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    m_text.assign(buffer.data(), static_cast<size_t>(length));
}

CString CString::Left(int count) const {
    // Left(10) of "abc" gives "abc" and Left(-1) gives an empty string.
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    const int available = GetLength() - first;
    // A negative count means the rest of the text: Mid(2) of "abcdef" gives "cdef", and Mid(4, 5)
    // gives "ef".
    if (count < 0 || count > available)
        count = available;
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(const char* text, int start) const {
    // A start equal to the length is allowed; an empty text is found there.
    if (text == nullptr || start < 0 || start > GetLength())
        return -1;
    const size_t at = m_text.find(text, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char c, int start) const {
    if (start < 0 || start > GetLength())
        return -1;
    const size_t at = m_text.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
    const size_t at = m_text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::MakeUpper() {
    // The cast matters for bytes above 127: where char is signed they would reach toupper as
    // negative numbers, which is undefined.
    for (char& c : m_text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
    for (char& c : m_text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::TrimLeft() {
    size_t i = 0;
    while (i < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[i])))
        ++i;
    m_text.erase(0, i);
}

void CString::TrimRight() {
    while (!m_text.empty() && std::isspace(static_cast<unsigned char>(m_text.back())))
        m_text.pop_back();
}

int CString::CompareNoCase(const char* other) const {
    return strcasecmp(m_text.c_str(), other != nullptr ? other : "");
}

} // namespace mfc
