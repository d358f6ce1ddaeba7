#include "game/objects/object/SightMap.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/CircleTables.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::int16_t kMaxSightMapSize = 512;
constexpr std::int32_t kCellPixels = 32;
// A terrain cell whose tile variant is picked once it is first seen: the
// flag, and the 5-bit field at bits 11-15 that holds the variant.
constexpr std::uint32_t kCellPicksVariant = 0x20000000;
constexpr std::uint32_t kCellVariantShift = 11;
constexpr std::uint32_t kCellVariantMask = 0x1F;

struct TSightModule {
    std::int16_t size = 0;
    std::vector<std::uint32_t> corners;
    std::vector<std::uint8_t> viewVariants; // one per cell, 0 = none picked
    // The sum over every cell's corner of its explored bits of players 1-8
    // (bits 1-8 taken as a number), kept up to date wherever they change.
    std::uint32_t exploredSum = 0;
};

TSightModule g_sight;

// Without a grid there is no corner, not even (0, 0).
bool IsCorner(std::int32_t x, std::int32_t y) {
    return g_sight.size > 0 && x >= 0 && y >= 0 && x <= g_sight.size && y <= g_sight.size;
}

bool IsCell(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < g_sight.size && y < g_sight.size;
}

std::uint32_t& CornerWord(std::int32_t x, std::int32_t y) {
    return g_sight.corners[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_sight.size + 1) +
                           static_cast<std::size_t>(x)];
}

std::uint32_t ExploredByte(std::uint32_t word) {
    return (word >> 1) & 0xFF;
}

// Stores a corner's new word and keeps the explored sum with it.
void StoreCorner(std::int32_t x, std::int32_t y, std::uint32_t word) {
    std::uint32_t& stored = CornerWord(x, y);
    if (IsCell(x, y))
        g_sight.exploredSum += ExploredByte(word) - ExploredByte(stored);
    stored = word;
}

// Repaints the four cells that share a corner.
void InvalidateCorner(std::int32_t x, std::int32_t y) {
    TShortRect rect;
    rect.left = static_cast<std::int16_t>(x * kCellPixels - kCellPixels);
    rect.top = static_cast<std::int16_t>(y * kCellPixels - kCellPixels);
    rect.right = static_cast<std::int16_t>(x * kCellPixels + kCellPixels - 1);
    rect.bottom = static_cast<std::int16_t>(y * kCellPixels + kCellPixels - 1);
    GetViewServices().InvalidateScreenRect(rect);
}

// A cell whose terrain picks its tile variant when first seen gets it here,
// in the view's own array: the cell word itself, whose bits 11-15 the
// movement tests read, stays as the map made it.
void PickViewVariant(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell || !(cell->word & kCellPicksVariant))
        return;
    std::uint8_t& picked =
        g_sight.viewVariants[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_sight.size) +
                             static_cast<std::size_t>(x)];
    if (picked != 0)
        return;
    const std::uint32_t variants = GetPlatformServices().GetTreeThreshold();
    const std::uint32_t field = (cell->word >> kCellVariantShift) & kCellVariantMask;
    if (variants == 0 || field <= variants)
        return;
    picked = static_cast<std::uint8_t>((static_cast<std::uint32_t>(11 * y + 3 * x) % variants) + 1);
}

// The corners whose count started or stopped during one adjustment; the
// objects on their cells are fogged or unfogged afterwards.
struct TSightChange {
    std::vector<TShortPoint> corners;
};

void AdjustCorner(std::int32_t x, std::int32_t y, std::int32_t delta, TSightChange& change) {
    if (!IsCorner(x, y))
        return;
    std::uint32_t& word = CornerWord(x, y);
    std::uint32_t count = (word & kSightCountMask) >> kSightCountShift;
    if (delta > 0) {
        if (count == kSightCountMax)
            return;
        ++count;
    } else {
        if (count == 0)
            return;
        --count;
    }
    word = (word & ~kSightCountMask) | (count << kSightCountShift);
    if (IsCell(x, y))
        PickViewVariant(x, y);
    if ((delta < 0 && count == 0) || (delta > 0 && count == 1)) {
        InvalidateCorner(x, y);
        change.corners.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
}

void FinishAdjustment(const TSightChange& change, std::int32_t delta);

bool IsFogOn() {
    return GetGameSettings().fogOfWar != 0;
}

bool IsAllExplored() {
    return GetGameSettings().exploreAll != 0;
}

// The explored bits that a reveal by `player` sets: the player's own and
// those of the players 1-8 the object is allied with. Kingdoms 9-11 have no
// explored bit: theirs would fall into the sight count.
std::uint32_t RevealMask(std::uint8_t player, CWVisualObject* object) {
    std::uint32_t mask = 1u << player;
    if (object) {
        for (std::uint8_t k = 1; k < kKingdomCount; ++k) {
            if (GetKingdom(k) && object->IsAlliedWith(k))
                mask |= 1u << k;
        }
    }
    return mask & kExploredBits;
}

// Whether the local player may see what a reveal by `player` (through
// `object`) uncovers.
bool LocalPlayerSees(std::uint8_t player, CWVisualObject* object) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (object && object->IsAlliedWith(local))
        return true;
    return TestDiplomacy(local, player, kDiploSharedVision) != 0;
}

