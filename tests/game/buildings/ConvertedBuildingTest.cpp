// A building that changes hands is drawn in its new kingdom's colours: on
// "Eight Realms" (every civilisation's castle twice over), each castle is
// converted to another kingdom whose own castle is of its civilisation, and
// its picture's pixels are then those of that kingdom's castle, where before
// they differed in the kingdom colours (its flags and banners).
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryDC.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The castle of a kingdom (the first of its buildings of that class).
CWVisualObject* CastleOf(std::uint32_t kingdom) {
    ObjList* buildings = GetKingdomBuildings(kingdom);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* b = buildings ? buildings->First(it) : nullptr; b; b = buildings->Next(it))
        if (b->GetClassId() == kCastleClassId && b->drawState)
            return b;
    return nullptr;
}

// The pixels of a building's picture in its current frame and colouring,
// drawn at the corner of a bitmap of its frame's size.
std::vector<std::int32_t> PicturePixels(CWVisualObject& building) {
    CDefImage* image = building.drawState;
    const tagDrawDef* def = image ? image->GetDrawDef() : nullptr;
    std::vector<std::int32_t> pixels;
    if (!def || !image->GetWidth() || !image->GetHeight())
        return pixels;
    const int w = image->GetWidth(), h = image->GetHeight();
    CBitmap bitmap;
    if (bitmap.Create(w, h, PIXEL_KIND_565, nullptr, 0, 0))
        return pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.PutPixel(x, y, 0x0821);
    {
        CMemoryDC dc(&bitmap);
        image->Draw(&dc, 0, 0, 32000, 32000, 0, 0);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(bitmap.GetPixel(x, y));
    return pixels;
}

TEST(ConvertedBuildingTest, AConvertedCastleShowsItsNewKingdomsColoursForEveryCivilisation) {
    CHeadlessGame game(8);
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Eight Realms"), 0);
    game.RunTicks(2);
    // The first kingdom of each civilisation keeps its castle; a later one
    // of the same civilisation goes over to it.
    std::map<std::uint8_t, std::uint32_t> keeperOf;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> conversions; // (from, to)
    for (std::uint32_t k = 1; k <= 8; ++k) {
        CWVisualObject* castle = CastleOf(k);
        ASSERT_NE(castle, nullptr) << "kingdom " << k;
        const auto [keeper, first] = keeperOf.emplace(castle->race, k);
        if (!first && conversions.size() < 8)
            conversions.emplace_back(k, keeper->second);
    }
    std::map<std::uint8_t, int> civilisations;
    for (const auto& [from, to] : conversions)
        ++civilisations[CastleOf(from)->race];
    EXPECT_EQ(civilisations.size(), 3u) << "every civilisation's castle is converted";

    for (const auto& [from, to] : conversions) {
        SCOPED_TRACE(testing::Message() << "kingdom " << from << " to " << to);
        CWVisualObject* castle = CastleOf(from);
        CWVisualObject* own = CastleOf(to);
        ASSERT_NE(castle, nullptr);
        ASSERT_NE(own, nullptr);
        // Both in the same frame, so that only the colouring may differ.
        castle->drawState->SetFrame(own->drawState->GetFrameColumn(), own->drawState->GetFrameRow());
        const std::vector<std::int32_t> before = PicturePixels(*castle);
        const std::vector<std::int32_t> theirs = PicturePixels(*own);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.size(), theirs.size());
        EXPECT_NE(before, theirs) << "two kingdoms' castles differ in their colours";

        ASSERT_EQ(castle->ChangeKingdom(static_cast<std::uint8_t>(to)), 1u);
        EXPECT_EQ(castle->kingdom, to);
        castle->drawState->SetFrame(own->drawState->GetFrameColumn(), own->drawState->GetFrameRow());
        EXPECT_EQ(castle->drawState->GetModeIndex(), own->drawState->GetModeIndex());
        EXPECT_EQ(PicturePixels(*castle), theirs);
    }
}

} // namespace
