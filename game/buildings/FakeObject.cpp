// The fake objects: what the local player saw of a building, deposit, wall
// piece or item, left in the fog of war as a picture until the fog lifts
// there again. A fake takes a local handle: it is the local player's memory
// and never part of the synchronised game.
#include "game/buildings/BuildingClasses.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "game/buildings/Deposits.h"
#include "game/buildings/Walls.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/ObjectHash.h"

#include <map>
#include <utility>

namespace {

constexpr std::uintptr_t kFakeMinimapDot = 2;
constexpr std::uintptr_t kFakeItemMinimapDot = 1;
constexpr std::uintptr_t kDepositMinimapDot = 3;

} // namespace

// The source must still be in the object table, because only its handle travels in the record and
// Init resolves it again. The size has to cover the extended record, or Init refuses it.
CWVisualObject* CreateFakeFor(CWVisualObject& object, std::uint16_t kind) {
    tagFakeCreateData record{};
    CreateObjData(record, object.tileX, object.tileY, kind, object.race, object.kingdom, 0);
    record.size = sizeof(tagFakeCreateData);
    record.standsFor = object.GetHandle();
    return CreateObject(kind, &record, kCreateScenarioObject);
}

CWFakeObject::CWFakeObject() = default;

CWFakeObject::~CWFakeObject() {
    // Done deletes the overlay too and sets it to null, so running both deletes it once; the
    // destructor covers a fake that never went through Done.
    delete overlay;
    overlay = nullptr;
}

// The picture taken from the source comes first; the base's choice counts only while none has been
// copied or loaded.
tagDrawDef* CWFakeObject::GetCurrentDrawDef() const {
    return m_picture ? m_picture : CWVisualObject::GetCurrentDrawDef();
}

// Hook for subclasses, called before the fake has a handle or a base Init behind it. Returning
// false makes Init fail.
bool CWFakeObject::CopyFrom(CWVisualObject&) {
    return true;
}

std::uint32_t CWFakeObject::Init(tagObjCreateData* createData) {
    // The size is checked before the cast, because standsFor lies in the part that the extended
    // record adds.
    if (!createData || createData->size < sizeof(tagFakeCreateData))
        return 1;
    const TObjectHandle standsFor = static_cast<const tagFakeCreateData*>(createData)->standsFor;
    CWVisualObject* source = standsFor != 0 ? GetObjectByHandle(standsFor) : nullptr;
    if (!source || source == this)
        return 1;
    width = source->width;
    length = source->length;
    depth = source->depth;
    // A source without a picture leaves nothing to show, so no fake is made for it.
    m_picture = source->GetCurrentDrawDef();
    if (!m_picture)
        return 1;
    if (!CopyFrom(*source))
        return 1;
    // A fake that already has a handle keeps it. The handle must be set before the cells are
    // taken, because HashCells does nothing while it is 0.
    if (m_handle == 0) {
        const TObjectHandle handle = AllocUnsyncedObjectHandle(this);
        if (handle == 0)
            return 1;
        SetHandle(handle);
    }
    const std::int32_t column = source->drawState ? source->drawState->GetFrameColumn() : 0;
    const std::int32_t row = source->drawState ? source->drawState->GetFrameRow() : 0;
    // The source's depth is put back after the base Init, so whatever depth that call sets does
    // not stand.
    const std::int16_t keptDepth = depth;
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    depth = keptDepth;
    standsForHandle = standsFor;
    standsForKingdom = source->kingdom;
    if (drawState)
        SetFrame(column, row);
    if (const CWBuilding* building = (source->GetFlags() & kObjBuilding) ? AsBuilding(source) : nullptr) {
        if (building->overlay) {
            // The fake opens an overlay of its own on the same picture and copies the frame. It
            // owns this one, so the building may change or lose its overlay without affecting what
            // was remembered.
            overlay = OpenDrawState(building->overlay->GetDrawDef());
            if (overlay) {
                overlay->SetFrame(building->overlay->GetFrameColumn(), building->overlay->GetFrameRow());
                // Kingdoms 0 to 8 take their player's colour; a higher number is not looked up and
                // gets 0.
                const std::uint8_t colour =
                    standsForKingdom <= 8 ? GetPlayerSetupColour(standsForKingdom) : 0;
                overlay->SetDrawMode(IMAGE_MODE_NORMAL, 0, colour);
            }
        }
        // For an unfinished building the frame column seen at that moment is remembered as its
        // construction phase.
        if (!building->IsBuilt())
            constructionPhase = static_cast<std::uint16_t>(column);
    }
    return 0;
}

