// The root game object's life between the factory and its deletion: Init
// from a create-data record, Done, its tile and pixel position, its place in
// its map block's chain, its registration with the game view (show and
// hide) and the per-layer bits of the cells it stands on.
#include "game/objects/object/VisualObject.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ContainedWalk.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"

#include <new>

namespace {

// Create flags of the record that Init reads.
constexpr std::uint32_t kRecordInside = 0x4;
constexpr std::uint32_t kRecordFullHealth = 0x40;
constexpr std::uint32_t kRecordFullMaxHealth = 0x80;
constexpr std::uint32_t kRecordRaceAttack = 0x100;
constexpr std::uint32_t kRecordRaceDefence = 0x200;
constexpr std::uint32_t kRecordRaceManna = 0x800;
constexpr std::uint32_t kRecordSetFlags = 0x2000;

constexpr std::uint8_t kDefaultSight = 5;
constexpr std::uint8_t kSightFromDefinition = 255;

// The holder capacity of an object created inside another one.
constexpr std::int32_t kInsideCapacity = 1000;
// Objects wider or longer than this many cells are shown whatever the view
// shows, and never hidden.
constexpr std::int16_t kMaxHiddenSize = 8;
// CanPlaceAt mode of the placement test.
constexpr std::uint32_t kPlacementMode = 6;
// Manna regrows on the shared one-second tick.
constexpr std::uint32_t kMannaTickPeriod = 1000;
constexpr std::uint16_t kMannaMessage = 16400;
// The companion image is drawn translucent.
constexpr int kCompanionLevel = 50;

std::uint16_t FromRecord(std::int16_t value, std::int16_t fallback) {
    return static_cast<std::uint16_t>(value != 0 ? value : fallback);
}

std::int16_t ClampToMap(std::int16_t value) {
    const std::int16_t size = GetMapSize();
    if (value < 0 || size <= 0)
        return 0;
    return value >= size ? static_cast<std::int16_t>(size - 1) : value;
}

bool IsLargeObject(const CWVisualObject& object) {
    return object.width > kMaxHiddenSize || object.length > kMaxHiddenSize;
}

// The cell word of a point, null outside the map.
std::uint32_t* CellWord(TShortPoint cell) {
    TMapCell* mapCell = GetMapCell(cell.x, cell.y);
    return mapCell ? &mapCell->word : nullptr;
}

} // namespace

