/*
 * Turns a click in the game view into an order for the current selection, with one marker class
 * per command. A marker stands at the pointer's cell; SetHoverCursor picks the cursor for it, and
 * OnEvent looks for a target under the pointer or on the cell and passes a handle or a cell to
 * IssueOrder. With Shift held, several markers gather targets or waypoint flags in
 * containedObjects instead, and the end-of-collection event sends that list as a single order.
 * Sending does not empty the list, so a marker's Done has to stop the blinking or destroy the
 * flags before the base Done drops the entries.
 */
#include "game/objects/programs/CommandMarkers.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"

#include <new>
#include <string>

namespace {

// Object flags that the target look-ups ask for.
constexpr std::uint32_t kMaskUnit = 0x10;
// The combined masks are sums of single bits: 0x18 is the unit bit 0x10 plus 0x08, 0x28 is the
// building bit 0x20 plus the same 0x08, and 0x30 is 0x10 plus 0x20.
constexpr std::uint32_t kMaskUnitOrSelectable = 0x18;
constexpr std::uint32_t kMaskBuilding = 0x20;
constexpr std::uint32_t kMaskBuildingOrSelectable = 0x28;
constexpr std::uint32_t kMaskUnitOrBuilding = 0x30;
constexpr std::uint32_t kMaskItem = 0x400;
constexpr std::uint32_t kMaskMine = 0x800;
constexpr std::uint32_t kMaskField = 0x40000;

// These are class ids, not flag bits: trading compares the first two with GetClassId, and fishing
// hands the third to FilterByClassId in the place where other look-ups pass a mask.
constexpr std::uint16_t kClassMarket = 53;
constexpr std::uint16_t kClassMarketAlt = 54;
constexpr std::uint16_t kClassFishPatch = 115;

constexpr std::uint32_t kNoBlinkTime = 0xFFFFFFFF;

// The waypoint flag's picture and animation.
const char kWaypointDrawDef[] = "wp_flag";
// This must differ from kAnimationDefinitionRate (10), which would select the draw definition's
// own rate instead.
constexpr std::int16_t kWaypointFramesPerSecond = 11;
// Same value as kAnimationLoopsForever: the flag does not run out of cycles, so the marker that
// planted it has to destroy it.
constexpr std::uint32_t kWaypointLoops = 0xFFFFFFFF;
constexpr std::uint16_t kWaypointDepth = 501;
constexpr std::uint16_t kWaypointNumber = 0xFFFF;

// The bribe hint.
const char kOrderNamesSection[] = "orders_names";
const char kBribeKey[] = "bribe";
const char kViewMessageSection[] = "viewmsg";
const char kGoldKey[] = "gold";

// The arguments of an order: y * 65536 + x of a cell, or of a pixel point.
std::uint32_t PointArgument(std::int32_t x, std::int32_t y) {
    // Both halves are cut to 16 bits before they are joined, so a negative x cannot spread its
    // sign bits into y. Cell (5, 3) gives 3 * 65536 + 5 = 196613.
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

// The point that a waypoint flag stands for, in pixels: its position plus its
// picture's hot spot, which the flag was placed by.
TShortPoint WaypointPoint(const CWVisualObject& flag) {
    // Without a draw definition the hot spot counts as (0, 0) and the flag's own position is the
    // answer.
    const tagDrawDef* drawDef = flag.GetCurrentDrawDef();
    return {static_cast<std::int16_t>(flag.pixelX + (drawDef ? drawDef->hotX : 0)),
            static_cast<std::int16_t>(flag.pixelY + (drawDef ? drawDef->hotY : 0))};
}

// The added bit tells a handle from a packed point, because the same argument of an order can
// carry either one.
std::uint32_t HandleArgument(const CWVisualObject& object) {
    return kOrderArgumentHandle | object.GetHandle();
}

// The first object of the selection plays its acknowledgement.
void AcknowledgeOrder() {
    // Only one object speaks, however many are selected. A missing selection, an empty one, an
    // object without a race definition or a race without this sound all end in silence; the order
    // itself has already been issued by then.
    ObjList* selection = GetViewServices().GetSelectionList();
    if (!selection)
        return;
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = selection->First(node);
    if (!first || !first->raceDef)
        return;
    if (const tagSoundDef* sound = first->raceDef->sounds[SND_COMMAND])
        first->PlayObjectSound(sound, nullptr, 2, first->GetHandle(), 0, 0);
}

// A unit of another kingdom than the one in param.
int FilterForeignUnit(CWVisualObject* object, int*, std::uintptr_t param) {
    // The kingdom travels in the low 8 bits of param. Only the numbers are compared and diplomacy
    // is not consulted, so a unit of an allied kingdom passes too.
    return object && (object->GetFlags() & kObjUnit) && object->kingdom != static_cast<std::uint8_t>(param);
}

// True when the cell's first word holds a standing tree: a tree index above
// the scenario's tree threshold and no waiver bit.
bool IsTreeCell(TShortPoint cell) {
    // A cell without map data answers false, which lets the harvest click call this without
    // testing the map bounds first. The threshold itself is excluded: with a limit of 10, index 10
    // is no tree and index 11 is one.
    const TMapCell* mapCell = GetMapCell(cell.x, cell.y);
    if (!mapCell)
        return false;
    const std::uint32_t tree = (mapCell->word & kCellHeightMask) >> kCellHeightShift;
    return tree != 0 && tree > GetMapHeightLimit() && !(mapCell->word & kCellHeightWaived);
}

// Marks the current cursor image refused, or clears the mark.
void MarkCursorRefused(bool refused) {
    // The mark is put on whichever cursor image is current, so the caller must set its cursor
    // first. Both outcomes write a draw mode; otherwise a mark from an earlier hover would remain
    // once the pointer reaches a valid spot.
    if (CImage* cursor = GetViewServices().GetCurrentCursor()) {
        if (refused)
            cursor->SetDrawMode(6, 1, 0);
        else
            cursor->SetDrawMode(0, 0, 0);
    }
}

} // namespace

// ---- Construction ----

CWVisualObject* ConstructCommandMarker(std::uint16_t kind) {
    // An unknown kind and a failed allocation both answer null, so the caller must test the result
    // and cannot tell the two apart. A new marker class needs its case here before it can be made
    // by kind.
    switch (kind) {
    case kKindCommandMove:
        return new (std::nothrow) CWCommandMove();
    case kKindCommandAttack:
        return new (std::nothrow) CWCommandAttack();
    case kKindCommandHarvest:
        return new (std::nothrow) CWCommandHarvest();
    case kKindCommandCapture:
        return new (std::nothrow) CWCommandCapture();
    case kKindCommandPickitem:
        return new (std::nothrow) CWCommandPickitem();
    case kKindCommandPatrol:
        return new (std::nothrow) CWCommandPatrol();
    case kKindCommandDefault:
        return new (std::nothrow) CWCommandDefault();
    case kKindCommandRepair:
        return new (std::nothrow) CWCommandRepair();
    case kKindCommandGuard:
        return new (std::nothrow) CWCommandGuard();
    case kKindCommandSpell:
        return new (std::nothrow) CWCommandSpell();
    case kKindCommandUnload:
        return new (std::nothrow) CWCommandUnload();
    case kKindCommandTrade:
        return new (std::nothrow) CWCommandTrade();
    case kKindCommandExplore:
        return new (std::nothrow) CWCommandExplore();
    case kKindCommandMurder:
        return new (std::nothrow) CWCommandMurder();
    case kKindCommandImpersonate:
        return new (std::nothrow) CWCommandImpersonate();
    case kKindCommandBribe:
        return new (std::nothrow) CWCommandBribe();
    case kKindCommandBoard:
        return new (std::nothrow) CWCommandBoard();
    case kKindCommandFishing:
        return new (std::nothrow) CWCommandFishing();
    case kKindCommandAttackground:
        return new (std::nothrow) CWCommandAttackground();
    case kKindEnemyGround:
        return new (std::nothrow) CWEnemyGround();
    default:
        return nullptr;
    }
}

// ---- CWCommandMarker ----

CWCommandMarker::CWCommandMarker() {
    SetFlags(kObjUnseen);
}

// Forgets the collected objects without touching them. A derived Done that must stop blinking or
// destroy flags has to do so before calling this one, because afterwards the list no longer leads
// to them.
void CWCommandMarker::Done() {
    EmptyCollection();
    CWVisualObject::Done();
}

TShortPoint CWCommandMarker::MarkerCell() const {
    return {tileX, tileY};
}

// Cells are 32 pixels wide, so adding 16 moves from the marker's position to the middle of a cell:
// a marker at pixel 64 picks at pixel 80.
TShortPoint CWCommandMarker::MarkerPixel() const {
    return {static_cast<std::int16_t>(pixelX + 16), static_cast<std::int16_t>(pixelY + 16)};
}

// Does not check the map bounds; the click handlers make sure of the cell before they put it in an
// order.
std::uint32_t CWCommandMarker::CellArgument() const {
    return PointArgument(tileX, tileY);
}

bool CWCommandMarker::IsOnMap() const {
    return IsCellInMap(tileX, tileY);
}

// Looks at a pixel point rather than a cell, and unlike FindOnCell has no bounds test of its own.
CWVisualObject* CWCommandMarker::PickAtPixel(std::uint32_t mask) const {
    return PickObjectAtPoint(MarkerPixel(), FilterFlagsAny, mask);
}

// Off the map the answer is null before any look-up runs, so handlers can call this without their
// own IsOnMap test. localOnly changes just the last look-up argument: the local kingdom's number
// instead of 0.
CWVisualObject* CWCommandMarker::FindOnCell(std::uint32_t mask, bool localOnly) const {
    if (!IsOnMap())
        return nullptr;
    const std::uint8_t viewer = localOnly ? GetGameSettings().localKingdom : 0;
    return FindObjectAtCell(MarkerCell(), FilterFlagsAny, mask, viewer);
}

bool CWCommandMarker::IsKeyDown(std::uint32_t key) {
    return GetViewServices().IsKeyDown(key);
}

// With a null array the second value is the argument itself. In the list form below, the same
// position carries the number of entries and the array follows.
void CWCommandMarker::IssueOrder(const char* orderName, std::uint32_t argument) const {
    IssueExecOrderMulti(orderName, argument, nullptr);
    AcknowledgeOrder();
}

// An empty list sends no order and plays no acknowledgement, so ending a collection in which
// nothing was gathered has no effect. A list with one entry still goes out in the array form, with
// a count of 1.
void CWCommandMarker::IssueOrder(const char* orderName, const std::vector<std::uint32_t>& arguments) const {
    if (arguments.empty())
        return;
    // The command carries a 16-bit count: a longer list sends its first
    // 65535 entries.
    const std::size_t count = arguments.size() < kMaxOrderArguments ? arguments.size() : kMaxOrderArguments;
    IssueExecOrderMulti(orderName, static_cast<std::uint32_t>(count), arguments.data());
    AcknowledgeOrder();
}

// The blink shows the player which object the click hit; the order names it by handle, not by
// address.
void CWCommandMarker::IssueAtTarget(const char* orderName, CWVisualObject& target) const {
    target.PostDelayedCommand(kIssuedTargetBlinks, kNoBlinkTime);
    IssueOrder(orderName, HandleArgument(target));
}

// The list is made on first use and may still be null when memory runs out, so callers must test
// the answer. Code that only reads or empties the collection uses containedObjects directly and
// does not create a list for nothing.
ObjList* CWCommandMarker::CollectionList() {
    if (!containedObjects)
        containedObjects = new (std::nothrow) ObjList();
    return containedObjects;
}

// A second Shift-click on the same target leaves a single entry in the list but posts the blink
// again. Nothing is ordered until the end-of-collection event.
void CWCommandMarker::Collect(CWVisualObject& target) {
    ObjList* list = CollectionList();
    if (!list)
        return;
    list->AppendHandleUnique(target.GetHandle());
    target.PostDelayedCommand(kCollectedTargetBlinks, kNoBlinkTime);
}

// Reads the list without changing it and keeps its order. No list and an empty list both give an
// empty vector, which IssueOrder then ignores.
std::vector<std::uint32_t> CWCommandMarker::CollectedHandles() const {
    std::vector<std::uint32_t> handles;
    if (!containedObjects)
        return handles;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = containedObjects->First(node); object;
         object = containedObjects->Next(node))
        handles.push_back(HandleArgument(*object));
    return handles;
}

