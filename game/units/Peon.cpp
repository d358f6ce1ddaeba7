// The worker: its operations, start checks and work steps. The save record,
// the chunk and the idle program live in PeonSave.cpp.
#include "game/units/Peon.h"

#include "game/units/Cow.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/PopulationMessage.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Spells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// These numbers index peonResAmount of the kingdom and are what carriedType holds.
constexpr std::uint8_t kGold = 0;
constexpr std::uint8_t kFood = 2;
constexpr std::uint8_t kWood = 3;

// Flag bits read here.
constexpr std::uint32_t kObjMine = 0x800; // a gold or stone deposit
// Spell effects that hold a unit still (frozen, turned to stone), and the
// one under which a worker does not turn into a warrior (hypnotised).
constexpr std::uint32_t kEffectsHeld = (1u << 6) | (1u << 14);
constexpr std::uint32_t kEffectHypnotised = 1u << 13;

// Kinds.
constexpr std::uint16_t kKindCastle = 44;
constexpr std::uint16_t kKindLumber = 46;
constexpr std::uint16_t kKindFarm = 47;
constexpr std::uint16_t kKindStorage = 51;
constexpr std::uint16_t kKindGalleon = 23;
constexpr std::uint16_t kKindHulk = 24;
constexpr std::uint16_t kKindXebec = 25;
constexpr std::uint16_t kKindFishingBoat = 136;

// Sound channels of the work strokes (kept for the sounds' owners).
constexpr std::uint32_t kChannelBuild = 5;
constexpr std::uint32_t kChannelChop = 4;
// Mining plays its sound on this channel too.
constexpr std::uint32_t kChannelDig = 6;

// The first wait of a build or repair without a timing record.
constexpr std::uint32_t kDefaultActionTime = 500;
// Repair points of one stroke on a unit, and the least on a building.
constexpr std::uint32_t kUnitRepairPoints = 5;
constexpr std::uint32_t kLeastRepairPoints = 2;
// The build-at-once cheat adds this much.
constexpr std::uint32_t kBuildAtOnceBonus = 10000000;
// The flag hangs this far above its carrier.
constexpr std::int16_t kFlagLift = 10;
// How far and how long a worker runs from an attacker it does not fight.
constexpr std::uint32_t kFleeDistance = 5;
constexpr std::uint32_t kFleeMs = 3000;
// How long the star shows over a new warrior.
constexpr std::uint32_t kHealStarMs = 1000;
// The field commands (no names of their own in the command table).
constexpr std::uint16_t kCmdAttachToField = 100;
constexpr std::uint16_t kCmdDetachFromField = 101;

CMilkingServices g_defaultMilking;
// Null selects g_defaultMilking. The pointer is borrowed and not freed here, so whoever installs
// an object must take it out again before destroying it.
CMilkingServices* g_milking = nullptr;
// Shared by all peons: a name returned from here is overwritten by the next disguised peon that is
// asked, so callers that keep it must copy it.
char g_nameBuffer[96];

