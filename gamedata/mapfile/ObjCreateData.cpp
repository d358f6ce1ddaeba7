/*
 * Fills the creation records of map objects, one overload for each record type. Each clears its
 * record, has the base overload set the common fields, then sets the full record size and its own
 * fields. The order matters, because the base overload clears the base part again and writes the
 * base size, so anything set there earlier would be lost. Plain objects take their health and
 * fighting values from the object definitions, or fixed defaults when no race part is found.
 */
#include "gamedata/mapfile/ObjCreateData.h"

#include "gamedata/defs/ObjectDefs.h"

#include <cstring>

namespace {

// Built-in class ids of the records that name their class.
constexpr WORD kClassBridge = 64;    // bridge
constexpr WORD kClassGateWood = 67;  // gate_wood
constexpr WORD kClassResGold = 76;   // res_gold
constexpr WORD kClassResStone = 78;  // res_stone
constexpr WORD kClassItem = 79;      // item
constexpr WORD kClassResItem = 80;   // resitem
constexpr WORD kClassAnimation = 82; // animation

// The position in this table is the `index` stored in a resource item record.
const char* const kResItemNames[4] = {"item_gold", "item_stone", "item_food", "item_wood"};

// Copies a name into a field of `size` bytes, cut to leave its terminator.
void CopyName(char* field, std::size_t size, const char* name) {
    // Zeroing the field first supplies the terminator, as strncpy adds none when it fills its
    // limit: a 32-byte field keeps at most 31 characters. A null name leaves the field all zeros.
    std::memset(field, 0, size);
    if (name)
        std::strncpy(field, name, size - 1);
}

// Clears a whole record, fills its base and sets its length.
template <typename T>
void Base(T& rec, std::int16_t x, std::int16_t y, WORD classId, BYTE race, BYTE owner, WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof(T));
    // The cast selects the overload for the base record among the functions of this name. That one
    // sets `size` to the base size, so the full size has to be stored after it.
    CreateObjData(static_cast<tagObjCreateData&>(rec), x, y, classId, race, owner, number);
    rec.size = WORD(sizeof(T));
}

// Clears and fills only the base and the name. The caller must zero the whole record beforehand,
// so that fields of a derived record do not keep old bytes, and set `size` afterwards.
void Item(tagItemCreateData& rec, std::int16_t x, std::int16_t y, const char* name, WORD number) {
    CreateObjData(static_cast<tagObjCreateData&>(rec), x, y, kClassItem, 0, 0, number);
    CopyName(rec.name, sizeof rec.name, name);
}

} // namespace

void CreateObjData(tagObjCreateData& rec, std::int16_t x, std::int16_t y, WORD classId, BYTE race, BYTE owner,
                   WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.size = WORD(sizeof rec);
    rec.classId = classId;
    rec.x = x;
    rec.y = y;
    rec.owner = owner;
    rec.race = race;
    rec.number = number;
    rec.health = 50;
    rec.maxHealth = 50;
    rec.attack = 1;
    rec.defence = 0;
    rec.fogRange = 5;
    // The defaults above remain when no race part is found. Otherwise both health fields take the
    // definition's health, so the object starts undamaged.
    if (const tagRaceDef* part =
            GetRaceDef(static_cast<const TObjectDef*>(FindObjectDef(classId, owner)), race)) {
        rec.health = part->health;
        rec.maxHealth = part->health;
        rec.attack = part->attack;
        rec.defence = part->defence;
        rec.fogRange = part->fogRange;
    }
}

void CreateObjData(tagResCreateData& rec, std::int16_t x, std::int16_t y, WORD kind, DWORD amount,
                   BYTE valueB, BYTE valueA, WORD number) {
    // Kind 0 becomes gold and 1 stone; another kind gets class 0 but is still stored in `kind`.
    WORD classId = kind == 0 ? kClassResGold : kind == 1 ? kClassResStone : 0;
    Base(rec, x, y, classId, 0, 0, number);
    rec.kind = kind;
    rec.amount = amount;
    rec.valueA = valueA;
    // The frame row starts out equal to `valueA`. Note that the parameters list `valueB` before
    // `valueA`.
    rec.frameRow = valueA;
    rec.valueB = valueB;
}

