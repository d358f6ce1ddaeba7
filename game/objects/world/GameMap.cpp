/*
 * Keeps the single map of the running game in module state: a square array of cells, an array of
 * blocks that head intrusive object chains, and the limits the free-cell search reads. The map's
 * size is the switch for the whole module: it is 0 without a map, so the bounds test then refuses
 * any coordinate. Linking, unlinking and changing kingdom go through the block an object points
 * back to, and keep chain, count, kingdom counters and mask in step as long as callers pair the
 * count flags.
 */
#include "game/objects/world/GameMap.h"

#include "game/objects/object/VisualObject.h"
#include "game/platform/gamedata/ObjectCoreServices.h"

#include <new>
#include <vector>

namespace {

// What the platform layer's game-data code asks of the map.
class CGameMapDataServices final : public CGameDataObjectServices {
public:
    // The leading :: reaches the free function; without it the name would find this method and
    // recurse.
    std::int16_t GetMapSize() override { return ::GetMapSize(); }
};

struct TGameMapModule {
    CGameMapDataServices dataServices;
    std::int16_t size = 0;
    int blocksPerRow = 0;
    std::vector<TMapCell> cells;
    // Linked objects hold raw pointers to these elements (mapBlock), so the vector may not be
    // resized while a chain has members.
    std::vector<TMapBlock> blocks;
    std::uint16_t heightLimit = 0;
    const std::uint8_t* regions = nullptr;
    std::uint8_t requiredRegion = 0;
};

TGameMapModule g_map;

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// Units and buildings count for their kingdom in their block.
bool CountsForKingdom(const CWVisualObject& object) {
    // The kingdom test also bounds the index into kingdomCount: an object of kingdom 12 or higher
    // is chained but not counted.
    return (object.GetFlags() & (kObjUnit | kObjBuilding)) && object.kingdom < kMapKingdoms;
}

} // namespace

int CreateGameMap(std::int16_t size) {
    DestroyGameMap();
    if (size < 1 || size > kMaxGameMapSize)
        return 1;
    // Rounded up so that a partial block at the edge exists: size 100 gives 107 / 8 = 13 per row,
    // the last column covering cells 96 to 99.
    const int perRow = (size + kMapBlockCells - 1) / kMapBlockCells;
    try {
        g_map.cells.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), TMapCell{});
        g_map.blocks.assign(static_cast<std::size_t>(perRow) * static_cast<std::size_t>(perRow), TMapBlock{});
    } catch (const std::bad_alloc&) {
        // The cells may already be allocated when the blocks fail, so this releases them too.
        DestroyGameMap();
        return 1;
    }
    // Blocks lie row by row: with 13 per row, index 27 is column 1, row 2.
    for (int i = 0; i < perRow * perRow; ++i) {
        g_map.blocks[i].x = static_cast<std::int16_t>(i % perRow);
        g_map.blocks[i].y = static_cast<std::int16_t>(i / perRow);
    }
    // Set only after both arrays are filled, since the bounds checks rely on it.
    g_map.size = size;
    g_map.blocksPerRow = perRow;
    SetGameDataObjectServices(&g_map.dataServices);
    return 0;
}

void DestroyGameMap() {
    // Objects that are still chained lose their block and their links.
    for (TMapBlock& block : g_map.blocks) {
        CWVisualObject* object = block.head;
        while (object) {
            // Read before the links are cleared, or the walk would lose the rest of the chain.
            CWVisualObject* next = object->blockNext;
            object->mapBlock = nullptr;
            object->blockPrev = nullptr;
            object->blockNext = nullptr;
            object = next;
        }
    }
    g_map.cells.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    g_map.cells.shrink_to_fit();
    g_map.blocks.clear();
    g_map.blocks.shrink_to_fit();
    g_map.size = 0;
    g_map.blocksPerRow = 0;
    g_map.heightLimit = 0;
    g_map.regions = nullptr;
    g_map.requiredRegion = 0;
    // Withdrawn only if the map's own services are still the registered ones, so that a set
    // installed by someone else stays in place.
    if (&GetGameDataObjectServices() == &g_map.dataServices)
        SetGameDataObjectServices(nullptr);
}

std::int16_t GetMapSize() {
    return g_map.size;
}

bool HasGameMap() {
    return g_map.size > 0;
}

bool IsCellInMap(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < g_map.size && y < g_map.size;
}

TMapCell* GetMapCell(std::int32_t x, std::int32_t y) {
    if (!IsCellInMap(x, y))
        return nullptr;
    return &g_map.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_map.size) +
                        static_cast<std::size_t>(x)];
}

