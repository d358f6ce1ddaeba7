/*
 * Turns a map's tile codes into a small picture by averaging the colours of a block of tiles for
 * each pixel. BuildMapPreview reads the codes from the map file, expands them to two-word records,
 * has BuildMinimap fill a plain pixel array and copies that into a new bitmap. AverageBlock takes
 * its colours from one shared set, so SetMinimapColors must run before a preview is built; with
 * the cleared set the pixels come out black.
 */
#include "game/platform/gamedata/MapPreview.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/TerrainDraw.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"

#include <memory>
#include <vector>

namespace {

TMinimapColors g_colors{};

struct TChannelSums {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t weight = 0;

    // Adds the channels only; the caller must raise the weight itself, once for each colour added.
    void Add(DWORD colour) {
        red += (colour >> 16) & 0xFF;
        green += (colour >> 8) & 0xFF;
        blue += colour & 0xFF;
    }
};

constexpr std::uint32_t kTreeSuppressed = 1u << 29;

// The average of one block. The sums and the weight are 32-bit: a block of a
// large map into a small preview holds many thousands of tiles.
WORD AverageBlock(const std::uint32_t* tiles, int mapColumns, int mapRows, int firstColumn, int firstRow,
                  int blockColumns, int blockRows) {
    const TMinimapColors& colors = g_colors;
    TChannelSums sums;
    for (int row = firstRow; row < firstRow + blockRows && row < mapRows; ++row) {
        for (int column = firstColumn; column < firstColumn + blockColumns && column < mapColumns; ++column) {
            // A tile takes two words, and only the first matters for the colour.
            const std::uint32_t word =
                tiles[2 * (std::size_t(row) * std::size_t(mapColumns) + std::size_t(column))];
            const std::uint32_t code = word & 0xFFFF;
            const std::uint32_t tree = (code >> 11) & 0x1F;
            // A tree hides the cliff mark of its tile, but a suppressed tree, or one at or below
            // the threshold, still lets the cliff count.
            if (tree > colors.treeThreshold && !(word & kTreeSuppressed)) {
                sums.Add(colors.tree);
                ++sums.weight;
            } else if (code & 0x400) {
                sums.Add(colors.cliff);
                ++sums.weight;
            }
            // The terrain is added for every tile, also under a tree or cliff, so such a tile
            // weighs 2. A tree of red 0 on terrain of red 200 averages to red 100.
            const DWORD a = colors.terrain[(code >> 4) & 7];
            const DWORD b = colors.terrain[(code >> 7) & 7];
            sums.red += (((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) / 2;
            sums.green += (((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) / 2;
            sums.blue += ((a & 0xFF) + (b & 0xFF)) / 2;
            ++sums.weight;
        }
    }
    // A block that lies wholly past the map's edge has no tiles; leaving here avoids a division by
    // zero.
    if (sums.weight == 0)
        return 0;
    const std::uint32_t red = sums.red / sums.weight;
    const std::uint32_t green = sums.green / sums.weight;
    const std::uint32_t blue = sums.blue / sums.weight;
    // Keeps the top five bits of each channel: red lands in bits 10 to 14, green in 5 to 9, blue
    // in 0 to 4, so white becomes 0x7FFF.
    return WORD(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

} // namespace

const TMinimapColors& GetMinimapColors() {
    return g_colors;
}

void SetMinimapColors(const TMinimapColors& colors) {
    g_colors = colors;
}

void ClearMinimapColors() {
    g_colors = TMinimapColors{};
}

int BuildMinimap(const std::uint32_t* tiles, WORD* pixels, int mapColumns, int mapRows, int previewColumns,
                 int previewRows) {
    if (!tiles || !pixels || mapColumns <= 0 || mapRows <= 0 || previewColumns <= 0 || previewRows <= 0)
        return 0;
    // Whole-number division fixes the block size: 200 columns into 64 pixels gives blocks of 3,
    // which cover columns 0 to 191. A map of 50 columns gets blocks of 1, and pixels from 50 on
    // stay 0.
    const int blockColumns = mapColumns / previewColumns > 0 ? mapColumns / previewColumns : 1;
    const int blockRows = mapRows / previewRows > 0 ? mapRows / previewRows : 1;
    for (int x = 0; x < previewColumns; ++x) {
        for (int y = 0; y < previewRows; ++y) {
            pixels[std::size_t(y) * std::size_t(previewColumns) + std::size_t(x)] = AverageBlock(
                tiles, mapColumns, mapRows, x * blockColumns, y * blockRows, blockColumns, blockRows);
        }
    }
    return 1;
}

CBitmap* BuildMapPreview(tagMapHandle* map, int side) {
    if (!map || side <= 0)
        return nullptr;
    const int mapSide = map->mapSize;
    // The side is bounded before it is squared, and the stored tile data must then hold two bytes
    // for each tile.
    if (mapSide <= 0 || mapSide > kMaxMapSize)
        return nullptr;
    const std::size_t count = std::size_t(mapSide) * std::size_t(mapSide);
    const DWORD bytes = DWORD(count * 2);
    if (map->tilesSize < bytes)
        return nullptr;
    std::vector<BYTE> codes(bytes);
    if (ReadTiles(map, reinterpret_cast<WORD*>(codes.data()), bytes, bytes) != nullptr)
        return nullptr;

    // The smart pointer frees the bitmap on each early return below; only the release at the end
    // passes it to the caller.
    auto bitmap = std::make_unique<CBitmap>();
    if (bitmap->Create(side, side, PIXEL_KIND_555, nullptr, 1, 0) != nullptr || !bitmap->GetBitsHandle())
        return nullptr;

    // The tile records as the game's map holds them: the code with its path
    // class in bits 17 and 18. They are made here rather than by the terrain
    // code's expansion, which also resets the vertex grid of the map in play.
    const int water = QuorGetWaterTerrainCnt();
    std::vector<std::uint32_t> records(count * 2, 0);
    for (std::size_t n = 0; n < count; ++n) {
        const WORD code = LoadLE16(codes.data() + n * 2);
        // The second word of the record stays 0. AverageBlock does not look at the path class, so
        // it leaves the colours unchanged.
        records[n * 2] = std::uint32_t(code) | std::uint32_t(ClassifyTileCode(code, water)) << 17;
    }
    std::vector<WORD> pixels(std::size_t(side) * std::size_t(side));
    BuildMinimap(records.data(), pixels.data(), mapSide, mapSide, side, side);

    auto* bits = static_cast<BYTE*>(LockHandle(bitmap->GetBitsHandle()));
    if (!bits)
        return nullptr;
    for (int y = 0; y < side; ++y) {
        // Rows are placed through RowOffset because the bitmap's row layout need not match the
        // tightly packed pixel array.
        BYTE* row = bits + bitmap->RowOffset(y);
        for (int x = 0; x < side; ++x)
            StoreLE16(row + 2 * x, pixels[std::size_t(y) * std::size_t(side) + std::size_t(x)]);
    }
    UnlockHandle(bitmap->GetBitsHandle());
    return bitmap.release();
}