void CWFakeObject::Done() {
    // The object forgets its fake, so that it may leave a new one.
    if (CWVisualObject* source = standsForHandle ? GetObjectByHandle(standsForHandle) : nullptr)
        if (CWBuilding* building = AsBuilding(source); building && building->fakeHandle == m_handle)
            building->fakeHandle = 0;
    delete overlay;
    overlay = nullptr;
    CWVisualObject::Done();
}

std::uintptr_t CWFakeObject::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryMinimapDot:
        return kFakeMinimapDot;
    case kQueryFake:
        return 1;
    default:
        return CWVisualObject::Query(id, argument);
    }
}

void CWFakeObject::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWVisualObject::Draw(surface, viewX, viewY);
    if (!surface || !overlay)
        return;
    // As the building draws it: at the picture's corner shifted by the
    // overlay's hot spot.
    const tagDrawDef* def = overlay->GetDrawDef();
    const tagDrawDef* own = drawState ? drawState->GetDrawDef() : nullptr;
    // With pixelX 200, an overlay hot spot of 10, the fake's own hot spot of 4 and viewX 50, the
    // overlay lands at 200 + 10 - 4 - 50 = 156. A missing picture counts as a hot spot of 0.
    overlay->Draw(surface, pixelX + (def ? def->hotX : 0) - (own ? own->hotX : 0) - viewX,
                  pixelY + (def ? def->hotY : 0) - (own ? own->hotY : 0) - viewY, -1, -1, 0, 0);
}

// Adds or removes the fake's handle in the object hash for its footprint, both edges of the
// rectangle included. Insertion and removal share the same early return and rectangle, so the
// handle, flags, position and size must not change between Occupy and Vacate, or entries stay
// behind.
void CWFakeObject::HashCells(bool on) {
    if (m_handle == 0 || (m_flags & (kObjNotOnMap | kObjInside)))
        return;
    TShortRect rect;
    GetTileRect(rect);
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            // Skips the part of a footprint beyond the map's left or top edge: cast to 16 bits, -1
            // would become cell 65535.
            if (x < 0 || y < 0)
                continue;
            if (on)
                ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
            else
                ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), m_handle);
        }
    }
}

void CWFakeObject::Occupy() {
    CWVisualObject::Occupy();
    HashCells(true);
}

void CWFakeObject::Vacate() {
    // The reverse of Occupy: the hash entries go first, while the state that HashCells relies on
    // is untouched by the base call.
    HashCells(false);
    CWVisualObject::Vacate();
}

void CWFakeObject::SetFogged(bool on) {
    CWVisualObject::SetFogged(on);
    // The flag is read again after the base call, so the fake goes only if it really is out of the
    // fog. Destroying comes last because the object must not be used afterwards.
    if (!on && !(m_flags & kObjFogged))
        DestroyObject(this, 0);
}

std::uint32_t CWFakeObject::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    // Only the chunk's id goes into this record; the overlay's data is saved as a chunk of its
    // own.
    WriteSaveU32(writer, writer.AddSaveChunk(overlay, kSaveTypeDrawRecord));
    WriteSaveU16(writer, constructionPhase);
    return 0;
}

