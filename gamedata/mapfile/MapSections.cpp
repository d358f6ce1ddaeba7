// The section access functions of map files and their record streams.
#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/MapFileState.h"

#include <cstring>
#include <string>

namespace {

// The section length a reader asks for: 0xFFFFFFFF stands for `stated`.
constexpr DWORD kStatedLength = 0xFFFFFFFF;
// One flag byte, a four-byte stored class and a four-byte data length: 1 + 4 + 4 = 9.
constexpr DWORD kObjectHeadSize = 9;

// The open section, when there is one.
CFile* Section() {
    // The map argument of the public functions plays no part in finding the section, so a caller
    // here must first be sure that one is open: the helpers below use the pointer without a check.
    return MapFileState().section;
}

// Records the outcome and passes it through, so it can wrap a return statement. Success is
// recorded too, which clears an earlier error; refusals returned without it, such as those for a
// null map, leave the earlier value in place.
TError Keep(TError err) {
    MapFileState().lastError = err;
    return err;
}

// Writes all of `length` bytes to the open section.
TError WriteAll(const void* buffer, DWORD length) {
    // Leaves before the buffer or the section is touched, which is why callers may pass a null
    // pointer with a zero length. The recorded error stays as it was.
    if (length == 0)
        return nullptr;
    DWORD done = 0;
    TError err = Section()->Write(buffer, length, &done);
    // A write can succeed and still store fewer bytes; that counts as a failure here, since a
    // partial record would shift whatever is written after it.
    if (!err && done != length)
        err = ERR_FILE_WRITEFAIL;
    return Keep(err);
}

// Reads all of `length` bytes from the open section.
TError ReadAll(void* buffer, DWORD length) {
    if (length == 0)
        return nullptr;
    DWORD done = 0;
    TError err = Section()->Read(buffer, length, &done);
    // A short read becomes an end-of-file error, so a null result means the whole buffer was
    // filled.
    if (!err && done != length)
        err = ERR_FILE_EOF;
    return Keep(err);
}

// Bytes of the open section after the current position.
DWORD Remaining() {
    CFile* file = Section();
    DWORD size = file->GetSize();
    DWORD at = file->Tell();
    // The comparison keeps the unsigned subtraction from wrapping: position 12 in a section of 10
    // bytes gives 0, not a huge count that would pass the length checks of the record readers.
    return at < size ? size - at : 0;
}

// Opens, writes and closes one section.
TError WriteSection(tagMapHandle* map, const char* name, const void* buffer, DWORD length) {
    // Opening closes whatever section was open before, so a record stream in progress ends when
    // one of the whole-section functions is called.
    TError err = OpenTmpFile(map, name, 1);
    if (!err)
        err = WriteAll(buffer, length);
    // Runs after a failed write as well, so no section stays open; the write's own error is what
    // the caller gets.
    CloseTmpFile(map);
    return err;
}

// Opens a section and reads `length` bytes of it into a buffer of `capacity`
// bytes. `length` 0xFFFFFFFF takes `stated` (or the section size when
// `stated` is the same marker). Nothing is read past the section's end.
TError ReadSection(tagMapHandle* map, const char* name, void* buffer, DWORD length, DWORD capacity,
                   DWORD stated) {
    TError err = OpenTmpFile(map, name, 0);
    if (err)
        return err;
    DWORD size = Section()->GetSize();
    // With the marker as length, a `stated` of 120 asks for 120 bytes; if `stated` is the marker
    // too, a section of 400 bytes is read whole.
    if (length == kStatedLength)
        length = stated == kStatedLength ? size : stated;
    // Capacity is tested before the section size: asking for 500 bytes with room for 300 from a
    // section of 200 gives BUFFERTOOSMALL, not EOF.
    if (length > capacity)
        err = ERR_BUFFERTOOSMALL;
    else if (length > size)
        err = ERR_FILE_EOF;
    else
        err = ReadAll(buffer, length);
    CloseTmpFile(map);
    // The two length refusals above have not been recorded yet, so the result is kept here.
    return Keep(err);
}

// Shared by WriteRule and WriteActionEvent, which check `map` first, as it is used here without a
// test. The data pointer is checked before the head is written, so a refused record leaves no
// stray head in the section.
TError WriteScriptRecord(tagMapHandle* map, const tagActionEeventData& record) {
    if (!Section())
        return ERR_BADPARAMS;
    if (record.length && !record.data)
        return ERR_BADPARAMS;
    BYTE head[kScriptRecordHeadSize];
    // The name goes out as 32 raw bytes, including whatever follows its terminator.
    std::memcpy(head, record.name, 32);
    StoreLE16(head + 32, record.kind);
    StoreLE16(head + 34, record.length);
    TError err = WriteAll(head, sizeof head);
    if (!err)
        err = WriteAll(record.data, record.length);
    // Keeps the maximum and never lowers it: starting from 0, records of 40, 120 and 60 bytes
    // leave it at 120.
    if (!err && record.length > map->largestData)
        map->largestData = record.length;
    return err;
}

TError ReadScriptRecord(tagMapHandle* map, tagActionEeventData& record, DWORD capacity) {
    if (!map || !Section())
        return ERR_BADPARAMS;
    // A clean end of the section is EOF; a head cut short is a damaged file.
    if (Remaining() == 0)
        return Keep(ERR_FILE_EOF);
    if (Remaining() < kScriptRecordHeadSize)
        return Keep(ERR_FILE_BADFILEFORMAT);
    BYTE head[kScriptRecordHeadSize];
    TError err = ReadAll(head, sizeof head);
    if (err)
        return err;
    std::memcpy(record.name, head, 32);
    record.kind = LoadLE16(head + 32);
    record.length = LoadLE16(head + 34);
    // A record without data is complete at this point and needs no buffer, so `data` may be null
    // for it.
    if (record.length == 0)
        return nullptr;
    if (!record.data)
        return Keep(ERR_BADPARAMS);
    // The head is already consumed here, so calling again would take data bytes for a head.
    // `record.length` is set, however, and tells how large the buffer has to be.
    if (record.length > capacity)
        return Keep(ERR_BUFFERTOOSMALL);
    if (record.length > Remaining())
        return Keep(ERR_FILE_BADFILEFORMAT);
    return ReadAll(record.data, record.length);
}

// Reads the head of the next object record into `info`.
TError ReadObjectHead(tagTObjectInfo& info) {
    BYTE head[kObjectHeadSize];
    // A head cut short is a format error and not an end of file, because the header's object count
    // promised another record.
    TError err = Remaining() < kObjectHeadSize ? Keep(ERR_FILE_BADFILEFORMAT) : ReadAll(head, sizeof head);
    if (err) {
        // Clears the flag so that a loop running on `moreRecords` stops after a failure.
        info.moreRecords = 0;
        return err;
    }
    info.flag = head[0];
    info.storedClass = LoadLE32(head + 1);
    info.length = LoadLE32(head + 5);
    info.moreRecords = 1;
    return nullptr;
}

} // namespace