// A dying object is still in the table but counts as gone, which spares the callers a second test.
CWVisualObject* LiveObject(TObjectHandle handle) {
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

bool IsShipKind(std::uint16_t kind) {
    return kind == kKindGalleon || kind == kKindHulk || kind == kKindXebec || kind == kKindFishingBoat;
}

// A kingdom is allied with itself without asking the matrix. For two different kingdoms the order
// matters, as only the stance of the first towards the second is read.
bool Allied(std::uint8_t from, std::uint8_t to, std::uint32_t bit) {
    return from == to || TestDiplomacy(from, to, bit) != 0;
}

std::uint32_t CycleTime(const tagDrawDef* picture) {
    return GetAnimationLength(picture);
}

// The wait before the first stroke lands, taken from the picture's timing record; a missing record
// or a time of 0 or less gives 500.
std::uint32_t ActionTime(const tagDrawDef* picture) {
    if (picture && picture->pMoves && picture->pMoves->preAction > 0)
        return static_cast<std::uint32_t>(picture->pMoves->preAction);
    return kDefaultActionTime;
}

// The bounds are inclusive: an object 3 cells wide at column 10 covers 10 to 12.
TShortRect FootprintOf(const CWVisualObject& object) {
    return TShortRect{object.tileX, object.tileY, static_cast<std::int16_t>(object.tileX + object.width - 1),
                      static_cast<std::int16_t>(object.tileY + object.length - 1)};
}

void Face(CWUnit& unit, std::int32_t x, std::int32_t y) {
    // From a cell to itself there is no direction, so the unit keeps its facing.
    if (x == unit.tileX && y == unit.tileY)
        return;
    unit.SetFacing(
        GetDirection8(unit.tileX, unit.tileY, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
}

void FaceObject(CWUnit& unit, const CWVisualObject& target) {
    const TShortRect r = FootprintOf(target);
    // Faces the middle cell, rounded to the left and up: columns 10 to 13 give 11.
    Face(unit, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

std::uint32_t CarryCapacity(std::uint8_t kingdom, std::uint8_t type) {
    const TKingdom* record = GetKingdom(kingdom);
    // Type 3 is the last one accepted as an index, so milk and meat must be asked for as food. An
    // unknown kingdom carries 0.
    if (!record || type > kWood)
        return 0;
    return record->peonResAmount[type];
}

bool IsDeliveryKind(std::uint16_t kind) {
    return kind == kKindCastle || kind == kKindLumber || kind == kKindFarm || kind == kKindStorage;
}

// A field's farmer that still lives, 0 for none.
TObjectHandle LivingFarmer(const CWVisualObject& field) {
    TFieldClaim claim;
    if (!GetBuildingServices().GetFieldClaim(field, claim))
        return 0;
    // A claim whose worker is dead or dying counts as free, so another peon can take the field
    // over.
    return LiveObject(claim.worker) ? claim.worker : 0;
}

} // namespace

// ---- Milking services ----

CMilkingServices::~CMilkingServices() = default;

bool CMilkingServices::AcceptMilker(CWVisualObject& cow, CWVisualObject& peon) {
    // A milker that is no unit is passed on with facing 0.
    const CWUnit* milker = AsUnit(&peon);
    return AcceptCowMilker(&cow, milker ? milker->GetFacing() : 0);
}

void CMilkingServices::EndMilking(CWVisualObject& cow) {
    EndCowMilking(&cow);
}

CMilkingServices& GetMilkingServices() {
    return g_milking ? *g_milking : g_defaultMilking;
}

void SetMilkingServices(CMilkingServices* services) {
    g_milking = services;
}

// ---- Trees ----

TShortPoint GetChopCell(const TShortRect& rect) {
    // A rectangle without width or height names the tree itself. Otherwise it surrounds the tree,
    // which then lies one cell in from the corner: (4, 4) to (6, 6) gives (5, 5).
    if (rect.right == rect.left || rect.bottom == rect.top)
        return TShortPoint{rect.left, rect.top};
    // The walk to a tree on the map's left or top edge clamps the rectangle
    // around it to the map, two cells wide from column (row) 0: the tree is
    // then on the edge itself, not right (below) of the corner, where the
    // peon would look for it for ever.
    const bool clippedLeft = rect.left == 0 && rect.right == 1;
    const bool clippedTop = rect.top == 0 && rect.bottom == 1;
    // Columns 0 to 1 with rows 4 to 6 give the tree (0, 5). A tree in column 1 has the unclipped
    // columns 0 to 2 and still gives 1.
    return TShortPoint{static_cast<std::int16_t>(clippedLeft ? 0 : rect.left + 1),
                       static_cast<std::int16_t>(clippedTop ? 0 : rect.top + 1)};
}

bool IsStandingTree(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    const std::uint32_t tree = (cell->word & kCellHeightMask) >> kCellHeightShift;
    // A felled tree keeps its height bits and is told apart by the waived bit alone, which
    // ChopTree sets.
    return tree != 0 && tree > GetMapHeightLimit() && !(cell->word & kCellHeightWaived);
}

std::uint8_t ChopTree(std::int32_t x, std::int32_t y) {
    // The wood is a four-bit count that a tree of a new map starts at 0: the
    // first load takes it round to 15, so that a tree gives sixteen loads
    // before it falls (it used to fall at its first load).
    const auto wood = static_cast<std::uint8_t>((GetCornerWood(x, y) - 1) & 0xF);
    SetCornerWood(x, y, wood);
    // A count of 0 after the subtraction can only come from 1, since a fresh 0 wraps to 15; so
    // this is the tree's last load.
    if (wood == 0)
        if (TMapCell* cell = GetMapCell(x, y)) {
            cell->word |= kCellHeightWaived;
            // The felled tree's cell is open land now: it joins the land
            // region around it, so that the computer players' reach tests
            // still see a peon that stands there (else it could be sent
            // nowhere for the rest of the game).
            if (CLandAnalysis* land = GetLandAnalysis())
                land->FreeCell(x, y);
        }
    return wood;
}

// ---- Construction ----

CWVisualObject* ConstructPeon(std::uint16_t kind) {
    // Answers null for another kind and also when memory runs out; the caller has to test for it.
    return kind == kKindPeon ? new (std::nothrow) CWPeon() : nullptr;
}

CWPeon::CWPeon() = default;

CWPeon::~CWPeon() {
    // The kept program belongs to the peon and goes with it.
    FreeObjectProgram(&keptProgram);
}

tagDrawDef* CWPeon::FindCarryPicture(std::uint8_t race, std::uint8_t type) {
    static const char* const kSuffixes[] = {"_peon_gold", "_peon_stone", "_peon_food",
                                            "_peon_tree", "_peon_milk",  "_peon_meat"};
    // The type indexes the suffix table, so the order of the suffixes must follow the carry types.
    // The clearing type 255 ends here with no picture.
    if (type >= std::size(kSuffixes))
        return nullptr;
    // The letter and the suffix make the name: race 3 with type 0 gives a_peon_gold. Races other
    // than 2 and 3 share the letter e.
    const char* letter = race == 2 ? "r" : (race == 3 ? "a" : "e");
    char name[32];
    std::snprintf(name, sizeof name, "%s%s", letter, kSuffixes[type]);
    return FindDrawDef(name);
}

// ---- Queries, names and costs ----

std::uintptr_t CWPeon::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryInfantry)
        return 1;
    if (id == kQueryTradeCapacity)
        return race == 3 ? CWGatherer::Query(id, argument) : 0;
    return CWGatherer::Query(id, argument);
}

// Tries the disguise first, then the peon's own name, then the name of its job, and last the base
// class.
const char* CWPeon::GetDisplayName() {
    if (disguise) {
        const std::uint8_t local = GetGameSettings().localKingdom;
        // Judged for the player at this machine: the kingdom the peon poses as, and those with
        // shared vision towards it, see the disguise's name with its remaining value. Others get
        // the ordinary name, so the result differs between players.
        if (local == disguise->kingdom || TestDiplomacy(local, disguise->kingdom, kDiploSharedVision) != 0) {
            const char* name = disguise->name;
            if (!name[0]) {
                // A disguise recorded without a name borrows that of the spy, kind 14, in the
                // kingdom it poses as.
                const TObjectDef* spy = FindObjectDef(static_cast<WORD>(14), disguise->kingdom);
                name = spy ? spy->displayName : "";
            }
            // The name is cut at 63 characters so that the value behind it still fits the buffer.
            std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "%.63s (%d)", name, disguise->value);
            return g_nameBuffer;
        }
    }
    if (displayName && displayName[0])
        return displayName;
    // Without a running program the kind of the last job decides.
    if (const char* job = GetProgramKindName(program ? program->Kind() : jobKind))
        if (const char* text = GetString("Peons", job, 0); text && text[0])
            return text;
    return CWGatherer::GetDisplayName();
}

std::uint32_t CWPeon::GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) {
    // Only build orders have a price here. An answer of 0 leaves the cost array untouched, so
    // callers must look at the answer first.
    if (!order || FindProgramName(order->action) != kCmdBuild)
        return 0;
    // The object to build is named by the order's target, else by its class name, else by the
    // order itself.
    const char* name =
        order->target[0] ? order->target : (order->className[0] ? order->className : order->name);
    const tagRaceDef* part = GetRaceDef(FindObjectDef(name, kingdom), race);
    if (!part)
        return 0;
    // A negative cost in the definition is taken as 0, because the conversion to unsigned would
    // make it huge.
    for (int i = 0; i < 5; ++i)
        costs[i] = part->cost[i] > 0 ? static_cast<std::uint32_t>(part->cost[i]) : 0;
    return 1;
}

