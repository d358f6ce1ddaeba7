// The byte cursors of the script nodes, their parameter blocks (object set,
// area, holder) and the collection of the objects of a set.
#include "game/session/ScriptNodes.h"

#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/ScriptExpression.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The longest text a cursor reads before it gives up: far beyond every field.
constexpr std::size_t kTextReadLimit = 65536;

} // namespace

// ---- Cursors ----

std::uint8_t CScriptReader::U8() {
    std::uint8_t value = 0;
    // Bytes is the step each cursor type supplies itself. A cut field reads as 0 here, so only
    // Failed() tells it from a stored 0.
    if (!Bytes(&value, 1))
        return 0;
    return value;
}

std::uint16_t CScriptReader::U16() {
    std::uint8_t bytes[2] = {};
    if (!Bytes(bytes, sizeof bytes))
        return 0;
    return LoadLE16(bytes);
}

std::uint32_t CScriptReader::U32() {
    std::uint8_t bytes[4] = {};
    if (!Bytes(bytes, sizeof bytes))
        return 0;
    return LoadLE32(bytes);
}

// Reads up to the terminating zero, strips spaces at both ends and copies the rest only if it fits
// with its own terminator. On failure the text is left empty; a capacity of 0 fails without
// touching it.
bool CScriptReader::Text(char* text, std::size_t capacity) {
    if (capacity > 0)
        text[0] = '\0';
    std::string read;
    for (;;) {
        char c = 0;
        if (!Bytes(&c, 1))
            return false;
        if (c == '\0')
            break;
        // Keeps data without a terminator from growing the string without end. The flag is set by
        // hand because the bytes themselves were read successfully.
        if (read.size() >= kTextReadLimit) {
            m_failed = true;
            return false;
        }
        read.push_back(c);
    }
    std::size_t begin = 0;
    while (begin < read.size() && read[begin] == ' ')
        ++begin;
    std::size_t end = read.size();
    while (end > begin && read[end - 1] == ' ')
        --end;
    // The limit applies to the trimmed length: with a capacity of 4, three characters between
    // spaces are kept, while four fail because 4 >= 4 leaves no place for the zero.
    if (end - begin >= capacity) {
        m_failed = true;
        return false;
    }
    std::memcpy(text, read.data() + begin, end - begin);
    text[end - begin] = '\0';
    return true;
}

// Failure is sticky: once the flag is set the source is not read again, so no later field is taken
// from a shifted position. Zeroing the destination keeps half-read bytes from reaching the caller.
bool CScriptBlockReader::Bytes(void* destination, std::size_t length) {
    if (m_failed || !m_in.Bytes(destination, length)) {
        m_failed = true;
        std::memset(destination, 0, length);
        return false;
    }
    return true;
}

// Keeps the same contract over a save chunk, so the parameter readers below work on either source
// unchanged.
bool CScriptSaveReader::Bytes(void* destination, std::size_t length) {
    if (m_failed || !m_reader.ReadSaveField(destination, length)) {
        m_failed = true;
        std::memset(destination, 0, length);
        return false;
    }
    return true;
}

void CScriptWriter::U8(std::uint8_t value) {
    Bytes(&value, 1);
}

void CScriptWriter::U16(std::uint16_t value) {
    std::uint8_t bytes[2];
    StoreLE16(bytes, value);
    Bytes(bytes, sizeof bytes);
}

void CScriptWriter::U32(std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreLE32(bytes, value);
    Bytes(bytes, sizeof bytes);
}

// The terminator goes out with the characters because CScriptReader::Text reads up to it. A null
// text becomes one zero byte and reads back as empty.
void CScriptWriter::Text(const char* text) {
    if (!text)
        text = "";
    Bytes(text, std::strlen(text) + 1);
}

// The source must not lie inside m_data itself, since the insertion may move that storage.
void CScriptBlockWriter::Bytes(const void* source, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    m_data.insert(m_data.end(), bytes, bytes + length);
}

void CScriptSaveWriter::Bytes(const void* source, std::size_t length) {
    m_writer.WriteSaveField(source, length);
}

// ---- Parameter blocks ----

bool ReadObjectSet(CScriptReader& in, TScriptObjectSet& set) {
    // Field order and widths must match SaveObjectSet, because nothing in the data marks where a
    // field begins.
    set.mode = in.U8();
    set.compare = in.U8();
    set.classId = in.I16();
    set.kingdoms = in.U16();
    set.all = in.U8();
    set.reserved = in.U8();
    set.count = in.U16();
    // The count bounds the writes into the handle array, so it is checked before the loop.
    // Resetting it to 0 keeps a refused set from leading later loops past the array.
    if (in.Failed() || set.count > kScriptMaxListedObjects) {
        set.count = 0;
        return false;
    }
    for (std::uint16_t i = 0; i < set.count; ++i)
        set.handles[i] = in.U16();
    return in.Text(set.countExpression, sizeof set.countExpression) && !in.Failed();
}