// ---- Raw sections ----

TError OpenTmpFile(tagMapHandle* map, const char* name, int write) {
    if (!map || !name)
        return ERR_BADPARAMS;
    // Happens before the new section is opened, so the earlier one is gone even when the open
    // below fails.
    CloseSection();
    std::string path = SectionMemberPath(map, name);
    TError err = nullptr;
    CFile* file = OpenMapMember(map, path.c_str(), write ? FILEMODE_CREATE_RW : FILEMODE_READONLY, &err);
    if (!file)
        return Keep(err);
    TMapFileState& s = MapFileState();
    s.section = file;
    s.sectionOwner = map;
    return Keep(nullptr);
}

// Closes the one open section whichever map is passed, null included, and leaves the recorded
// error alone, so a failure kept before the close can still be read afterwards.
TError CloseTmpFile(tagMapHandle* map) {
    (void)map;
    CloseSection();
    return nullptr;
}

DWORD GetTmpFileSize() {
    return Section() ? Section()->GetSize() : 0;
}

TError DeleteTmpFile(tagMapHandle* map, const char* name) {
    if (!map || !name)
        return ERR_BADPARAMS;
    std::string path = SectionMemberPath(map, name);
    return Keep(DeleteMapMember(map, path.c_str()));
}

TError WriteTmpFile(tagMapHandle* map, const void* buffer, DWORD length) {
    if (!map || (!buffer && length) || !Section())
        return ERR_BADPARAMS;
    return WriteAll(buffer, length);
}