// ---- Pictures ----

std::uint32_t CWPeon::IsAnimating() {
    const std::uint16_t command = currentCmd ? currentCmd->Id() : 0;
    // A loaded peon that stands about shows a still picture, or it would seem to walk on the spot
    // with its load.
    if (carriedType != kCarryNothing && (!program || command == kCmdDelay || command == kCmdIdle))
        return 0;
    if (spellEffects & kEffectsHeld)
        return 0;
    return CWGatherer::IsAnimating();
}

void CWPeon::SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) {
    // The standing and walking pictures give way to the carry picture, and so does null, which
    // SetCarry relies on. Work and fight pictures pass through unchanged.
    if (carryPicture && raceDef &&
        (!drawDef || drawDef == raceDef->pictures[PIC_BASE] || drawDef == raceDef->pictures[PIC_IDLE] ||
         drawDef == raceDef->pictures[PIC_C]))
        drawDef = carryPicture;
    CWGatherer::SetDrawDef(drawDef, mode, level, colour);
    // The frame may come from a picture with more frames, so it is brought back into the carry
    // picture: column 7 of a picture with 5 columns becomes 4. A column or row count of 0 is read
    // as 1.
    if (carryPicture && drawDef == carryPicture && drawState) {
        const std::int32_t cols = std::max<std::int32_t>(carryPicture->cols, 1);
        const std::int32_t rows = std::max<std::int32_t>(carryPicture->rows, 1);
        const std::int32_t col = std::min<std::int32_t>(drawState->GetFrameColumn(), cols - 1);
        const std::int32_t row = std::min<std::int32_t>(drawState->GetFrameRow(), rows - 1);
        SetFrame(col, row);
    }
}

void CWPeon::ShowWork(tagDrawDef* picture) {
    // A picture already showing is not set again, so repeated strokes leave its animation running.
    if (picture && GetCurrentDrawDef() != picture)
        SetDrawDef(picture, -1, 0, 0);
}

std::uint32_t CWPeon::GetAttackDuration() {
    if (!raceDef || !raceDef->pictures[PIC_ATTACK])
        return 0;
    const tagDrawDef* playing = GetCurrentDrawDef();
    const tagDrawDef* attack3 = GetPeonAttack3();
    // The third attack picture comes from GetPeonAttack3 and not from the race record, so its
    // length is measured here instead of in the base class.
    if (attack3 && playing == attack3)
        return CycleTime(attack3);
    return CWGatherer::GetAttackDuration();
}

void CWPeon::PlayAttackAnimation() {
    tagDrawDef* first = raceDef ? raceDef->pictures[PIC_ATTACK] : nullptr;
    tagDrawDef* second = raceDef ? raceDef->pictures[PIC_ATTACK2] : nullptr;
    tagDrawDef* chosen = nullptr;
    // Race 3 picks among three pictures when the third exists, other peons between two. A picked
    // picture that is missing leaves chosen null, and the base class plays the attack.
    if (race == 3 && GetPeonAttack3()) {
        const std::int32_t pick = GetGameRandom(0, 2, 0);
        chosen = pick == 0 ? first : (pick == 1 ? second : GetPeonAttack3());
    } else if (second) {
        chosen = GetGameRandom(0, 1, 0) == 1 ? second : first;
    }
    if (!chosen) {
        CWGatherer::PlayAttackAnimation();
        return;
    }
    // The facing is read before the picture changes and set again as the frame row, so the attack
    // starts at its first column in the same direction.
    const std::uint8_t facing = GetFacing();
    SetDrawDef(chosen, -1, 0, 0);
    SetFrame(0, facing);
}