std::uint32_t CWVisualObject::Init(tagObjCreateData* data) {
    if (!data)
        return 1;

    // The definition of the class in the kingdom's own block, the race part.
    kingdom = data->owner;
    race = data->race;
    definition = FindObjectDef(data->classId, kingdom);
    raceDef = GetRaceDef(definition, race);
    if (definition)
        layer = definition->terrain;

    // Combat values from the record, else from the race part.
    const std::int16_t raceHealth = raceDef ? raceDef->health : 0;
    const std::int16_t raceAttack = raceDef ? raceDef->attack : 0;
    const std::int16_t raceDefence = raceDef ? raceDef->defence : 0;
    const std::int16_t raceManna = raceDef ? raceDef->maxManna : 0;
    health = FromRecord(data->health, raceHealth);
    maxHealth = FromRecord(data->maxHealth, raceHealth);
    attack = FromRecord(data->attack, raceAttack);
    defence = FromRecord(data->defence, raceDefence);
    manna = FromRecord(static_cast<std::int16_t>(data->manna), raceManna);
    maxManna = data->maxManna != 0 ? data->maxManna : (raceManna != 0 ? raceManna : manna);
    level = data->level;
    experience = 0;

    // Sight: 0 takes the default radius, 255 the race part's fog range.
    const std::uint8_t sight = static_cast<std::uint8_t>(data->fogRange & 0xFF);
    sightRadius = sight == 0 ? kDefaultSight : sight;
    if (sight == kSightFromDefinition)
        sightRadius = raceDef ? raceDef->fogRange : kDefaultSight;
    currentSight = sight;

    if (data->flags & kRecordFullHealth)
        health = static_cast<std::uint16_t>(raceHealth);
    if (data->flags & kRecordFullMaxHealth)
        maxHealth = static_cast<std::uint16_t>(raceHealth);
    if (data->flags & kRecordRaceAttack)
        attack = static_cast<std::uint16_t>(raceAttack);
    if (data->flags & kRecordRaceDefence)
        defence = static_cast<std::uint16_t>(raceDefence);
    if (data->flags & kRecordRaceManna)
        manna = maxManna = static_cast<std::uint16_t>(raceManna);
    if (data->flags & kRecordSetFlags)
        SetFlags(0);

    tileX = data->x;
    tileY = data->y;
    pixelX = static_cast<std::int16_t>(tileX * 32);
    pixelY = static_cast<std::int16_t>(tileY * 32);

    // The look: the main image at its first frame in the kingdom's colours,
    // the companion image translucent behind it. Without an image the object
    // cannot be made.
    delete drawState;
    drawState = nullptr;
    delete secondDrawState;
    secondDrawState = nullptr;
    tagDrawDef* drawDef = GetCurrentDrawDef();
    drawState = OpenDrawState(drawDef);
    if (!drawState)
        return 1;
    drawState->SetFrame(0, 0);
    drawState->SetDrawMode(IMAGE_MODE_NORMAL, 0, GetKingdomColourIndex());
    secondDrawState = OpenDrawState(drawDef->pShadow);
    if (secondDrawState)
        secondDrawState->SetDrawMode(IMAGE_MODE_BLEND, kCompanionLevel, 0);
    if (drawDef->depth >= 0)
        depth = drawDef->depth;

    FreeObjectText(ownerName);
    FreeObjectText(displayName);
    FreeObjectText(ambientSoundName);
    ambientMode = 0;
    ambientRandomStart = 0;
    ambientPeriod = ambientMinPeriod = ambientMaxPeriod = 0;

    // The handle: 0 asks for a new one, 65535 for none, any other is taken
    // when it is free (a new one otherwise).
    if (m_handle == 0 && !(data->flags & kRecordInside)) {
        const TObjectHandle requested = data->number;
        if (requested == kNoHandleRequested)
            m_handle = 0;
        else if (requested != 0 && TakeObjectHandle(requested, this))
            m_handle = requested;
        else
            m_handle = AllocObjectHandle(this);
    }

    // A holder: room for its capacity and its kingdom's bonus on top.
    if (raceDef && raceDef->holderCapacity != 0) {
        const std::int32_t capacity = raceDef->holderCapacity;
        const TKingdom* record = GetKingdom(kingdom);
        const std::int32_t bonus = record ? record->objInShips : 0;
        if (!containedObjects)
            containedObjects = new (std::nothrow) ObjList();
        if (containedObjects)
            containedObjects->SetCapacity(capacity + capacity * bonus / 100);
        SetFlags(kObjHolder);
    }

    if (data->flags & kRecordInside) {
        tileX = tileY = 0;
        pixelX = pixelY = 0;
        SetFlags(kObjNotOnMap);
        if (!containedObjects)
            containedObjects = new (std::nothrow) ObjList();
        if (containedObjects)
            containedObjects->SetCapacity(kInsideCapacity);
        return 0;
    }

    // On the map.
    for (std::uint8_t& value : allianceOverrides)
        value = 0;
    for (std::uint8_t& value : commandOverrides)
        value = 0;
    if (data->placementRadius != 0 && !CanPlaceAt(tileX, tileY, kPlacementMode)) {
        const auto radius = static_cast<std::int16_t>(data->placementRadius);
        std::int16_t x = tileX;
        std::int16_t y = tileY;
        bool found;
        if (width < 2) {
            found = FindFreeCell(TShortRect{}, layer, radius, x, y, tileX, tileY, kAnyDropKey);
        } else {
            TShortRect rect;
            GetTileRect(rect);
            found = FindFreeCell(rect, layer, radius, x, y, 0, 0, kAnyDropKey);
        }
        if (found) {
            tileX = x;
            tileY = y;
            pixelX = static_cast<std::int16_t>(x * 32);
            pixelY = static_cast<std::int16_t>(y * 32);
        }
    }
    // A place outside the map is clamped into it, and the pixel position
    // follows, so that the object is drawn where it stands.
    if (ClampToMap(tileX) != tileX || ClampToMap(tileY) != tileY) {
        tileX = ClampToMap(tileX);
        tileY = ClampToMap(tileY);
        pixelX = static_cast<std::int16_t>(tileX * 32);
        pixelY = static_cast<std::int16_t>(tileY * 32);
    }
    if (TMapBlock* block = GetMapBlockOfCell(tileX, tileY))
        LinkObjectToBlock(*this, *block, true);
    SetFlags(kObjHidden);
    if (GetViewServices().IsObjectVisible(*this) || IsLargeObject(*this))
        Show();
    SetTilePosition(tileX, tileY, 3);
    if (IsAlliedWith(GetGameSettings().localKingdom))
        SetSightActive(true);
    const bool fogged = IsFogged();
    if (!(m_flags & kObjFogged) && fogged)
        SetFlags(kObjFogged);
    else if ((m_flags & kObjFogged) && !fogged)
        ClearFlags(kObjFogged);
    if (maxManna != 0) {
        if (CTickSource* source = GetTickSource(kMannaTickPeriod, 1))
            source->Subscribe(this, kMannaMessage, 0, 0);
    }
    StartAmbientSound();
    Invalidate(nullptr);
    return 0;
}