TError ReadTmpFile(tagMapHandle* map, void* buffer, DWORD length) {
    if (!map || (!buffer && length) || !Section())
        return ERR_BADPARAMS;
    return ReadAll(buffer, length);
}

// ---- Section readers and writers ----

TError WriteDescription(tagMapHandle* map, const void* buffer, DWORD length) {
    if (!map || (!buffer && length))
        return ERR_BADPARAMS;
    TError err = WriteSection(map, "description", buffer, length);
    // The header field changes only in memory and only after a complete write; WriteHeader has to
    // follow for the file to state the new length.
    if (!err)
        map->descriptionSize = length;
    return err;
}

TError ReadDescription(tagMapHandle* map, void* buffer, DWORD length, DWORD capacity) {
    if (!map || !buffer)
        return ERR_BADPARAMS;
    // The marker is resolved here, ahead of the zero test, so a map whose header states an empty
    // description is refused like an explicit length of 0.
    if (length == kStatedLength)
        length = map->descriptionSize;
    if (length == 0) {
        // The refusal still closes the open section, as a completed read would have done.
        CloseSection();
        return ERR_BADPARAMS;
    }
    return ReadSection(map, "description", buffer, length, capacity, map->descriptionSize);
}

TError WriteKingdomInfo(tagMapHandle* map, const void* buffer, DWORD length) {
    if (!map || (!buffer && length))
        return ERR_BADPARAMS;
    return WriteSection(map, "kingdominfo", buffer, length);
}

TError ReadKingdomInfo(tagMapHandle* map, void* buffer, DWORD length, DWORD capacity) {
    if (!map || !buffer)
        return ERR_BADPARAMS;
    if (length == 0) {
        CloseSection();
        return ERR_BADPARAMS;
    }
    // No header field gives this section's length, so the marker is passed as `stated` and a
    // request for the stated length takes the section's size.
    return ReadSection(map, "kingdominfo", buffer, length, capacity, kStatedLength);
}

TError WriteTiles(tagMapHandle* map, const WORD* tiles, DWORD bytes) {
    // One u16 per cell: an odd length or more than the largest map is refused.
    if (!map || (!tiles && bytes) || bytes > kMaxTilesBytes || (bytes & 1))
        return ERR_BADPARAMS;
    // Tile codes are stored little-endian, one u16 per cell: on this
    // little-endian host (MapFile.h) the words are written as they lie.
    TError err = WriteSection(map, "tiles", tiles, bytes);
    if (!err)
        map->tilesSize = bytes;
    return err;
}

TError ReadTiles(tagMapHandle* map, WORD* tiles, DWORD bytes, DWORD capacity) {
    if (!map || !tiles)
        return ERR_BADPARAMS;
    if (bytes == 0) {
        CloseSection();
        return ERR_BADPARAMS;
    }
    // The host is little-endian (MapFile.h), so the stored words are the codes.
    return ReadSection(map, "tiles", tiles, bytes, capacity, kStatedLength);
}

TError WriteObjExtData(tagMapHandle* map, const void* buffer, DWORD length) {
    if (!map || !buffer || length == 0)
        return ERR_BADPARAMS;
    TError err = WriteSection(map, "objext", buffer, length);
    if (!err)
        map->objExtSize = length;
    return err;
}

TError ReadObjExtData(tagMapHandle* map, void* buffer, DWORD capacity) {
    if (!map || !buffer)
        return ERR_BADPARAMS;
    // The header's length serves as the request itself; a section shorter than that gives EOF, and
    // a longer one is read only up to it.
    return ReadSection(map, "objext", buffer, map->objExtSize, capacity, map->objExtSize);
}

TError WriteForbiddenClasses(tagMapHandle* map, const void* buffer, DWORD length) {
    if (!map || (!buffer && length))
        return ERR_BADPARAMS;
    return WriteSection(map, "techinfo", buffer, length);
}