std::vector<std::uint32_t> CWCommandMarker::CollectedCells() const {
    std::vector<std::uint32_t> cells;
    if (!containedObjects)
        return cells;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = containedObjects->First(node); object;
         object = containedObjects->Next(node)) {
        // The cell under the flag's point: where the player clicked, while
        // the flag's own tile is where its picture begins.
        const TShortPoint point = WaypointPoint(*object);
        // Shifting by 5 divides by the cell size of 32. A flag at pixelX 90 with hotX 10 stands
        // for 100, which is cell 3, while its own position would give cell 2.
        cells.push_back(PointArgument(point.x >> 5, point.y >> 5));
    }
    return cells;
}

// The entries stay in the list after sending, so the marker's Done can still reach the objects to
// stop their blinking.
void CWCommandMarker::IssueCollected(const char* orderName) const {
    IssueOrder(orderName, CollectedHandles());
}

// The blinking is cancelled before the list is emptied, since the list is the marker's only way to
// reach these objects. The objects themselves live on: they are targets in the game, not the
// marker's property.
void CWCommandMarker::StopBlinkingCollected() {
    if (!containedObjects)
        return;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = containedObjects->First(node); object;
         object = containedObjects->Next(node))
        object->CancelDelayedCommand();
    EmptyCollection();
}

