#include "mapeditor/resources/EditorResources.h"

#include "compat/mfc/App.h"
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/Startup.h"
#include "mapeditor/resources/MapEditorResourceIds.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

// A 32 x 32 picture of 0xAARRGGBB pixels, transparent where nothing is drawn.
struct TIconPicture {
    static constexpr int kSize = 32;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kSize * kSize, 0);

    void Fill(int x, int y, int w, int h, std::uint32_t colour) {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                if (row >= 0 && row < kSize && column >= 0 && column < kSize)
                    pixels[static_cast<std::size_t>(row) * kSize + column] = colour;
    }
    // The outline of a rectangle whose right and bottom edges lie at x + w
    // and y + h.
    void Frame(int x, int y, int w, int h, std::uint32_t colour) {
        Fill(x, y, w + 1, 1, colour);
        Fill(x, y + h, w + 1, 1, colour);
        Fill(x, y, 1, h + 1, colour);
        Fill(x + w, y, 1, h + 1, colour);
    }
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// The map editor's program icon: a green map square with a grid and a flag.
TIconPicture MapEditorIcon() {
    TIconPicture p;
    p.Fill(2, 2, 28, 28, Rgb(64, 128, 48));
    for (int i = 2; i <= 30; i += 7) {
        p.Fill(i, 2, 1, 29, Rgb(32, 80, 24));
        p.Fill(2, i, 29, 1, Rgb(32, 80, 24));
    }
    p.Fill(19, 8, 2, 17, Rgb(96, 64, 32));
    p.Fill(21, 8, 7, 5, Rgb(200, 32, 32));
    return p;
}

// The campaign editor's program icon: a stack of three map sheets.
TIconPicture CampaignEditorIcon() {
    TIconPicture p;
    const std::uint32_t colours[] = {Rgb(48, 96, 40), Rgb(64, 128, 48), Rgb(88, 160, 64)};
    for (int i = 0; i < 3; ++i) {
        p.Fill(2 + i * 4, 2 + i * 4, 20, 20, colours[i]);
        p.Frame(2 + i * 4, 2 + i * 4, 19, 19, Rgb(0, 0, 0));
    }
    return p;
}

// The select tool's cursors: an arrow with its hot spot at the tip, and a
// sign beside it that says what a press does.
TIconPicture ArrowCursor() {
    TIconPicture p;
    for (int row = 0; row < 16; ++row) {
        const int width = row < 11 ? row + 1 : 16 - row;
        p.Fill(0, row, width + 1, 1, Rgb(0, 0, 0));
        if (width > 1)
            p.Fill(1, row, width - 1, 1, Rgb(255, 255, 255));
    }
    return p;
}

TIconPicture MoveCursor() {
    TIconPicture p = ArrowCursor();
    p.Fill(20, 14, 11, 3, Rgb(0, 0, 0));
    p.Fill(24, 10, 3, 11, Rgb(0, 0, 0));
    p.Fill(21, 15, 9, 1, Rgb(255, 255, 255));
    p.Fill(25, 11, 1, 9, Rgb(255, 255, 255));
    return p;
}

TIconPicture CopyCursor() {
    TIconPicture p = ArrowCursor();
    p.Fill(18, 12, 12, 12, Rgb(0, 0, 0));
    p.Fill(19, 13, 10, 10, Rgb(255, 255, 255));
    p.Fill(21, 17, 6, 2, Rgb(0, 0, 0));
    p.Fill(23, 15, 2, 6, Rgb(0, 0, 0));
    return p;
}

TIconPicture OverSelectedCursor() {
    TIconPicture p = ArrowCursor();
    p.Frame(18, 14, 10, 10, Rgb(0, 0, 0));
    p.Frame(19, 15, 8, 8, Rgb(255, 255, 255));
    return p;
}

TIconPicture BandCursor(bool additive) {
    TIconPicture p;
    p.Fill(15, 4, 1, 23, Rgb(0, 0, 0));
    p.Fill(4, 15, 23, 1, Rgb(0, 0, 0));
    for (int i = 18; i < 31; i += 3) {
        p.Fill(i, 18, 2, 1, Rgb(0, 0, 0));
        p.Fill(18, i, 1, 2, Rgb(0, 0, 0));
    }
    if (additive) {
        p.Fill(22, 24, 7, 1, Rgb(0, 0, 0));
        p.Fill(25, 21, 1, 7, Rgb(0, 0, 0));
    }
    return p;
}

