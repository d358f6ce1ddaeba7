// The crusade anchor: one per kingdom and its crusade numbers, the cells
// its crusaders may appear on (clipped at the map's edges, plain land within
// the height limit), bringing exactly 20 crusaders bound to it, its end when
// the last of them dies after all came, the selection of its crusaders, its
// placement next to a cathedral and the placing event, and its fields kept
// through a save mid-life (so that it still ends and its kingdom may crusade
// again).
#include "game/units/CrusadeAnchor.h"

#include "gamedata/defs/OrderDefs.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/game/units/CreatureWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint16_t kCathedralKind = 55;
constexpr std::uint32_t kWater = 0x40000;

class CrusadeAnchorTest : public CCreatureWorldTest {
protected:
    void SetUp() override {
        CCreatureWorldTest::SetUp();
        units.classes[kKindCrusadeAnchor] = [] { return new (std::nothrow) CWCrusadeanchor(); };
        InstallCrusadeAnchorServices();
    }
    void TearDown() override {
        CCreatureWorldTest::TearDown();
        SetCrusadeServices(nullptr);
    }

    CWCrusadeanchor* Anchor(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        return dynamic_cast<CWCrusadeanchor*>(Create(kKindCrusadeAnchor, x, y, kingdom));
    }
    // Every crusader on the map that follows the anchor.
    static std::vector<CWCrusader*> CrusadersOf(const CWVisualObject& anchor) {
        std::vector<CWCrusader*> found;
        for (std::uint32_t h = 1; h <= GetHighestHandleInUse(); ++h) {
            auto* crusader = dynamic_cast<CWCrusader*>(GetObjectByHandle(static_cast<TObjectHandle>(h)));
            if (crusader && crusader->crusadeAnchor == anchor.GetHandle())
                found.push_back(crusader);
        }
        return found;
    }
    // Only the cells of the rectangle stay plain land; the rest becomes
    // water.
    static void KeepLandOnly(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                if (x < left || x > right || y < top || y > bottom)
                    GetMapCell(x, y)->word = (GetMapCell(x, y)->word & ~kCellLayerMask) | kWater;
    }
};

TEST_F(CrusadeAnchorTest, AKingdomHoldsOneAnchorAtATimeAndNumbersItsCrusades) {
    CWCrusadeanchor* first = Anchor(30, 30);
    ASSERT_NE(first, nullptr);
    TKingdom* record = GetKingdom(1);
    EXPECT_EQ(record->crusadeAnchor, first->GetHandle());
    EXPECT_EQ(first->GetCrusadeNumber(), 1);
    EXPECT_EQ(first->GetCrusadersToCome(), 20);
    EXPECT_EQ(first->GetCrusadersAlive(), 0);
    ASSERT_NE(first->GetTrialCrusader(), nullptr);
    EXPECT_EQ(first->GetTrialCrusader()->GetHandle(), 0);
    // The anchor marks its cell and is found there.
    EXPECT_NE(GetMapCell(30, 30)->word & 0x1000000, 0u);
    EXPECT_EQ(FindObjectAtCell(TShortPoint{30, 30}, FilterFlagsAny, kObjSelectable, 0), first);

    EXPECT_EQ(Anchor(40, 40), nullptr);
    EXPECT_EQ(record->crusadeAnchor, first->GetHandle());
    // Another kingdom has its own.
    CWCrusadeanchor* other = Anchor(10, 50, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetCrusadeNumber(), 1);

    DestroyObject(first);
    EXPECT_EQ(record->crusadeAnchor, 0);
    EXPECT_EQ(GetMapCell(30, 30)->word & 0x1000000, 0u);
    CWCrusadeanchor* second = Anchor(40, 40);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCrusadeNumber(), 2);

    // The panel: the count of crusaders alive and the title with the number.
    std::uint8_t info[kObjectInfoSize];
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(second->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(info)), 0u);
    CObjectInfoReader reader(info);
    EXPECT_STREQ(reader.GetValueText(0), "0");
    const std::string title = reader.GetName(0);
    EXPECT_EQ(title.substr(title.size() - 3), " II");
    EXPECT_EQ(reader.GetHealth(), 0);
}