std::uint32_t CWFakeObject::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint32_t overlayId = ReadSaveU32(reader);
    const std::uint16_t phase = ReadSaveU16(reader);
    if (reader.Failed())
        return 1;
    CDefImage* loaded = nullptr;
    // The overlay is fetched only when the reader is remapping ids; otherwise the fake ends up
    // without one. An id that cannot be resolved then refuses the record.
    if (overlayId != 0 && reader.IsRemapping()) {
        loaded = static_cast<CDefImage*>(LoadSavedObject(reader, overlayId, kSaveTypeDrawRecord));
        if (!loaded)
            return 1;
    }
    // The old overlay is given up only after the reads have succeeded, so a failed load does not
    // lose it.
    delete overlay;
    overlay = loaded;
    constructionPhase = phase;
    // The picture is not part of this record; it is taken from the draw state that the base has
    // loaded.
    if (drawState)
        m_picture = drawState->GetDrawDef();
    return 0;
}

// Restores the links between fakes and buildings in two passes: the first indexes buildings by
// tile, the second looks up each unlinked fake's tile. It needs the objects of both handle ranges
// to be in the table already.
void RelinkFogFakes() {
    // The buildings by their tile, in handle order (the first one wins).
    std::map<std::pair<std::int16_t, std::int16_t>, CWBuilding*> buildings;
    const TObjectHandle highest = GetHighestHandleInUse();
    // Handles below kFirstLocalHandle belong to the synchronised objects. The test against 0 ends
    // the loop should the counter wrap.
    for (TObjectHandle h = 1; h != 0 && h < kFirstLocalHandle && h <= highest; ++h) {
        CWVisualObject* object = GetObjectByHandle(h);
        if (object && (object->GetFlags() & kObjBuilding))
            if (CWBuilding* building = AsBuilding(object))
                buildings.emplace(std::make_pair(building->tileX, building->tileY), building);
    }
    // Counted in 32 bits, so the loop can reach the table size even where that value does not fit
    // a handle.
    for (std::uint32_t h = kFirstLocalHandle; h < kObjectTableSize; ++h) {
        auto* fake = dynamic_cast<CWFakeObject*>(GetObjectByHandle(static_cast<TObjectHandle>(h)));
        if (!fake || fake->standsForHandle != 0)
            continue;
        const auto it = buildings.find(std::make_pair(fake->tileX, fake->tileY));
        if (it == buildings.end())
            continue;
        CWBuilding* building = it->second;
        // The player must have seen the building, and the footprint must match, so a building of
        // another size on that tile is not taken. A fakeHandle that no longer leads to an object
        // counts as free; a live one blocks the link, so a second fake on the same tile stays
        // unlinked.
        if (!building->seen || building->width != fake->width || building->length != fake->length ||
            (building->fakeHandle != 0 && GetObjectByHandle(building->fakeHandle)))
            continue;
        fake->standsForHandle = building->GetHandle();
        fake->standsForKingdom = building->kingdom;
        building->fakeHandle = fake->GetHandle();
    }
}

// ---- The deposit's fake ----

bool CWFakeresource::CopyFrom(CWVisualObject& source) {
    // The amount is a snapshot: mining that goes on in the fog does not change it, and the minimap
    // dot in Query follows this copy. A source of another type leaves the defaults but still
    // yields a fake.
    if (const auto* deposit = dynamic_cast<const CWRes*>(&source)) {
        resource = deposit->resource;
        remaining = deposit->remaining;
    }
    return true;
}

std::uintptr_t CWFakeresource::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryMinimapDot)
        return remaining != 0 ? kDepositMinimapDot : 0;
    return CWFakeObject::Query(id, argument);
}

std::uint32_t CWFakeresource::Save(CSaveWriter& writer) const {
    if (CWFakeObject::Save(writer) != 0)
        return 1;
    WriteSaveU8(writer, resource);
    WriteSaveU32(writer, remaining);
    return 0;
}

std::uint32_t CWFakeresource::Load(CSaveReader& reader) {
    if (CWFakeObject::Load(reader) != 0)
        return 1;
    const std::uint8_t savedResource = ReadSaveU8(reader);
    const std::uint32_t savedRemaining = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    resource = savedResource;
    remaining = savedRemaining;
    return 0;
}

// ---- The item's fake ----

std::uintptr_t CWFakeitem::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryMinimapDot)
        return kFakeItemMinimapDot;
    return CWFakeObject::Query(id, argument);
}

// ---- The wall piece's fake ----

