/*
 * Keeps ini text in memory as ordered lists of sections and their keys, with two hash tables over
 * the same records for lookups that ignore case. The lists hold the order and drive saving,
 * copying and iteration; the tables find named records and free them on a clear. Loading pulls
 * characters through a buffer, cuts them into lines and makes records of them, and saving renders
 * the lists back into one text. A comment line is a key with an empty name that is in its
 * section's list but not in the key table, so deletion treats it apart.
 */
#include "engine/files/HashIni.h"

#include "engine/core/HashTable.h"
#include "engine/core/Pools.h"
#include "engine/core/StringUtil.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kReadBufSize = 4097;

// A record is one block: the structure, then its strings end to end, each with its NUL. Later
// strings are found by stepping over the earlier ones, so none may be changed to another length in
// place.
char* SectionComment(const tagSection* s) {
    return s->pszName + std::strlen(s->pszName) + 1;
}
char* KeyValue(const tagKey* k) {
    return k->id.pszName + std::strlen(k->id.pszName) + 1;
}
char* KeyComment(const tagKey* k) {
    char* value = KeyValue(k);
    return value + std::strlen(value) + 1;
}

const char* OrEmpty(const char* s) {
    return s ? s : "";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// Folds a to z to upper case, because names that compare equal without case must hash alike or a
// lookup would search the wrong bucket. Here a holds the last four characters and s sums its
// successive values. Both "a" and "A" give 0x41414141, which is bucket 5 of 20; a null or empty
// name gives 0.
std::uint32_t HashIniName(const char* name) {
    std::uint32_t a = 0;
    std::uint32_t s = 0;
    for (const char* p = name; p && *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        a = a * 256u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        s += a;
    }
    s += (a << 8) + (a << 16) + (a << 24);
    return s;
}

// ---- Table callbacks ----

std::uint32_t CHashIni::HashSection(const void* key, void* user) {
    // The key is the address of a name pointer, not the text itself, hence the extra dereference;
    // GetSection passes its search key in the same form.
    const char* name = *static_cast<char* const*>(key);
    return HashIniName(name) % static_cast<CHashIni*>(user)->m_dwSectionBuckets;
}

// The section's name takes part in the hash, so a section must stay allocated, with its name
// unchanged, while its keys are in the table.
std::uint32_t CHashIni::HashKey(const void* key, void* user) {
    const auto* id = static_cast<const tagKeyId*>(key);
    std::uint32_t h = HashIniName(id->pSection->pszName) + HashIniName(id->pszName);
    return h % static_cast<CHashIni*>(user)->m_dwKeyBuckets;
}

int CHashIni::CompareSection(const void* key, const void* stored) {
    return StrCompareNoCase(*static_cast<char* const*>(key), *static_cast<char* const*>(stored));
}

int CHashIni::CompareKey(const void* key, const void* stored) {
    const auto* a = static_cast<const tagKeyId*>(key);
    const auto* b = static_cast<const tagKeyId*>(stored);
    // Sections are compared by address: two sections of the same name keep separate keys, although
    // those hash alike.
    if (a->pSection != b->pSection)
        return 1;
    return StrCompareNoCase(a->pszName, b->pszName);
}

void CHashIni::FreeRecord(void* item, void* user) {
    static_cast<CHashIni*>(user)->m_pPool->Free(item);
}

// ---- Life cycle ----

void CHashIni::Create(DWORD sectionBuckets, DWORD keyBuckets, CPoolBase* pool, bool ownsPool) {
    // The hash callbacks take a remainder by these counts, so zero has to become one.
    m_dwSectionBuckets = sectionBuckets ? sectionBuckets : 1;
    m_dwKeyBuckets = keyBuckets ? keyBuckets : 1;
    if (pool) {
        m_pPool = pool;
        m_bOwnsPool = ownsPool;
    } else {
        m_pPool = new CPtrPool;
        m_bOwnsPool = true;
    }
    // Records are chained through their own pHashNext field. The callbacks reach the bucket counts
    // and the pool through the user data, which must be set before the first insert.
    m_pSections = new CHashTable(m_dwSectionBuckets, HashSection, CompareSection, FreeRecord,
                                 offsetof(tagSection, pHashNext), offsetof(tagSection, pszName));
    m_pSections->SetUserData(this);
    m_pKeys = new CHashTable(m_dwKeyBuckets, HashKey, CompareKey, FreeRecord, offsetof(tagKey, pHashNext),
                             offsetof(tagKey, id));
    m_pKeys->SetUserData(this);
}

CHashIni::CHashIni(DWORD sectionBuckets, DWORD keyBuckets, CPoolBase* pool, bool ownsPool) {
    Create(sectionBuckets, keyBuckets, pool, ownsPool);
}

CHashIni::CHashIni() {
    Create(20, 500, nullptr, true);
}

// The copy gets a pool of its own, so neither object depends on the other's lifetime.
CHashIni::CHashIni(const CHashIni& other) {
    Create(other.m_dwSectionBuckets, other.m_dwKeyBuckets, nullptr, true);
    CopyFrom(other);
}

CHashIni& CHashIni::operator=(const CHashIni& other) {
    if (this != &other) {
        DeleteAll();
        CopyFrom(other);
    }
    return *this;
}

CHashIni::~CHashIni() {
    // The pool has to go last, since the read buffer and the records are handed back to it first.
    DoneFileBuf();
    DeleteAll();
    delete m_pSections;
    delete m_pKeys;
    if (m_bOwnsPool)
        delete m_pPool;
}

// Follows the lists and inserts into the section just made, not by name, so repeated sections,
// repeated keys and comment lines keep their place.
void CHashIni::CopyFrom(const CHashIni& other) {
    for (tagSection* s = other.m_pFirstSection; s; s = s->pNext) {
        tagSection* copy = AddSection(s->pszName, nullptr, SectionComment(s));
        if (!copy)
            return;
        for (tagKey* k = s->pFirstKey; k; k = k->pNext)
            if (!InsertKey(copy, k->id.pszName, KeyValue(k), KeyComment(k), nullptr))
                return;
    }
}

// ---- Records ----

tagSection* CHashIni::AddSection(const char* name, tagSection* before, const char* comment) {
    name = OrEmpty(name);
    comment = OrEmpty(comment);
    std::size_t nameLen = std::strlen(name);
    std::size_t commentLen = std::strlen(comment);
    auto* s = static_cast<tagSection*>(m_pPool->Alloc(sizeof(tagSection) + nameLen + commentLen + 2));
    if (!s)
        return nullptr;
    *s = tagSection{};
    s->pszName = reinterpret_cast<char*>(s + 1);
    std::memcpy(s->pszName, name, nameLen + 1);
    std::memcpy(s->pszName + nameLen + 1, comment, commentLen + 1);
    // Goes in front of the given section, or at the end without one. An existing section of the
    // same name is not looked for, so repeated headers in a file stay separate.
    if (before) {
        s->pNext = before;
        s->pPrev = before->pPrev;
        if (before->pPrev)
            before->pPrev->pNext = s;
        else
            m_pFirstSection = s;
        before->pPrev = s;
    } else {
        s->pPrev = m_pLastSection;
        if (m_pLastSection)
            m_pLastSection->pNext = s;
        else
            m_pFirstSection = s;
        m_pLastSection = s;
    }
    m_pSections->Insert(s);
    return s;
}

tagKey* CHashIni::NewKey(tagSection* section, const char* name, const char* value, const char* comment) {
    name = OrEmpty(name);
    value = OrEmpty(value);
    comment = OrEmpty(comment);
    std::size_t nameLen = std::strlen(name);
    std::size_t valueLen = std::strlen(value);
    std::size_t commentLen = std::strlen(comment);
    // Three strings need three NULs. For the name w, the value 640 and no comment that is 1 + 3 +
    // 0 + 3 = 7 bytes, with the name at 0, the value at 2 and the comment at 6.
    auto* k = static_cast<tagKey*>(m_pPool->Alloc(sizeof(tagKey) + nameLen + valueLen + commentLen + 3));
    if (!k)
        return nullptr;
    *k = tagKey{};
    k->id.pSection = section;
    char* text = reinterpret_cast<char*>(k + 1);
    k->id.pszName = text;
    std::memcpy(text, name, nameLen + 1);
    std::memcpy(text + nameLen + 1, value, valueLen + 1);
    std::memcpy(text + nameLen + valueLen + 2, comment, commentLen + 1);
    return k;
}

tagKey* CHashIni::InsertKey(tagSection* section, const char* name, const char* value, const char* comment,
                            tagKey* before) {
    tagKey* k = NewKey(section, name, value, comment);
    if (!k)
        return nullptr;
    // A position in another section is ignored and the key appended, as linking there would mix
    // two lists.
    if (before && before->id.pSection == section) {
        k->pNext = before;
        k->pPrev = before->pPrev;
        if (before->pPrev)
            before->pPrev->pNext = k;
        else
            section->pFirstKey = k;
        before->pPrev = k;
    } else {
        k->pPrev = section->pLastKey;
        if (section->pLastKey)
            section->pLastKey->pNext = k;
        else
            section->pFirstKey = k;
        section->pLastKey = k;
    }
    // Unnamed records hold comment lines and cannot be looked up, so they stay out of the table.
    if (k->id.pszName[0])
        m_pKeys->Insert(k);
    return k;
}

void CHashIni::Unlink(tagKey* key) {
    tagSection* s = key->id.pSection;
    if (key->pPrev)
        key->pPrev->pNext = key->pNext;
    else
        s->pFirstKey = key->pNext;
    if (key->pNext)
        key->pNext->pPrev = key->pPrev;
    else
        s->pLastKey = key->pPrev;
    key->pNext = key->pPrev = nullptr;
}

void CHashIni::DeleteKey(tagKey* key) {
    if (!key)
        return;
    Unlink(key);
    if (key->id.pszName[0]) {
        // Remove unlinks the first equal record of the bucket: an equal key
        // added later may stand in front of this one. Those are put back.
        tagKeyId id = key->id;
        void* found = nullptr;
        std::vector<void*> others;
        // If equal records A and B stand before this one, both are taken off first. Putting them
        // back in reverse, B and then A, restores their order.
        while (m_pKeys->Remove(&id, &found) == nullptr && found != key)
            others.push_back(found);
        for (auto it = others.rbegin(); it != others.rend(); ++it)
            m_pKeys->Insert(*it);
    }
    // Freed last, because the id used for the searches points to the name inside this block.
    m_pPool->Free(key);
}

void CHashIni::DeleteEmptySection(tagSection* section) {
    if (!section || section->pFirstKey)
        return;
    if (section->pPrev)
        section->pPrev->pNext = section->pNext;
    else
        m_pFirstSection = section->pNext;
    if (section->pNext)
        section->pNext->pPrev = section->pPrev;
    else
        m_pLastSection = section->pPrev;
    char* name = section->pszName;
    void* found = nullptr;
    std::vector<void*> others;
    // Sections of the same name are set aside and put back as in DeleteKey, so that only this
    // record leaves the table.
    while (m_pSections->Remove(&name, &found) == nullptr && found != section)
        others.push_back(found);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        m_pSections->Insert(*it);
    m_pPool->Free(section);
}

void CHashIni::DeleteComments() {
    for (tagSection* s = m_pFirstSection; s; s = s->pNext) {
        tagKey* k = s->pFirstKey;
        while (k) {
            tagKey* next = k->pNext;
            if (!k->id.pszName[0]) {
                Unlink(k);
                m_pPool->Free(k);
            }
            k = next;
        }
    }
}

void CHashIni::DeleteAll() {
    // Comment records are in no table, so the clears would not free them; they must go while the
    // lists can still be walked. The list pointers are reset afterwards because the clears have
    // freed what they point to.
    DeleteComments();
    m_pKeys->Clear();
    m_pSections->Clear();
    m_pFirstSection = m_pLastSection = nullptr;
}

// ---- Lookups ----

tagSection* CHashIni::GetSection(const char* name) {
    if (!name)
        return nullptr;
    const char* key = name;
    return static_cast<tagSection*>(m_pSections->Find(&key));
}

tagKey* CHashIni::GetKey(const char* section, const char* name) {
    if (!name || !*name)
        return nullptr;
    tagSection* s = GetSection(section);
    if (!s)
        return nullptr;
    tagKeyId id{s, const_cast<char*>(name)};
    return static_cast<tagKey*>(m_pKeys->Find(&id));
}

// The pointer leads into the record, so it goes stale once this key is set again or deleted.
char* CHashIni::Get(const char* section, const char* name) {
    tagKey* k = GetKey(section, name);
    return k ? KeyValue(k) : nullptr;
}

TError CHashIni::Get(const char* section, const char* name, char* buffer, DWORD size) {
    const char* value = Get(section, name);
    if (!value)
        return ERR_NOTFOUND;
    if (!buffer || size == 0)
        return ERR_UNKNOWN;
    if (size == 0xFFFFFFFF) {
        std::strcpy(buffer, value);
        return nullptr;
    }
    // strncpy leaves no NUL when the value fills the buffer, hence the forced last byte. With size
    // 4, hello becomes hel and the result is still null.
    std::strncpy(buffer, value, size);
    buffer[size - 1] = 0;
    return nullptr;
}

// Takes an optional sign, then hex digits after a lower-case 0x, or else decimal digits. The first
// other character ends the number with an error, but the part before it is kept: 12ab gives 12 and
// the format error. -0x10 gives -16, and a blank value gives 0 without error. A missing key leaves
// the output untouched.
TError CHashIni::Get(const char* section, const char* name, std::int32_t& value) {
    const char* text = Get(section, name);
    if (!text)
        return ERR_NOTFOUND;
    while (IsBlank(*text))
        ++text;
    const char* end = text + std::strlen(text);
    while (end > text && IsBlank(end[-1]))
        --end;
    value = 0;
    std::uint32_t v = 0;
    bool negative = false;
    if (text < end && (*text == '-' || *text == '+')) {
        negative = *text == '-';
        ++text;
    }
    TError err = nullptr;
    if (end - text >= 2 && text[0] == '0' && text[1] == 'x') {
        for (text += 2; text < end; ++text) {
            char c = *text;
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else {
                err = ERR_INVALIDFORMAT;
                break;
            }
            v = v * 16u + digit;
        }
    } else {
        for (; text < end; ++text) {
            if (*text < '0' || *text > '9') {
                err = ERR_INVALIDFORMAT;
                break;
            }
            v = v * 10u + static_cast<std::uint32_t>(*text - '0');
        }
    }
    // The digits are gathered unsigned, so large numbers wrap: 4294967295 comes out as -1.
    value = static_cast<std::int32_t>(negative ? 0u - v : v);
    return err;
}

TError CHashIni::Set(const char* section, const char* name, const char* value) {
    tagSection* s = GetSection(section);
    if (!s) {
        s = AddSection(section, nullptr);
        if (!s)
            return ERR_ALLOCFAIL;
    }
    tagKey* old = nullptr;
    if (name && *name) {
        tagKeyId id{s, const_cast<char*>(name)};
        old = static_cast<tagKey*>(m_pKeys->Find(&id));
    }
    if (!old)
        return InsertKey(s, name, value, nullptr, nullptr) ? nullptr : ERR_ALLOCFAIL;
    // The new record takes the old one's place and keeps its comment.
    tagKey* k = InsertKey(s, name, value, KeyComment(old), old);
    // The old key is still in place here, so a failed allocation loses nothing.
    if (!k)
        return ERR_ALLOCFAIL;
    // The old record goes only after the new one is filled, because the comment, and a value
    // obtained from Get, may point into it.
    DeleteKey(old);
    return nullptr;
}

TError CHashIni::Set(const char* section, const char* name, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return Set(section, name, text);
}

// Unlike Set, this does not look for an existing key, so a name can occur more than once in a
// section.
TError CHashIni::Add(const char* section, const char* name, const char* value, const char* comment,
                     tagKey* before) {
    tagSection* s = GetSection(section);
    if (!s) {
        s = AddSection(section, nullptr);
        if (!s)
            return ERR_ALLOCFAIL;
    }
    return InsertKey(s, name, value, comment, before) ? nullptr : ERR_ALLOCFAIL;
}

TError CHashIni::Delete(const char* section, const char* name) {
    tagKey* k = GetKey(section, name);
    if (!k)
        return ERR_NOTFOUND;
    DeleteKey(k);
    return nullptr;
}

TError CHashIni::DeleteSection(const char* name) {
    tagSection* s = GetSection(name);
    if (!s)
        return ERR_NOTFOUND;
    // Each deletion moves pFirstKey on. The keys go before the section because hashing them reads
    // its name.
    while (s->pFirstKey)
        DeleteKey(s->pFirstKey);
    DeleteEmptySection(s);
    return nullptr;
}

// ---- Iteration ----

tagSection* CHashIni::GetFirstSection() const {
    return m_pFirstSection;
}
tagSection* CHashIni::GetNextSection(const tagSection* section) const {
    return section ? section->pNext : nullptr;
}
tagKey* CHashIni::GetFirstKey(const tagSection* section) const {
    return section ? section->pFirstKey : nullptr;
}
tagKey* CHashIni::GetFirstKey(const char* section) {
    return section ? GetFirstKey(GetSection(section)) : nullptr;
}
tagKey* CHashIni::GetNextKey(const tagKey* key) const {
    return key ? key->pNext : nullptr;
}
const char* CHashIni::GetSectionName(const tagSection* section) const {
    return section ? section->pszName : nullptr;
}
const char* CHashIni::GetKeyName(const tagKey* key) const {
    return key ? key->id.pszName : nullptr;
}
const char* CHashIni::GetKeyValue(const tagKey* key) const {
    return key ? KeyValue(key) : nullptr;
}

// ---- Reading ----

TError CHashIni::InitFileBuf(CFile* file) {
    DoneFileBuf();
    m_pReadBuf = static_cast<char*>(m_pPool->Alloc(kReadBufSize));
    if (!m_pReadBuf)
        return ERR_ALLOCFAIL;
    m_pFile = file;
    m_dwBufBytes = 0;
    m_dwBufPos = 0;
    m_readError = nullptr;
    m_bEnd = false;
    return nullptr;
}

void CHashIni::DoneFileBuf() {
    if (m_pReadBuf)
        m_pPool->Free(m_pReadBuf);
    m_pReadBuf = nullptr;
    m_pFile = nullptr;
    m_dwBufBytes = 0;
    m_dwBufPos = 0;
}

int CHashIni::GetNextChar() {
    if (m_dwBufPos >= m_dwBufBytes) {
        if (m_bEnd || !m_pFile || !m_pReadBuf)
            return -1;
        DWORD done = 0;
        TError err = m_pFile->Read(m_pReadBuf, kReadBufSize, &done);
        if (done > kReadBufSize)
            done = kReadBufSize;
        // End of file is not kept as an error, since a file may report it together with its last
        // bytes, as CHandleFile does. Of other errors the first is kept for Load, and bytes that
        // came with it are still used.
        if (err && err != ERR_FILE_EOF && !m_readError)
            m_readError = err;
        m_dwBufBytes = done;
        m_dwBufPos = 0;
        if (done == 0) {
            m_bEnd = true;
            return -1;
        }
    }
    // The unsigned cast keeps byte 0xFF at 255, distinct from the -1 that marks the end.
    return static_cast<unsigned char>(m_pReadBuf[m_dwBufPos++]);
}

// Trims in place by writing a NUL at the trimmed end, so end must be a writable byte. ParseLine
// relies on this to overwrite the equals sign.
char* CHashIni::SkipWhitespace(char* begin, char* end) {
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    *end = 0;
    return begin;
}

// Returns 0 when the input ended with this line, which may still hold text, and 1 otherwise. From
// "w = 640 ; px" come the name w, the value 640 and the comment px with its leading blank.
int CHashIni::ParseLine(tagIniLine& line) {
    line.buffer.clear();
    int c = GetNextChar();
    // Besides empty lines this skips the LF of a CR LF pair, whose CR already ended the line
    // before.
    while (c == '\r' || c == '\n')
        c = GetNextChar();
    // A line is read whole, however long.
    while (c != -1 && c != '\r' && c != '\n') {
        line.buffer.push_back(static_cast<char>(c));
        c = GetNextChar();
    }
    int more = c == -1 ? 0 : 1;
    // The line's NUL, and one more that serves as the empty text.
    line.buffer.push_back(0);
    line.buffer.push_back(0);
    // Pointers into the buffer are taken only after the last push_back, which may move it.
    char* text = line.buffer.data();
    char* empty = &line.buffer.back();
    char* end = text + std::strlen(text);
    line.pszComment = empty;
    // The semicolon is handled first, so an equals sign inside a comment does not split the line;
    // a semicolon in a value starts the comment.
    if (char* semicolon = std::strchr(text, ';')) {
        line.pszComment = semicolon + 1;
        *semicolon = 0;
        end = semicolon;
    }
    if (char* equals = std::strchr(text, '=')) {
        line.pszName = SkipWhitespace(text, equals);
        line.pszValue = SkipWhitespace(equals + 1, end);
    } else {
        line.pszName = SkipWhitespace(text, end);
        line.pszValue = empty;
    }
    return more;
}

// The contents are cleared only once the file is open, so a failed open keeps them.
TError CHashIni::Load(const char* path) {
    TError err = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_READ_SHAREALL, &err);
    if (!file)
        return err ? err : ERR_FILE_FILENOTFOUND;
    err = Load(file);
    delete file;
    return err;
}