void RevealCorner(std::int32_t x, std::int32_t y, std::uint32_t mask, bool localSees) {
    if (!IsCorner(x, y))
        return;
    const std::uint32_t word = CornerWord(x, y);
    if ((word & mask) == mask)
        return;
    StoreCorner(x, y, word | mask);
    if (localSees && IsCell(x, y)) {
        InvalidateCorner(x, y);
        GetViewServices().CopyMinimapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    }
}

} // namespace

int InitSightMap(std::int16_t mapSize) {
    DoneSightMap();
    if (mapSize < 1 || mapSize > kMaxSightMapSize)
        return 1;
    g_sight.size = mapSize;
    g_sight.exploredSum = 0;
    const std::size_t side = static_cast<std::size_t>(mapSize) + 1;
    g_sight.corners.assign(side * side, 0);
    g_sight.viewVariants.assign(static_cast<std::size_t>(mapSize) * static_cast<std::size_t>(mapSize), 0);
    // The circles come from the interface's circle offset tables; a game
    // without the interface (a tool, a test) has them made here.
    if (!GetCircleTable(0))
        BuildCircleTables();
    return 0;
}

void DoneSightMap() {
    g_sight.size = 0;
    g_sight.exploredSum = 0;
    g_sight.corners.clear();
    g_sight.corners.shrink_to_fit();
    g_sight.viewVariants.clear();
    g_sight.viewVariants.shrink_to_fit();
}

bool HasSightMap() {
    return g_sight.size > 0;
}

std::int16_t GetSightMapSize() {
    return g_sight.size;
}

std::uint32_t GetSightCorner(std::int32_t x, std::int32_t y) {
    return IsCorner(x, y) ? CornerWord(x, y) : 0;
}

const std::uint32_t* GetSightCornerRow(std::int32_t y) {
    return IsCorner(0, y) ? &CornerWord(0, y) : nullptr;
}

void SetSightCorner(std::int32_t x, std::int32_t y, std::uint32_t word) {
    if (IsCorner(x, y))
        StoreCorner(x, y, word);
}

std::uint32_t GetExploredSum() {
    return g_sight.exploredSum;
}

std::uint32_t SumExploredCells() {
    std::uint32_t sum = 0;
    for (std::int32_t y = 0; y < g_sight.size; ++y) {
        const std::uint32_t* row = &CornerWord(0, y);
        for (std::int32_t x = 0; x < g_sight.size; ++x)
            sum += ExploredByte(row[x]);
    }
    return sum;
}

std::uint32_t GetSightCount(std::int32_t x, std::int32_t y) {
    return (GetSightCorner(x, y) & kSightCountMask) >> kSightCountShift;
}

bool IsCornerExplored(std::int32_t x, std::int32_t y, std::uint8_t player) {
    // With everything explored from the start no reveal marks the corners.
    if (player <= kLastExploringPlayer && IsAllExplored() && IsCorner(x, y))
        return true;
    return player <= kLastExploringPlayer && (GetSightCorner(x, y) & (1u << player)) != 0;
}

std::uint8_t GetCornerWood(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint8_t>((GetSightCorner(x, y) & kCornerWoodMask) >> kCornerWoodShift);
}

void SetCornerWood(std::int32_t x, std::int32_t y, std::uint8_t wood) {
    if (!IsCorner(x, y))
        return;
    std::uint32_t& word = CornerWord(x, y);
    word = (word & ~kCornerWoodMask) |
           ((static_cast<std::uint32_t>(wood) << kCornerWoodShift) & kCornerWoodMask);
}

bool IsCellSeen(std::int32_t x, std::int32_t y) {
    return IsCell(x, y) && GetSightCount(x, y) != 0 && GetSightCount(x + 1, y) != 0 &&
           GetSightCount(x, y + 1) != 0 && GetSightCount(x + 1, y + 1) != 0;
}