TEST_F(CrusadeAnchorTest, CandidateCellsArePlainLandAroundTheAnchorClippedToTheMap) {
    struct TCase {
        const char* label;
        std::int16_t x;
        std::int16_t y;
        std::size_t cells;
    };
    const TCase cases[] = {
        {"inside", 30, 30, 15 * 15},
        {"top-left corner", 2, 3, 10 * 11},
        {"lower-right corner", 63, 63, 8 * 8},
        {"left edge", 0, 30, 8 * 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CWCrusadeanchor* anchor = Anchor(c.x, c.y);
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->GetCandidates().size(), c.cells);
        const std::uint32_t firstCell = anchor->GetCandidates().front();
        EXPECT_EQ(firstCell & 0xFFFF, static_cast<std::uint32_t>(std::max(c.x - 7, 0)));
        EXPECT_EQ(firstCell >> 16, static_cast<std::uint32_t>(std::max(c.y - 7, 0)));
        DestroyObject(anchor);
    }

    // Water is left out, and so is a cell above the height limit unless its
    // height is waived.
    SetMapHeightLimit(3);
    GetMapCell(30, 30)->word = (GetMapCell(30, 30)->word & ~kCellLayerMask) | kWater;
    GetMapCell(31, 30)->word |= 4u << kCellHeightShift;
    GetMapCell(32, 30)->word |= (4u << kCellHeightShift) | kCellHeightWaived;
    GetMapCell(33, 30)->word |= 3u << kCellHeightShift;
    CWCrusadeanchor* anchor = Anchor(31, 31);
    ASSERT_NE(anchor, nullptr);
    const auto& cells = anchor->GetCandidates();
    EXPECT_EQ(cells.size(), 15u * 15u - 2u);
    auto has = [&cells](std::uint32_t x, std::uint32_t y) {
        return std::find(cells.begin(), cells.end(), (y << 16) | x) != cells.end();
    };
    EXPECT_FALSE(has(30, 30));
    EXPECT_FALSE(has(31, 30));
    EXPECT_TRUE(has(32, 30));
    EXPECT_TRUE(has(33, 30));
    SetMapHeightLimit(0);
}

TEST_F(CrusadeAnchorTest, ItBringsTwentyCrusadersAndEndsWhenTheLastOfThemDies) {
    CWCrusadeanchor* anchor = Anchor(30, 30);
    ASSERT_NE(anchor, nullptr);
    const TObjectHandle handle = anchor->GetHandle();
    RunFor(400);
    EXPECT_TRUE(CrusadersOf(*anchor).empty());
    // 225 free cells give up to 57 tries a summons: all 20 come at once, and
    // no more ever.
    RunFor(100);
    EXPECT_EQ(anchor->GetCrusadersToCome(), 0);
    EXPECT_EQ(anchor->GetCrusadersAlive(), 20);
    RunFor(2000);
    std::vector<CWCrusader*> crusaders = CrusadersOf(*anchor);
    ASSERT_EQ(crusaders.size(), 20u);
    for (CWCrusader* crusader : crusaders) {
        EXPECT_EQ(crusader->kingdom, 1);
        EXPECT_LE(std::abs(crusader->tileX - 30), 7);
        EXPECT_LE(std::abs(crusader->tileY - 30), 7);
    }

    // Its order selects them all, and nothing else.
    CWCrusader* stranger = Make<CWCrusader>(kKindCrusader, 5, 5);
    ASSERT_NE(stranger, nullptr);
    view.selected.push_back(stranger);
    tagOrderDef order;
    std::memset(&order, 0, sizeof order);
    std::strncpy(order.action, "select_crusaders", sizeof order.action - 1);
    anchor->UsePower(&order);
    EXPECT_EQ(view.selected.size(), 20u);
    for (CWVisualObject* selected : view.selected)
        EXPECT_EQ(dynamic_cast<CWCrusader*>(selected)->crusadeAnchor, handle);

    // The first 19 deaths leave it standing; the last ends it, and the
    // kingdom may crusade again.
    for (std::size_t i = 0; i + 1 < crusaders.size(); ++i)
        GetCrusadeServices().LeaveCrusade(*anchor, *crusaders[i]);
    ASSERT_EQ(GetObjectByHandle(handle), anchor);
    EXPECT_EQ(anchor->GetCrusadersAlive(), 1);
    GetCrusadeServices().LeaveCrusade(*anchor, *crusaders.back());
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(GetKingdom(1)->crusadeAnchor, 0);
    EXPECT_NE(Anchor(20, 20), nullptr);
}

TEST_F(CrusadeAnchorTest, ACrusaderDyingBeforeAllCameLeavesTheAnchorStanding) {
    // Two land cells only: one try a summons, one crusader at most.
    KeepLandOnly(29, 30, 31, 30);
    CWCrusadeanchor* anchor = Anchor(30, 30);
    ASSERT_NE(anchor, nullptr);
    ASSERT_EQ(anchor->GetCandidates().size(), 3u);
    RunFor(500);
    EXPECT_LE(anchor->GetCrusadersAlive(), 1);
    RunFor(5000);
    ASSERT_GE(anchor->GetCrusadersAlive(), 1);
    EXPECT_EQ(anchor->GetCrusadersAlive() + anchor->GetCrusadersToCome(), 20);
    const TObjectHandle handle = anchor->GetHandle();
    for (CWCrusader* crusader : CrusadersOf(*anchor))
        GetCrusadeServices().LeaveCrusade(*anchor, *crusader);
    EXPECT_EQ(GetObjectByHandle(handle), anchor);
    EXPECT_EQ(anchor->GetCrusadersAlive(), 0);
    // A removal too many does not wrap the count.
    anchor->RemoveCrusader();
    EXPECT_EQ(GetObjectByHandle(handle), anchor);
    EXPECT_EQ(anchor->GetCrusadersAlive(), 0);
}

