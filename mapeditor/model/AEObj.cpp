/*
 * Describes the action and event kinds in two constant tables and converts nodes to and from map
 * records. On saving, a node's fields go through CAEPacker into the scratch buffer and
 * WriteNodeRecord passes them to the map library; on loading, CAEUnpacker takes them from the
 * record's data in the same order. The data carry no field tags, so each Pack and its Unpack must
 * change together. Packer and unpacker both remember a failure, which lets callers run through all
 * the fields and test once at the end.
 */
#include "mapeditor/model/AEObj.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/MapFile.h"

#include <cstring>

namespace {

// pageCount must equal the number of ids listed, because unfilled slots hold 0 and would otherwise
// pass as pages. Kind 14 fills all five. Kind 27 has no title id and is titled through its name.
const AEKindInfo kActionKinds[kActionKindCount] = {
    {0, 10105, "", {259, 260}, 2},
    {1, 10106, "", {261}, 1},
    {2, 10107, "", {262, 263}, 2},
    {3, 10108, "", {246, 264}, 2},
    {4, 10109, "", {246, 254}, 2},
    {5, 10110, "", {254}, 1},
    {6, 10111, "", {265}, 1},
    {7, 10112, "", {266}, 1},
    {8, 10113, "", {258, 267}, 2},
    {9, 10114, "", {258, 267}, 2},
    {10, 10115, "", {215}, 1},
    {11, 10116, "", {267}, 1},
    {12, 10117, "", {273, 255}, 2},
    {13, 10118, "", {268, 258}, 2},
    {14, 10119, "", {278, 259, 260, 274, 276}, 5},
    {15, 10120, "", {269, 259, 260}, 3},
    {16, 10121, "", {277, 255}, 2},
    {17, 10122, "", {215}, 1},
    {18, 10123, "", {246, 271, 255}, 3},
    {19, 10124, "", {255, 126}, 2},
    {20, 10074, "", {310}, 1},
    {21, 10126, "", {246}, 1},
    {22, 10157, "", {322, 255}, 2},
    {23, 10158, "", {246}, 1},
    {24, 10160, "", {323}, 1},
    {25, 10163, "", {246, 324}, 2},
    {26, 10164, "", {246}, 1},
    {27, 0, "delay", {273}, 1},
};

const AEKindInfo kEventKinds[kEventKindCount] = {
    {1000, 10097, "", {246}, 1},      {1001, 10098, "", {246}, 1},      {1002, 10099, "", {246, 253}, 2},
    {1003, 10100, "", {246, 253}, 2}, {1004, 10101, "", {246, 255}, 2}, {1005, 10102, "", {258}, 1},
    {1006, 10103, "", {258}, 1},      {1007, 10104, "", {246, 254}, 2},
};

} // namespace

// The row lies in a constant table, so the pointer stays valid for the whole run. Numbers between
// the two ranges, and the -1 of a plain CAEObj, give null.
const AEKindInfo* FindAEKindInfo(int kind) {
    if (kind >= 0 && kind < kActionKindCount) {
        for (const AEKindInfo& row : kActionKinds)
            if (row.kind == kind)
                return &row;
        return nullptr;
    }
    if (kind >= kFirstEventKind && kind <= kLastEventKind) {
        for (const AEKindInfo& row : kEventKinds)
            if (row.kind == kind)
                return &row;
    }
    return nullptr;
}

std::string GetAEKindTitle(const AEKindInfo& row, std::string (*resourceString)(DWORD id)) {
    if (row.titleId == 0)
        return QuorGetString("quoredit", row.name, 0);
    // Without a lookup function the title is empty.
    return resourceString ? resourceString(row.titleId) : std::string();
}

std::span<const AEKindInfo> ActionKindTable() {
    return kActionKinds;
}

std::span<const AEKindInfo> EventKindTable() {
    return kEventKinds;
}

int IsIdentifierName(const std::string& text) {
    if (text.empty())
        return 0;
    for (const char c : text) {
        // Plain ranges keep the answer independent of the locale and refuse bytes outside ASCII. A
        // digit may come first, so "1_a" passes.
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!ok)
            return 0;
    }
    return 1;
}

// ---- Packing ----

CAEPacker::CAEPacker(CScratchBuffer& scratch)
    : m_data(scratch.data.data()),
      m_capacity(scratch.data.size() < kMaxPackedLength ? scratch.data.size() : kMaxPackedLength) {}

void CAEPacker::Raw(const void* bytes, std::size_t length) {
    // m_pos never exceeds m_capacity, so the subtraction cannot wrap, whereas adding length to
    // m_pos might. After one failure every later field is refused too, even one that would fit, so
    // no data with a gap can look complete.
    if (m_failed || length > m_capacity - m_pos) {
        m_failed = true;
        return;
    }
    if (length)
        std::memcpy(m_data + m_pos, bytes, length);
    m_pos += length;
}

void CAEPacker::U8(BYTE value) {
    Raw(&value, 1);
}

