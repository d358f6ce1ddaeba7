/*
 * Converts placed objects to and from create-data records, with the definition's class id deciding
 * the layout and the class. IsObjectRecordSound is the test for records read from a map and
 * CreateMapObject builds them; both take the minimum length from RequiredRecordLength, so a class
 * without a length there is refused even if a constructor call exists for it. Copying takes the
 * same road: CloneMapObject writes the source's fields into a fresh record and hands it to
 * CreateMapObject. The current magic kind is the one piece of shared state, and copies of class
 * 104 read it.
 */
#include "mapeditor/model/ObjectFactory.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/Units.h"

#include <cstring>
#include <new>

namespace {

BYTE g_magicKind = 0;

// Copies the struct byte for byte, so the offsets passed to PutWord, PutByte and PutText are
// offsets into that struct. This holds only for plain structs without pointers or virtual methods.
template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

// The name sits in a fixed array that may be filled to its end without a closing zero, so the
// length is bounded by the array size. Without a draw definition the name is empty.
std::string DrawDefName(const CVisualObj& obj) {
    const tagDrawDef* d = obj.GetDrawDefinition();
    return d ? std::string(d->name, strnlen(d->name, sizeof d->name)) : std::string();
}

} // namespace

void SetCurrentMagicKind(BYTE kind) {
    g_magicKind = kind;
}

BYTE GetCurrentMagicKind() {
    return g_magicKind;
}

// Units and buildings share one layout and are recognised by their class tables; the switch
// handles the remaining ids. A new class needs an entry here as well as in CreateMapObject,
// because a length of 0 stops the build.
std::size_t RequiredRecordLength(WORD classId) {
    if (FindUnitClass(classId) || BuildingClassName(classId))
        return sizeof(tagObjCreateData);
    switch (classId) {
    case 61:
    case 62:
        return sizeof(tagWallCreateData);
    case 64:
        return sizeof(tagBridgeCreateData);
    case 67:
    case 68:
        return sizeof(tagGateCreateData);
    case 76:
    case 78:
        return sizeof(tagResCreateData);
    case 80:
        return sizeof(tagResItemCreateData);
    case 81:
    case 106:
        return sizeof(tagItemAddCreateData);
    case 103:
        return sizeof(tagItemScrollCreateData);
    case 104:
        return sizeof(tagItemMagicCreateData);
    case 83:
        // No struct has this layout: it is tagObjCreateData brought to 88 bytes, with an image
        // name from offset 56 on. CloneMapObject writes the same form.
        return 88;
    case 107:
    case 108:
        return sizeof(tagAnimCreateData);
    case 115:
        // A tagObjCreateData brought to 60 bytes: the fish amount is a double word at offset 56,
        // and 56 + 4 = 60.
        return 60;
    default:
        return 0;
    }
}

bool IsObjectRecordSound(const TObjRecord& rec, WORD classId, int mapSize) {
    const std::size_t need = RequiredRecordLength(classId);
    if (need == 0 || rec.size() < need)
        return false;
    // Read as signed words, so a stored 65535 becomes -1 and fails the range test below. The
    // length test has to come first, since these reads assume that the bytes exist.
    int x = static_cast<std::int16_t>(RecordWord(rec, 8)), y = static_cast<std::int16_t>(RecordWord(rec, 10));
    if (classId == 108) {
        const int px = static_cast<std::int16_t>(RecordWord(rec, 102));
        const int py = static_cast<std::int16_t>(RecordWord(rec, 104));
        // Negative pixels must be caught before the division: it rounds towards zero, so -5 / 32
        // gives 0 and the patch would pass as standing on tile 0.
        if (px < 0 || py < 0)
            return false;
        x = px / 32;
        y = py / 32;
    }
    if (x < 0 || y < 0 || x >= mapSize || y >= mapSize)
        return false;
    if ((classId == 61 || classId == 62) &&
        !CWall::IsShapeValid(static_cast<std::int16_t>(RecordWord(rec, 56))))
        return false;
    return true;
}