// ---- Carrying ----

void CWPeon::SetCarry(std::uint8_t type, std::uint32_t amount, std::uint32_t replace) {
    // Remembered because carryPicture changes below, and the end must still know whether the old
    // one was on show.
    const tagDrawDef* oldCarry = carryPicture;
    // The old load is dropped before the fields change, because DropCarriedResource reads the old
    // carry picture to name the item.
    if (replace && carriedType != kCarryNothing && carriedAmount != 0)
        DropCarriedResource(nullptr);
    // The clearing type is tested before any other: 255 is no type above 3
    // that would be stored as food.
    if (type == kCarryNothing) {
        carriedType = kCarryNothing;
        carriedAmount = 0;
        carryPicture = nullptr;
    } else {
        // Milk and meat are stored as food, yet the picture is looked up by the original type.
        // That picture is the only trace of the difference, and DropCarriedResource uses it.
        carriedType = type > kWood ? kFood : type;
        carriedAmount = amount;
        carryPicture = FindCarryPicture(race, type);
    }
    // The picture shown again: the walk picture (the carry picture while
    // something is carried) in place of the old carry picture.
    tagDrawDef* current = GetCurrentDrawDef();
    SetDrawDef(current == oldCarry ? nullptr : current, -1, 0, 0);
    Invalidate(nullptr);
}

std::uint32_t CWPeon::SetCarriedResource(std::uint8_t type, std::uint16_t amount, std::uint32_t) {
    // The upper bound also refuses the clearing type 255, so a load cannot be cleared this way.
    if (type > kCarryMeat || amount == 0)
        return 0;
    SetCarry(type, amount, 1);
    return 1;
}

void CWPeon::DropCarriedResource(const char* name) {
    // The type says only food for milk and meat, so the picture gives the item its name. A name
    // passed in by the caller wins, and other loads reach the base class with null.
    if (!name && carryPicture && raceDef) {
        if (carryPicture == FindCarryPicture(race, kCarryMilk) ||
            carryPicture == raceDef->pictures[PIC_CARRYMILK])
            name = "item_milk";
        else if (carryPicture == FindCarryPicture(race, kCarryMeat) ||
                 carryPicture == raceDef->pictures[PIC_CARRYMEAT])
            name = "item_meat";
    }
    CWGatherer::DropCarriedResource(name);
}

// ---- Position and holders ----

void CWPeon::MoveFlag() {
    if (!hasFlag)
        return;
    CWVisualObject* marker = GetBuildingServices().GetCaptureFlagMarker();
    if (!marker)
        return;
    TShortRect rect;
    GetRect(rect);
    // The marker sits halfway between the peon's pixel position and the right edge of its picture,
    // and above it: a top of 200 puts it at 190.
    marker->SetPixelPosition(static_cast<std::int16_t>((pixelX + rect.right) / 2),
                             static_cast<std::int16_t>(rect.top - kFlagLift));
}

void CWPeon::SetPixelPosition(std::int16_t x, std::int16_t y) {
    // The base class moves the peon first, since MoveFlag reads the new position.
    CWGatherer::SetPixelPosition(x, y);
    MoveFlag();
}

std::uint32_t CWPeon::TakeInside(CWVisualObject* object) {
    const std::uint32_t taken = CWGatherer::TakeInside(object);
    CWVisualObject* flag = GetBuildingServices().GetCaptureFlag();
    // Set only when the base class really took the object in, so a refused flag does not make a
    // carrier.
    if (taken && flag && object == flag)
        hasFlag = 1;
    return taken;
}

std::uint32_t CWPeon::PutOutside(CWVisualObject* object, std::int16_t x, std::int16_t y,
                                 std::int16_t radius) {
    CWVisualObject* flag = GetBuildingServices().GetCaptureFlag();
    const bool wasFlag = flag && object == flag;
    const std::uint32_t put = CWGatherer::PutOutside(object, x, y, radius);
    if (put && wasFlag)
        hasFlag = 0;
    return put;
}

std::int32_t CWPeon::OnEnterHolder(CWVisualObject* holder) {
    // Notes the state of the selection when a selected peon goes in; 0xFFFFFFFF means it was not
    // selected. It is read before the base call so that the selected flag is still the old one.
    selectionStamp = (m_flags & kObjSelected) ? GetViewServices().GetSelectionChangeCount() : 0xFFFFFFFFu;
    const std::int32_t answer = CWGatherer::OnEnterHolder(holder);
    return answer;
}

std::int32_t CWPeon::OnLeaveHolder(CWVisualObject* holder) {
    const std::int32_t answer = CWGatherer::OnLeaveHolder(holder);
    CViewServices& view = GetViewServices();
    // The peon is selected again only if the selection has not changed since it went in, so a
    // newer choice of the player is kept. The stamp is then cleared and serves for one stay only.
    if (selectionStamp != 0xFFFFFFFFu && selectionStamp == view.GetSelectionChangeCount())
        view.SelectObject(*this);
    selectionStamp = 0xFFFFFFFFu;
    return answer;
}