TError CHashIni::Load(CFile* file) {
    if (!file)
        return ERR_BADPARAMS;
    DeleteAll();
    if (TError err = InitFileBuf(file))
        return err;
    tagIniLine line;
    tagSection* section = nullptr;
    TError err = nullptr;
    int more = 1;
    // The end is tested after the line is handled, so a last key without a line end is still
    // stored.
    while (more && !err) {
        more = ParseLine(line);
        const char* name = line.pszName;
        std::size_t len = std::strlen(name);
        if (len >= 2 && name[0] == '[' && name[len - 1] == ']') {
            // The search for the first header ends with the input: a file
            // whose first header is its last line, without a line end, loads
            // empty.
            if (!section && !more)
                break;
            std::string inner(name + 1, len - 2);
            section = AddSection(inner.c_str(), nullptr, line.pszComment);
            if (!section)
                err = ERR_ALLOCFAIL;
            continue;
        }
        // Lines before the first section, and empty lines, are dropped.
        if (!section || (!name[0] && !line.pszComment[0]))
            continue;
        if (!InsertKey(section, name, line.pszValue, line.pszComment, nullptr))
            err = ERR_ALLOCFAIL;
    }
    // To ParseLine a read error looks like the end of input, so it is picked up here. Records read
    // before it stay.
    if (!err)
        err = m_readError;
    DoneFileBuf();
    return err;
}