TError ReadForbiddenClasses(tagMapHandle* map, void* buffer, DWORD length, DWORD capacity) {
    if (!map || !buffer)
        return ERR_BADPARAMS;
    return ReadSection(map, "techinfo", buffer, length, capacity, kStatedLength);
}

TError ReadSLocation(tagMapHandle* map, tagStartLocationData* locations, DWORD capacity) {
    if (!map || !locations)
        return ERR_BADPARAMS;
    DWORD count = map->kingdomCount;
    if (count > capacity)
        return ERR_BUFFERTOOSMALL;
    // The count is a single byte, so 255 records of 4 bytes is the most that can be asked for, and
    // the buffer holds them whatever the header says.
    BYTE stored[4 * 255];
    TError err = ReadSection(map, "startlocations", stored, count * 4, sizeof stored, kStatedLength);
    if (err)
        return err;
    // Each record is x then y as 16-bit little-endian values: the bytes 10, 0, 20, 0 give x = 10
    // and y = 20. The caller's array is filled only after the whole read has succeeded.
    for (DWORD i = 0; i < count; ++i) {
        locations[i].x = static_cast<std::int16_t>(LoadLE16(stored + 4 * i));
        locations[i].y = static_cast<std::int16_t>(LoadLE16(stored + 4 * i + 2));
    }
    return nullptr;
}

// ---- Objects ----

TError WriteObject(tagMapHandle* map, BYTE flag, WORD classId, DWORD length, const void* data) {
    if (!map || (!data && length) || !Section())
        return ERR_BADPARAMS;
    BYTE head[kObjectHeadSize];
    head[0] = flag;
    // The class goes to the file in its encoded form, and ReadObjectHead hands it back still
    // encoded in `storedClass`.
    StoreLE32(head + 1, EncodeClass(classId));
    StoreLE32(head + 5, length);
    TError err = WriteAll(head, sizeof head);
    if (!err)
        err = WriteAll(data, length);
    // Only complete records are counted, because the readers rely on `objectCount` to know where
    // the stream ends.
    if (!err)
        ++map->objectCount;
    return err;
}

// Starts the object stream: rewinds the section and reads the first head, after which
// ReadNextObject alternates data and next head. A map without objects succeeds with `moreRecords`
// 0 and needs no open section.
TError GetFirstInfo(tagMapHandle* map, tagTObjectInfo& info) {
    if (!map)
        return ERR_BADPARAMS;
    info.moreRecords = 0;
    if (map->objectCount == 0)
        return nullptr;
    if (!Section())
        return ERR_BADPARAMS;
    // Every record takes at least its head: a count the section cannot hold
    // is corrupt.
    if (map->objectCount > Section()->GetSize() / kObjectHeadSize)
        return Keep(ERR_FILE_BADFILEFORMAT);
    TError err = Keep(Section()->Seek(0, FILESEEK_BEGIN));
    if (err)
        return err;
    map->objectCursor = 0;
    return ReadObjectHead(info);
}

TError ReadNextObject(tagMapHandle* map, tagTObjectInfo& info, void* buffer, DWORD capacity) {
    if (!map || !buffer || map->objectCursor < 0)
        return ERR_BADPARAMS;
    // The cursor is the index of the record whose head is in `info`; once it reaches the count
    // there is no data left to read.
    if (DWORD(map->objectCursor) >= map->objectCount) {
        info.moreRecords = 0;
        return nullptr;
    }
    if (!Section())
        return ERR_BADPARAMS;
    // Checked before anything is read, so position, cursor and `info` stay as they were and the
    // call can be repeated with a larger buffer.
    if (info.length > capacity)
        return Keep(ERR_BUFFERTOOSMALL);
    if (info.length > Remaining())
        return Keep(ERR_FILE_BADFILEFORMAT);
    TError err = ReadAll(buffer, info.length);
    if (err)
        return err;
    // Moves on only after the data was read. With a count of 3, the third call raises the cursor
    // from 2 to 3 and ends without looking for a fourth head.
    ++map->objectCursor;
    if (DWORD(map->objectCursor) >= map->objectCount) {
        info.moreRecords = 0;
        return nullptr;
    }
    return ReadObjectHead(info);
}