void SaveObjectSet(CScriptWriter& out, const TScriptObjectSet& set) {
    out.U8(set.mode);
    out.U8(set.compare);
    out.U16(static_cast<std::uint16_t>(set.classId));
    out.U16(set.kingdoms);
    out.U8(set.all);
    out.U8(set.reserved);
    out.U16(set.count);
    // Relies on the count being within the limit that ReadObjectSet enforces.
    for (std::uint16_t i = 0; i < set.count; ++i)
        out.U16(set.handles[i]);
    out.Text(set.countExpression);
}

bool ReadAreaParam(CScriptReader& in, TScriptArea& area) {
    area.mode = in.U8();
    // Coordinates take 32 bits in the data but only the low 16 are kept, so 65546 becomes 10.
    // SaveAreaParam writes the full width again to keep the layout.
    area.x1 = static_cast<std::uint16_t>(in.U32());
    area.y1 = static_cast<std::uint16_t>(in.U32());
    area.x2 = static_cast<std::uint16_t>(in.U32());
    area.y2 = static_cast<std::uint16_t>(in.U32());
    area.object = in.U16();
    // The handle is read in either mode to keep the cursor in step, then dropped for a fixed
    // rectangle.
    if (area.mode == 0)
        area.object = 0;
    return in.Text(area.radiusExpression, sizeof area.radiusExpression) && !in.Failed();
}

void SaveAreaParam(CScriptWriter& out, const TScriptArea& area) {
    out.U8(area.mode);
    out.U32(area.x1);
    out.U32(area.y1);
    out.U32(area.x2);
    out.U32(area.y2);
    out.U16(area.object);
    out.Text(area.radiusExpression);
}

bool ReadHolderParam(CScriptReader& in, TScriptHolder& holder) {
    holder.mode = in.U8();
    holder.classId = in.I16();
    holder.holder = in.U16();
    holder.kingdoms = in.U16();
    return !in.Failed();
}

void SaveHolderParam(CScriptWriter& out, const TScriptHolder& holder) {
    out.U8(holder.mode);
    out.U16(static_cast<std::uint16_t>(holder.classId));
    out.U16(holder.holder);
    out.U16(holder.kingdoms);
}

// ---- Areas ----

CWVisualObject* GetAreaObject(const TScriptArea& area) {
    if (area.mode == 0 || area.object == 0)
        return nullptr;
    return GetObjectByHandle(area.object);
}

bool GetAreaPoint(const TScriptArea& area, TScriptPoint& point) {
    if (area.mode == 0) {
        // The middle of an inclusive range, rounded up when the number of tiles is even: 10 to 13
        // gives 10 + 4 / 2 = 12, and 10 to 12 gives 10 + 3 / 2 = 11.
        point.x = area.x1 + (static_cast<std::int32_t>(area.x2) - area.x1 + 1) / 2;
        point.y = area.y1 + (static_cast<std::int32_t>(area.y2) - area.y1 + 1) / 2;
        return true;
    }
    const CWVisualObject* object = GetAreaObject(area);
    if (!object)
        return false;
    // Agrees with the fixed rectangle: an object at tile 10 with width 4 covers 10 to 13 and has
    // its middle at 12.
    point.x = object->tileX + object->width / 2;
    point.y = object->tileY + object->length / 2;
    return true;
}

bool GetAreaRect(const TScriptArea& area, TScriptRect& rect) {
    if (area.mode == 0) {
        rect = TScriptRect{area.x1, area.y1, area.x2, area.y2};
        return true;
    }
    const CWVisualObject* object = GetAreaObject(area);
    if (!object)
        return false;
    // Evaluated on each call, so the rectangle follows the expression's value and the object's
    // position at that moment.
    const std::int32_t radius = EvaluateExpression(area.radiusExpression, nullptr);
    // The radius widens the rectangle; a huge value saturates instead of
    // wrapping around.
    const std::int64_t r = radius;
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    };
    rect.x1 = clamp(object->tileX - r);
    rect.y1 = clamp(object->tileY - r);
    // The far edge is inclusive, hence the minus 1: tile 10, width 4 and radius 2 give 8 to 15. A
    // negative radius shrinks the rectangle and can put x2 before x1.
    rect.x2 = clamp(static_cast<std::int64_t>(object->tileX) + object->width - 1 + r);
    rect.y2 = clamp(static_cast<std::int64_t>(object->tileY) + object->length - 1 + r);
    return true;
}