void CAEPacker::U16(WORD value) {
    BYTE b[2];
    // Fixes the byte order whatever the machine: 0x1234 is stored as 34 12.
    StoreLE16(b, value);
    Raw(b, 2);
}

void CAEPacker::U32(DWORD value) {
    BYTE b[4];
    StoreLE32(b, value);
    Raw(b, 4);
}

// Packing past an inner zero byte would leave extra bytes that the reader takes for the next
// field.
void CAEPacker::Text(const std::string& text) {
    // A text ends at its first zero byte, as it does when read back.
    Raw(text.c_str(), std::strlen(text.c_str()) + 1);
}

// Null data count as length 0, so the first read fails instead of following the pointer.
CAEUnpacker::CAEUnpacker(const void* data, std::size_t length)
    : m_data(static_cast<const BYTE*>(data)), m_length(data ? length : 0) {}

bool CAEUnpacker::Take(std::size_t n) {
    // A failed read leaves the position where it was, and every later read fails as well.
    if (m_failed || n > m_length - m_pos) {
        m_failed = true;
        return false;
    }
    m_pos += n;
    return true;
}

BYTE CAEUnpacker::U8() {
    // Take has already moved the position, so the value lies just behind it. A failed read also
    // gives 0, and only Ok tells it from a stored zero.
    return Take(1) ? m_data[m_pos - 1] : 0;
}

WORD CAEUnpacker::U16() {
    return Take(2) ? LoadLE16(m_data + m_pos - 2) : 0;
}

DWORD CAEUnpacker::U32() {
    return Take(4) ? LoadLE32(m_data + m_pos - 4) : 0;
}

std::string CAEUnpacker::Text() {
    // At the end of the data not even the zero byte of an empty text is left, so this is a failure
    // and not an empty result.
    if (m_failed || m_pos == m_length) {
        m_failed = true;
        return {};
    }
    const BYTE* begin = m_data + m_pos;
    const void* end = std::memchr(begin, 0, m_length - m_pos);
    if (!end) {
        m_failed = true;
        return {};
    }
    const std::size_t length = static_cast<const BYTE*>(end) - begin;
    // Steps over the zero byte too: "10" moves the position by 3.
    m_pos += length + 1;
    return std::string(reinterpret_cast<const char*>(begin), length);
}

// ---- Parameter blocks ----

void CAEObjSelector::Pack(CAEPacker& out) const {
    // The fixed part takes 10 bytes, then come 2 for each object and the count text. A default
    // selector packs to 12 bytes, as its text "0" takes two.
    out.U8(mode);
    out.U8(countOption);
    out.U16(classId);
    out.U16(ownerFlags);
    out.U8(listOption);
    out.U8(race);
    // More than 65535 numbers cannot fit a record: the packing fails on them.
    out.U16(static_cast<WORD>(objects.size()));
    for (const WORD number : objects)
        out.U16(number);
    out.Text(count);
}

void CAEObjSelector::Unpack(CAEUnpacker& in) {
    mode = in.U8();
    countOption = in.U8();
    classId = in.U16();
    ownerFlags = in.U16();
    listOption = in.U8();
    race = in.U8();
    const WORD listed = in.U16();
    objects.clear();
    // Testing Ok ends the loop at the first missing number, so a large stated count in short data
    // does not run on.
    for (WORD i = 0; i < listed && in.Ok(); ++i) {
        const WORD number = in.U16();
        // Keeps the 0 of a failed read out of the list.
        if (in.Ok())
            objects.push_back(number);
    }
    count = in.Text();
    // The entry belongs to the page's list and is not in the record, so an old value must not
    // survive loading.
    listIndex = -1;
}

bool CAEObjSelector::RemoveObject(WORD number) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (*it == number) {
            objects.erase(it);
            if (objects.empty())
                objects.shrink_to_fit();
            // Returns at once, since erasing makes the iterator invalid; a second equal entry
            // stays.
            return true;
        }
    }
    return false;
}

int CAEHolder::GetRace() const {
    // Race n is bit n, so flags 0x05 give race 2; bit 0 is the form and is not looked at. With
    // several race bits set the lowest wins.
    for (int race = 1; race <= 3; ++race)
        if (flags & (1 << race))
            return race;
    return 0;
}

void CAEHolder::SetRace(int race) {
    // 0x0E covers bits 1 to 3, so the form bit survives: 0x03 with race 3 becomes 0x01 and then
    // 0x09. A race outside 1 to 3 leaves all three bits clear.
    flags = static_cast<BYTE>(flags & ~0x0E);
    if (race >= 1 && race <= 3)
        flags = static_cast<BYTE>(flags | (1 << race));
}

void CAEHolder::Pack(CAEPacker& out) const {
    out.U8(flags);
    out.U16(classId);
    out.U16(objectNumber);
    out.U16(ownerFlags);
}

void CAEHolder::Unpack(CAEUnpacker& in) {
    flags = in.U8();
    classId = in.U16();
    objectNumber = in.U16();
    ownerFlags = in.U16();
    listIndex = -1;
}

