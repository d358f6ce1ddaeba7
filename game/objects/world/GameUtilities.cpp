#include "game/objects/world/GameUtilities.h"

#include "engine/core/StringUtil.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <utility>

namespace {

int AcceptAnyObject(CWVisualObject*, int*, std::uintptr_t) {
    return 1;
}

} // namespace

// ---- Geometry ----

int PointInRect(std::int32_t x, std::int32_t y, const TShortRect& rect) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom ? 1 : 0;
}

std::int32_t ChebyshevDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // Differences of two 32-bit values need 33 bits; tile coordinates never
    // come near, but the answer stays defined for any input.
    const std::int64_t dx = std::abs(std::int64_t{x1} - x2);
    const std::int64_t dy = std::abs(std::int64_t{y1} - y2);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(dx, dy), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t PointDistance(TShortPoint p1, TShortPoint p2) {
    return ChebyshevDistance(p1.x, p1.y, p2.x, p2.y);
}

TShortPoint GetObjectCentre(const CWVisualObject& object) {
    const tagDrawDef* drawDef = object.GetCurrentDrawDef();
    const std::int32_t halfWidth = drawDef ? drawDef->objWidth / 2 : 0;
    const std::int32_t halfHeight = drawDef ? drawDef->objHeight / 2 : 0;
    return TShortPoint{static_cast<std::int16_t>(object.tileX + halfWidth),
                       static_cast<std::int16_t>(object.tileY + halfHeight)};
}

std::int32_t DistanceToObject(std::int32_t x, std::int32_t y, const CWVisualObject& object) {
    const TShortPoint centre = GetObjectCentre(object);
    return ChebyshevDistance(x, y, centre.x, centre.y);
}

std::int32_t ObjectDistance(const CWVisualObject& a, const CWVisualObject& b) {
    return PointDistance(GetObjectCentre(a), GetObjectCentre(b));
}

TShortRect NormalizeRect(const TShortRect& rect) {
    TShortRect out = rect;
    if (out.left > out.right)
        std::swap(out.left, out.right);
    if (out.top > out.bottom)
        std::swap(out.top, out.bottom);
    return out;
}

// ---- Objects and cells ----

int IsEmptyLandCell(std::int16_t x, std::int16_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return 0;
    if (FindObjectAtCell(TShortPoint{x, y}, AcceptAnyObject, 0, 0))
        return 0;
    return (cell->word & kCellTerrainMask) == kCellTerrainLand ? 1 : 0;
}

namespace {

// The block (bx, by) of the map, null outside it.
TMapBlock* BlockAt(std::int32_t bx, std::int32_t by) {
    const int perRow = GetMapBlocksPerRow();
    if (bx < 0 || by < 0 || bx >= perRow || by >= perRow)
        return nullptr;
    return GetMapBlock(by * perRow + bx);
}

} // namespace

void DetachBlockFromView(std::int32_t bx, std::int32_t by) {
    TMapBlock* block = BlockAt(bx, by);
    if (!block)
        return;
    block->viewFlags = static_cast<std::uint16_t>(block->viewFlags & ~kBlockAttachedToView);
    for (CWVisualObject* object = block->head; object;) {
        CWVisualObject* next = object->blockNext;
        object->Show();
        object = next;
    }
}

void AttachBlockToView(std::int32_t bx, std::int32_t by) {
    TMapBlock* block = BlockAt(bx, by);
    if (!block)
        return;
    block->viewFlags = static_cast<std::uint16_t>(block->viewFlags | kBlockAttachedToView);
    for (CWVisualObject* object = block->head; object;) {
        CWVisualObject* next = object->blockNext;
        object->Hide();
        object = next;
    }
}

// ---- Take-in test ----

namespace {

enum class EWalk { Match, Stop, End };

// Whether a class-list entry names the object: its class id, or one of the
// groups all units (by its definition), infantry, mounted, earth units. The
// water and air groups never match here.
bool EntryNames(WORD entry, CWVisualObject& object) {
    if (entry == object.GetClassId())
        return true;
    switch (entry) {
    case CLASSGROUP_ALLUNITS:
        return object.definition && (object.definition->flags & OBJDEF_UNIT) != 0;
    case CLASSGROUP_INFANTRY:
        return object.Query(kQueryInfantry, 0) != 0;
    case CLASSGROUP_MOUNTED:
        return object.Query(kQueryMounted, 0) != 0;
    case CLASSGROUP_EARTH:
        return object.layer == 1;
    default:
        return false;
    }
}

// Walks a class list in order: Match at the first entry that names the
// object, Stop at an entry 0, End after the last entry (or without a list).
EWalk WalkClassList(const TClassList* list, CWVisualObject& object) {
    if (!list || !list->items)
        return EWalk::End;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const WORD entry = list->items[i];
        if (entry == 0)
            return EWalk::Stop;
        if (EntryNames(entry, object))
            return EWalk::Match;
    }
    return EWalk::End;
}