void CWVisualObject::Done() {
    const bool onMap = !(m_flags & kObjNotOnMap);
    if (onMap)
        Vacate();
    SetFlags(kObjDying);
    UnhookAll();
    ReleaseHookedBy();

    if (holderHandle != 0) {
        if (CWVisualObject* holder = GetObjectByHandle(holderHandle); holder && holder != this) {
            holder->PutOutside(this, -1, -1, 8);
            // Where no place was found outside, the holder still lists it:
            // the node must not outlive the object (an object without a
            // handle is held by its address).
            if (holder->containedObjects)
                holder->containedObjects->Remove(this);
        }
    }
    Unlink(0);
    Invalidate(nullptr);

    // What it holds is put outside while the game runs; what stays inside
    // goes with it.
    if (containedObjects) {
        if (GetGameSettings().gameRunning && onMap)
            PutAllOutside(-1, -1, 0);
        CAiServices& ai = GetAiServices();
        while (containedObjects && !containedObjects->IsEmpty()) {
            ObjList::TNode* node = nullptr;
            CWVisualObject* inside = containedObjects->First(node);
            if (!inside) {
                // Only the nodes of objects that died inside are left.
                containedObjects->PopFront();
                continue;
            }
            const TObjectHandle handle = inside->GetHandle();
            if ((inside->GetFlags() & kObjUnit) && ai.HasAiManager())
                ai.OnUnitEvent(*inside);
            DestroyContained(inside);
            if (containedObjects)
                UnlistObject(*containedObjects, handle, inside);
        }
        delete containedObjects;
        containedObjects = nullptr;
    }

    // Whether hiding it took it out of the view already.
    bool viewTold = false;
    if (onMap) {
        GetViewServices().DeselectObject(*this);
        if (!(m_flags & kObjHidden)) {
            viewTold = viewRecords[0] != nullptr && !IsLargeObject(*this);
            Hide();
        }
        // Its kingdom stops counting in the block too: nothing else would
        // take the count back once the object is gone.
        UnlinkObjectFromBlock(*this, true);
        // Its name is free for the scenario's named objects again. The named
        // flag itself is tested: IsNamed answers no once the object is dying,
        // which it is by now.
        if (m_flags & kObjNamed)
            ReleaseNamedObject(ownerName);
    }

    // Off the map or not, the object leaves every list of the view: a local
    // object (a placement's ghost) starts off the map and is listed once it
    // moves into sight, and a large object is never hidden.
    if (!onMap && (m_flags & kObjSelected))
        GetViewServices().DeselectObject(*this);
    if (!viewTold)
        GetViewServices().RemoveObject(*this);

    delete drawState;
    drawState = nullptr;
    delete secondDrawState;
    secondDrawState = nullptr;
    EndProgram();
    CancelDelayedMessage();
    FreeObjectText(ownerName);
    FreeObjectText(displayName);
    SetAmbientSound(nullptr);
    FreeObjectText(ambientSoundName);
    // Only the object's own entry: a handle that names another object is
    // left alone.
    if (m_handle != 0 && GetObjectByHandle(m_handle) == this)
        FreeObjectHandle(m_handle);
    if (GetSubscriptionCount() != 0)
        UnsubscribeFromTickSources(this);
}

// ---- Position ----

void CWVisualObject::SetTilePosition(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    if (!(mode & 2))
        Vacate();
    tileX = x;
    tileY = y;
    if (!(mode & 1))
        SetPixelPosition(static_cast<std::int16_t>(x * 32), static_cast<std::int16_t>(y * 32));
    UpdateMapBlock();
    if (containedObjects && !containedObjects->IsEmpty()) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* inside = containedObjects->First(it); inside;
             inside = containedObjects->Next(it)) {
            inside->SetTilePosition(x, y, 0);
            inside->pixelX = 0;
            inside->pixelY = 0;
        }
    }
    Occupy();
}

