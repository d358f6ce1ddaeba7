/*
 * Holds the image tool's objects in memory and moves them between a definition file, one cell file
 * per image, and a backup. Loading turns each section into a chain object with "key = value"
 * lines, then uses the first line that begins with "image" to find and parse its cell file. The
 * line and list helpers work on these texts, while the chain keeps the objects sorted by name, so
 * a saved file comes out in that order. Saving runs the other way: backup first, then the
 * definition text, then the cell files. Objects and lines are linked nodes owned by the chain, so
 * pointers to them last only until they are removed or the chain is cleared.
 */
#include "game/ui/frontend/ImageToolModel.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/StringUtil.h"
#include "engine/files/File.h"
#include "engine/files/HashIni.h"
#include "engine/files/Vfs.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

// Refusals are returned as these texts; a null TError means success.
const char ERR_CELL_TRUNCATED[] = "the cell file ends early";
const char ERR_CELL_BADAREA[] = "the cell file's mask area is damaged";
const char ERR_CELL_MASKTOOLARGE[] = "the cell file's mask is too large";
const char ERR_CELL_BADCOUNT[] = "the cell file's bound count is damaged";
const char ERR_TOOL_LINETOOLONG[] = "a line or a section name is too long";
const char ERR_TOOL_NOFILE[] = "the definition file does not load";

namespace {

// The limit is checked before the read buffer is allocated, so an oversized file costs no memory.
constexpr std::size_t kMaxFileSize = 16u * 1024 * 1024;
constexpr int kCell = 32;

// The strict comparison leaves room for the terminating zero: 255 characters fit, 256 do not. The
// copies below rely on this test having passed.
bool Fits(const char* text) {
    return std::strlen(text) < kToolTextSize;
}

// The head moves on before each delete, since the next pointer lives in the node being freed. The
// object ends with a null firstLine and can be used again.
void FreeLines(tagToolObject& object) {
    while (tagToolLine* line = object.firstLine) {
        object.firstLine = line->next;
        delete line;
    }
}

// The cell-grid size of an area's extent: whole cells only.
int Cells(int from, int to) {
    // Edges are inclusive, hence the + 1, and a partial cell at the end is dropped: 0 to 63 gives
    // 64 / 32 = 2 cells, 0 to 40 gives 41 / 32 = 1.
    return (to - from + 1) / kCell;
}

} // namespace

// ---- The chain ----

CToolObjects::~CToolObjects() {
    Clear();
}

void CToolObjects::Clear() {
    while (tagToolObject* object = m_first) {
        m_first = object->next;
        FreeLines(*object);
        delete object;
    }
    m_count = 0;
}

// Walks by the address of each link, so the head needs no special case. Passing equal names too
// (<= 0) puts a new object behind its equals: "b" linked into "a", "B", "c" lands after "B". The
// object must not be in the chain already.
void CToolObjects::Link(tagToolObject* object) {
    tagToolObject** at = &m_first;
    while (*at && StrCompareNoCase((*at)->name, object->name) <= 0)
        at = &(*at)->next;
    object->next = *at;
    *at = object;
    ++m_count;
}

// Finds the object by address, not by name, so it still works after the name was changed in place.
// Frees nothing; an object that is not in the chain changes neither links nor count.
void CToolObjects::Unlink(tagToolObject* object) {
    for (tagToolObject** at = &m_first; *at; at = &(*at)->next)
        if (*at == object) {
            *at = object->next;
            object->next = nullptr;
            --m_count;
            return;
        }
}

// Copies the name, so the caller's buffer may go away afterwards. Duplicate names are accepted.
tagToolObject* CToolObjects::Add(const char* name) {
    if (!name || !Fits(name))
        return nullptr;
    auto* object = new tagToolObject;
    std::memcpy(object->name, name, std::strlen(name) + 1);
    Link(object);
    return object;
}

// The search compares addresses only, so a pointer that is not in the chain is ignored without
// being read.
void CToolObjects::Remove(tagToolObject* object) {
    if (!object || IndexOf(object) < 0)
        return;
    Unlink(object);
    FreeLines(*object);
    delete object;
}

// Call it after writing the new name into the object. The membership test matters because Link
// would otherwise insert and count an object that Unlink had not taken out.
void CToolObjects::Resort(tagToolObject* object) {
    if (!object || IndexOf(object) < 0)
        return;
    Unlink(object);
    Link(object);
}