// Meant for lists that hold nothing but the marker's own flags; on a list of targets it would
// destroy the units and buildings themselves. The loop watches IsEmpty rather than the popped
// pointer, so an entry that yields null does not end it early.
void CWCommandMarker::DestroyCollected() {
    // Each node leaves the list before its object goes.
    while (containedObjects && !containedObjects->IsEmpty()) {
        if (CWVisualObject* object = containedObjects->PopFront())
            DestroyObject(object);
    }
}

// The list is fetched before the flag is created: if that fails, no flag is left on the map that
// nobody would destroy. Each call makes a new object, so two clicks on one spot plant two flags.
bool CWCommandMarker::AddWaypointFlag() {
    ObjList* list = CollectionList();
    if (!list)
        return false;
    tagAnimCreateData record{};
    CreateObjData(record, pixelX, pixelY, kWaypointDrawDef, kWaypointFramesPerSecond, kWaypointLoops,
                  kWaypointDepth, kWaypointNumber, 0, 1, 1, 0, 0);
    // A flag without a handle: the list holds it by its address.
    CWVisualObject* flag = CreateObject(kKindRallyFlag, &record, 0);
    if (!flag)
        return false;
    list->AddUnique(flag);
    return true;
}

// Removes entries only: the objects live on and the ObjList stays allocated for reuse. Flags must
// have been destroyed earlier, or they would go on playing with nothing left to remove them.
void CWCommandMarker::EmptyCollection() {
    while (containedObjects && !containedObjects->IsEmpty())
        containedObjects->PopFront();
}