// The relation icons of a diplomacy change: ally (two joined hands), neutral
// (a level bar) and enemy (crossed blades); and the three shares: vision (an
// eye), resources (a gold heap) and units (two figures).
void RegisterRelationIcons() {
    const int size = TIconPicture::kSize;
    TIconPicture ally;
    ally.Fill(4, 14, 12, 5, Rgb(40, 150, 40));
    ally.Fill(16, 14, 12, 5, Rgb(30, 110, 30));
    ally.Fill(13, 12, 6, 9, Rgb(230, 190, 150));
    mfc::RegisterIcon(296, size, size, ally.pixels);
    TIconPicture neutral;
    neutral.Fill(4, 14, 24, 4, Rgb(200, 170, 40));
    neutral.Frame(3, 13, 25, 5, Rgb(0, 0, 0));
    mfc::RegisterIcon(301, size, size, neutral.pixels);
    TIconPicture enemy;
    for (int i = 4; i < 28; ++i) {
        enemy.Fill(i, i, 3, 3, Rgb(200, 30, 30));
        enemy.Fill(31 - i - 3, i, 3, 3, Rgb(160, 20, 20));
    }
    mfc::RegisterIcon(302, size, size, enemy.pixels);
    TIconPicture vision;
    vision.Fill(4, 12, 24, 8, Rgb(255, 255, 255));
    vision.Frame(4, 12, 23, 7, Rgb(0, 0, 0));
    vision.Fill(13, 12, 6, 8, Rgb(40, 80, 200));
    vision.Fill(15, 14, 2, 4, Rgb(0, 0, 0));
    mfc::RegisterIcon(305, size, size, vision.pixels);
    TIconPicture resources;
    resources.Fill(6, 20, 20, 6, Rgb(220, 180, 30));
    resources.Fill(10, 15, 12, 5, Rgb(240, 200, 50));
    resources.Fill(14, 11, 4, 4, Rgb(250, 220, 80));
    mfc::RegisterIcon(300, size, size, resources.pixels);
    TIconPicture units;
    for (const int x : {6, 18}) {
        units.Fill(x + 2, 5, 4, 4, Rgb(230, 190, 150));
        units.Fill(x, 10, 8, 10, Rgb(50, 70, 170));
        units.Fill(x + 1, 20, 2, 7, Rgb(60, 40, 20));
        units.Fill(x + 5, 20, 2, 7, Rgb(60, 40, 20));
    }
    mfc::RegisterIcon(304, size, size, units.pixels);
}

// The object palette's tab pictures, 16 x 16 each, side by side on silver
// (the list's transparent colour): terrain (grass, sand and water), a
// building (a house under a red roof), a unit (a figure) and an item (a
// chest with a gold lock).
void RegisterPaletteTabs() {
    constexpr int kSide = 16;
    constexpr int kTabs = 4;
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(kSide * kTabs * kSide), Rgb(192, 192, 192));
    auto fill = [&strip](int tab, int x, int y, int w, int h, std::uint32_t colour) {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                if (row >= 0 && row < kSide && column >= 0 && column < kSide)
                    strip[static_cast<std::size_t>(row) * kSide * kTabs + tab * kSide + column] = colour;
    };
    // Terrain: grass above, sand below a ragged line, a pool of water.
    fill(0, 1, 1, 14, 14, Rgb(70, 140, 52));
    for (int x = 1; x < 15; ++x)
        fill(0, x, 9 + (x % 3 == 0 ? 1 : 0), 1, 6 - (x % 3 == 0 ? 1 : 0), Rgb(208, 188, 120));
    fill(0, 3, 3, 6, 3, Rgb(52, 110, 168));
    fill(0, 4, 2, 4, 5, Rgb(52, 110, 168));
    // Building: walls, a roof in steps, a door.
    fill(1, 3, 8, 10, 7, Rgb(220, 200, 160));
    for (int i = 0; i < 6; ++i)
        fill(1, 2 + i, 7 - i, 12 - 2 * i, 1, Rgb(180, 40, 32));
    fill(1, 7, 11, 3, 4, Rgb(96, 64, 32));
    fill(1, 3, 14, 10, 1, Rgb(64, 48, 32));
    // Unit: head, body, arms and legs.
    fill(2, 6, 1, 4, 4, Rgb(230, 190, 150));
    fill(2, 5, 5, 6, 6, Rgb(50, 70, 170));
    fill(2, 3, 6, 2, 4, Rgb(50, 70, 170));
    fill(2, 11, 6, 2, 4, Rgb(50, 70, 170));
    fill(2, 5, 11, 2, 4, Rgb(60, 40, 20));
    fill(2, 9, 11, 2, 4, Rgb(60, 40, 20));
    // Item: a chest with a lid, a band and a lock.
    fill(3, 2, 5, 12, 9, Rgb(140, 90, 40));
    fill(3, 2, 5, 12, 3, Rgb(110, 70, 30));
    fill(3, 2, 8, 12, 1, Rgb(220, 180, 40));
    fill(3, 7, 7, 2, 3, Rgb(240, 210, 60));
    fill(3, 2, 13, 12, 1, Rgb(64, 40, 16));
    mfc::RegisterBitmap(IDB_PALETTE_TABS, kSide * kTabs, kSide, strip);
}

void RegisterSelectCursors() {
    const int size = TIconPicture::kSize;
    mfc::RegisterCursor(326, size, size, CopyCursor().pixels, 0, 0);
    mfc::RegisterCursor(327, size, size, MoveCursor().pixels, 0, 0);
    mfc::RegisterCursor(329, size, size, OverSelectedCursor().pixels, 0, 0);
    mfc::RegisterCursor(330, size, size, BandCursor(true).pixels, 15, 15);
    mfc::RegisterCursor(332, size, size, BandCursor(false).pixels, 15, 15);
}

} // namespace

bool LoadEditorResources(const std::string& programFolder, std::string& error) {
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kEditorResourceFile;
    if (!mfc::AfxGetResourceBundle().Load(path, error))
        return false;
    mfc::RegisterIcon(128, TIconPicture::kSize, TIconPicture::kSize, MapEditorIcon().pixels);
    mfc::RegisterIcon(102, TIconPicture::kSize, TIconPicture::kSize, CampaignEditorIcon().pixels);
    RegisterSelectCursors();
    RegisterRelationIcons();
    RegisterPaletteTabs();
    return true;
}

bool StartEditorEngine(const char* programName, TEditorEngineStart& start) {
    try {
        if (TError err = QuorInitFileSystem())
            start.engineError = err;
        else
            start.fileSystemStarted = true;
    } catch (const std::exception& e) {
        start.engineError = e.what();
    }
    std::string folder = QuorGetExePath();
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    start.programFolder = folder;
    std::string error;
    if (!LoadEditorResources(folder, error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return false;
    }
    return true;
}