// ---- Collecting ----

bool IsScriptObjectAlive(const CWVisualObject* object) {
    if (!object || (object->GetFlags() & kObjDying) != 0)
        return false;
    // A building still under construction does not count as alive, even though its object exists.
    if ((object->GetFlags() & kObjBuilding) != 0 && !GetBuildingServices().IsBuildingComplete(*object))
        return false;
    return true;
}

namespace {

// Whether a unit of the kingdom's unit list belongs to the set's class.
bool UnitMatchesClass(const CWVisualObject& object, std::int16_t classId) {
    if (classId == kScriptClassAny || classId == kScriptClassUnit)
        return true;
    const std::uint16_t id = object.GetClassId();
    if (classId == kScriptClassFighter)
        return id >= kFirstFighterClass && id <= kLastFighterClass;
    // The sign test comes first because the cast would turn a negative class into a large id, such
    // as -5 into 65531.
    return classId >= 0 && id == static_cast<std::uint16_t>(classId);
}

// Moves the collected objects into the list in the order they were found.
void FillList(const std::vector<CWVisualObject*>& found, ObjList& out) {
    // The objects are handed over last first, so the found order comes out only if Add puts each
    // new object in front of the earlier ones.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        out.Add(*it);
}

} // namespace

// Gathers the objects the node accepts and answers whether the set's condition holds. The list is
// filled even when the answer is false, so callers must decide by the result and not by an empty
// list.
bool CollectScriptObjects(const TScriptObjectSet& set, CWScriptNode& node, ObjList& out) {
    std::vector<CWVisualObject*> found;
    std::uint32_t count = 0;
    if (set.mode == 0) {
        const std::uint16_t listed =
            set.count < kScriptMaxListedObjects ? set.count : kScriptMaxListedObjects;
        for (std::uint16_t i = 0; i < listed; ++i) {
            CWVisualObject* object = GetObjectByHandle(set.handles[i]);
            // The test runs before the null check, so the node decides about a handle without an
            // object. An accepted null counts but does not join the list.
            if (!node.TestObject(object))
                continue;
            if (object)
                found.push_back(object);
            ++count;
        }
        FillList(found, out);
        // With the all flag an empty list answers true, since 0 equals 0; without it an empty list
        // answers false.
        return set.all ? count == listed : count != 0;
    }
    for (std::uint32_t kingdom = 1; kingdom <= 8; ++kingdom) {
        // Bit 0 stands for kingdom 1, so a mask of 5 selects kingdoms 1 and 3.
        if ((set.kingdoms & (1u << (kingdom - 1))) == 0 || !GetKingdom(kingdom))
            continue;
        // A class id of 0 or more is looked for among the units here and among the buildings
        // below.
        if (set.classId != kScriptClassBuilding) {
            if (const ObjList* units = GetKingdomUnits(kingdom)) {
                ObjList::TNode* it = nullptr;
                for (CWVisualObject* object = units->First(it); object; object = units->Next(it)) {
                    if (!UnitMatchesClass(*object, set.classId) || !node.TestObject(object))
                        continue;
                    found.push_back(object);
                    ++count;
                }
            }
        }
        // Buildings: every accepted one joins the list. Those of a named
        // class or of the building class count; with "any object" only the
        // units count.
        if (set.classId == kScriptClassUnit || set.classId == kScriptClassFighter)
            continue;
        if (const ObjList* buildings = GetKingdomBuildings(kingdom)) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* object = buildings->First(it); object; object = buildings->Next(it)) {
                if (set.classId >= 0 && object->GetClassId() != static_cast<std::uint16_t>(set.classId))
                    continue;
                if (!node.TestObject(object))
                    continue;
                found.push_back(object);
                if (set.classId != kScriptClassAny)
                    ++count;
            }
        }
    }
    FillList(found, out);
    // Both sides are widened so that a signed threshold and an unsigned count compare by value: -1
    // stays below every count. Compare 0 asks for at least n, other values for at most n; with n =
    // 3 and 3 found, both hold.
    const std::int64_t n = EvaluateExpression(set.countExpression, nullptr);
    return set.compare == 0 ? n <= static_cast<std::int64_t>(count) : static_cast<std::int64_t>(count) <= n;
}

// Multiplies by 5 and adds each character, wrapping at 32 bits: "ab" gives 97 * 5 + 98 = 583.
// Characters are taken as signed, so bytes from 128 up subtract on every platform. Null and empty
// names give 0.
std::uint32_t ScriptQuestId(const char* name) {
    std::uint32_t hash = 0;
    for (const char* c = name; c && *c; ++c)
        hash =
            hash * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*c)));
    return hash;
}
