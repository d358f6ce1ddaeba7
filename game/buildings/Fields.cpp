// Farms, fields and the registry that withers neglected fields.
#include "game/buildings/Fields.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Implements farms, crop fields and the timer that makes untended fields decay. A field's health
// doubles as its growth: AddGrowth raises it, Wither and damage lower it, and UpdateGrowthPicture
// turns it into a frame. The planter is kept in `owner`, while the building underneath is
// initialised for kingdom 0. Init enters a field in the global registry and Done takes it out; the
// registry runs a single message for its whole list and compares each field's lastTended with the
// game time.
constexpr std::int16_t kFieldDepth = 50;
constexpr std::uint32_t kObjHasSightFlag = 0x8000;
// The cell bit that a field sets on its footprint.
constexpr std::uint32_t kCellFieldBit = 0x80000000u;
// Cells with any of these bits take no field.
constexpr std::uint32_t kFieldBlockBits = 0xC0200000u;
// Placement mode bit: a site nobody explored is accepted.
constexpr std::uint32_t kPlaceUnseenOk = 0x2;
constexpr std::int32_t kRandomSiteGrownFrame = 16;

CWFieldRegistry* g_registry = nullptr;

std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// Accepts an object that is no unit: a cell holding one is not free for a
// field.
int FilterNotUnit(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !(object->GetFlags() & kObjUnit) ? 1 : 0;
}

void RebuildPanelIfSelected(const CWVisualObject& object) {
    if (object.GetFlags() & kObjSelected)
        GetViewServices().UpdateOrdersPanel(0);
}

} // namespace

// ---- Farm ----

std::uint32_t CWFarm::TakeInside(CWVisualObject* object) {
    return CWBuilding::TakeInside(object) != 0 ? 1 : 0;
}

// ---- Field ----

CWField::CWField() {
    kingdom = 0;
    race = 0;
    depth = kFieldDepth;
    SetFlags(kObjField);
    ClearFlags(kObjHasSightFlag);
}

std::uint32_t CWField::Init(tagObjCreateData* createData) {
    if (!createData)
        return 1;
    owner = createData->owner;
    // The base Init must see kingdom 0, so the real owner moves into the field's own member first.
    // The byte is put back before the result is tested, so the caller's record is whole on failure
    // too.
    createData->owner = 0;
    const std::uint32_t result = CWBuilding::Init(createData);
    // The record is the caller's: its kingdom byte goes back as it was.
    createData->owner = static_cast<std::uint8_t>(owner);
    if (result != 0)
        return result;
    // An object that is not on the map stops here and never enters the registry, so it starts no
    // withering.
    if (m_flags & kObjNotOnMap)
        return 0;
    tagDrawDef* grow = FindDrawDef(kFieldGrowPicture);
    // Without the growing picture the frame count is 0, and UpdateGrowthPicture then goes straight
    // to the grown picture.
    growthFrames = grow ? grow->cols : 0;
    health = kFieldStartGrowth;
    if (maxHealth != 0 && health > maxHealth)
        health = maxHealth;
    if (g_registry)
        g_registry->Add(m_handle);
    // The neglect period counts from now; without this stamp a new field could be judged by an old
    // time at the next check.
    lastTended = GetGameTime();
    UpdateGrowthPicture();
    return 0;
}

void CWField::Done() {
    // Removal needs the handle, so it comes before the base Done. Taking out the last field also
    // stops the registry's timer.
    if (g_registry)
        g_registry->Remove(m_handle);
    kingdom = 0;
    CWBuilding::Done();
}

std::uintptr_t CWField::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryNotCapturable:
    case kQueryNotWorkingBuilding:
        return 1;
    case kQueryMinimapDot:
        return 0;
    default:
        return CWBuilding::Query(id, argument);
    }
}

std::uint32_t CWField::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    WriteSaveU8(writer, fieldByteA);
    WriteSaveU8(writer, fieldByteB);
    WriteSaveU16(writer, growthFrames);
    WriteSaveU32(writer, lastTended);
    WriteSaveU32(writer, owner);
    WriteSaveU16(writer, farmer);
    return 0;
}