void CWVisualObject::SetPixelPosition(std::int16_t x, std::int16_t y) {
    Invalidate(nullptr);
    pixelX = x;
    pixelY = y;
    CViewServices& view = GetViewServices();
    if (TViewDrawRecord* first = viewRecords[0]) {
        first->x = x;
        first->y = y;
        view.ResortObject(*first);
    }
    if (TViewDrawRecord* second = viewRecords[1]) {
        GetPixelPosition(second->x, second->y, second->depth);
        view.ResortObject(*second);
    }
    if (m_handle != 0 && view.GetFollowedHandle() == m_handle) {
        TShortRect rect;
        GetRect(rect);
        view.ScrollTo(rect.left + (rect.right - rect.left + 1) / 2,
                      rect.top + (rect.bottom - rect.top + 1) / 2);
    }
    Invalidate(nullptr);
}

void CWVisualObject::UpdateMapBlock() {
    if (GetViewServices().IsObjectVisible(*this)) {
        if (m_flags & kObjHidden)
            Show();
    } else if (!(m_flags & kObjHidden)) {
        Hide();
    }
    // An object inside another one joins a chain only once it stands on the
    // map.
    if (!mapBlock && (m_flags & kObjNotOnMap))
        return;
    TMapBlock* block = GetMapBlockOfCell(tileX, tileY);
    if (!block || block == mapBlock)
        return;
    UnlinkObjectFromBlock(*this, true);
    LinkObjectToBlock(*this, *block, true);
}

// ---- The game view ----

void CWVisualObject::Show() {
    if (!IsLargeObject(*this)) {
        ClearFlags(kObjHidden);
        if (!viewRecords[0])
            GetViewServices().AddObject(*this);
        return;
    }
    if (!(m_flags & kObjHidden))
        return;
    ClearFlags(kObjHidden);
    if (!viewRecords[0])
        GetViewServices().AddObject(*this);
}

void CWVisualObject::Hide() {
    if (IsLargeObject(*this))
        return;
    SetFlags(kObjHidden);
    if (viewRecords[0])
        GetViewServices().RemoveObject(*this);
}

// ---- Cell bits ----

void CWVisualObject::SetCellBlocked(TShortPoint cell, bool on) {
    std::uint32_t* word = layer <= 2 ? CellWord(cell) : nullptr;
    if (!word)
        return;
    if (on)
        *word |= kCellBlockedBits[layer];
    else
        *word &= ~kCellBlockedBits[layer];
}

bool CWVisualObject::CanStandAt(TShortPoint cell) {
    switch (layer) {
    case 0: {
        const std::uint32_t* word = CellWord(cell);
        return word && !(*word & kCellBlockedBits[0]);
    }
    case 1:
        return GroundCellCost(cell.x, cell.y) != -1 && !IsCellReserved(cell);
    case 2:
        return WaterCellCost(cell.x, cell.y) != -1 && !IsCellReserved(cell);
    default:
        return false;
    }
}

void CWVisualObject::SetCellReserved(TShortPoint cell, bool on) {
    std::uint32_t* word = layer <= 2 ? CellWord(cell) : nullptr;
    if (!word)
        return;
    if (on)
        *word |= kCellReservedBits[layer];
    else
        *word &= ~kCellReservedBits[layer];
}

bool CWVisualObject::IsCellReserved(TShortPoint cell) {
    const std::uint32_t* word = layer <= 2 ? CellWord(cell) : nullptr;
    return word && (*word & kCellReservedBits[layer]);
}

// ---- Rectangles ----

void CWVisualObject::GetTileRect(TShortRect& rect) const {
    rect.left = tileX;
    rect.top = tileY;
    rect.right = static_cast<std::int16_t>(tileX + width - 1);
    rect.bottom = static_cast<std::int16_t>(tileY + length - 1);
}

void CWVisualObject::GetSurroundRect(TShortRect& rect) const {
    const tagDrawDef* drawDef = GetCurrentDrawDef();
    const std::int16_t cellsWide = drawDef ? drawDef->objWidth : 1;
    const std::int16_t cellsLong = drawDef ? drawDef->objHeight : 1;
    rect.left = static_cast<std::int16_t>(tileX - 1);
    rect.top = static_cast<std::int16_t>(tileY - 1);
    rect.right = static_cast<std::int16_t>(tileX + cellsWide);
    rect.bottom = static_cast<std::int16_t>(tileY + cellsLong);
}

void CWVisualObject::GetPixelTileRect(TShortRect& rect) const {
    GetTileRect(rect);
    rect.left = static_cast<std::int16_t>(rect.left * 32);
    rect.top = static_cast<std::int16_t>(rect.top * 32);
    rect.right = static_cast<std::int16_t>(rect.right * 32 + 31);
    rect.bottom = static_cast<std::int16_t>(rect.bottom * 32 + 31);
}