// ---- Writing ----

void CHashIni::UnParseSection(const tagSection* section, std::string& line) const {
    line.assign(1, '[');
    line += section->pszName;
    line += ']';
    const char* comment = SectionComment(section);
    if (*comment) {
        line += " ;";
        line += comment;
    }
    line += "\r\n";
}

void CHashIni::UnParseKey(const tagKey* key, std::string& line) const {
    const char* comment = KeyComment(key);
    if (!key->id.pszName[0]) {
        line.assign(1, ';');
        line += comment;
        line += "\r\n";
        return;
    }
    line.assign(key->id.pszName);
    line += '=';
    line += KeyValue(key);
    // The stored comment still has its own leading blank, so "w=640 ; px" loads and saves
    // unchanged.
    if (*comment) {
        line += " ;";
        line += comment;
    }
    line += "\r\n";
}

TError CHashIni::Save(const char* path) {
    TError err = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_CREATE_SEQWRITE, &err);
    if (!file)
        return err ? err : ERR_FILE_OPENFAIL;
    err = Save(file);
    // The flush is made even after a failed save, but the save's error is the one returned.
    TError flushErr = file->Flush();
    delete file;
    return err ? err : flushErr;
}

TError CHashIni::SaveReplacing(const char* path) {
    return VfsWriteReplacing(path, [this](CFile* file) { return Save(file); });
}

TError CHashIni::Save(CFile* file) {
    if (!file)
        return ERR_BADPARAMS;
    // The whole text is built first and written in one call with a 32-bit count, hence the size
    // check. The blank line put after each section is skipped again by ParseLine.
    std::string text;
    std::string line;
    for (const tagSection* s = m_pFirstSection; s; s = s->pNext) {
        UnParseSection(s, line);
        text += line;
        for (const tagKey* k = s->pFirstKey; k; k = k->pNext) {
            UnParseKey(k, line);
            text += line;
        }
        text += "\r\n";
    }
    if (text.size() > 0xFFFFFFFFu)
        return ERR_FILE_WRITEFAIL;
    DWORD done = 0;
    TError err = file->Write(text.data(), static_cast<DWORD>(text.size()), &done);
    if (!err && done != text.size())
        err = ERR_FILE_WRITEFAIL;
    return err;
}