// Does not enter the field in the registry: the registry saves and loads its own list. The values
// are assigned only once all reads have succeeded.
std::uint32_t CWField::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    const std::uint8_t a = ReadSaveU8(reader);
    const std::uint8_t b = ReadSaveU8(reader);
    const std::uint16_t frames = ReadSaveU16(reader);
    const std::uint32_t tended = ReadSaveU32(reader);
    const std::uint32_t savedOwner = ReadSaveU32(reader);
    const std::uint16_t savedFarmer = ReadSaveU16(reader);
    if (reader.Failed())
        return 1;
    fieldByteA = a;
    fieldByteB = b;
    growthFrames = frames;
    lastTended = tended;
    owner = savedOwner;
    farmer = savedFarmer;
    return 0;
}

// Builds a record from which this field can be created again. It is a zeroed byte array that
// passes to the caller and must be freed as one; null means that the allocation failed. The record
// names `owner` rather than `kingdom`, since Init reads the planter from that byte.
tagObjCreateData* CWField::MakeCreateData() {
    auto* bytes = new (std::nothrow) std::uint8_t[kFieldCreateDataSize]();
    if (!bytes)
        return nullptr;
    auto* record = reinterpret_cast<tagObjCreateData*>(bytes);
    CreateObjData(*record, tileX, tileY, kKindField, race, static_cast<std::uint8_t>(owner), 0);
    record->size = kFieldCreateDataSize;
    return record;
}

void CWField::Occupy() {
    // Goes straight to CWVisualObject and passes over CWBuilding's version; the field then adds
    // its own bit and hash entry to each cell.
    CWVisualObject::Occupy();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    TShortRect rect;
    GetTileRect(rect);
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [this](std::int32_t x, std::int32_t y, TMapCell& cell) {
            cell.word |= kCellFieldBit;
            if (m_handle != 0)
                ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
}

void CWField::Vacate() {
    CWVisualObject::Vacate();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    TShortRect rect;
    GetTileRect(rect);
    ForEachMapCellIn(
        rect.left, rect.top, rect.right, rect.bottom, [this](std::int32_t x, std::int32_t y, TMapCell& cell) {
            // Clearing the bit outright needs no count of fields on the cell, because CanPlaceAt
            // refuses a cell that already carries it.
            cell.word &= ~kCellFieldBit;
            if (m_handle != 0)
                ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        });
}

std::uint32_t CWField::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    // The blow may destroy the object, so its handle is copied beforehand. Afterwards the lookup
    // must still lead to this object before m_flags or the picture is touched; the order of the
    // tests matters.
    const TObjectHandle self = m_handle;
    const std::uint32_t alive = CWBuilding::TakeDamage(damageKind, amount, attacker);
    if (amount != 0 && alive && GetObjectByHandle(self) == this && !(m_flags & kObjDying))
        UpdateGrowthPicture();
    return alive;
}

std::uint32_t CWField::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    const std::uint32_t wanted = definition ? definition->terrain : layer;
    const tagDrawDef* picture = GetDrawDef(definition, race);
    // The footprint comes from the picture, else from the object's own size, else it is one cell,
    // so the scan has at least one cell to look at.
    const std::int32_t w = picture && picture->objWidth > 0 ? picture->objWidth : (width > 0 ? width : 1);
    const std::int32_t h = picture && picture->objHeight > 0 ? picture->objHeight : (length > 0 ? length : 1);
    bool explored = false;
    const bool fits = ScanFootprint(
        x, y, w, h, owner,
        [&](std::int32_t cx, std::int32_t cy, std::uint32_t word) {
            // The cell's layer must be the one the definition asks for. The blocking bits include
            // the field bit, which keeps two fields from overlapping.
            if (((word & kCellLayerMask) >> kCellLayerShift) != wanted || (word & kFieldBlockBits))
                return false;
            // Units on the cell walk away: only other objects keep it taken.
            const TShortPoint point{Short(cx), Short(cy)};
            return CanStandAt(point) || !FindObjectAtCell(point, FilterNotUnit, 0, 0);
        },
        explored);
    // `explored` is filled in by the scan. A site that fits but was never explored is accepted
    // only with the mode bit for unseen sites.
    return fits && ((mode & kPlaceUnseenOk) || explored) ? 1 : 0;
}