// The caller owns the result. Null also comes back when memory runs out, because each object is
// made with the non-throwing new. The position is not tested here; that is the task of
// IsObjectRecordSound.
CVisualObj* CreateMapObject(const TObjRecord& rec, TObjectDef* def) {
    if (!def)
        return nullptr;
    const WORD classId = def->classId;
    const std::size_t need = RequiredRecordLength(classId);
    if (need == 0 || rec.size() < need)
        return nullptr;
    if (const TUnitClass* unit = FindUnitClass(classId))
        return new (std::nothrow) CUnit(rec, def, unit->className, unit->flying, unit->creature);
    // Must stay ahead of the building test. Class 54 gets its record length through
    // BuildingClassName, so that test would accept it too and make a plain CBuildingClass.
    if (classId == 54)
        return new (std::nothrow) CHarbour(rec, def);
    if (const char* building = BuildingClassName(classId))
        return new (std::nothrow) CBuildingClass(rec, def, building);
    switch (classId) {
    case 61:
    case 62:
        return new (std::nothrow) CWall(rec, def);
    case 64:
        return new (std::nothrow) CBridge(rec, def);
    case 67:
        return new (std::nothrow) CGateWood(rec, def);
    case 68:
        return new (std::nothrow) CGateStone(rec, def);
    case 76:
    case 78:
        return new (std::nothrow) CRes(rec, def);
    case 80:
        return new (std::nothrow) CItemRes(rec, def);
    case 81:
        return new (std::nothrow) CItemPlus(rec, def);
    case 103:
        return new (std::nothrow) CItemScroll(rec, def);
    case 104:
        return new (std::nothrow) CItemMagic(rec, def);
    case 106:
        return new (std::nothrow) CItemPotion(rec, def);
    case 83:
        return new (std::nothrow) CRuin(rec, def);
    case 107:
        return new (std::nothrow) CGroundObj(rec, def);
    case 108:
        return new (std::nothrow) CGroundPatch(rec, def);
    case 115:
        return new (std::nothrow) CFishPatch(rec, def);
    default:
        return nullptr;
    }
}

