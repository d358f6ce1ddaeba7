// A building that changes hands is drawn in its new kingdom's colours: in
// the real program on "Eight Realms" (every civilisation's castle twice
// over), each castle is
// converted to another kingdom whose own castle is of its civilisation, and
// its picture's pixels are then those of that kingdom's castle, where before
// they differed in the kingdom colours (its flags and banners).
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryDC.h"
#include "game/platform/display/OSWindow.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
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
    CBitmap* frame = GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
    if (bitmap.Create(w, h, frame ? frame->GetKind() : PIXEL_KIND_565, nullptr, 0, 0))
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

// The pixels of a picture that its drawing covered.
std::size_t DrawnPixels(const std::vector<std::int32_t>& pixels) {
    std::size_t drawn = 0;
    for (std::int32_t p : pixels)
        drawn += p != 0x0821 ? 1 : 0;
    return drawn;
}

class ConvertedBuildingTest : public CProgramClockTest {};

TEST_F(ConvertedBuildingTest, AConvertedCastleShowsItsNewKingdomsColoursForEveryCivilisation) {
    // The game of eight players, started headless and saved for the program.
    CTempFolder folder;
    const std::string start = folder.Dir() + "realms.wsv";
    {
        CHeadlessGame game(8);
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Eight Realms"), 0);
        game.RunTicks(2);
        ASSERT_EQ(game.SaveGame(start), 0u);
    }
    struct TLook {
        std::uint32_t from = 0, to = 0;
        std::uint8_t race = 0;
        bool differedBefore = false;
        bool sameAfter = false;
        bool sameIndex = false;
        std::size_t pixels = 0;
    };
    std::vector<TLook> looks;
    int frames = 0;
    const int result = Run("\"" + start + "\"", [&] {
        AdvanceTestClock(50000);
        if (!GetGameSessionState().gameExists || ++frames < 5)
            return false;
        // The first kingdom of each civilisation keeps its castle; a later
        // one of the same civilisation goes over to it.
        std::map<std::uint8_t, std::uint32_t> keeperOf;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> conversions; // (from, to)
        for (std::uint32_t k = 1; k <= 8; ++k) {
            CWVisualObject* castle = CastleOf(k);
            if (!castle)
                continue;
            const auto [keeper, first] = keeperOf.emplace(castle->race, k);
            if (!first)
                conversions.emplace_back(k, keeper->second);
        }
        for (const auto& [from, to] : conversions) {
            CWVisualObject* castle = CastleOf(from);
            CWVisualObject* own = CastleOf(to);
            TLook look;
            look.from = from;
            look.to = to;
            look.race = castle->race;
            // Both in the same frame, so that only the colouring may differ.
            castle->drawState->SetFrame(own->drawState->GetFrameColumn(), own->drawState->GetFrameRow());
            const std::vector<std::int32_t> before = PicturePixels(*castle);
            const std::vector<std::int32_t> theirs = PicturePixels(*own);
            look.pixels = DrawnPixels(theirs);
            look.differedBefore = before.size() == theirs.size() && before != theirs;
            castle->ChangeKingdom(static_cast<std::uint8_t>(to));
            castle->drawState->SetFrame(own->drawState->GetFrameColumn(), own->drawState->GetFrameRow());
            look.sameIndex =
                castle->kingdom == to && castle->drawState->GetModeIndex() == own->drawState->GetModeIndex();
            look.sameAfter = PicturePixels(*castle) == theirs;
            looks.push_back(look);
        }
        return true;
    });
    EXPECT_EQ(result, 0);
    std::map<std::uint8_t, int> civilisations;
    for (const TLook& look : looks) {
        SCOPED_TRACE(testing::Message() << "kingdom " << look.from << " to " << look.to);
        ++civilisations[look.race];
        EXPECT_GT(look.pixels, 100u) << "the castle's picture is drawn";
        EXPECT_TRUE(look.differedBefore) << "two kingdoms' castles differ in their colours";
        EXPECT_TRUE(look.sameIndex);
        EXPECT_TRUE(look.sameAfter) << "the converted castle shows its new kingdom's colours";
    }
    EXPECT_EQ(civilisations.size(), 3u) << "every civilisation's castle is converted";
}

} // namespace