void CreateObjData(tagWallCreateData& rec, std::int16_t x, std::int16_t y, WORD classId, std::int16_t shape,
                   BYTE owner, WORD number) {
    Base(rec, x, y, classId, 0, owner, number);
    rec.shape = shape;
}

void CreateObjData(tagGateCreateData& rec, std::int16_t x, std::int16_t y, BYTE direction, BYTE open,
                   BYTE owner, WORD number) {
    Base(rec, x, y, kClassGateWood, 0, owner, number);
    rec.direction = direction;
    rec.open = open;
}

void CreateObjData(tagBridgeCreateData& rec, std::int16_t x, std::int16_t y, BYTE vertical, BYTE owner,
                   WORD number) {
    Base(rec, x, y, kClassBridge, 0, owner, number);
    rec.vertical = vertical;
}

void CreateObjData(tagItemCreateData& rec, std::int16_t x, std::int16_t y, const char* name, WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    Item(rec, x, y, name, number);
    rec.size = WORD(sizeof rec);
}

void CreateObjData(tagItemAddCreateData& rec, std::int16_t x, std::int16_t y, const char* name, WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    Item(rec, x, y, name, number);
    rec.size = WORD(sizeof rec);
    rec.bonusFlags = 0;
}

void CreateObjData(tagItemSoulCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                   WORD unitHandle, WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    Item(rec, x, y, name, number);
    rec.size = WORD(sizeof rec);
    rec.unitHandle = unitHandle;
}

void CreateObjData(tagItemMagicCreateData& rec, std::int16_t x, std::int16_t y, const char* name, BYTE spell,
                   WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    Item(rec, x, y, name, number);
    rec.size = WORD(sizeof rec);
    rec.spell = spell;
    rec.spellArgument = 0;
    rec.hasRecharge = 0;
    // The record starts with charges switched on and one charge; a recharge value is stored as
    // well, but its flag is off.
    rec.hasCharges = 1;
    rec.recharge = 30;
    rec.charges = 1;
}

void CreateObjData(tagItemScrollCreateData& rec, std::int16_t x, std::int16_t y, const char* name,
                   WORD number) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    Item(rec, x, y, name, number);
    rec.size = WORD(sizeof rec);
    rec.selector = 10000;
    rec.parameter = 0;
}

void CreateObjData(tagResItemCreateData& rec, std::int16_t x, std::int16_t y, BYTE index, WORD amount,
                   WORD number) {
    Base(rec, x, y, kClassResItem, 0, 0, number);
    // An index of 4 or more gives an empty name instead of reading past the table; the index
    // itself is stored unchanged.
    CopyName(rec.name, sizeof rec.name, index < 4 ? kResItemNames[index] : nullptr);
    rec.index = index;
    rec.amount = amount;
}

void CreateObjData(tagAnimCreateData& rec, std::int16_t pixelX, std::int16_t pixelY, const char* name,
                   std::int16_t framesPerSecond, DWORD loops, WORD depth, WORD number, DWORD linger,
                   BYTE destroyAtEnd, BYTE axis, BYTE drawMode, BYTE drawLevel) {
    // The base position is in tiles of 32 pixels, while the exact pixels are kept below: pixel 100
    // gives tile 3. Division truncates toward zero, so pixel -20 gives tile 0.
    Base(rec, std::int16_t(pixelX / 32), std::int16_t(pixelY / 32), kClassAnimation, 0, 0, number);
    CopyName(rec.name, sizeof rec.name, name);
    rec.framesPerSecond = framesPerSecond;
    rec.loops = loops;
    rec.depth = depth;
    rec.linger = linger;
    rec.destroyAtEnd = destroyAtEnd;
    rec.axis = axis;
    rec.pixelX = pixelX;
    rec.pixelY = pixelY;
    rec.drawMode = drawMode;
    rec.drawLevel = drawLevel;
}
