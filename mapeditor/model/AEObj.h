// The scenario nodes of the map editor: what every action and every event has
// in common. CAEObj carries the node's name and its row of the kind tables
// (title and property pages), packs its fields into the map file's
// action/event record and reads them back, and clears its references to a
// placed object that is being deleted. The three parameter blocks that many
// kinds embed (object selector, holder, area) live here too.
//
// Packed data are the kind's fields one after the other without alignment:
// u8, u16 and u32 little-endian, a text as its characters and one zero byte.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct tagMapHandle;
struct tagActionEeventData;

// Kind numbers: actions 0 to 27, events 1000 to 1007.
constexpr int kActionKindCount = 28;
constexpr int kFirstEventKind = 1000;
constexpr int kLastEventKind = 1007;
constexpr int kEventKindCount = 8;

// The longest node, rule or phrase name (the record's field holds 32 bytes
// with the terminator).
constexpr std::size_t kMaxNodeNameLength = 31;
// The most bytes of packed data a record can state (its length is 16-bit).
constexpr std::size_t kMaxPackedLength = 0xFFFF;
// The scratch buffer the document shares between all nodes it writes.
constexpr std::size_t kScratchBufferSize = 65536;

// Object class groups of selectors and holders.
constexpr WORD kClassGroupAny = 0xFFFF;
constexpr WORD kClassGroup10053 = 0xFFFE;
constexpr WORD kClassGroupMilitary = 0xFFFD;
constexpr WORD kClassGroup10052 = 0xFFFC;

// The property page that says a kind has no properties.
constexpr DWORD kNoPropertiesPage = 215;

// One row of the kind tables.
struct AEKindInfo {
    int kind;
    DWORD titleId; // string resource of the title; 0: the string table entry "quoredit", name
    char name[32];
    DWORD pageIds[5];
    int pageCount;
};

// The title of a kind: the string resource `titleId` as `resourceString`
// gives it, or for a row without one the string-table entry ("quoredit",
// name).
std::string GetAEKindTitle(const AEKindInfo& row, std::string (*resourceString)(DWORD id));

// The row of an action kind (0-27) or an event kind (1000-1007); null for any
// other number.
const AEKindInfo* FindAEKindInfo(int kind);
// The whole tables, in kind order.
std::span<const AEKindInfo> ActionKindTable();
std::span<const AEKindInfo> EventKindTable();

// 1 when the text is not empty and holds only digits, letters a-z and A-Z and
// '_'; else 0. Event names must pass it.
int IsIdentifierName(const std::string& text);

// The scratch buffer that nodes and rules pack into before the record goes to
// the map. A record that does not fit is refused, and `message` says which
// record and why, for the caller to show.
struct CScratchBuffer {
    CScratchBuffer() : data(kScratchBufferSize) {}
    std::vector<BYTE> data;
    std::string message;
};

// Packs fields into a scratch buffer; a field that does not fit marks the
// packing failed (nothing is written past the buffer, nor past the 65535
// bytes a record can state).
class CAEPacker {
public:
    explicit CAEPacker(CScratchBuffer& scratch);
    void U8(BYTE value);
    void U16(WORD value);
    void U32(DWORD value);
    // The text's characters and one zero byte.
    void Text(const std::string& text);
    bool Ok() const { return !m_failed; }
    std::size_t Size() const { return m_pos; }
    const BYTE* Data() const { return m_data; }

private:
    void Raw(const void* bytes, std::size_t length);
    BYTE* m_data;
    std::size_t m_capacity;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// Unpacks fields from a record's data, never past its stated length. A text
// must end with its zero byte inside the data.
class CAEUnpacker {
public:
    CAEUnpacker(const void* data, std::size_t length);
    BYTE U8();
    WORD U16();
    DWORD U32();
    std::string Text();
    bool Ok() const { return !m_failed; }
    // True when every byte was unpacked and nothing failed.
    bool Done() const { return !m_failed && m_pos == m_length; }
    std::size_t Pos() const { return m_pos; }

private:
    bool Take(std::size_t n);
    const BYTE* m_data;
    std::size_t m_length;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// Object selector: listed objects, or a filter by class, race, owners and
// count.
struct CAEObjSelector {
    std::vector<WORD> objects; // object numbers, in the order they were added
    BYTE listOption = 0;
    BYTE race = 0; // 0 no race, 1-3 the civilisation of a race-specific class
    WORD classId = kClassGroupAny;
    int listIndex = -1; // the page's class-list entry while editing; never packed
    BYTE mode = 1;      // 0 the listed objects, 1 the filter
    BYTE countOption = 0;
    WORD ownerFlags = 0; // bits 0-7 kingdoms 1-8, bits 8 and 9 two more choices
    std::string count = "0";