CVisualObj* CloneMapObject(const CVisualObj* source) {
    if (!source)
        return nullptr;
    const WORD classId = source->GetClassId();
    const std::int16_t x = source->tileX, y = source->tileY;
    if (classId == 108) {
        const auto* patch = dynamic_cast<const CGroundPatch*>(source);
        if (!patch)
            return nullptr;
        tagAnimCreateData r;
        // The position is passed as 0, 0 and the real one is written afterwards: a patch stands at
        // a pixel, held in words 102 and 104, the same two that IsObjectRecordSound reads for
        // class 108.
        CreateObjData(r, 0, 0, DrawDefName(*patch).c_str(), 0, 0, 101, 65535, 0, 1, 0, 0, 0);
        TObjRecord rec = ToRecord(r);
        PutWord(rec, 102, static_cast<WORD>(patch->pixelX));
        PutWord(rec, 104, static_cast<WORD>(patch->pixelY));
        // Bytes 16 and 17 hold the image column and row, so the copy shows the same frame as its
        // source. This branch returns early and has to write them itself.
        PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(patch->image)));
        PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(patch->image)));
        return CreateMapObject(rec, patch->def);
    }
    const auto* obj = dynamic_cast<const CQuorObj*>(source);
    if (!obj)
        return nullptr;
    TObjRecord rec;
    switch (classId) {
    case 61:
    case 62: {
        tagWallCreateData r;
        CreateObjData(r, x, y, classId, 0, obj->owner, 0);
        rec = ToRecord(r);
        break;
    }
    case 64: {
        tagBridgeCreateData r;
        const auto* bridge = dynamic_cast<const CBridge*>(obj);
        CreateObjData(r, x, y, bridge && bridge->IsVertical() ? 1 : 0, obj->owner, 0);
        rec = ToRecord(r);
        break;
    }
    case 67:
    case 68: {
        tagGateCreateData r;
        const auto* gate = dynamic_cast<const CGate*>(obj);
        CreateObjData(r, x, y, gate ? gate->direction : 0, gate ? gate->open : 0, obj->owner, 0);
        rec = ToRecord(r);
        break;
    }
    case 76:
    case 78: {
        tagResCreateData r;
        const auto* res = dynamic_cast<const CRes*>(obj);
        // The two deposit classes share one record type and are told apart by this argument: 1 for
        // class 78, 0 for class 76. The image row goes in as the variant.
        CreateObjData(r, x, y, classId == 78 ? 1 : 0, res ? res->amount : 0, res ? res->resFlag : 0,
                      static_cast<BYTE>(QuorGetFrameY(obj->image)), 0);
        rec = ToRecord(r);
        break;
    }
    case 80: {
        tagResItemCreateData r;
        const auto* item = dynamic_cast<const CItemRes*>(obj);
        CreateObjData(r, x, y, item ? item->resIndex : 0, item ? item->amount : 0, 0);
        rec = ToRecord(r);
        break;
    }
    case 81:
    case 106: {
        tagItemAddCreateData r;
        const auto* item = dynamic_cast<const CItem*>(obj);
        CreateObjData(r, x, y, item ? item->imageName.c_str() : "", 0);
        rec = ToRecord(r);
        break;
    }
    case 103: {
        tagItemScrollCreateData r;
        const auto* item = dynamic_cast<const CItem*>(obj);
        CreateObjData(r, x, y, item ? item->imageName.c_str() : "", 0);
        rec = ToRecord(r);
        break;
    }
    case 104: {
        tagItemMagicCreateData r;
        const auto* item = dynamic_cast<const CItem*>(obj);
        // The kind comes from the item tool's current setting, not from the source object.
        CreateObjData(r, x, y, item ? item->imageName.c_str() : "", GetCurrentMagicKind(), 0);
        rec = ToRecord(r);
        break;
    }
    case 83: {
        tagObjCreateData r;
        CreateObjData(r, x, y, classId, obj->race, obj->owner, 0);
        rec = ToRecord(r);
        rec.resize(88, 0);
        // Word 0 carries the record length, so it has to follow the resize to 88 bytes.
        PutWord(rec, 0, 88);
        PutText(rec, 56, kAnimNameSize, DrawDefName(*obj));
        break;
    }
    case 107: {
        tagAnimCreateData r;
        CreateObjData(r, x, y, DrawDefName(*obj).c_str(), 0, 0, 101, 65535, 0, 1, 0, 0, 0);
        rec = ToRecord(r);
        // The pixel arguments carried the tile: the copy stands where the
        // original stands.
        PutWord(rec, 8, static_cast<WORD>(x));
        PutWord(rec, 10, static_cast<WORD>(y));
        break;
    }
    case 115: {
        tagObjCreateData r;
        CreateObjData(r, x, y, classId, 0, 0, 0);
        rec = ToRecord(r);
        rec.resize(60, 0);
        PutWord(rec, 0, 60);
        // The copy keeps the shoal's amount.
        const auto* fish = dynamic_cast<const CFishPatch*>(obj);
        PutDword(rec, 56, fish ? fish->fishAmount : GetDefaultFishAmount());
        break;
    }
    default: {
        tagObjCreateData r;
        CreateObjData(r, x, y, classId, obj->race, obj->owner, 0);
        rec = ToRecord(r);
        break;
    }
    }
    // Shared end of the cases above: the frame is written last, over whatever CreateObjData left
    // in bytes 16 and 17. Each is one byte, so columns and rows above 255 would be cut off.
    PutByte(rec, 16, static_cast<BYTE>(QuorGetFrameX(obj->image)));
    PutByte(rec, 17, static_cast<BYTE>(QuorGetFrameY(obj->image)));
    return CreateMapObject(rec, obj->def);
}