bool CWPeon::IsNextTo(CWVisualObject& target) {
    TShortRect rect = FootprintOf(target);
    // Ships are grown here and once more below, so they can be reached from two cells away: a ship
    // on columns 10 to 11 accepts 8 to 13, another object 9 to 12.
    if (IsShipKind(target.GetClassId())) {
        rect.left = static_cast<std::int16_t>(rect.left - 1);
        rect.top = static_cast<std::int16_t>(rect.top - 1);
        rect.right = static_cast<std::int16_t>(rect.right + 1);
        rect.bottom = static_cast<std::int16_t>(rect.bottom + 1);
    }
    // Next to: within the rectangle grown by one cell.
    rect.left = static_cast<std::int16_t>(rect.left - 1);
    rect.top = static_cast<std::int16_t>(rect.top - 1);
    rect.right = static_cast<std::int16_t>(rect.right + 1);
    rect.bottom = static_cast<std::int16_t>(rect.bottom + 1);
    return PointInRect(tileX, tileY, rect) != 0;
}

// ---- Damage ----

std::uint32_t CWPeon::TakeDamage(std::uint16_t damageKind, std::uint16_t amount,
                                 TObjectHandle attackerHandle) {
    const TObjectHandle self = m_handle;
    if (CWGatherer::TakeDamage(damageKind, amount, attackerHandle) == 0)
        return 0;
    // The hit may have removed the peon, so its handle is tested before its flags are read. A peon
    // inside a holder or dying does not react.
    if (GetObjectByHandle(self) != this || (m_flags & (kObjInside | kObjDying)))
        return 1;
    CWVisualObject* attacker = LiveObject(attackerHandle);
    if (!attacker)
        return 1;
    // No program counts as idle. Only idle and gathering peons react to the hit; one that builds
    // or repairs keeps to its order.
    const std::uint16_t kind = program ? program->Kind() : static_cast<std::uint16_t>(kProgIdle);
    if (kind != kProgIdle && kind != kProgChop && kind != kProgDig && kind != kProgMine &&
        kind != kProgTendCows && kind != kProgGatherResourceItems)
        return 1;
    CAiServices& ai = GetAiServices();
    // A hostile attacker of equal or lower combat value is fought.
    if (IsHostileObject(kingdom, attacker) && ai.GetCombatValue(*attacker) <= ai.GetCombatValue(*this)) {
        // A 0 from EngageTarget leaves the fight to this code, which then sets an attack program
        // itself. A peon that cannot attack the enemy stays at its work and does not run.
        if (CanAttack(attacker, 0) && ai.EngageTarget(*this, *attacker) == 0)
            if (TProgram* fight = MakeAttackProgram(attacker))
                SetProgram(fight, kProgramPriorityDefault);
        return 1;
    }
    // Too strong, or no enemy: the worker runs from it.
    ai.SetUnitMoveProgram(*this, attacker->tileX, attacker->tileY, kFleeDistance, kFleeMs);
    return 1;
}

// ---- Messages: the work steps ----

CWVisualObject* CWPeon::CommandTarget() const {
    // cmdIn wins over currentCmd when both exist. Null covers a missing and a dying target alike,
    // so the steps need only one test.
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    return in ? LiveObject(in->Handle()) : nullptr;
}

std::uint32_t CWPeon::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgProgramStep || !currentCmd || !program ||
        !IsStepOf(thread, currentCmd->Id()))
        return CWGatherer::OnMessage(thread);
    // The work steps answer 0 with a delay to ask for another stroke. With 1 or 2 the strokes end,
    // 2 standing for a target that is missing or unfit.
    switch (currentCmd->Id()) {
    case kCmdBuild:
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return DoBuild(t, d, false); });
    case kCmdRepair:
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return DoBuild(t, d, true); });
    case kCmdChop:
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return DoChop(t, d); });
    case kCmdDig:
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return DoDig(t, d); });
    case kCmdMine:
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return DoMine(t, d); });
    case kCmdMilkACow:
        return RunOwnStep(thread, [this](TCmdThread& t, std::uint32_t& d) { return DoMilk(t, d); });
    case kCmdAiFarBuild:
        return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return AiFarBuildStep(); });
    case kCmdBecomeJihadWarrior:
        return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return BecomeJihadWarrior(); });
    case kCmdDeliverRes:
        return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return DeliverStep(); });
    case kCmdAttachToField:
        return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return AttachToFieldStep(true); });
    case kCmdDetachFromField:
        return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return AttachToFieldStep(false); });
    case kCmdBribe:
        return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return BribeStep(); });
    default:
        return CWGatherer::OnMessage(thread);
    }
}

// Spread so that strokes one cycle apart restore the full health in about four times the build
// time, unless the least amount makes it faster.
std::uint32_t CWPeon::RepairPoints(const CWVisualObject& target) const {
    if (target.GetFlags() & kObjUnit)
        return kUnitRepairPoints;
    const tagDrawDef* build = raceDef ? raceDef->pictures[PIC_BUILD] : nullptr;
    const tagRaceDef* part = target.GetObjectRaceDef();
    const std::int64_t divisor = part ? static_cast<std::int64_t>(part->buildTime) * 4 : 0;
    // A race part without a build time would divide by 0: it gets the least.
    if (divisor <= 0)
        return kLeastRepairPoints;
    // A cycle of 800, a maxHealth of 1200 and a buildTime of 60000 give 960000 / 240000 = 4
    // points. With a maxHealth of 300 the quotient is 1 and is raised to 2. The product is 64 bits
    // wide so that large values do not overflow.
    const std::int64_t points = static_cast<std::int64_t>(CycleTime(build)) * target.maxHealth / divisor;
    // The upper bound fits the 16-bit amount that Heal is given; a larger one would lose its high
    // bits.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(points, kLeastRepairPoints, 0xFFFF));
}