tagToolObject* CToolObjects::At(int index) const {
    tagToolObject* object = m_first;
    for (int i = 0; object && i < index; ++i)
        object = object->next;
    // With a negative index the loop does not run and the first object would be the answer, hence
    // this test. An index past the end has already run into null.
    return index < 0 ? nullptr : object;
}

int CToolObjects::IndexOf(const tagToolObject* object) const {
    int index = 0;
    for (const tagToolObject* o = m_first; o; o = o->next, ++index)
        if (o == object)
            return index;
    return -1;
}

// ---- Lines ----

tagToolLine* AppendLine(tagToolObject& object, const char* text) {
    if (!text || !Fits(text))
        return nullptr;
    auto* line = new tagToolLine;
    std::memcpy(line->text, text, std::strlen(text) + 1);
    tagToolLine** at = &object.firstLine;
    while (*at)
        at = &(*at)->next;
    *at = line;
    return line;
}

// The line is freed, so the caller's pointer to it is dead afterwards. A line of another object is
// left alone.
void RemoveLine(tagToolObject& object, tagToolLine* line) {
    for (tagToolLine** at = &object.firstLine; *at; at = &(*at)->next)
        if (*at == line) {
            *at = line->next;
            delete line;
            return;
        }
}

int LineCount(const tagToolObject& object) {
    int count = 0;
    for (const tagToolLine* line = object.firstLine; line; line = line->next)
        ++count;
    return count;
}

tagToolLine* LineAt(const tagToolObject& object, int index) {
    tagToolLine* line = object.firstLine;
    for (int i = 0; line && i < index; ++i)
        line = line->next;
    return index < 0 ? nullptr : line;
}

int LineIndex(const tagToolObject& object, const tagToolLine* line) {
    int index = 0;
    for (const tagToolLine* l = object.firstLine; l; l = l->next, ++index)
        if (l == line)
            return index;
    return -1;
}

// A prefix test, not a comparison of whole keys: the key "image" matches "Image = a.bmp" and
// "images = 3" alike.
bool LineBeginsWith(const char* line, const char* key) {
    return line && StrCompareNoCaseN(line, key, std::strlen(key)) == 0;
}

tagToolLine* FindLine(const tagToolObject& object, const char* key) {
    for (tagToolLine* line = object.firstLine; line; line = line->next)
        if (LineBeginsWith(line->text, key))
            return line;
    return nullptr;
}

// The result points into the given line, so it changes with that text and lives no longer than it.
// "image =  a.bmp" gives "a.bmp"; trailing blanks stay.
const char* LineValue(const char* line) {
    const char* equals = line ? std::strchr(line, '=') : nullptr;
    if (!equals)
        return "";
    ++equals;
    while (*equals == ' ' || *equals == '\t')
        ++equals;
    return equals;
}

bool SetLineText(tagToolLine& line, const char* text) {
    if (!text || !Fits(text))
        return false;
    // memmove allows the new text to be part of the line itself, such as the result of LineValue
    // on it.
    std::memmove(line.text, text, std::strlen(text) + 1);
    return true;
}

// Blanks separate numbers as well as commas do, and empty entries vanish: "5,,7 9" gives 5, 7, 9.
// Text after a number ends the list but keeps that number: "12ab,3" gives 12.
std::vector<std::int32_t> ParseNumberList(const char* text, std::size_t max) {
    std::vector<std::int32_t> numbers;
    const char* p = text;
    while (p && *p && numbers.size() < max) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        // No digits were consumed, so without this stop the loop would stay at the same place for
        // ever.
        if (end == p)
            break;
        numbers.push_back(std::int32_t(value < -0x7FFFFFFF  ? -0x7FFFFFFF
                                       : value > 0x7FFFFFFF ? 0x7FFFFFFF
                                                            : value));
        p = end;
    }
    return numbers;
}

// Turns position and size into inclusive edges: "10, 20, 32, 16" becomes left 10, top 20, right 10
// + 32 - 1 = 41, bottom 20 + 16 - 1 = 35. The rectangle is untouched when the answer is false.
bool ParseRectLine(const char* line, tagToolRect& rect) {
    const std::vector<std::int32_t> n = ParseNumberList(LineValue(line), 4);
    if (n.size() < 4)
        return false;
    // The sums are made in 64 bits because two large 32-bit entries could overflow before being
    // limited to the i16 range.
    const auto clamp = [](std::int64_t v) {
        return std::int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    };
    rect.left = clamp(n[0]);
    rect.top = clamp(n[1]);
    rect.right = clamp(std::int64_t(n[0]) + n[2] - 1);
    rect.bottom = clamp(std::int64_t(n[1]) + n[3] - 1);
    return true;
}