// ---- CWEnemyGround ----

CWEnemyGround::CWEnemyGround() {
    SetFlags(kObjUnseen);
}

// Ignores the damage altogether and answers 1, whatever the arguments are.
std::uint32_t CWEnemyGround::TakeDamage(std::uint16_t, std::uint16_t, TObjectHandle) {
    return 1;
}

// ---- Move ----

void CWCommandMove::Done() {
    // Shift-clicks put only waypoint flags in this marker's list, so all of it may be destroyed.
    // The base Done would merely forget them.
    DestroyCollected();
    CWCommandMarker::Done();
}

void CWCommandMove::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorMove);
}

std::uintptr_t CWCommandMove::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        // A collected route goes out as plain "move"; Alt, Control and m_sneak count only for a
        // single click.
        IssueOrder("move", CollectedCells());
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (IsKeyDown(kKeyShift)) {
        AddWaypointFlag();
        return 0;
    }
    if (!IsOnMap())
        return 0;
    // A unit under the pointer wins over whatever stands on the cell. If both look-ups fail, the
    // order below carries the cell in place of a handle.
    CWVisualObject* target = PickAtPixel(kMaskUnit);
    if (!target)
        target = FindOnCell(kMaskUnitOrBuilding, true);
    // Sneaking is tested first, so Alt and Control held together give "move_sneak".
    const char* order = IsKeyDown(kKeyAlt) || m_sneak ? "move_sneak"
                        : IsKeyDown(kKeyControl)      ? "move_advance"
                                                      : "move";
    IssueOrder(order, target ? HandleArgument(*target) : CellArgument());
    return 0;
}