void CAEArea::SetFromPixels(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    // Division drops the remainder, so pixel 100 falls in tile 3 and pixel 160 in tile 5.
    left = l / 32;
    top = t / 32;
    right = r / 32;
    lower = b / 32;
}

void CAEArea::Pack(CAEPacker& out) const {
    out.U8(mode);
    // The rectangle is packed in either mode, and so are the object and text below, which keeps
    // the layout the same for both. The casts keep negative values: -1 travels as 0xFFFFFFFF.
    out.U32(static_cast<DWORD>(left));
    out.U32(static_cast<DWORD>(top));
    out.U32(static_cast<DWORD>(right));
    out.U32(static_cast<DWORD>(lower));
    out.U16(objectNumber);
    out.Text(text);
}

void CAEArea::Unpack(CAEUnpacker& in) {
    mode = in.U8();
    left = static_cast<std::int32_t>(in.U32());
    top = static_cast<std::int32_t>(in.U32());
    right = static_cast<std::int32_t>(in.U32());
    lower = static_cast<std::int32_t>(in.U32());
    objectNumber = in.U16();
    text = in.Text();
}

// ---- Records ----

std::string RecordName(const tagActionEeventData& record) {
    std::size_t length = 0;
    // The size test comes first because a name that fills the field has no zero byte to stop at.
    while (length < sizeof record.name && record.name[length] != '\0')
        ++length;
    return std::string(record.name, length);
}

int WriteNodeRecord(tagMapHandle* map, const std::string& name, WORD kind, const CAEPacker& packed, bool rule,
                    CScratchBuffer& scratch) {
    // For a rule, `kind` holds its name count, so `rule` must be asked first; a rule with 2 names
    // would otherwise be called an action.
    const char* what = rule ? "rule" : (kind < kActionKindCount ? "action" : "event");
    // Counts up to the first zero byte, which is the part copied into the record.
    if (std::strlen(name.c_str()) > kMaxNodeNameLength) {
        scratch.message = "The name of the " + std::string(what) + " '" + name + "' is longer than " +
                          std::to_string(kMaxNodeNameLength) + " characters; the map was not saved.";
        return 0;
    }
    if (!packed.Ok()) {
        scratch.message = "The " + std::string(what) + " '" + name + "' holds more than " +
                          std::to_string(kMaxPackedLength) +
                          " bytes of texts and lists; shorten it. The map was not saved.";
        return 0;
    }
    // Clearing the record supplies the terminator: at most 31 characters are copied into 32 bytes.
    tagActionEeventData record{};
    std::memcpy(record.name, name.c_str(), std::strlen(name.c_str()));
    record.kind = kind;
    record.length = static_cast<WORD>(packed.Size());
    // Points into the scratch buffer without copying, so the buffer must stay unchanged until the
    // writer returns.
    record.data = const_cast<BYTE*>(packed.Data());
    const TError err = rule ? WriteRule(map, record) : WriteActionEvent(map, record);
    if (err) {
        scratch.message = "The " + std::string(what) + " '" + name + "' could not be written (" + err + ").";
        return 0;
    }
    return 1;
}

// ---- Nodes ----

int CAEObj::Write(tagMapHandle* map, const void* document, CScratchBuffer& scratch) const {
    (void)document;
    // Each packer starts at the front of the shared buffer and overwrites the node packed before.
    CAEPacker out(scratch);
    PackFields(out);
    return WriteNodeRecord(map, name, static_cast<WORD>(GetKind()), out, false, scratch);
}

bool CAEObj::PackedFields(std::vector<BYTE>& out) const {
    // Uses a buffer of its own, so a call does not disturb data or a message in the shared one.
    CScratchBuffer scratch;
    CAEPacker packer(scratch);
    PackFields(packer);
    out.assign(packer.Data(), packer.Data() + packer.Size());
    return packer.Ok();
}

int CAEObj::Read(const tagActionEeventData& record) {
    name = RecordName(record);
    // Only a record that states a length needs data; a kind without fields reads an empty record
    // successfully.
    if (record.length != 0 && !record.data)
        return 0;
    CAEUnpacker in(record.data, record.length);
    UnpackFields(in);
    // Done also refuses leftover bytes, so a record longer than the kind's fields fails just as a
    // short one does.
    return in.Done() ? 1 : 0;
}

void CAEObj::OnObjectDeleted(WORD number) {
    // The getters return null for a block the kind does not have, and that step is skipped. In the
    // holder and the areas 0 stands for no object.
    if (CAEObjSelector* objects = GetObjects())
        objects->RemoveObject(number);
    if (CAEHolder* holder = GetHolder())
        if (holder->objectNumber == number)
            holder->objectNumber = 0;
    // Areas are numbered from 1, and a kind may have one, both or none.
    for (const int which : {1, 2})
        if (CAEArea* area = GetArea(which))
            if (area->objectNumber == number)
                area->objectNumber = 0;
}