std::uint16_t CWPeon::DoBuild(TCmdThread& thread, std::uint32_t& delay, bool repair) {
    if (thread.State != 0)
        return 1;
    tagDrawDef* build = raceDef ? raceDef->pictures[PIC_BUILD] : nullptr;
    CWVisualObject* target = CommandTarget();
    if (!target || !IsNextTo(*target))
        return 2;
    if (repair) {
        // This also ends a finished repair: once the target is whole, the next step answers 2.
        if (!target->IsDamaged())
            return 2;
    } else if (!(target->GetFlags() & kObjBuilding) || !Allied(target->kingdom, kingdom, kDiploAlly)) {
        return 2;
    }
    // A building that another peon has finished meanwhile ends the work with 1, not as a failure.
    if (!repair && GetBuildingServices().IsBuildingComplete(*target))
        return 1;
    const std::uint32_t cycle = CycleTime(build);
    // The first step only shows the picture, turns the peon to the target and waits for the first
    // stroke to land; nothing is healed or built yet.
    if (!build || GetCurrentDrawDef() != build) {
        ShowWork(build);
        FaceObject(*this, *target);
        delay = ActionTime(build);
        return 0;
    }
    const std::uint32_t now = GetGameTime();
    // Strokes are limited by the clock and not by the number of calls, so steps that come early
    // gain nothing. With a cycle of 800 and the last stroke 300 ago, the step waits another 500.
    if (now - m_lastStroke < cycle) {
        delay = cycle - (now - m_lastStroke);
        return 0;
    }
    PlayObjectSound(nullptr, "build", kChannelBuild, m_handle, 0, 0);
    if (repair) {
        target->Heal(static_cast<std::uint16_t>(RepairPoints(*target)));
    } else {
        // A stroke is worth its own duration in points, so a slower animation builds no slower
        // overall. The cheat adds its bonus on top.
        std::uint32_t points = cycle;
        if (GetViewServices().IsBuildAtOnce())
            points += kBuildAtOnceBonus;
        GetBuildingServices().AddBuildProgress(*target, points);
    }
    // Noted only after a stroke took effect; the waiting steps above leave it alone.
    m_lastStroke = now;
    delay = cycle;
    return 0;
}

std::uint16_t CWPeon::DoChop(TCmdThread& thread, std::uint32_t& delay) {
    if (thread.State != 0)
        return 1;
    tagDrawDef* chop = raceDef ? raceDef->pictures[PIC_CHOP] : nullptr;
    ShowWork(chop);
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const TShortRect rect{in->X1(), in->Y1(), in->X2(), in->Y2()};
    const TShortPoint tree = GetChopCell(rect);
    TShortRect near = rect;
    // The corners may come in either order, so they are sorted before the rectangle is grown by
    // one cell on each side.
    near.left = static_cast<std::int16_t>(std::min(rect.left, rect.right) - 1);
    near.top = static_cast<std::int16_t>(std::min(rect.top, rect.bottom) - 1);
    near.right = static_cast<std::int16_t>(std::max(rect.left, rect.right) + 1);
    near.bottom = static_cast<std::int16_t>(std::max(rect.top, rect.bottom) + 1);
    // Checked on each stroke, because another peon may fell the tree between two of them.
    if (!IsStandingTree(tree.x, tree.y) || !PointInRect(tileX, tileY, near))
        return 2;
    PlayObjectSound(nullptr, "chop", kChannelChop, m_handle, 0, 0);
    // The counter lives in the program and holds the strokes still due before the load. At 3,
    // three steps count it down and the fourth cuts the wood.
    const std::uint32_t strokes = TUnitCommandState::Counter(*program);
    if (strokes > 0) {
        TUnitCommandState::SetCounter(*program, strokes - 1);
        delay = CycleTime(chop);
        return 0;
    }
    ChopTree(tree.x, tree.y);
    // The amount depends on the kingdom's capacity and not on the tree, which just loses one load.
    // Another load still carried is dropped first.
    SetCarry(kWood, CarryCapacity(kingdom, kWood), 1);
    return 1;
}

std::uint16_t CWPeon::DoDig(TCmdThread& thread, std::uint32_t& delay) {
    if (thread.State != 0)
        return 1;
    tagDrawDef* dig = raceDef ? raceDef->pictures[PIC_DIG] : nullptr;
    ShowWork(dig);
    // The field that the start check found under the peon.
    CWVisualObject* field = LiveObject(targetHandle);
    if (!field)
        return 2;
    PlayObjectSound(nullptr, "dig", kChannelDig, m_handle, 0, 0);
    std::uint32_t strokes = TUnitCommandState::Counter(*program);
    // A stroke that TendField accepts goes into the field and does not count towards the load, so
    // a field in need of tending delays the harvest.
    if (strokes > 0 && !GetBuildingServices().TendField(*field))
        --strokes;
    TUnitCommandState::SetCounter(*program, strokes);
    // Tested after the count, so the stroke that reaches 0 brings the food at once: a counter of 3
    // takes three counted strokes, where chopping takes four steps.
    if (strokes == 0) {
        SetCarry(kFood, CarryCapacity(kingdom, kFood), 1);
        return 1;
    }
    delay = CycleTime(dig);
    return 0;
}