// ---- Rules, actions and events ----

TError WriteRule(tagMapHandle* map, const tagRuleData& rule) {
    if (!map)
        return ERR_BADPARAMS;
    TError err = WriteScriptRecord(map, rule);
    if (!err)
        ++map->ruleCount;
    return err;
}

TError WriteActionEvent(tagMapHandle* map, const tagActionEeventData& record) {
    if (!map)
        return ERR_BADPARAMS;
    TError err = WriteScriptRecord(map, record);
    if (!err) {
        // The kind decides which count grows: 27 is an action, 1000 an event. A kind outside both
        // ranges, such as 500, is written without raising either.
        if (record.kind <= 27)
            ++map->actionCount;
        else if (record.kind >= 1000 && record.kind <= 1007)
            ++map->eventCount;
    }
    return err;
}

TError ReadRule(tagMapHandle* map, tagRuleData& rule, DWORD capacity) {
    return ReadScriptRecord(map, rule, capacity);
}

TError ReadActionEvent(tagMapHandle* map, tagActionEeventData& record, DWORD capacity) {
    return ReadScriptRecord(map, record, capacity);
}

// ---- Icons ----

TError WriteIcon(tagMapHandle* map, const tagWriteIcon& icon) {
    if (!map || !Section())
        return ERR_BADPARAMS;
    // A null string is stored as length 0 with no bytes after it; WriteAll skips the null pointer.
    DWORD a = icon.text ? DWORD(std::strlen(icon.text)) : 0;
    DWORD b = icon.description ? DWORD(std::strlen(icon.description)) : 0;
    BYTE length[4];
    TError err = WriteAll(icon.fields, kIconFieldsSize);
    StoreLE32(length, a);
    if (!err)
        err = WriteAll(length, 4);
    if (!err)
        err = WriteAll(icon.text, a);
    StoreLE32(length, b);
    if (!err)
        err = WriteAll(length, 4);
    if (!err)
        err = WriteAll(icon.description, b);
    // 24 is the fixed part of a record: 16 bytes of fields and two 4-byte lengths. A text of 5 and
    // a description of 10 characters add 39.
    if (!err)
        map->iconBytes += 24 + a + b;
    return err;
}

TError ReadNextIcon(tagMapHandle* map, tagReadIcon& icon) {
    if (!map || !Section())
        return ERR_BADPARAMS;
    if (Remaining() == 0)
        return Keep(ERR_FILE_EOF);
    if (Remaining() < kIconFieldsSize + 4)
        return Keep(ERR_FILE_BADFILEFORMAT);
    BYTE length[4];
    TError err = ReadAll(icon.fields, kIconFieldsSize);
    if (!err)
        err = ReadAll(length, 4);
    if (err)
        return err;
    DWORD a = LoadLE32(length);
    // The text must leave room for its terminator, so 255 is the longest accepted. The test for
    // `a` beyond the remaining bytes comes before the subtraction, which would otherwise wrap; the
    // last test makes sure the description's length field is there.
    if (a >= kIconTextSize || a > Remaining() || Remaining() - a < 4)
        return Keep(ERR_FILE_BADFILEFORMAT);
    err = ReadAll(icon.text, a);
    if (err)
        return err;
    icon.text[a] = '\0';
    err = ReadAll(length, 4);
    if (err)
        return err;
    icon.descriptionLength = LoadLE32(length);
    // The section now stands at the description. ReadIconDescr must take exactly this many bytes,
    // even when the text is not wanted, or the next ReadNextIcon would start in the middle of it.
    if (icon.descriptionLength > Remaining())
        return Keep(ERR_FILE_BADFILEFORMAT);
    return nullptr;
}

TError ReadIconDescr(tagMapHandle* map, DWORD length, char* buffer, DWORD capacity) {
    if (!map || !buffer || !Section())
        return ERR_BADPARAMS;
    // Equality is refused too, since the terminator needs one more byte: a length of 10 requires a
    // capacity of 11.
    if (length >= capacity)
        return Keep(ERR_BUFFERTOOSMALL);
    TError err = ReadAll(buffer, length);
    if (err)
        return err;
    buffer[length] = '\0';
    return nullptr;
}
