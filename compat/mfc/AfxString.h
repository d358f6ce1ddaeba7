// CString: the editors' text type, a byte string with the operations the
// editors call. No toolkit types.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace mfc {

// The text is a std::string, so it may hold zero bytes. GetLength and Str see past them, while
// users of the plain pointer stop at the first.
class CString {
public:
    CString() = default;
    // Null becomes empty text here, because std::string must not be built from a null pointer.
    CString(const char* text) : m_text(text != nullptr ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}
    // The text needs no terminator but must have `length` readable bytes.
    CString(const char* text, int length)
        : m_text(text != nullptr && length > 0 ? std::string(text, length) : "") {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    // The pointer holds until the string changes or dies. Variadic calls such as Format do not
    // apply this conversion; pass GetString() to them.
    operator const char*() const { return m_text.c_str(); }
    const std::string& Str() const { return m_text; }
    // An index outside the text, negative ones included, throws std::out_of_range.
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }

    // printf-style formatting; the result replaces the text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    CString Left(int count) const;
    CString Right(int count) const;
    // The default count of -1 takes everything from `first` on.
    CString Mid(int first, int count = -1) const;
    // Index of the first match at or after `start`, -1 when none.
    int Find(const char* text, int start = 0) const;
    int Find(char c, int start = 0) const;
    int ReverseFind(char c) const;
    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();
    // Trimming the right end first leaves fewer bytes to shift when the front is erased.
    void Trim() {
        TrimRight();
        TrimLeft();
    }
    // Case-insensitive comparison: < 0, 0 or > 0.
    int CompareNoCase(const char* other) const;
    // Case counts here: "B" sorts before "a".
    int Compare(const char* other) const { return m_text.compare(other != nullptr ? other : ""); }

    CString& operator+=(const CString& o) {
        m_text += o.m_text;
        return *this;
    }
    CString& operator+=(const char* o) {
        m_text += (o != nullptr ? o : "");
        return *this;
    }
    CString& operator+=(char c) {
        m_text += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_text + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_text); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Without this overload a comparison with a literal would be ambiguous between turning the
    // literal into a CString and the CString into a pointer.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_text != b.m_text; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    std::string m_text;
};

} // namespace mfc
