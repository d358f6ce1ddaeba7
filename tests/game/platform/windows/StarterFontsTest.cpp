// The fonts of the starter content, loaded as the game loads them and drawn.
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/platform/windows/AAFont.h"
#include "game/platform/windows/RenderCache.h"
#include "tests/game/platform/gamedata/StarterContent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Opens a font file and hands it to a new anti-aliased font's Load, as the
// interface's start-up does.
std::unique_ptr<CAAFont> LoadAAFont(const char* path) {
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &err));
    if (!file)
        return nullptr;
    auto font = std::make_unique<CAAFont>();
    if (font->Load(file.get()) != nullptr)
        return nullptr;
    return font;
}

// Draws the text in white on black and counts the pixels it changed, checking that none lies
// outside the text's measured box.
int DrawAndCount(CBMPFont& font, const char* text) {
    const int width = font.GetTextWidth(text, -1);
    CBitmap surface;
    surface.Create(width + 20, font.GetHeight() + 10, PIXEL_KIND_565, nullptr, 1, 0);
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            surface.PutPixel(x, y, 0);
    {
        CMemoryDC dc(&surface);
        const TColorRGB white = MakeColorRGB(255, 255, 255);
        font.DrawTextColoured(&dc, 10, 5, text, -1, &white, 1);
    }
    int changed = 0;
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            if (surface.GetPixel(x, y) != 0) {
                ++changed;
                EXPECT_GE(x, 10);
                EXPECT_LT(x, 10 + width);
                EXPECT_GE(y, 5);
                EXPECT_LT(y, 5 + font.GetHeight());
            }
    return changed;
}

TEST(StarterFontsTest, TheGameFontsLoadAndDrawText) {
    CStarterContent content;
    ASSERT_TRUE(content.Start());
    ASSERT_EQ(CreateRenderCache(), nullptr);

    std::unique_ptr<CBMPFont> small(LoadFont("LOCAL\\FONTS\\small.fnt"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetHeight(), 10);
    EXPECT_GT(DrawAndCount(*small, "Gold: 120"), 40);

    const char* const names[] = {"LOCAL\\FONTS\\Arial10_aa.fnt", "LOCAL\\FONTS\\Arial12B_aa.fnt",
                                 "LOCAL\\FONTS\\Arial14B_aa.fnt", "LOCAL\\FONTS\\cgb_22b.fnt"};
    int previous = 0;
    for (const char* name : names) {
        std::unique_ptr<CAAFont> font = LoadAAFont(name);
        ASSERT_NE(font, nullptr) << name;
        // Each is larger than the one before, and the title font the largest.
        EXPECT_GT(font->GetHeight(), previous) << name;
        previous = font->GetHeight();
        EXPECT_GT(font->GetTextWidth("Gold: 120", -1), font->GetTextWidth("Gold", -1)) << name;
        EXPECT_EQ(font->GetTransparent(), 0u) << name;
        EXPECT_GT(DrawAndCount(*font, "Gold: 120"), 40) << name;
    }
    EXPECT_GE(previous, 24);
    DestroyRenderCache();
}

} // namespace