std::uint16_t CWPeon::DoMine(TCmdThread& thread, std::uint32_t& delay) {
    if (thread.State != 0)
        return 1;
    tagDrawDef* mine = raceDef ? raceDef->pictures[PIC_MINE] : nullptr;
    ShowWork(mine);
    CWVisualObject* deposit = CommandTarget();
    std::uint8_t resource = 255;
    // GetDepositRemaining also fills in which resource the deposit holds, and SetCarry below
    // depends on it. An empty deposit answers 2.
    if (!deposit || !(deposit->GetFlags() & kObjMine) ||
        GetBuildingServices().GetDepositRemaining(*deposit, resource) == 0)
        return 2;
    if (!IsNextTo(*deposit))
        return 1;
    PlayObjectSound(nullptr, "mine", kChannelDig, m_handle, 0, 0);
    const std::uint32_t strokes = TUnitCommandState::Counter(*program);
    if (strokes > 0) {
        TUnitCommandState::SetCounter(*program, strokes - 1);
        delay = CycleTime(mine);
        return 0;
    }
    // Mining may remove the peon, so its handle is kept and tested before SetCarry touches
    // members.
    const TObjectHandle self = m_handle;
    const std::uint32_t amount = GetBuildingServices().MineDeposit(*deposit, *this);
    if (GetObjectByHandle(self) != this)
        return 1;
    // The load is what the deposit gave and not the peon's capacity. With 0 the peon keeps
    // whatever it carried before.
    if (amount != 0)
        SetCarry(resource, amount, 1);
    return 1;
}

std::uint16_t CWPeon::DoMilk(TCmdThread& thread, std::uint32_t& delay) {
    if (thread.State != 0)
        return 1;
    tagDrawDef* milk = raceDef ? raceDef->pictures[PIC_MILK] : nullptr;
    ShowWork(milk);
    CWVisualObject* cow = CommandTarget();
    TShortRect rect{};
    if (cow)
        cow->GetTileRect(rect);
    // The cow's manna is its store of milk, and the peon must stand within the cow's own
    // rectangle, not just beside it. If milking cannot go on, a peon that already has food ends
    // with 1 and keeps its load; an empty one answers 2.
    if (!cow || !Allied(cow->kingdom, kingdom, kDiploSharedUnits) || cow->GetManna() == 0 ||
        (cow->spellEffects & kEffectsHeld) || !PointInRect(tileX, tileY, rect))
        return carriedType == kFood && carriedAmount != 0 ? 1 : 2;
    const std::uint16_t food = cow->GetManna();
    // The last stroke takes only what is left, so the cow's 16-bit store cannot fall below 0.
    const std::uint16_t taken = std::min(kMilkPerStroke, food);
    // Food carried already is added to, while the amount of another resource is not counted as
    // food.
    const std::uint32_t carried = carriedType == kFood ? carriedAmount : 0;
    // Written directly and not through SetCarry, so the milking picture stays on and the load so
    // far is not dropped at each stroke.
    carriedType = kFood;
    carriedAmount = carried + taken;
    cow->SetManna(static_cast<std::uint16_t>(food - taken));
    cow->Invalidate(nullptr);
    Invalidate(nullptr);
    if (cow->GetManna() == 0)
        return 1;
    delay = CycleTime(milk);
    return 0;
}

std::uint16_t CWPeon::AiFarBuildStep() {
    CWVisualObject* target = CommandTarget();
    if (!target)
        return 2;
    // The site stands already: a computer player sets the peon to build it
    // (event 0: a far builder has arrived); any other peon leaves it to
    // whoever builds it.
    if (IsComputerPlayerUnit(*this))
        GetAiServices().OnBuildingEvent(*target, 0);
    return 1;
}

std::uint16_t CWPeon::DeliverStep() {
    CWVisualObject* depot = CommandTarget();
    // Each of the four delivery kinds accepts whatever the peon carries. The goods go to the
    // kingdom that owns the building, which need not be the peon's.
    if (depot && IsDeliveryKind(depot->GetClassId()) && carriedType != kCarryNothing && carriedAmount != 0) {
        if (CTreasury* treasury = GetKingdomTreasury(depot->kingdom))
            treasury->Add(carriedType, carriedAmount);
        // A replace of 0 clears the load without dropping it on the ground, where it could be
        // picked up and counted a second time.
        SetCarry(kCarryNothing, 0, 0);
        GetViewServices().NotifyGameScreen(-1);
    }
    return 1;
}

std::uint16_t CWPeon::AttachToFieldStep(bool attach) {
    CWVisualObject* field = CommandTarget();
    // Without a field there is nothing left to detach from, so that counts as done; attaching to
    // it fails.
    if (!field)
        return attach ? 2 : 1;
    const TObjectHandle farmer = LivingFarmer(*field);
    if (attach) {
        // Another living farmer keeps the field. Attaching again to one's own field is allowed.
        if (farmer != 0 && farmer != m_handle)
            return 2;
        GetBuildingServices().SetFieldFarmer(*field, this);
        return 1;
    }
    // Only its own claim is lifted, so a peon that leaves late does not turn out its successor.
    if (farmer == m_handle)
        GetBuildingServices().SetFieldFarmer(*field, nullptr);
    return 1;
}

