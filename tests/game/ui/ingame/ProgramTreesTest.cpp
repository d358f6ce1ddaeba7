// The real program (headless, as main starts it) on a saved game of each
// starter map: the battlefield shows the map's trees in their woods, and its
// ground is no one tile repeated over a wide square, and its shores join
// the land beside them.
#include "engine/graphics/Bitmap.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/OSWindow.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"
#include "gamedata/defs/TerrainSets.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTreeField = 0xF800;

// The view's part of the frame, pixel by pixel, row by row.
struct TViewPicture {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

TViewPicture Capture(const CGameView& view) {
    TViewPicture picture;
    CBitmap* frame = GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
    if (!frame)
        return picture;
    const TRect& r = view.Rect();
    picture.left = r.left;
    picture.top = r.top;
    picture.width = r.right - r.left + 1;
    picture.height = r.bottom - r.top + 1;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            picture.pixels.push_back(static_cast<std::uint32_t>(frame->GetPixel(x, y)));
    return picture;
}

// What one map showed: the tree cells in the view, the pixels that changed
// when the trees were taken away, and the share of the commonest cell
// picture in the most repetitive square of 8 x 8 cells.
struct TMapLook {
    bool shown = false;
    int treeCells = 0;
    int treePixels = 0;
    int squares = 0;
    int worstRepeats = 0;
};

class ProgramTreesTest : public CProgramRunTest {
protected:
    // Plays the saved game of `map` and looks at its thickest wood.
    TMapLook Look(const char* map) {
        TMapLook look;
        const std::string save = SaveStartedMap(m_folder.Dir() + "start.wsv", map, 20);
        EXPECT_FALSE(save.empty()) << map;
        if (save.empty())
            return look;
        int frames = 0;
        int stage = 0;
        TViewPicture withTrees;
        int originX = 0, originY = 0;
        const int run = Run("\"" + save + "\"", [&] {
            CGameView* view = GetGameView();
            if (!view || !GetGameSessionState().gameExists)
                return false;
            ++frames;
            const int size = GetMapSize();
            const std::uint32_t threshold = GetPlatformServices().GetTreeThreshold();
            auto isTree = [&](int x, int y) {
                const TMapCell* cell = GetMapCell(x, y);
                return cell && ((cell->word & kTreeField) >> 11) > threshold;
            };
            if (stage == 0 && frames >= 5) {
                // The whole map explored for the local player, and the view
                // over the square of 16 cells holding the most trees.
                for (int y = 0; y <= size; ++y)
                    for (int x = 0; x <= size; ++x)
                        SetSightCorner(x, y, GetSightCorner(x, y) | kExploredBits);
                int best = -1, bestX = 0, bestY = 0;
                for (int by = 0; by + 16 <= size; by += 4)
                    for (int bx = 0; bx + 16 <= size; bx += 4) {
                        int count = 0;
                        for (int y = by; y < by + 16; ++y)
                            for (int x = bx; x < bx + 16; ++x)
                                count += isTree(x, y) ? 1 : 0;
                        if (count > best) {
                            best = count;
                            bestX = bx;
                            bestY = by;
                        }
                    }
                view->ScrollTo((bestX + 8) * 32, (bestY + 8) * 32, true, true);
                view->RefreshBlocks();
                view->InvalidateMapRect(
                    TShortRect{0, 0, std::int16_t(size * 32 - 1), std::int16_t(size * 32 - 1)});
                stage = 1;
                frames = 0;
                return false;
            }
            if (stage == 1 && frames >= 5) {
                withTrees = Capture(*view);
                originX = view->GetOriginX();
                originY = view->GetOriginY();
                const int firstX = originX / 32, firstY = originY / 32;
                for (int y = firstY; y <= firstY + withTrees.height / 32; ++y)
                    for (int x = firstX; x <= firstX + withTrees.width / 32; ++x)
                        look.treeCells += isTree(x, y) ? 1 : 0;
                // The same place with no tree standing.
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        if (TMapCell* cell = GetMapCell(x, y))
                            cell->word &= ~kTreeField;
                view->RefreshBlocks();
                view->InvalidateMapRect(
                    TShortRect{0, 0, std::int16_t(size * 32 - 1), std::int16_t(size * 32 - 1)});
                stage = 2;
                frames = 0;
                return false;
            }
            if (stage == 2 && frames >= 5) {
                const TViewPicture without = Capture(*view);
                look.shown = !withTrees.pixels.empty() && without.pixels.size() == withTrees.pixels.size() &&
                             view->GetOriginX() == originX && view->GetOriginY() == originY;
                if (!look.shown)
                    return true;
                for (std::size_t i = 0; i < without.pixels.size(); ++i)
                    look.treePixels += without.pixels[i] != withTrees.pixels[i] ? 1 : 0;
                // The bare ground, in squares of 8 x 8 whole cells of the map.
                const int firstX = (originX + 31) / 32, firstY = (originY + 31) / 32;
                for (int sy = firstY; (sy + 8) * 32 - originY <= without.height; sy += 8)
                    for (int sx = firstX; (sx + 8) * 32 - originX <= without.width; sx += 8) {
                        std::map<std::vector<std::uint32_t>, int> seen;
                        int most = 0;
                        for (int cy = sy; cy < sy + 8; ++cy)
                            for (int cx = sx; cx < sx + 8; ++cx) {
                                std::vector<std::uint32_t> cell;
                                for (int y = 0; y < 32; ++y)
                                    for (int x = 0; x < 32; ++x)
                                        cell.push_back(
                                            without.At(cx * 32 - originX + x, cy * 32 - originY + y));
                                most = std::max(most, ++seen[cell]);
                            }
                        ++look.squares;
                        look.worstRepeats = std::max(look.worstRepeats, most);
                    }
                return true;
            }
            return false;
        });
        EXPECT_EQ(run, 0) << map;
        return look;
    }