std::int32_t Consent(CWVisualObject& target, CWVisualObject& actor) {
    return static_cast<std::int32_t>(target.Slot111(reinterpret_cast<std::uintptr_t>(&actor)));
}

} // namespace

std::int32_t CanActOn(CWVisualObject* actor, CWVisualObject* target) {
    if (!actor || !target)
        return 0;
    const std::uint32_t actorFlags = actor->GetFlags();
    if (!(actorFlags & kObjHolder) || (actorFlags & kObjDying))
        return 0;
    if ((actorFlags & kObjBuilding) && !GetBuildingServices().IsBuildingComplete(*actor))
        return 0;
    if ((target->GetFlags() & kObjNeedsPass) && !(target->GetFlags() & kObjHasPass))
        return 0;
    if (actor->definition && WalkClassList(actor->definition->accept, *target) == EWalk::Match)
        return Consent(*target, *actor);
    if (target->definition && WalkClassList(target->definition->enter, *actor) == EWalk::Match)
        return Consent(*target, *actor);
    return 0;
}

// ---- Selection and interface ----

namespace {

const char kMessageSection[] = "viewmsg";
const char kPopulationLimitKey[] = "poplimit1";   // the pop limit is below the housing
const char kPopulationMaximumKey[] = "poplimit2"; // the housing is the limit
const char kSpellProgram[] = "spell";
const char kUpgradeProgram[] = "upgrade";
const char kTechnologyProgram[] = "technology";

CWVisualObject* FirstLive(const ObjList* list) {
    if (!list)
        return nullptr;
    ObjList::TNode* iterator = nullptr;
    return list->First(iterator);
}

bool IsProgram(const tagOrderDef& order, const char* program) {
    return StrCompareNoCase(order.action, program) == 0;
}

bool IsSummoning(const tagOrderDef& order) {
    if (!IsProgram(order, kSpellProgram))
        return false;
    const int spell = GetUnitServices().FindSpell(order.params);
    return std::find(std::begin(kSummoningSpells), std::end(kSummoningSpells), spell) !=
           std::end(kSummoningSpells);
}

// The building class that the order names, 0 when it names none.
std::uint16_t OrderBuildingClass(const tagOrderDef& order) {
    if (!order.className[0])
        return 0;
    const WORD classId = GetClass(order.className);
    const TObjectDef* definition = classId ? FindObjectDef(classId) : nullptr;
    return definition && (definition->flags & OBJDEF_BUILDING) ? classId : 0;
}

} // namespace

void ShowLimitMessage(const tagOrderDef* order, const ObjList* selection) {
    if (!order)
        return;
    CWVisualObject* first = FirstLive(selection);
    CViewServices& view = GetViewServices();
    if (IsSummoning(*order)) {
        const std::uint8_t local = GetGameSettings().localKingdom;
        const TKingdom* kingdom = GetKingdom(local);
        if (kingdom && IsPopulationFull(local)) {
            const char* key =
                kingdom->popLimit < kingdom->housingCapacity ? kPopulationLimitKey : kPopulationMaximumKey;
            view.AddMessage(GetString(kMessageSection, key, 0), kViewMessageColour);
            return;
        }
    }
    if (const std::uint16_t buildingClass = OrderBuildingClass(*order);
        buildingClass != 0 && !IsProgram(*order, kUpgradeProgram)) {
        view.BeginPlacement(buildingClass, first ? first->race : 0, order);
        return;
    }
    if (first && (first->GetFlags() & kObjBuilding) && IsProgram(*order, kTechnologyProgram)) {
        GetBuildingServices().SetResearchMark(*first);
        first->OnStateChanged(1);
    }
    if (first) {
        GetSessionServices().IssueExecOrder(order);
        return;
    }
    view.UpdateOrdersPanel(order->id);
}