bool CWFakewall::CopyFrom(CWVisualObject& source) {
    // Shapes numbered below kWallShapeHorizontal count as towers, so the order of the shape
    // constants matters here.
    if (const auto* wall = dynamic_cast<const CWWall*>(&source))
        isTower = wall->shape < kWallShapeHorizontal ? 1 : 0;
    return true;
}

std::uint32_t CWFakewall::Save(CSaveWriter& writer) const {
    if (CWFakeObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, isTower);
    return 0;
}

std::uint32_t CWFakewall::Load(CSaveReader& reader) {
    if (CWFakeObject::Load(reader) != 0)
        return 1;
    const std::uint32_t savedTower = ReadSaveU32(reader);
    // The field is a yes or no stored in 32 bits; anything above 1 refuses the record.
    if (reader.Failed() || savedTower > 1)
        return 1;
    isTower = savedTower;
    return 0;
}

// ---- The gate's fake ----

CWFakegate::~CWFakegate() {
    // The wings belong to the fake. Done frees them as well and leaves null, so whichever of the
    // two runs later finds nothing to delete.
    delete m_wings;
    m_wings = nullptr;
}

void CWFakegate::Done() {
    delete m_wings;
    m_wings = nullptr;
    CWFakeObject::Done();
}

void CWFakegate::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWFakeObject::Draw(surface, viewX, viewY);
    // Drawn after the base so that the wings lie over the picture and its overlay. A broken gate
    // has none to show.
    if (!isBroken)
        DrawGateWings(surface, *this, GetCurrentDrawDef(), openFrame, m_wings, viewX, viewY);
}

bool CWFakegate::CopyFrom(CWVisualObject& source) {
    const auto* gate = dynamic_cast<const CWGateWood*>(&source);
    if (!gate)
        return true;
    // A gate without a draw state is remembered at column 0.
    frame = gate->drawState ? static_cast<std::uint32_t>(gate->drawState->GetFrameColumn()) : 0;
    openFrame = gate->openFrame;
    isBroken = gate->isBroken;
    orientation = gate->orientation;
    baseFrame = gate->baseFrame;
    isOpen = gate->isOpen;
    return true;
}

std::uint32_t CWFakegate::Save(CSaveWriter& writer) const {
    if (CWFakeObject::Save(writer) != 0)
        return 1;
    // The picture is the fake's own image, saved with the root's record:
    // its id names the same chunk.
    WriteSaveU32(writer, writer.AddSaveChunk(drawState, kSaveTypeDrawRecord));
    WriteSaveU32(writer, frame);
    WriteSaveU8(writer, openFrame);
    WriteSaveU32(writer, isBroken);
    WriteSaveU8(writer, orientation);
    WriteSaveU16(writer, baseFrame);
    WriteSaveU32(writer, isOpen);
    return 0;
}

std::uint32_t CWFakegate::Load(CSaveReader& reader) {
    if (CWFakeObject::Load(reader) != 0)
        return 1;
    // The id is read and dropped, because the base record has already brought the picture back.
    // Leaving the read out would shift the fields that follow by four bytes.
    ReadSaveU32(reader);
    const std::uint32_t savedFrame = ReadSaveU32(reader);
    const std::uint8_t savedOpenFrame = ReadSaveU8(reader);
    const std::uint32_t savedBroken = ReadSaveU32(reader);
    const std::uint8_t savedOrientation = ReadSaveU8(reader);
    const std::uint16_t savedBase = ReadSaveU16(reader);
    const std::uint32_t savedOpen = ReadSaveU32(reader);
    // Checked before the first assignment, so a refused record leaves the gate fields alone. The
    // orientation runs from 0 to 3 and the base frame from 0 to 7; the wings themselves are not
    // saved.
    if (reader.Failed() || savedOpenFrame > kGateWingsClosed + 1 || savedBroken > 1 || savedOrientation > 3 ||
        savedBase > 7 || savedOpen > 1)
        return 1;
    frame = savedFrame;
    openFrame = savedOpenFrame;
    isBroken = savedBroken;
    orientation = savedOrientation;
    baseFrame = savedBase;
    isOpen = savedOpen;
    return 0;
}