    void Pack(CAEPacker& out) const;
    void Unpack(CAEUnpacker& in);
    // Removes the first entry equal to the number; true when one was there.
    bool RemoveObject(WORD number);
};

// Holder selector.
struct CAEHolder {
    WORD objectNumber = 0;
    WORD classId = kClassGroupAny;
    int listIndex = -1; // never packed
    BYTE flags = 0;     // bit 0 the form (0 chosen object, 1 class filter), bits 1-3 the race
    WORD ownerFlags = 0;

    // 1, 2 or 3 for the lowest race bit set, else 0.
    int GetRace() const;
    // Clears the race bits, then sets the one of race 1-3 (none for 0).
    void SetRace(int race);
    void Pack(CAEPacker& out) const;
    void Unpack(CAEUnpacker& in);
};

// Area: a tile rectangle, or the second form (an object and a text).
struct CAEArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t lower = 0;
    std::string text = "0";
    WORD objectNumber = 0;
    BYTE mode = 0; // 0 the rectangle, 1 the second form

    // Takes a rectangle picked on the map in pixels (32 per tile).
    void SetFromPixels(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void Pack(CAEPacker& out) const;
    void Unpack(CAEUnpacker& in);
};

class CAEObj {
public:
    CAEObj() = default;
    virtual ~CAEObj() = default;
    CAEObj(const CAEObj&) = delete;
    CAEObj& operator=(const CAEObj&) = delete;

    virtual int GetKind() const { return -1; }
    std::string GetName() const { return name; }
    // Packs the node into the scratch buffer and writes its record with
    // WriteActionEvent. 1 when written; 0 when the name or the packed data do
    // not fit the record (scratch.message says so) or the library fails. The
    // document argument is not used.
    int Write(tagMapHandle* map, const void* document, CScratchBuffer& scratch) const;
    // Takes the name and the fields of a record. 1 when the record's data are
    // exactly the kind's fields; 0 otherwise (the node may then hold part of
    // the record and is to be dropped).
    int Read(const tagActionEeventData& record);
    // The kind's fields as Write packs them; false when they do not fit a
    // record (`out` is then incomplete).
    bool PackedFields(std::vector<BYTE>& out) const;
    virtual int IsConcrete() const { return 0; }
    int IsAction() const { return static_cast<unsigned>(GetKind()) < kActionKindCount; }
    int IsEvent() const { return GetKind() >= kFirstEventKind && GetKind() <= kLastEventKind; }
    // Clears the node's references to a placed object being deleted: one
    // entry of the selector's list, the holder's object, each area's object.
    void OnObjectDeleted(WORD number);
    virtual WORD GetObjectClassMask() const { return 0; }
    virtual int UsesObjectCount() const { return 1; }
    virtual int AllowsObjectList() const { return 1; }
    virtual int AllowsObjectFilter() const { return 1; }
    virtual CAEObjSelector* GetObjects() { return nullptr; }
    virtual CAEHolder* GetHolder() { return nullptr; }
    virtual CAEArea* GetArea(int which) {
        (void)which;
        return nullptr;
    }
    virtual std::string* GetExpression() { return nullptr; }
    virtual WORD* GetPlayerMask() { return nullptr; }
    virtual std::string* GetText() { return nullptr; }
    virtual std::string* GetImage() { return nullptr; }
    virtual std::string* GetMapName() { return nullptr; }
    virtual std::string* GetTime() { return nullptr; }

    std::string name;
    const AEKindInfo* kindInfo = nullptr;

protected:
    // The kind's fields in packed order; the bases have none.
    virtual void PackFields(CAEPacker& out) const { (void)out; }
    virtual void UnpackFields(CAEUnpacker& in) { (void)in; }
};

class CAction : public CAEObj {
public:
    // A new action of kind 0-27 with its defaults; null for any other kind.
    static CAction* Create(int kind);
};

class CEvent : public CAEObj {
public:
    // A new event of kind 1000-1007 with its defaults; null for any other kind.
    static CEvent* Create(int kind);
};

// Writes a record of the given name, kind (or rule's name count) and packed
// bytes with the library's writer; shared by the nodes and the rules. 0 with a
// message when the name is longer than its field.
int WriteNodeRecord(tagMapHandle* map, const std::string& name, WORD kind, const CAEPacker& packed, bool rule,
                    CScratchBuffer& scratch);
// The name held in a record's 32-byte name field (up to its first zero byte).
std::string RecordName(const tagActionEeventData& record);