// Distributes the remainder evenly, and the entries add up to the total. For 17 over 5, q = 3 and
// r = 2: three 3s and two 4s with a run of 3 / 2 = 1 give "3,4,3,4,3". For 11 over 4, q = 2 and r
// = 3: now 3 is the frequent value, the run is 3, and the result is "3,3,3,2".
std::string SpreadTotal(std::uint32_t total, std::uint32_t n) {
    if (total == 0 || n == 0)
        return "";
    const std::uint32_t q = total / n;
    const std::uint32_t r = total % n;
    // The more frequent value and the other one, with their counts.
    const bool moreOfQ = n - r >= r;
    const std::uint32_t frequent = moreOfQ ? q : q + 1;
    const std::uint32_t rare = moreOfQ ? q + 1 : q;
    std::uint32_t frequentLeft = moreOfQ ? n - r : r;
    std::uint32_t rareLeft = moreOfQ ? r : n - r;
    // An even division leaves no rarer entries, so one run takes everything and a division by zero
    // is avoided. Otherwise the run is at least 1, because the frequent count is never the smaller
    // one.
    const std::uint32_t run = rareLeft ? frequentLeft / rareLeft : frequentLeft;
    std::string text;
    const auto put = [&text](std::uint32_t value) {
        if (!text.empty())
            text += ",";
        text += std::to_string(value);
    };
    std::uint32_t written = 0;
    while (written < n) {
        for (std::uint32_t i = 0; i < run && frequentLeft && written < n; ++i, --frequentLeft, ++written)
            put(frequent);
        if (rareLeft && written < n) {
            put(rare);
            --rareLeft;
            ++written;
        } else if (!frequentLeft) {
            // Only entries of the rarer value are left.
            for (; rareLeft && written < n; --rareLeft, ++written)
                put(rare);
        }
    }
    return text;
}

std::string RescaleList(const char* list, std::uint32_t oldTotal, std::uint32_t newTotal) {
    std::string text;
    for (std::int32_t entry : ParseNumberList(list, kToolDelayRows)) {
        // The product is made in 64 bits, where it cannot overflow. Negative entries count as 0,
        // and an old total of 0 makes each entry 0. Entries are rounded down one by one, so the
        // new sum can be below newTotal: "1,1,1" from 3 to 10 gives "3,3,3".
        const std::uint64_t scaled =
            oldTotal ? std::uint64_t(entry < 0 ? 0 : entry) * newTotal / oldTotal : std::uint64_t(0);
        if (!text.empty())
            text += ",";
        text += std::to_string(scaled);
    }
    return text;
}

// ---- Cell files ----

std::string CellFilePath(const char* imageValue) {
    std::string path = std::string("IMAGES\\") + (imageValue ? imageValue : "");
    const std::size_t n = path.size();
    if (n >= 4 && StrCompareNoCase(path.c_str() + n - 4, ".bmp") == 0)
        path.resize(n - 4);
    return path + ".dat";
}