// One step of growth. Returns 1 while there is more to grow and 0 once the field is full,
// including when it was full already. It does not renew lastTended; StampGameTime does that, so
// growing alone does not put off withering.
std::uint32_t CWField::AddGrowth() {
    if (health >= maxHealth)
        return 0;
    // Added in 32 bits, so the sum cannot wrap the 16-bit health before it is limited to the
    // maximum.
    const std::uint32_t grown = static_cast<std::uint32_t>(health) + kFieldGrowthStep;
    health = static_cast<std::uint16_t>(grown > maxHealth ? maxHealth : grown);
    UpdateGrowthPicture();
    RebuildPanelIfSelected(*this);
    return health < maxHealth ? 1 : 0;
}

// Takes one growth step away and returns 1 if the field survives. On 0 the field has been handed
// to DestroyObject, and the caller must not use it again.
std::uint32_t CWField::Wither() {
    // Health is unsigned: at or below one step it goes to 0 instead of wrapping to a large value.
    health = health > kFieldGrowthStep ? static_cast<std::uint16_t>(health - kFieldGrowthStep) : 0;
    UpdateGrowthPicture();
    if (health == 0) {
        // The last act of the field: nothing of it is touched afterwards.
        DestroyObject(this, 0);
        return 0;
    }
    RebuildPanelIfSelected(*this);
    return 1;
}

// Restarts the neglect period that the registry's check measures.
void CWField::StampGameTime() {
    lastTended = GetGameTime();
}

void CWField::SetFarmer(CWVisualObject* peon) {
    // Keeps the handle and not a pointer, so nothing dangles if the peon disappears; null clears
    // the farmer.
    farmer = peon ? peon->GetHandle() : 0;
}

// Picks the picture from the share of growth. With 4 growth frames and a maximum of 1000, health
// 300 gives 300 * 4 / 1000 = 1, so frame 1 of the growing picture; health 1000 gives 4, which
// equals the frame count and means the grown picture.
void CWField::UpdateGrowthPicture() {
    // Without a maximum there is nothing left to grow.
    const std::uint32_t frame =
        maxHealth != 0 ? static_cast<std::uint32_t>(health) * growthFrames / maxHealth : growthFrames;
    if (frame != growthFrames) {
        if (tagDrawDef* grow = FindDrawDef(kFieldGrowPicture)) {
            drawDef = grow;
            SetDrawDef(grow, 255, 0, 0);
            if (drawState)
                SetFrame(static_cast<std::int32_t>(frame), drawState->GetFrameRow());
        }
        return;
    }
    tagDrawDef* grown = GetDrawDef(definition, race);
    if (!grown)
        return;
    drawDef = grown;
    SetDrawDef(grown, 255, 0, 0);
    const std::int32_t frames = grown->cols > 0 ? grown->cols : 1;
    // Each call on a grown field draws a new column at random. The draw comes before drawState is
    // tested, so the use of the random sequence does not depend on it.
    const std::int32_t chosen = GetGameRandom(0, frames - 1, kRandomSiteGrownFrame);
    if (drawState)
        SetFrame(chosen, drawState->GetFrameRow());
}

// ---- Registry ----

CWFieldRegistry::CWFieldRegistry() {
    SetSaveType(kSaveTypeFieldRegistry);
    // The allocation may fail and leave null, which is why the other methods test m_fields before
    // using it.
    m_fields = new (std::nothrow) ObjList();
}