    CTempFolder m_folder;
};

TEST_F(ProgramTreesTest, EveryStarterMapShowsItsTreesOnAVariedGround) {
    for (const char* map : {"Two Camps", "Four Fords", "Eight Realms", "Two Isles"}) {
        SCOPED_TRACE(map);
        const TMapLook look = Look(map);
        ASSERT_TRUE(look.shown);
        // A wood is in view, and every tree in it shows: a tree's picture
        // and shadow cover hundreds of pixels, less where trees overlap.
        EXPECT_GE(look.treeCells, 10);
        EXPECT_GE(look.treePixels, look.treeCells * 150);
        // No square of 8 x 8 cells is one tile repeated: the commonest cell
        // picture covers at most a quarter of any square.
        EXPECT_GT(look.squares, 0);
        EXPECT_LE(look.worstRepeats, 16);
    }
}

// The shore of the lake of "Two Camps": each cell where water meets land is
// drawn through its transition mask, the land side showing the land's own
// ground at the cell's place in it, so that it joins the plain land beside
// it without a seam.
TEST_F(ProgramTreesTest, ShoreCellsShowTheLandAtItsPlaceInTheGround) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "lake.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    int frames = 0;
    bool scrolled = false;
    int shoreCells = 0, joinedCells = 0, keyed = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists)
                          return false;
                      const int size = GetMapSize();
                      if (!scrolled) {
                          for (int y = 0; y <= size; ++y)
                              for (int x = 0; x <= size; ++x)
                                  SetSightCorner(x, y, GetSightCorner(x, y) | kExploredBits);
                          view->ScrollTo(size / 2 * 32, size / 2 * 32, true, true);
                          view->RefreshBlocks();
                          view->InvalidateMapRect(
                              TShortRect{0, 0, std::int16_t(size * 32 - 1), std::int16_t(size * 32 - 1)});
                          scrolled = true;
                          return false;
                      }
                      if (++frames < 10)
                          return false;
                      const TLoadedTerrain* set = GetLoadedTerrain();
                      CBitmap* frame = GetProgramState().window->GetBackBitmap();
                      const TRect& r = view->Rect();
                      for (int y = 0; y < size; ++y)
                          for (int x = 0; x < size; ++x) {
                              const std::uint32_t word = GetMapCell(x, y)->word;
                              const int a = (word >> 7) & 7, b = (word >> 4) & 7;
                              const int left = r.left + x * 32 - view->GetOriginX();
                              const int top = r.top + y * 32 - view->GetOriginY();
                              if ((word & 0x400) || a >= set->water || b < set->water || left < r.left ||
                                  top < r.top || left + 32 > r.right || top + 32 > r.bottom)
                                  continue;
                              const CBitmap* sheet = set->table[a][b].tile.pBitmap;
                              const TTerrainTransition& land = set->table[b][b];
                              if (!sheet || !land.tile.pBitmap)
                                  continue;
                              ++shoreCells;
                              const std::int32_t green = sheet->GetKind() == PIXEL_KIND_565 ? 0x07C0 : 0x03E0;
                              int greens = 0, same = 0;
                              for (int j = 0; j < 32; ++j)
                                  for (int i = 0; i < 32; ++i) {
                                      if (sheet->GetPixel(i, int(word & 15) * 32 + j) != green)
                                          continue;
                                      ++greens;
                                      same += frame->GetPixel(left + i, top + j) ==
                                                      land.tile.pBitmap->GetPixel(
                                                          (x % std::max(1, land.cols)) * 32 + i,
                                                          (y % std::max(1, land.rows)) * 32 + j)
                                                  ? 1
                                                  : 0;
                                  }
                              keyed += greens;
                              // Trees and animals may stand over a few cells.
                              if (greens > 0 && same * 10 >= greens * 9)
                                  ++joinedCells;
                          }
                      return true;
                  }),
              0);
    EXPECT_GE(shoreCells, 10);
    EXPECT_GT(keyed, 0);
    EXPECT_GE(joinedCells * 4, shoreCells * 3) << joinedCells << " of " << shoreCells;
}

} // namespace