// Layout: four i16 edges, one byte per cell, a u16 count, then four i16 per bound. The object is
// emptied first and filled only after the last check, so a refusal halfway leaves no partial data
// in it.
TError ReadCellFile(const std::uint8_t* data, std::size_t size, tagToolObject& object) {
    object.mask.clear();
    object.maskArea = tagToolRect{};
    object.bounds.clear();
    object.boundsEdited = 0;
    ByteReader in(data, size);
    tagToolRect area;
    area.left = in.I16();
    area.top = in.I16();
    area.right = in.I16();
    area.bottom = in.I16();
    if (in.Failed())
        return ERR_CELL_TRUNCATED;
    std::vector<std::uint8_t> mask;
    // A right edge one below the left, as in (0, 0, -1, -1), marks a file without an area; no mask
    // bytes follow and the bounds come next.
    if (area.right - area.left != -1) {
        if (area.right < area.left || area.bottom < area.top)
            return ERR_CELL_BADAREA;
        const std::size_t length =
            std::size_t(Cells(area.top, area.bottom)) * std::size_t(Cells(area.left, area.right));
        if (length > kToolMaxMaskLength)
            return ERR_CELL_MASKTOOLARGE;
        if (!in.Has(length))
            return ERR_CELL_TRUNCATED;
        // Copying from the cursor does not advance the reader; the Skip after it does, so that the
        // bound count is read from the right place.
        mask.assign(in.Cursor(), in.Cursor() + length);
        in.Skip(length);
    }
    std::vector<tagToolRect> bounds;
    // A file without bounds may end after its mask.
    if (!in.AtEnd()) {
        const std::uint16_t count = in.U16();
        if (in.Failed())
            return ERR_CELL_TRUNCATED;
        if (count > kToolMaxBounds)
            return ERR_CELL_BADCOUNT;
        if (!in.Has(std::size_t(count) * 8))
            return ERR_CELL_TRUNCATED;
        for (std::uint16_t i = 0; i < count; ++i) {
            tagToolRect r;
            r.left = in.I16();
            r.top = in.I16();
            r.right = in.I16();
            r.bottom = in.I16();
            bounds.push_back(r);
        }
    }
    object.maskArea = area;
    object.mask = std::move(mask);
    object.bounds = std::move(bounds);
    // Bounds from a file count as edited, so that NeedsCellFile keeps the file and WriteCellFile
    // writes them back on the next save.
    object.boundsEdited = object.bounds.empty() ? 0 : 1;
    return nullptr;
}

// Edited bounds count even when the list is empty; a mask of zeros alone does not.
bool NeedsCellFile(const tagToolObject& object) {
    if (object.boundsEdited)
        return true;
    for (std::uint8_t b : object.mask)
        if (b)
            return true;
    return false;
}

// An area of 0 to 63 by 0 to 31 has two cells, so with one bound the file is 8 + 2 + 2 + 8 = 20
// bytes.
std::vector<std::uint8_t> WriteCellFile(const tagToolObject& object) {
    std::vector<std::uint8_t> bytes;
    ByteWriter out(bytes);
    bool anySet = false;
    for (std::uint8_t b : object.mask)
        anySet = anySet || b != 0;
    const tagToolRect& a = object.maskArea;
    if (anySet && a.right >= a.left && a.bottom >= a.top) {
        out.I16(a.left);
        out.I16(a.top);
        out.I16(a.right);
        out.I16(a.bottom);
        // Exactly the bytes that a reader takes for the area.
        const std::size_t length = std::min(
            std::size_t(Cells(a.top, a.bottom)) * std::size_t(Cells(a.left, a.right)), kToolMaxMaskLength);
        // The length follows the area, not the vector: a shorter mask is filled up with zeros and
        // a longer one is cut, so the count after it stays where ReadCellFile looks.
        for (std::size_t i = 0; i < length; ++i)
            out.U8(i < object.mask.size() ? object.mask[i] : 0);
    } else {
        // Read back, these zeros are the area (0, 0, 0, 0), whose extent of one pixel makes 1 / 32
        // = 0 cells, so no mask bytes are expected.
        for (int i = 0; i < 8; ++i)
            out.U8(0);
    }
    const std::size_t count =
        object.boundsEdited ? std::min<std::size_t>(object.bounds.size(), kToolMaxBounds) : 0;
    out.U16(std::uint16_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        out.I16(object.bounds[i].left);
        out.I16(object.bounds[i].top);
        out.I16(object.bounds[i].right);
        out.I16(object.bounds[i].bottom);
    }
    return bytes;
}

// ---- Files ----

bool ReadToolFile(const char* path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    TError error = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_READ_SHAREALL, &error);
    if (!file)
        return false;
    const DWORD size = file->GetSize();
    bool ok = size <= kMaxFileSize;
    if (ok && size) {
        bytes.resize(size);
        DWORD done = 0;
        ok = file->Read(bytes.data(), size, &done) == nullptr && done == size;
    }
    delete file;
    if (!ok)
        bytes.clear();
    return ok;
}

bool WriteToolFile(const char* path, const std::uint8_t* data, std::size_t size) {
    TError error = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_CREATE_RW, &error);
    if (!file)
        return false;
    DWORD done = 0;
    bool ok = size == 0 || (file->Write(data, DWORD(size), &done) == nullptr && done == size);
    // Flush stands first so that it runs even after a failed write, and its own failure also makes
    // the result false.
    ok = file->Flush() == nullptr && ok;
    delete file;
    return ok;
}

