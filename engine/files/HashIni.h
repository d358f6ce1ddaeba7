// CHashIni: an ini file in memory. Every line of the file is kept in file order
// (comments included) so that saving writes the file back in the same shape;
// sections and keys are found through two hash tables with case-insensitive
// names. Records come from a pointer pool.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

#include <cstdint>
#include <string>
#include <vector>

class CFile;
class CHashTable;
class CPoolBase;

struct tagKey;

// A section: its keys in file order, then its name and comment texts.
struct tagSection {
    tagSection* pHashNext;
    tagSection* pNext;
    tagSection* pPrev;
    tagKey* pFirstKey;
    tagKey* pLastKey;
    char* pszName; // the name, followed by its NUL and the comment with its NUL
};

// What identifies a key: its section record and its name.
struct tagKeyId {
    tagSection* pSection;
    char* pszName; // the name, value and comment, each with its NUL
};

// A key, or a comment line (a key with an empty name, not in the key table).
struct tagKey {
    tagKey* pHashNext;
    tagKey* pNext;
    tagKey* pPrev;
    tagKeyId id;
};

// One line as ParseLine splits it: the texts point into `buffer`.
struct tagIniLine {
    std::vector<char> buffer;
    char* pszName = nullptr;
    char* pszValue = nullptr;
    char* pszComment = nullptr;
};

class QUOR_API CHashIni {
public:
    // `pool` null makes a pool of the ini's own.
    CHashIni(DWORD sectionBuckets, DWORD keyBuckets, CPoolBase* pool, bool ownsPool);
    CHashIni();
    // A copy has records, tables and a pool of its own.
    CHashIni(const CHashIni& other);
    CHashIni& operator=(const CHashIni& other);
    virtual ~CHashIni();

    // Splits the next line of the file being loaded. 1 while more input
    // follows, 0 for the last line or at the end (all texts empty then).
    virtual int ParseLine(tagIniLine& line);

    // Opens `path` through the file system (read, others may read and write).
    TError Load(const char* path);
    // Replaces the contents with the file's: everything before the first
    // section header is dropped.
    TError Load(CFile* file);
    // Creates or replaces `path`.
    TError Save(const char* path);
    // Creates or replaces `path` in one step, through a temporary file beside
    // it (VfsWriteReplacing): a save that fails leaves the old file whole.
    TError SaveReplacing(const char* path);
    // Writes every section with CRLF line ends; write errors are reported.
    TError Save(CFile* file);

    tagSection* GetSection(const char* name);
    tagKey* GetKey(const char* section, const char* name);
    // The value text inside the record, or null.
    char* Get(const char* section, const char* name);
    // Copies at most `size` characters and always ends the buffer with a NUL
    // at index size - 1; size 0xFFFFFFFF copies the whole value.
    TError Get(const char* section, const char* name, char* buffer, DWORD size);
    // Decimal or "0x" hexadecimal with an optional sign; INVALIDFORMAT at the
    // first other character, with the digits read so far stored.
    TError Get(const char* section, const char* name, std::int32_t& value);
    // An existing key keeps its place and comment; a new one goes at the end of
    // its section, which is appended when missing.
    TError Set(const char* section, const char* name, const char* value);
    TError Set(const char* section, const char* name, std::int32_t value);
    // Inserts a key in front of `before` (at the end of the section when null);
    // duplicates are not checked.
    TError Add(const char* section, const char* name, const char* value, const char* comment, tagKey* before);
    TError Delete(const char* section, const char* name);
    TError DeleteSection(const char* name);
    void DeleteAll();

    tagSection* GetFirstSection() const;
    tagSection* GetNextSection(const tagSection* section) const;
    tagKey* GetFirstKey(const tagSection* section) const;
    tagKey* GetFirstKey(const char* section);
    tagKey* GetNextKey(const tagKey* key) const;
    const char* GetSectionName(const tagSection* section) const;
    const char* GetKeyName(const tagKey* key) const;
    const char* GetKeyValue(const tagKey* key) const;

protected:
    // Appends a section (or inserts it before `before`); null when out of memory.
    tagSection* AddSection(const char* name, tagSection* before, const char* comment = nullptr);
    void DeleteKey(tagKey* key);
    void DeleteEmptySection(tagSection* section);
    void DeleteComments();
    TError InitFileBuf(CFile* file);
    void DoneFileBuf();
    // The next character of the file being loaded, or -1 at the end.
    int GetNextChar();
    // Trims blanks and tabs from both ends of [begin, end); returns the new
    // begin and writes the NUL at the new end.
    static char* SkipWhitespace(char* begin, char* end);
    void UnParseSection(const tagSection* section, std::string& line) const;
    void UnParseKey(const tagKey* key, std::string& line) const;

private:
    void Create(DWORD sectionBuckets, DWORD keyBuckets, CPoolBase* pool, bool ownsPool);
    void CopyFrom(const CHashIni& other);
    tagKey* NewKey(tagSection* section, const char* name, const char* value, const char* comment);
    tagKey* InsertKey(tagSection* section, const char* name, const char* value, const char* comment,
                      tagKey* before);
    void Unlink(tagKey* key);
    static std::uint32_t HashSection(const void* key, void* user);
    static std::uint32_t HashKey(const void* key, void* user);
    static int CompareSection(const void* key, const void* stored);
    static int CompareKey(const void* key, const void* stored);
    static void FreeRecord(void* item, void* user);

    CHashTable* m_pSections = nullptr;
    CHashTable* m_pKeys = nullptr;
    tagSection* m_pFirstSection = nullptr;
    tagSection* m_pLastSection = nullptr;
    CPoolBase* m_pPool = nullptr;
    bool m_bOwnsPool = false;
    DWORD m_dwSectionBuckets = 0;
    DWORD m_dwKeyBuckets = 0;
    // State of the buffered reader while a file is loaded.
    char* m_pReadBuf = nullptr;
    DWORD m_dwBufBytes = 0;
    DWORD m_dwBufPos = 0;
    CFile* m_pFile = nullptr;
    TError m_readError = nullptr;
    bool m_bEnd = false;
};

// The hash of a name in both tables: letters folded to upper case, characters
// taken as signed 8-bit values.
std::uint32_t HashIniName(const char* name);