void UseOrderOnSelectedBuilding(const tagOrderDef* order) {
    if (!order)
        return;
    CWVisualObject* first = FirstLive(GetViewServices().GetSelectionList());
    if (!first || !(first->GetFlags() & kObjBuilding))
        return;
    std::uint8_t packet[kBuildingOrderCommandSize];
    StoreBuildingOrderCommand(first->GetHandle(), order->id, packet);
    GetSessionServices().QueueBuildingOrderCommand(packet);
}

void RefreshSelectedObject() {
    if (!GetGameSettings().gameRunning)
        return;
    CWVisualObject* first = FirstLive(GetViewServices().GetCurrentObjectList());
    if (first && first->IsMarket() != 0)
        first->OnStateChanged(0);
}

// ---- Sound ----

namespace {

constexpr std::int32_t kSoundVariantDrawMax = 1000;

} // namespace

const char* PickSoundVariant(const tagSoundDef* sound) {
    if (!sound || !sound->variants || sound->variantCount == 0)
        return nullptr;
    const std::int32_t r = GetLocalRandom(0, kSoundVariantDrawMax);
    for (WORD i = 0; i < sound->variantCount; ++i) {
        const tagSoundVariant& variant = sound->variants[i];
        const std::int16_t low = static_cast<std::int16_t>(variant.rangeStart);
        const std::int16_t high = static_cast<std::int16_t>(variant.rangeEnd);
        if (low <= r && r <= high)
            return variant.path;
    }
    return nullptr;
}

// ---- Configuration ----

int IsDisplayConfigInvalid() {
    const TDisplaySettings* settings = GetSessionServices().GetDisplaySettings();
    if (!settings || settings->directXDevice < 0)
        return 0;
    const std::int32_t found = GetPlatformServices().GetDisplayDeviceCount();
    if (found != settings->devicesNumber)
        return 1;
    return found >= 1 && settings->directXDevice >= found ? 1 : 0;
}

int IsConfigInvalid() {
    if (!GetSessionServices().GetDisplaySettings() || !GetPlatformServices().CheckDisplayConfig())
        return 1;
    return IsDisplayConfigInvalid();
}

// ---- Roman numerals ----

namespace {

const char kRomanLetters[] = "IVXLCDM";
constexpr std::uint8_t kRomanEnd = 0xFF;
// Per digit, up to four indices into (one, five, ten).
constexpr std::uint8_t kRomanPatterns[10][4] = {
    {kRomanEnd, kRomanEnd, kRomanEnd, kRomanEnd},
    {0, kRomanEnd, kRomanEnd, kRomanEnd},
    {0, 0, kRomanEnd, kRomanEnd},
    {0, 0, 0, kRomanEnd},
    {0, 1, kRomanEnd, kRomanEnd},
    {1, kRomanEnd, kRomanEnd, kRomanEnd},
    {1, 0, kRomanEnd, kRomanEnd},
    {1, 0, 0, kRomanEnd},
    {1, 0, 0, 0},
    {0, 2, kRomanEnd, kRomanEnd},
};
constexpr std::uint32_t kRomanMax = 3999;

char g_romanBuffer[kRomanNumeralSize];

} // namespace

bool AppendRomanDigit(char* buffer, std::size_t size, std::uint32_t digit, const char* letters) {
    if (!buffer || !letters || digit > 9)
        return false;
    const std::size_t length = static_cast<std::size_t>(std::find(buffer, buffer + size, '\0') - buffer);
    if (length == size)
        return false;
    std::size_t count = 0;
    while (count < 4 && kRomanPatterns[digit][count] != kRomanEnd)
        ++count;
    if (count >= size - length)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        buffer[length + i] = letters[kRomanPatterns[digit][i]];
    buffer[length + count] = 0;
    return true;
}

char* ToRomanNumeral(std::uint32_t n, char* buffer, std::size_t size) {
    if (!buffer) {
        buffer = g_romanBuffer;
        size = sizeof g_romanBuffer;
    }
    if (size == 0)
        return nullptr;
    buffer[0] = 0;
    if (n == 0 || n > kRomanMax)
        return buffer;
    // Thousands M, hundreds C D M, tens X L C, units I V X.
    const bool fits = AppendRomanDigit(buffer, size, n / 1000, kRomanLetters + 6) &&
                      AppendRomanDigit(buffer, size, n / 100 % 10, kRomanLetters + 4) &&
                      AppendRomanDigit(buffer, size, n / 10 % 10, kRomanLetters + 2) &&
                      AppendRomanDigit(buffer, size, n % 10, kRomanLetters);
    if (!fits)
        buffer[0] = 0;
    return buffer;
}