// The old objects are gone even when loading fails, so the caller must not keep pointers into the
// chain.
TError LoadToolObjects(const char* iniPath, CToolObjects& objects) {
    objects.Clear();
    CHashIni ini;
    if (!iniPath || !*iniPath || ini.Load(iniPath) != nullptr)
        return ERR_TOOL_NOFILE;
    for (tagSection* s = ini.GetFirstSection(); s; s = ini.GetNextSection(s)) {
        tagToolObject* object = objects.Add(ini.GetSectionName(s));
        if (!object) {
            objects.Clear();
            return ERR_TOOL_LINETOOLONG;
        }
        for (tagKey* k = ini.GetFirstKey(s); k; k = ini.GetNextKey(k)) {
            const char* key = ini.GetKeyName(k);
            if (!key || !*key)
                continue;
            // Rebuilds the line with one form of spacing around "=", whatever the file had; the
            // 255-character limit applies to this joined text.
            const std::string line = std::string(key) + " = " + ini.GetKeyValue(k);
            if (!AppendLine(*object, line.c_str())) {
                objects.Clear();
                return ERR_TOOL_LINETOOLONG;
            }
        }
        if (const tagToolLine* image = FindLine(*object, "image")) {
            std::vector<std::uint8_t> bytes;
            // A missing or damaged cell file leaves the mask and bounds empty.
            if (ReadToolFile(CellFilePath(LineValue(image->text)).c_str(), bytes))
                ReadCellFile(bytes.data(), bytes.size(), *object);
        }
    }
    return nullptr;
}

std::string ToolObjectsText(const CToolObjects& objects) {
    std::string text;
    for (const tagToolObject* o = objects.First(); o; o = o->next) {
        text += "[";
        text += o->name;
        text += "]\r\n";
        for (const tagToolLine* line = o->firstLine; line; line = line->next) {
            text += line->text;
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

std::string BackupPath(const std::tm& time) {
    char stamp[64];
    // The fields go in as std::tm holds them, and %02d is only a least width: tm_year 100 with
    // tm_mon 0 begins the stamp with "10000".
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", time.tm_year, time.tm_mon, time.tm_mday,
                  time.tm_hour, time.tm_min, time.tm_sec);
    std::string path = std::string("DATA\\Backup\\Images") + stamp + ".ini";
    for (int n = 2; VfsExists(path.c_str()) && n < 10000; ++n)
        path = std::string("DATA\\Backup\\Images") + stamp + "-" + std::to_string(n) + ".ini";
    return path;
}

// The order protects the old data: the definition file is replaced only once its copy is written,
// and cell files are touched only after the new definition is.
EToolSaveResult SaveToolObjects(const char* iniPath, const CToolObjects& objects, const std::tm& time,
                                std::string* backup) {
    if (!iniPath || !*iniPath)
        return EToolSaveResult::NoFile;
    std::vector<std::uint8_t> current;
    if (!ReadToolFile(iniPath, current))
        return EToolSaveResult::NoFile;
    const std::string backupPath = BackupPath(time);
    // BackupPath stops counting at 9999 and may then return a name that is taken, so existence is
    // tested again before writing.
    if (CreateDirectoryPath("DATA\\Backup") != nullptr || VfsExists(backupPath.c_str()) ||
        !WriteToolFile(backupPath.c_str(), current.data(), current.size()))
        return EToolSaveResult::BackupFailed;
    // Set before the definition is written, so the caller knows where the copy is even when the
    // answer is WriteFailed.
    if (backup)
        *backup = backupPath;
    const std::string text = ToolObjectsText(objects);
    if (!WriteToolFile(iniPath, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        return EToolSaveResult::WriteFailed;
    bool ok = true;
    for (const tagToolObject* o = objects.First(); o; o = o->next) {
        const tagToolLine* image = FindLine(*o, "image");
        if (!image)
            continue;
        const std::string path = CellFilePath(LineValue(image->text));
        if (NeedsCellFile(*o)) {
            const std::vector<std::uint8_t> bytes = WriteCellFile(*o);
            // The write stands before "&& ok", so one failed cell file does not keep the remaining
            // ones from being written.
            ok = WriteToolFile(path.c_str(), bytes.data(), bytes.size()) && ok;
        } else if (VfsExists(path.c_str())) {
            VfsDelete(path.c_str());
        }
    }
    return ok ? EToolSaveResult::Saved : EToolSaveResult::WriteFailed;
}