void AdjustSightCircle(int radius, std::int32_t x, std::int32_t y, std::int32_t delta) {
    if (!IsFogOn() || !HasSightMap())
        return;
    TSightChange change;
    const std::uint8_t* circle = GetCircleTable(radius);
    for (int i = 0; i < CircleTableCount(circle); ++i) {
        std::int16_t dx = 0, dy = 0;
        CircleTablePair(circle, i, dx, dy);
        AdjustCorner(x + dx, y + dy, delta, change);
    }
    FinishAdjustment(change, delta);
}

void AdjustSightRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t delta) {
    if (!IsFogOn() || !HasSightMap())
        return;
    TSightChange change;
    for (std::int32_t cy = y; cy < y + h; ++cy)
        for (std::int32_t cx = x; cx < x + w; ++cx)
            AdjustCorner(cx, cy, delta, change);
    FinishAdjustment(change, delta);
}

void RevealCircle(int radius, std::int32_t x, std::int32_t y, std::int32_t, std::uint8_t player,
                  CWVisualObject* object) {
    if (IsAllExplored() || player > kLastExploringPlayer || !HasSightMap())
        return;
    const std::uint32_t mask = RevealMask(player, object);
    const bool localSees = LocalPlayerSees(player, object);
    const std::uint8_t* circle = GetCircleTable(radius);
    for (int i = 0; i < CircleTableCount(circle); ++i) {
        std::int16_t dx = 0, dy = 0;
        CircleTablePair(circle, i, dx, dy);
        RevealCorner(x + dx, y + dy, mask, localSees);
    }
}

void RevealRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t,
                std::uint8_t player, CWVisualObject* object) {
    if (IsAllExplored() || player > kLastExploringPlayer || !HasSightMap())
        return;
    const std::uint32_t mask = RevealMask(player, object);
    const bool localSees = LocalPlayerSees(player, object);
    for (std::int32_t cy = y; cy < y + h; ++cy)
        for (std::int32_t cx = x; cx < x + w; ++cx)
            RevealCorner(cx, cy, mask, localSees);
}

void ShareVision(std::uint8_t a, std::uint8_t b) {
    if (IsAllExplored() || !HasSightMap() || a > kLastExploringPlayer || b > kLastExploringPlayer)
        return;
    const std::uint32_t bitA = 1u << a;
    const std::uint32_t bitB = 1u << b;
    const bool localSees = TestDiplomacy(GetGameSettings().localKingdom, b, kDiploSharedVision) != 0;
    for (std::int32_t y = 0; y < g_sight.size; ++y) {
        for (std::int32_t x = 0; x < g_sight.size; ++x) {
            const std::uint32_t word = CornerWord(x, y);
            if (!(word & bitA) || (word & bitB))
                continue;
            StoreCorner(x, y, word | bitB);
            if (localSees) {
                InvalidateCorner(x, y);
                GetViewServices().CopyMinimapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
            }
        }
    }
}

std::uint8_t GetCellViewVariant(std::int32_t x, std::int32_t y) {
    if (!IsCell(x, y))
        return 0;
    return g_sight.viewVariants[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_sight.size) +
                                static_cast<std::size_t>(x)];
}

namespace {

// Adds an object of the hash whose own sight is not active to the list
// (once); rejects every object, so that the walk goes through the cell.
int CollectWithoutSight(CWVisualObject* object, int*, std::uintptr_t param) {
    if (!(object->GetFlags() & kObjSightActive))
        reinterpret_cast<ObjList*>(param)->AddUnique(object);
    return 0;
}

// The objects standing on the cells of the corners whose count started or
// stopped are fogged when they no longer stand in sight, or unfogged when
// they came into sight.
void FinishAdjustment(const TSightChange& change, std::int32_t delta) {
    if (change.corners.empty())
        return;
    ObjList list;
    for (const TShortPoint& corner : change.corners) {
        const TShortPoint cells[4] = {
            {corner.x, corner.y},
            {static_cast<std::int16_t>(corner.x - 1), corner.y},
            {corner.x, static_cast<std::int16_t>(corner.y - 1)},
            {static_cast<std::int16_t>(corner.x - 1), static_cast<std::int16_t>(corner.y - 1)}};
        for (const TShortPoint& cell : cells) {
            if (IsCell(cell.x, cell.y))
                FindObjectAtCell(cell, CollectWithoutSight, reinterpret_cast<std::uintptr_t>(&list), 0);
        }
    }
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = list.First(node); object; object = list.Next(node)) {
        const bool fogged = (object->GetFlags() & kObjFogged) != 0;
        if (delta < 0 && !fogged && object->IsFogged())
            object->SetFogged(true);
        else if (delta > 0 && fogged && !object->IsFogged())
            object->SetFogged(false);
    }
}

} // namespace