CWFieldRegistry::~CWFieldRegistry() {
    // A message still pending would be delivered to a deleted object.
    if (CThreadManager* manager = GetThreadManager())
        manager->CancelMessage(this, kMsgFieldWither);
    delete m_fields;
}

void CWFieldRegistry::Add(TObjectHandle handle) {
    if (!m_fields || handle == 0)
        return;
    m_fields->AppendHandleUnique(handle);
    // The timer starts when the list comes to hold its first field; later fields share the same
    // message.
    if (m_fields->GetCount() == 1)
        if (CThreadManager* manager = GetThreadManager())
            manager->PostMessage(this, kFieldWitherPeriodMs, kMsgFieldWither, 0, 0);
}

void CWFieldRegistry::Remove(TObjectHandle handle) {
    if (!m_fields)
        return;
    m_fields->RemoveHandle(handle);
    // With no fields left there is nothing to check, so the message is withdrawn until Add posts
    // it again.
    if (m_fields->GetCount() == 0)
        if (CThreadManager* manager = GetThreadManager())
            manager->CancelMessage(this, kMsgFieldWither);
}

std::uint32_t CWFieldRegistry::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgFieldWither || !m_fields)
        return 0;
    const std::uint32_t now = GetGameTime();
    // A field that disappears changes the list: the walk starts again. A
    // field is looked at once per check, so the walk ends.
    std::vector<TObjectHandle> checked;
    bool restart = true;
    while (restart) {
        restart = false;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* object = m_fields->First(it); object; object = m_fields->Next(it)) {
            // Prevents a second step in the same check. If B of A, B and C disappears, the walk
            // restarts, passes over A and goes on to C.
            if (std::find(checked.begin(), checked.end(), object->GetHandle()) != checked.end())
                continue;
            checked.push_back(object->GetHandle());
            auto* field = dynamic_cast<CWField*>(object);
            if (!field)
                continue;
            // The sum is made in 64 bits so that a late game time cannot wrap and look expired. A
            // field exactly at the limit is still spared. Wither does not change lastTended, so an
            // untended field loses a step at each following check.
            if (static_cast<std::uint64_t>(field->lastTended) + kFieldNeglectMs >= now)
                continue;
            if (field->Wither() == 0) {
                restart = true;
                break;
            }
        }
    }
    // The return value is the delay until the next check, or 0 when the list is empty. Add posts
    // only for the first field, so the repetition rests on this value.
    return m_fields->GetCount() != 0 ? kFieldWitherPeriodMs : 0;
}

std::uint32_t CWFieldRegistry::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, m_fields ? writer.AddSaveChunk(m_fields, kSaveTypeObjList) : 0);
    return 0;
}

std::uint32_t CWFieldRegistry::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    ObjList* list = nullptr;
    if (id != 0) {
        // The saved type is compared before the cast below, because an id of another type would be
        // treated as a list.
        if (reader.IsRemapping() && reader.GetSavedType(id) != kSaveTypeObjList)
            return 1;
        list = static_cast<ObjList*>(LoadSavedObject(reader, id, kSaveTypeObjList));
        if (!list && reader.IsRemapping())
            return 1;
    }
    delete m_fields;
    // The old list is deleted only after the new one has been obtained. Without a loaded list the
    // registry goes on with an empty one.
    m_fields = list ? list : new (std::nothrow) ObjList();
    return 0;
}

CWFieldRegistry* GetFieldRegistry() {
    return g_registry;
}

// Takes ownership: a different previous registry is deleted, and passing null frees the current
// one. Setting the same registry again must not delete it, hence the comparison.
void SetFieldRegistry(CWFieldRegistry* registry) {
    if (g_registry != registry)
        delete g_registry;
    g_registry = registry;
}

const TSaveTypeOps& GetFieldRegistrySaveOps() {
    // Static, because its address is handed to RegisterSaveType and must stay valid after this
    // call.
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWFieldRegistry>();
    return ops;
}

bool RegisterFieldSaveTypes() {
    return RegisterSaveType(kSaveTypeFieldRegistry, &GetFieldRegistrySaveOps());
}