// ---- Attack ----

void CWCommandAttack::Done() {
    StopBlinkingCollected();
    CWCommandMarker::Done();
}

void CWCommandAttack::SetHoverCursor() {
    // The tests run in the same order as in the click handler, so the cursor announces what a
    // click would do: with Alt and Shift both held, it is the attack on a type.
    const std::uint32_t cursor = IsKeyDown(kKeyAlt) || m_targetKind ? kCursorAttackType
                                 : IsKeyDown(kKeyShift)             ? kCursorAttackSet
                                                                    : kCursorAttack;
    GetViewServices().SetGameCursor(cursor);
}

std::uintptr_t CWCommandAttack::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        IssueCollected("attack");
        return 0;
    }
    // Events that the marker does not know go straight to CWVisualObject.
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    // First a unit that the selection can attack, then anything of the mask,
    // under the pointer; then what stands on the cell.
    CWVisualObject* target =
        PickObjectAtPoint(MarkerPixel(), FilterFlagsAllAttackableBySelection, kMaskUnitOrSelectable);
    if (!target)
        target = PickAtPixel(kMaskUnitOrSelectable);
    if (!target)
        target = FindOnCell(kMaskBuildingOrSelectable, true);
    // The last attempt, with the unit mask and without the local kingdom. If this finds nothing
    // either, the click is dropped without an order.
    if (!target)
        target = FindOnCell(kMaskUnitOrSelectable, false);
    if (!target)
        return 0;
    // Alt or a set m_targetKind comes before Shift, so such a click orders at once and adds
    // nothing to the collection.
    if (IsKeyDown(kKeyAlt) || m_targetKind)
        IssueAtTarget("attack_type", *target);
    else if (IsKeyDown(kKeyShift))
        Collect(*target);
    else
        IssueAtTarget("attack", *target);
    return 0;
}

// ---- Attack ground ----

void CWCommandAttackground::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorAttack);
}

std::uintptr_t CWCommandAttackground::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    // The ground itself is the target, so no object is looked for; a click off the map is
    // swallowed without an order.
    if (IsOnMap())
        IssueOrder("attack_ground", CellArgument());
    return 0;
}

// ---- Harvest ----

void CWCommandHarvest::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorHarvest);
}

std::uintptr_t CWCommandHarvest::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    // A mine comes first, then a field, then a tree, so a mine on a cell that also counts as a
    // tree cell is mined. Mines and fields are objects and go by handle, while a tree exists only
    // in the map cell's word and goes by cell. If none is there, nothing is ordered.
    if (CWVisualObject* mine = FindOnCell(kMaskMine, false))
        IssueAtTarget("mine", *mine);
    else if (CWVisualObject* field = FindOnCell(kMaskField, false))
        IssueAtTarget("dig", *field);
    else if (IsTreeCell(MarkerCell()))
        IssueOrder("chop", CellArgument());
    return 0;
}

// ---- Fishing ----

void CWCommandFishing::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorHarvest);
}

std::uintptr_t CWCommandFishing::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (!IsOnMap())
        return 0;
    if (CWVisualObject* patch = FindObjectAtCell(MarkerCell(), FilterByClassId, kClassFishPatch, 0))
        IssueAtTarget("fishing", *patch);
    return 0;
}

// ---- Capture ----

void CWCommandCapture::Done() {
    StopBlinkingCollected();
    CWCommandMarker::Done();
}

void CWCommandCapture::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorCapture);
}