TMapCell* GetMapCells() {
    return g_map.cells.empty() ? nullptr : g_map.cells.data();
}

int GetMapBlocksPerRow() {
    return g_map.blocksPerRow;
}

int GetMapBlockCount() {
    return static_cast<int>(g_map.blocks.size());
}

TMapBlock* GetMapBlock(int index) {
    if (index < 0 || index >= GetMapBlockCount())
        return nullptr;
    return &g_map.blocks[static_cast<std::size_t>(index)];
}

TMapBlock* GetMapBlockOfCell(std::int32_t x, std::int32_t y) {
    if (!HasGameMap())
        return nullptr;
    // On a map of 100 cells, (105, -3) becomes (99, 0) and answers block 0 * 13 + 12 = 12.
    x = Clamp(x, 0, g_map.size - 1);
    y = Clamp(y, 0, g_map.size - 1);
    return GetMapBlock((y / kMapBlockCells) * g_map.blocksPerRow + x / kMapBlockCells);
}

// A counted object that changes blocks must be unlinked with uncountKingdom first: the unlink done
// here leaves the old block's kingdom counter standing.
void LinkObjectToBlock(CWVisualObject& object, TMapBlock& block, bool countKingdom) {
    if (object.mapBlock)
        UnlinkObjectFromBlock(object, false);
    object.mapBlock = &block;
    object.blockPrev = nullptr;
    object.blockNext = block.head;
    if (block.head)
        block.head->blockPrev = &object;
    else
        block.tail = &object;
    block.head = &object;
    ++block.count;
    if (countKingdom && CountsForKingdom(object)) {
        if (block.kingdomCount[object.kingdom]++ == 0)
            block.kingdomMask = static_cast<std::uint16_t>(block.kingdomMask | (1u << object.kingdom));
    }
}

// The counter is found by the object's present kingdom, so that must still be the one it was
// counted under.
void UnlinkObjectFromBlock(CWVisualObject& object, bool uncountKingdom) {
    TMapBlock* block = object.mapBlock;
    if (!block)
        return;
    if (object.blockPrev)
        object.blockPrev->blockNext = object.blockNext;
    else
        block->head = object.blockNext;
    if (object.blockNext)
        object.blockNext->blockPrev = object.blockPrev;
    else
        block->tail = object.blockPrev;
    object.mapBlock = nullptr;
    object.blockPrev = nullptr;
    object.blockNext = nullptr;
    // The counters are unsigned, so a decrement at 0 would wrap to 65535.
    if (block->count)
        --block->count;
    if (uncountKingdom && CountsForKingdom(object) && block->kingdomCount[object.kingdom] != 0) {
        if (--block->kingdomCount[object.kingdom] == 0)
            block->kingdomMask = static_cast<std::uint16_t>(block->kingdomMask & ~(1u << object.kingdom));
    }
}

void MoveObjectToKingdomInBlock(CWVisualObject& object, std::uint8_t kingdom) {
    TMapBlock* block = object.mapBlock;
    // The old kingdom must be uncounted before the field changes, as the field picks the counter.
    // When the block's last unit of kingdom 2 goes to kingdom 5, counter 2 falls to 0 and clears
    // bit 0x4, then counter 5 rises to 1 and sets bit 0x20. An unlinked object just gets the new
    // value.
    if (block && CountsForKingdom(object) && block->kingdomCount[object.kingdom] != 0) {
        if (--block->kingdomCount[object.kingdom] == 0)
            block->kingdomMask = static_cast<std::uint16_t>(block->kingdomMask & ~(1u << object.kingdom));
    }
    object.kingdom = kingdom;
    if (block && CountsForKingdom(object)) {
        if (block->kingdomCount[object.kingdom]++ == 0)
            block->kingdomMask = static_cast<std::uint16_t>(block->kingdomMask | (1u << object.kingdom));
    }
}

void SetMapHeightLimit(std::uint16_t limit) {
    g_map.heightLimit = limit;
}

std::uint16_t GetMapHeightLimit() {
    return g_map.heightLimit;
}

void SetMapRegionLayer(const std::uint8_t* regions) {
    g_map.regions = regions;
}

std::uint8_t GetMapCellRegion(std::int32_t x, std::int32_t y) {
    if (!g_map.regions || !IsCellInMap(x, y))
        return 0;
    // The layer is indexed with the current map's side, so it must hold size x size bytes.
    return g_map.regions[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_map.size) +
                         static_cast<std::size_t>(x)];
}

void SetRequiredRegion(std::uint8_t region) {
    g_map.requiredRegion = region;
}

std::uint8_t GetRequiredRegion() {
    return g_map.requiredRegion;
}