std::uint16_t CWPeon::BribeStep() {
    CWVisualObject* target = CommandTarget();
    if (!target)
        return 2;
    // Another worker sent with this one has bought the unit already: there
    // is nothing left to pay for.
    if (target->kingdom == kingdom)
        return 1;
    // The price grows by the same step with each level of the unit, from a base that even level 0
    // pays.
    const std::uint32_t price =
        (static_cast<std::uint32_t>(target->level) + kBribeBaseLevel) * kBribePricePerLevel;
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    if (!treasury || !treasury->Has(kGold, price)) {
        // The message is for the player at this machine alone; the order ends in the same way for
        // others.
        if (kingdom == GetGameSettings().localKingdom)
            GetViewServices().AddMessage(GetString("viewmsg", "notgold", 0), kViewMessageColour);
        return 1;
    }
    // Paid before the unit changes sides, once the treasury has been found able to pay.
    treasury->Spend(kGold, price);
    target->PlayObjectSound(nullptr, "bribe", 0, target->GetHandle(), 0, 0);
    target->ChangeKingdom(kingdom);
    return 1;
}

std::uint16_t CWPeon::BecomeJihadWarrior() {
    if (spellEffects & kEffectHypnotised)
        return 2;
    // The worker stays what it is when the warrior cannot be made in its
    // place: no room for the warrior once the worker is gone, or not its
    // price in the treasury. Nothing is lost and nothing is paid.
    const bool local = kingdom == GetGameSettings().localKingdom;
    if (const TKingdom* record = GetKingdom(kingdom)) {
        // The worker gives up its own place if it is counted in the population. At 50 of 50 a
        // counted worker may still change, as 50 is below 51; one that is not counted is refused.
        const std::uint32_t counted = Query(kQueryOutsidePopulation, 0) == 0 ? 1u : 0u;
        if (record->population >= GetPopulationLimit(kingdom) + counted) {
            if (local)
                GetViewServices().AddMessage(GetString("viewmsg", PopulationFullMessageKey(kingdom), 0),
                                             kViewMessageColour);
            return 2;
        }
    }
    if (CTreasury* treasury = GetKingdomTreasury(kingdom)) {
        const TObjectDef* warriorDef = FindObjectDef(static_cast<WORD>(kKindJihadWarrior), kingdom);
        // The price is only tested here and not taken. Without a treasury or a definition this
        // test is passed over.
        if (warriorDef && !treasury->CanAffordObject(warriorDef, race)) {
            std::uint32_t cost[kSpentResources] = {};
            GetRaceCost(warriorDef, race, cost);
            if (local)
                GetViewServices().AddMessage(treasury->GetShortageMessage(cost), kViewMessageColour);
            return 2;
        }
    }
    // Filled in while the worker still exists, since it takes over its cell, race, kingdom and
    // handle.
    tagObjCreateData record{};
    CreateObjData(record, tileX, tileY, kKindJihadWarrior, race, kingdom, m_handle);
    DropCarriedResource(nullptr);
    // Everything the warrior takes over is copied before the worker goes:
    // nothing of it is touched once it is destroyed.
    const TObjectHandle copiedTarget = target;
    const std::uint32_t copiedAttackers = attackerCount;
    TUnitDisguise copiedDisguise;
    const bool hadDisguise = disguise != nullptr;
    if (hadDisguise) {
        copiedDisguise = *disguise;
        // Cleared in the copy so that the warrior's disguise does not share this pointer with the
        // worker's.
        copiedDisguise.hidden = nullptr;
    }
    const bool wasSelected = (m_flags & kObjSelected) != 0;
    const std::uint8_t groupOf = groupNumber;
    CAiServices& ai = GetAiServices();
    // Reported while the worker is still whole, because the manager is handed the object itself.
    if (ai.HasAiManager())
        ai.OnUnitEvent(*this);
    // The worker's definition loses the use that the warrior takes over.
    if (definition)
        --definition->alive;
    DestroyObject(this);
    // From here on `this` is gone.
    CWUnit* warrior = AsUnit(CreateObject(kKindJihadWarrior, &record, 0));
    // Answers 0 with or without a warrior: the worker is gone, so none of its members may be used
    // to decide anything more.
    if (!warrior)
        return 0;
    warrior->target = copiedTarget;
    warrior->attackerCount = copiedAttackers;
    if (hadDisguise)
        warrior->Disguise(copiedDisguise);
    // With the group number and the selection restored, the player goes on commanding the warrior
    // as he did the worker.
    warrior->groupNumber = groupOf;
    if (wasSelected)
        GetViewServices().SelectObject(*warrior);
    warrior->Invalidate(nullptr);
    TShortRect rect;
    warrior->GetRect(rect);
    // The star covers the picture rectangle of the new warrior, so it can be made only after the
    // warrior stands.
    CreateMagicEffect(TShortPoint{rect.left, rect.top}, TShortPoint{rect.right, rect.bottom}, "heal_star", 1,
                      kHealStarMs);
    return 0;
}