std::uintptr_t CWCommandCapture::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        IssueCollected("capture");
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    CWVisualObject* target = FindOnCell(kMaskBuildingOrSelectable, false);
    // A non-zero answer refuses here, the opposite sense of the repair query. The test stands
    // before the Shift branch, so collected targets have passed it too, but it is not repeated
    // when the list is sent.
    if (!target || target->Query(kQueryNotCapturable, 0) != 0)
        return 0;
    if (IsKeyDown(kKeyShift))
        Collect(*target);
    else
        IssueAtTarget("capture", *target);
    return 0;
}

// ---- Pick item ----

void CWCommandPickitem::Done() {
    // This walk must come before the base Done, which empties the list. The blink flag is cleared
    // on the item directly, and Invalidate follows so that the change can show.
    if (containedObjects) {
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* item = containedObjects->First(node); item;
             item = containedObjects->Next(node)) {
            item->ClearFlags(kObjBlink);
            item->Invalidate(nullptr);
        }
    }
    CWCommandMarker::Done();
}

void CWCommandPickitem::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorPick);
}

std::uintptr_t CWCommandPickitem::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        IssueCollected("pick_item");
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (CWVisualObject* item = FindOnCell(kMaskItem, false))
        IssueAtTarget("pick_item", *item);
    return 0;
}

// ---- Patrol ----

void CWCommandPatrol::Done() {
    DestroyCollected();
    CWCommandMarker::Done();
}

void CWCommandPatrol::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorPatrol);
}

std::uintptr_t CWCommandPatrol::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        // A collected route sends an array of cells; a single click sends one cell through the
        // other IssueOrder form.
        IssueOrder("patrol", CollectedCells());
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (IsKeyDown(kKeyShift))
        AddWaypointFlag();
    else if (IsOnMap())
        IssueOrder("patrol", CellArgument());
    return 0;
}

// ---- Guard ----

void CWCommandGuard::Done() {
    StopBlinkingCollected();
    CWCommandMarker::Done();
}

void CWCommandGuard::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorGuard);
}

std::uintptr_t CWCommandGuard::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        IssueCollected("guard");
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    // The pointer's pixel is tried first, so a unit in front of a building is guarded rather than
    // the building on the cell.
    CWVisualObject* target = PickAtPixel(kMaskUnitOrSelectable);
    if (!target)
        target = FindOnCell(kMaskBuildingOrSelectable, true);
    if (!target)
        return 0;
    if (IsKeyDown(kKeyShift))
        Collect(*target);
    else
        IssueAtTarget("guard", *target);
    return 0;
}

// ---- Default ----

void CWCommandDefault::Done() {
    // Its rally flags go; the enemies it listed stay as they are.
    while (containedObjects && !containedObjects->IsEmpty()) {
        CWVisualObject* object = containedObjects->PopFront();
        // This list mixes the marker's own flags with enemy units and buildings, and the class id
        // separates them. Destroying every entry would remove the enemies from the game.
        if (object && object->GetClassId() == kKindRallyFlag)
            DestroyObject(object);
    }
    CWCommandMarker::Done();
}