TEST_F(CrusadeAnchorTest, ASavedAnchorKeepsItsCrusadeAndEndsAfterALoad) {
    // 27 land cells: up to 7 crusaders a summons, room for all 20.
    KeepLandOnly(26, 29, 34, 31);
    CWCrusadeanchor* anchor = Anchor(30, 30);
    ASSERT_NE(anchor, nullptr);
    const TObjectHandle handle = anchor->GetHandle();
    RunFor(600);
    const std::uint16_t alive = anchor->GetCrusadersAlive();
    const std::uint16_t toCome = anchor->GetCrusadersToCome();
    ASSERT_GT(alive, 0);
    ASSERT_GT(toCome, 0);
    const std::vector<std::uint32_t> cells = anchor->GetCandidates();
    const std::vector<std::uint8_t> saved = SaveWorld();

    ASSERT_EQ(Reload(saved), kLoadOk);
    auto* loaded = dynamic_cast<CWCrusadeanchor*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCrusadersAlive(), alive);
    EXPECT_EQ(loaded->GetCrusadersToCome(), toCome);
    EXPECT_EQ(loaded->GetCrusadeNumber(), 1);
    EXPECT_EQ(loaded->GetCandidates(), cells);
    EXPECT_EQ(GetKingdom(1)->crusadeAnchor, handle);
    EXPECT_EQ(CrusadersOf(*loaded).size(), alive);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), saved);

    // It goes on bringing crusaders (its trial crusader made again) until
    // all came, and ends with the last of them.
    RunFor(30000);
    EXPECT_EQ(loaded->GetCrusadersToCome(), 0);
    EXPECT_EQ(loaded->GetCrusadersAlive(), 20);
    EXPECT_NE(GetMapCell(30, 30)->word & 0x1000000, 0u);
    for (CWCrusader* crusader : CrusadersOf(*loaded))
        GetCrusadeServices().LeaveCrusade(*loaded, *crusader);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(GetKingdom(1)->crusadeAnchor, 0);
    // Its cell and the object hash forget it, as they do without a load.
    EXPECT_EQ(GetMapCell(30, 30)->word & 0x1000000, 0u);
    EXPECT_EQ(FindObjectAtCell(TShortPoint{30, 30}, FilterFlagsAny, kObjSelectable, 0), nullptr);

    // A record cut short, or one with more crusaders to come than a crusade
    // has, is refused.
    const std::vector<std::uint8_t> tail = {
        static_cast<std::uint8_t>(alive), 0, static_cast<std::uint8_t>(toCome), 0, 1, 0};
    EXPECT_NE(Reload(CutChunkEndingWith(saved, tail)), kLoadOk);
    std::vector<std::uint8_t> bad = saved;
    std::size_t n = 0, offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunkEndingWith(bad, kSaveTypeGameObject, tail, n, offset, size));
    bad[offset + size - 4] = 21;
    EXPECT_NE(Reload(bad), kLoadOk);
}

TEST_F(CrusadeAnchorTest, ItIsPlacedNextToACathedralOfItsKingdom) {
    CWCrusadeanchor* anchor = Anchor(30, 30);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->CanPlaceAt(30, 30, 0), 0u);
    anchor->OnEvent(kEventPlaceAnchor, 0, 0);
    EXPECT_TRUE(session.createCommands.empty());

    CWVisualObject* far = Create(kCathedralKind, 55, 55, 1);
    CWVisualObject* foreign = Create(kCathedralKind, 35, 35, 2);
    ASSERT_TRUE(far && foreign);
    AddKingdomObject(far, 1);
    AddKingdomObject(foreign, 2);
    EXPECT_EQ(anchor->CanPlaceAt(30, 30, 0), 0u);
    CWVisualObject* near = Create(kCathedralKind, 40, 44, 1);
    ASSERT_NE(near, nullptr);
    AddKingdomObject(near, 1);
    EXPECT_NE(anchor->CanPlaceAt(30, 30, 0), 0u);

    anchor->OnEvent(kEventPlaceAnchor, 0, 0);
    ASSERT_EQ(session.createCommands.size(), 1u);
    EXPECT_EQ(session.createCommands[0].classId, kKindCrusadeAnchor);
    EXPECT_EQ(session.createCommands[0].x, 30);
    EXPECT_EQ(session.createCommands[0].y, 30);

    // At the population limit the owner is told instead.
    session.settings.localKingdom = 1;
    TKingdom* record = GetKingdom(1);
    record->population = record->popLimit = record->housingCapacity = 5;
    ASSERT_TRUE(IsPopulationFull(1));
    const std::size_t messages = view.messages.size();
    anchor->OnEvent(kEventPlaceAnchor, 0, 0);
    EXPECT_EQ(session.createCommands.size(), 1u);
    EXPECT_EQ(view.messages.size(), messages + 1);
}

} // namespace