std::uintptr_t CWCommandDefault::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        std::vector<std::uint32_t> arguments;
        if (containedObjects) {
            ObjList::TNode* node = nullptr;
            for (CWVisualObject* object = containedObjects->First(node); object;
                 object = containedObjects->Next(node)) {
                const std::uint32_t flags = object->GetFlags();
                // An enemy that is already dying falls into the other branch and contributes its
                // point instead of its handle, so the order does not name an object about to go.
                if ((flags & (kObjUnit | kObjBuilding)) && !(flags & kObjDying)) {
                    arguments.push_back(HandleArgument(*object));
                } else {
                    // A waypoint flag: its point in pixels.
                    const TShortPoint point = WaypointPoint(*object);
                    // Points are in pixels here, unlike the cells that move and patrol send: (100,
                    // 70) becomes 70 * 65536 + 100 = 4587620.
                    arguments.push_back(PointArgument(point.x, point.y));
                }
                // The blinking ends as the order is built, because this marker's Done does not
                // cancel it.
                object->CancelDelayedCommand();
            }
        }
        // m_advance is tested first and wins when m_sneak is set as well.
        const char* order = m_advance ? "default_adv" : m_sneak ? "default_sneak" : "default";
        IssueOrder(order, arguments);
        return 0;
    }
    // This marker acts on the default click; an ordinary marker click goes on to CWVisualObject
    // like any unknown event.
    if (id != kEventMarkerDefaultClick)
        return CWVisualObject::OnEvent(id, a, b);
    // Without Shift no target is looked for: the click is a plain move to the cell.
    if (!IsKeyDown(kKeyShift)) {
        if (IsOnMap())
            IssueOrder("move", CellArgument());
        return 0;
    }
    const std::uint8_t local = GetGameSettings().localKingdom;
    CWVisualObject* target = PickAtPixel(kMaskUnitOrBuilding);
    // With Shift, an object of the player's own kingdom is selected and not collected, a hostile
    // one is added to the list, and anything else, be it a neutral object or bare ground, gets a
    // waypoint flag.
    if (target && target->kingdom == local) {
        GetViewServices().SelectObject(*target);
    } else if (target && IsHostileObject(local, target)) {
        if (ObjList* list = CollectionList()) {
            target->PostDelayedCommand(kIssuedTargetBlinks, kNoBlinkTime);
            list->AppendHandleUnique(target->GetHandle());
        }
    } else {
        AddWaypointFlag();
    }
    return 0;
}

// ---- Repair ----

void CWCommandRepair::Done() {
    StopBlinkingCollected();
    CWCommandMarker::Done();
}

void CWCommandRepair::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorRepair);
}

std::uintptr_t CWCommandRepair::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        IssueCollected("repair");
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    CWVisualObject* target = FindOnCell(kMaskUnitOrBuilding, false);
    // Zero refuses here, and the test covers single and collected targets alike since it precedes
    // the Shift branch.
    if (!target || target->Query(kQueryRepairable, 0) == 0)
        return 0;
    if (IsKeyDown(kKeyShift))
        Collect(*target);
    else
        IssueAtTarget("repair", *target);
    return 0;
}

// ---- Spell ----

void CWCommandSpell::SetHoverCursor() {
    // The spell's cursor must be set before the mark, which lands on the current image. The hover
    // judges the marker's own cell, while a click on an object judges that object's centre, so the
    // two can differ.
    CUnitServices& units = GetUnitServices();
    units.SetSpellCursor(m_spell);
    MarkCursorRefused(!units.CanCastSpellAt(m_spell, tileX, tileY));
}

std::uintptr_t CWCommandSpell::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    CUnitServices& units = GetUnitServices();
    // For this marker the event is a question, not a send: 0 when the spell can be cast at the
    // marker's cell, 1 when it cannot. No order goes out.
    if (id == kEventMarkerEndCollection)
        return units.CanCastSpellAt(m_spell, tileX, tileY) ? 0 : 1;
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    CWVisualObject* target = PickAtPixel(kMaskUnitOrSelectable);
    if (!target)
        target = FindOnCell(kMaskBuildingOrSelectable, true);
    TShortPoint aim = MarkerCell();
    // With a target, the castability test below is made at the target's centre, which for a large
    // object can be another cell than the one clicked.
    if (target)
        aim = GetObjectCentre(*target);
    if (!units.CanCastSpellAt(m_spell, aim.x, aim.y))
        return 0;
    // An object found by pixel may be targeted even if the marker's cell is off the map; without
    // one, the cell would be the argument and has to be valid.
    if (!target && !IsOnMap())
        return 0;
    // The order takes two values, so it uses the array form with a count of 2: the spell first,
    // then the target's handle or the cell.
    const std::vector<std::uint32_t> arguments = {static_cast<std::uint32_t>(m_spell),
                                                  target ? HandleArgument(*target) : CellArgument()};
    IssueOrder("spell", arguments);
    return 0;
}

// ---- Unload ----

void CWCommandUnload::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorMove);
    MarkCursorRefused(IsEmptyLandCell(tileX, tileY) == 0);
}

std::uintptr_t CWCommandUnload::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    // The landing test is repeated here because a refused cursor is only a display and does not
    // stop the click.
    if (IsOnMap() && IsEmptyLandCell(tileX, tileY) != 0)
        IssueOrder("unload", CellArgument());
    return 0;
}

// ---- Trade ----

void CWCommandTrade::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorMove);
}

std::uintptr_t CWCommandTrade::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    CWVisualObject* market = FindOnCell(kMaskBuilding, false);
    // Trading opens a window for the market and issues no order from here, so the selection gives
    // no acknowledgement either.
    if (market && (market->GetClassId() == kClassMarket || market->GetClassId() == kClassMarketAlt))
        GetViewServices().OpenTradeWindow(market->GetHandle());
    return 0;
}

// ---- Explore ----

void CWCommandExplore::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorMove);
}

std::uintptr_t CWCommandExplore::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (IsOnMap())
        IssueOrder("explore", CellArgument());
    return 0;
}

// ---- Murder and impersonate ----

void CWCommandMurder::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorAttack);
}

std::uintptr_t CWCommandMurder::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    // Only the pointer's pixel counts, with no second look-up on the cell: a click beside the
    // target orders nothing.
    if (CWVisualObject* target = PickAtPixel(kMaskUnitOrSelectable))
        IssueAtTarget("murder", *target);
    return 0;
}

void CWCommandImpersonate::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorAttack);
}

std::uintptr_t CWCommandImpersonate::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (CWVisualObject* target = PickAtPixel(kMaskUnitOrSelectable))
        IssueAtTarget("impersonate", *target);
    return 0;
}

// ---- Bribe ----

std::uint32_t CWCommandBribe::Slot12() {
    // The hint uses the same point and filter as the click handler, so the price shown belongs to
    // the unit that a click would try to bribe.
    CViewServices& view = GetViewServices();
    CWVisualObject* unit =
        PickObjectAtPoint(MarkerPixel(), FilterForeignUnit, GetGameSettings().localKingdom);
    // With no foreign unit under the pointer the hint is overwritten, so that a price from an
    // earlier hover does not linger.
    if (!unit) {
        view.SetHintText("", -1);
        return 0;
    }
    // Each text is copied out of the string table's buffer before the next
    // look-up overwrites it.
    std::string text = GetString(kOrderNamesSection, kBribeKey, 0);
    text += " - ";
    // The price starts at 200 for level 0 and rises by 10 per level: level 5 gives (5 + 20) * 10 =
    // 250. It is for display only; the bribe order carries just the unit's handle.
    const std::uint32_t price = (static_cast<std::uint32_t>(unit->level) + 20) * 10;
    text += std::to_string(price);
    text += ' ';
    text += GetString(kViewMessageSection, kGoldKey, 0);
    view.SetHintText(text.c_str(), -1);
    return 0;
}

void CWCommandBribe::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorCapture);
}

std::uintptr_t CWCommandBribe::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (CWVisualObject* unit =
            PickObjectAtPoint(MarkerPixel(), FilterForeignUnit, GetGameSettings().localKingdom))
        IssueAtTarget("bribe", *unit);
    return 0;
}

// ---- Board ----

void CWCommandBoard::Done() {
    StopBlinkingCollected();
    CWCommandMarker::Done();
}

void CWCommandBoard::SetHoverCursor() {
    GetViewServices().SetGameCursor(kCursorCapture);
}

std::uintptr_t CWCommandBoard::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id == kEventMarkerEndCollection) {
        IssueCollected("board");
        return 0;
    }
    if (id != kEventMarkerClick)
        return CWVisualObject::OnEvent(id, a, b);
    if (!IsOnMap())
        return 0;
    // FilterShip alone decides what can be boarded; the kingdom is not compared here. Shift
    // gathers several ships for one order, and Done stops their blinking.
    CWVisualObject* transport = FindObjectAtCell(MarkerCell(), FilterShip, 0, 0);
    if (!transport)
        return 0;
    if (IsKeyDown(kKeyShift))
        Collect(*transport);
    else
        IssueAtTarget("board", *transport);
    return 0;
}
