// The minimap of the running map editor, on Qt's offscreen platform: its
// picture (one pixel per tile, halved on maps wider than 256), the colours
// of cliffs, trees and terrain edges, the objects' dots, the view rectangle
// and how it is kept inside the window, dragging to scroll the map view, and
// the main frame's command and saved position.
#include "compat/mfc/App.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/Wnd.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/MiniMap.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kGrass = 2;
constexpr int kSand = 3;

WORD Pixel(int terrainColour) {
    return MiniMapPixel(QuorGetTrnRGB(terrainColour));
}

WORD Mean(std::initializer_list<tagRGB> colours) {
    return MiniMapPixel(MiniMapMean(colours.begin(), int(colours.size())));
}

class MiniMap : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_all);
        g_bNoMapFileVersion = 0;
        ResetEditState();
        app = std::make_unique<CQuorEditApp>();
        app->SetCommandLine({"-nologo"});
        ASSERT_TRUE(app->InitInstance());
        frame = app->GetMainFrame();
        view = &frame->m_wndView;
        doc = app->GetDocument();
        ASSERT_NE(doc, nullptr);
        view->GetWidget()->resize(800, 600);
        mfc::AfxPumpPendingMessages();
        view->ScrollTo(0, 0, FALSE);
        mini = MainMiniMap();
        ASSERT_NE(mini, nullptr);
        ASSERT_NE(frame->GetMiniMap(), nullptr);
        for (CVisualObj* obj : doc->AllObjects())
            doc->RemoveObject(obj);
    }
    void TearDown() override {
        if (app) {
            if (doc)
                doc->SetModifiedFlag(false);
            if (CMainFrame* f = app->GetMainFrame())
                f->SendMessage(mfc::WM_CLOSE);
            app->ExitInstance();
        }
        mfc::AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    // A grass grid of `size` tiles each way.
    void Grass(int size) {
        CGameMap* grid = doc->GetGameMap();
        grid->SetSize(size + 1, size + 1);
        grid->SetCornerBitsInSquare(0, 0, size + 1, kGrass, 0xFFFF);
        grid->UpdateTilesInRect(0, 0, size, size);
    }
    CVisualObj* Add(const void* data, std::size_t size, WORD classId) {
        TObjRecord rec(size);
        std::memcpy(rec.data(), data, size);
        CVisualObj* obj = CreateMapObject(rec, FindObjectDef(classId, 1));
        EXPECT_NE(obj, nullptr);
        if (obj != nullptr && !doc->AddObject(obj)) {
            delete obj;
            return nullptr;
        }
        return obj;
    }
    CVisualObj* AddUnit(int x, int y, BYTE owner) {
        tagObjCreateData r;
        CreateObjData(r, std::int16_t(x), std::int16_t(y), 3, 1, owner, 0);
        return Add(&r, sizeof r, 3);
    }
    CVisualObj* AddGold(int x, int y) {
        tagResCreateData r;
        CreateObjData(r, std::int16_t(x), std::int16_t(y), 0, 5000, 0, 0, 0);
        return Add(&r, sizeof r, 76);
    }

    CTempFolder temp;
    mfc::CScriptedMessageBoxes boxes;
    std::unique_ptr<CQuorEditApp> app;
    CMainFrame* frame = nullptr;
    CQuorEditView* view = nullptr;
    CQuorEditDoc* doc = nullptr;
    CMiniMapWnd* mini = nullptr;
};

// The colour rule of a tile word: a cliff tile, a tree, one terrain or the
// mean of two; pixels are 15-bit.
TEST_F(MiniMap, TileWordsGiveTheirColours) {
    EXPECT_EQ(MiniMapPixel(tagRGB{0xF8, 0x08, 0x80, 0}), WORD(0x1F | (1 << 5) | (0x10 << 10)));
    struct TCase {
        WORD tile;
        std::vector<int> colours;
    };
    const TCase cases[] = {
        {WORD(0x0400 | (kGrass << 7)), {17}},                 // a cliff piece
        {WORD(0x0400 | 0x0800 | (kGrass << 7)), {17}},        // cliff before tree
        {WORD(0x0800 | (kGrass << 7) | (kGrass << 4)), {16}}, // a tree
        {WORD(0x8000 | (kSand << 7) | (kGrass << 4)), {16}},
        {WORD((kGrass << 7) | (kGrass << 4)), {kGrass}},
        {WORD((kSand << 7) | (kGrass << 4) | 5), {kSand, kGrass}},
    };
    for (const TCase& c : cases) {
        tagRGB out[2];
        ASSERT_EQ(MiniMapTileColours(c.tile, out), int(c.colours.size())) << c.tile;
        for (std::size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(MiniMapPixel(out[i]), Pixel(c.colours[i])) << c.tile;
    }
}

// A map 256 wide is drawn at full size, 257 at half size with the mean of
// each two by two block; terrain edges show the mean of their two terrains.
TEST_F(MiniMap, ThePictureIsHalvedAboveTwoHundredFiftySix) {
    CGameMap* grid = doc->GetGameMap();
    for (int size : {256, 257}) {
        Grass(size);
        // A tree on tile (4, 4) and sand on corner (9, 9).
        grid->SetCornerBits(4, 4, WORD(3 << kCornerTreeShift), kCornerTree);
        grid->SetCornerBits(9, 9, kSand, kCornerTerrain);
        ASSERT_TRUE(mini->Rebuild(*doc));
        const bool halved = size > 256;
        EXPECT_EQ(mini->IsHalved(), halved);
        EXPECT_EQ(mini->Picture().Width(), halved ? size / 2 : size);
        EXPECT_EQ(mini->Picture().Height(), halved ? size / 2 : size);
        tagRGB edge[2];
        ASSERT_EQ(MiniMapTileColours(grid->GetTile(8, 8), edge), 2);
        if (!halved) {
            EXPECT_EQ(mini->PixelAt(0, 0), Pixel(kGrass));
            EXPECT_EQ(mini->PixelAt(255, 255), Pixel(kGrass));
            EXPECT_EQ(mini->PixelAt(4, 4), Pixel(16));
            EXPECT_EQ(mini->PixelAt(8, 8), Mean({edge[0], edge[1]}));
            EXPECT_EQ(mini->PixelAt(9, 9), Mean({edge[0], edge[1]}));
        } else {
            const tagRGB grass = QuorGetTrnRGB(kGrass);
            EXPECT_EQ(mini->PixelAt(0, 0), Pixel(kGrass));
            EXPECT_EQ(mini->PixelAt(127, 127), Pixel(kGrass));
            EXPECT_EQ(mini->PixelAt(2, 2), Mean({QuorGetTrnRGB(16), grass, grass, grass}));
            // Tiles (8, 8), (9, 8), (8, 9) and (9, 9) all touch the sand.
            EXPECT_EQ(mini->PixelAt(4, 4),
                      Mean({edge[0], edge[1], edge[0], edge[1], edge[0], edge[1], edge[0], edge[1]}));
        }
    }
}

// Units show in their owner's colour as 2 by 2 dots (one pixel with dot
// size 1); a gold deposit added later shows in its colour after a partial
// repaint.
TEST_F(MiniMap, ObjectsShowAsDots) {
    Grass(64);
    AddUnit(10, 12, 3);
    ASSERT_TRUE(mini->Rebuild(*doc));
    const WORD owner = MiniMapPixel(doc->m_playerRGB[3]);
    for (auto [x, y] : {std::pair{10, 12}, std::pair{11, 12}, std::pair{10, 13}, std::pair{11, 13}})
        EXPECT_EQ(mini->PixelAt(x, y), owner) << x << "," << y;
    EXPECT_EQ(mini->PixelAt(12, 12), Pixel(kGrass));

    mini->dotSize = 1;
    ASSERT_TRUE(mini->Rebuild(*doc));
    EXPECT_EQ(mini->PixelAt(10, 12), owner);
    EXPECT_EQ(mini->PixelAt(11, 13), Pixel(kGrass));

    AddGold(30, 20);
    EXPECT_EQ(mini->PixelAt(30, 20), Pixel(kGrass));
    mini->RedrawArea({30, 20, 31, 21}, doc, true, true);
    EXPECT_EQ(mini->PixelAt(30, 20), MiniMapPixel(QuorGetRGB(36)));
}

// The view rectangle: the tiles the view shows, halved with the picture,
// moved into the window on an axis where it sticks out on one side only.
TEST_F(MiniMap, TheViewRectangleIsKeptInsideTheWindow) {
    struct TCase {
        int size;
        TEditRect tiles, pixels;
        bool fits; // ClampViewRect finds it inside once placed
    };
    const TCase cases[] = {
        {64, {10, 10, 20, 20}, {10, 10, 20, 20}, true},    {64, {-5, 3, 5, 13}, {0, 3, 10, 13}, true},
        {64, {60, 58, 70, 66}, {54, 56, 64, 64}, false}, // touching the far edges counts as out
        {64, {-5, 3, 70, 13}, {-5, 3, 70, 13}, false},   // out on both sides: left where it is
        {300, {100, 50, 140, 80}, {50, 25, 71, 41}, true}, {300, {-10, 10, 30, 30}, {0, 5, 21, 16}, true},
    };
    for (const TCase& c : cases) {
        Grass(c.size);
        ASSERT_TRUE(mini->Rebuild(*doc));
        mini->SetViewRect(c.tiles);
        EXPECT_EQ(mini->GetViewRect(), c.tiles);
        EXPECT_EQ(mini->GetViewPixels(), c.pixels) << c.tiles.left << "," << c.tiles.top;
        EXPECT_EQ(mini->ClampViewRect(), c.fits);
    }
}

// The view's painting moves the outline to the tiles it shows; dragging in
// the minimap scrolls the view, the point kept on the window.
TEST_F(MiniMap, DraggingScrollsTheMapView) {
    Grass(64);
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(mini->Rebuild(*doc));
    mfc::CRect client;
    mini->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 64);
    EXPECT_EQ(client.Height(), 64);

    view->ScrollTo(320, 640, TRUE);
    view->GetWidget()->grab();
    mfc::CRect shown;
    view->GetClientRect(&shown);
    EXPECT_EQ(mini->GetViewRect(),
              (TEditRect{10, 20, 10 + shown.Width() / 32 + 1, 20 + shown.Height() / 32 + 1}));

    const int width = mini->GetViewPixels().Width();
    const int height = mini->GetViewPixels().Height();
    mini->SendMessage(mfc::WM_LBUTTONDOWN, mfc::MK_LBUTTON, mfc::MAKELPARAM(30, 30));
    EXPECT_TRUE(CMiniMapWnd::IsDragging());
    EXPECT_EQ(mini->GetViewPixels().left, 30 - width / 2);
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint((30 - width / 2) * 32, (30 - height / 2) * 32));

    // Beyond the window: the point stays on it and the rectangle inside.
    mini->SendMessage(mfc::WM_MOUSEMOVE, mfc::MK_LBUTTON, mfc::MAKELPARAM(200, 20));
    EXPECT_EQ(mini->GetViewPixels().right, 64);
    EXPECT_EQ(view->GetScrollPosition().x, (64 - width) * 32);
    mini->SendMessage(mfc::WM_LBUTTONUP, 0, mfc::MAKELPARAM(200, 20));
    EXPECT_FALSE(CMiniMapWnd::IsDragging());
    mfc::RECT clip{};
    EXPECT_FALSE(mfc::GetClipCursor(&clip));
    const mfc::CPoint before = view->GetScrollPosition();
    mini->SendMessage(mfc::WM_MOUSEMOVE, 0, mfc::MAKELPARAM(10, 10));
    EXPECT_EQ(view->GetScrollPosition(), before) << "no drag after the release";

    // Another window taking the mouse (the program losing it) ends a drag.
    mini->SendMessage(mfc::WM_LBUTTONDOWN, mfc::MK_LBUTTON, mfc::MAKELPARAM(30, 30));
    ASSERT_TRUE(CMiniMapWnd::IsDragging());
    view->SetCapture();
    EXPECT_FALSE(CMiniMapWnd::IsDragging());
    EXPECT_FALSE(mfc::GetClipCursor(&clip));
    mfc::ReleaseCapture();
}

// The main frame's command shows and hides the minimap; closing only hides
// it; its position is saved and a saved position is restored.
TEST_F(MiniMap, TheFrameTogglesAndPlacesTheMiniMap) {
    CMiniMapFrame* miniFrame = frame->GetMiniMap();
    ASSERT_FALSE(miniFrame->IsWindowVisible()) << "hidden at start";
    frame->SendCommand(ID_VIEW_MINIMAP);
    EXPECT_TRUE(miniFrame->IsWindowVisible());
    frame->UpdateCommandStates();
    if (QAction* action = frame->FindCommandAction(ID_VIEW_MINIMAP)) {
        EXPECT_TRUE(action->isChecked());
    }
    miniFrame->SendMessage(mfc::WM_CLOSE);
    EXPECT_EQ(frame->GetMiniMap(), miniFrame) << "closing keeps the frame";
    EXPECT_FALSE(miniFrame->IsWindowVisible());
    frame->SendCommand(ID_VIEW_MINIMAP);
    frame->SendCommand(ID_VIEW_MINIMAP);
    EXPECT_FALSE(miniFrame->IsWindowVisible());

    mfc::CWinApp* profile = mfc::AfxGetApp();
    ASSERT_NE(profile, nullptr);
    profile->WriteProfileInt("BarState-MiniMap", "XPos", -1);
    profile->WriteProfileInt("BarState-MiniMap", "YPos", 100);
    miniFrame->LoadPosition("BarState");
    mfc::CRect place;
    miniFrame->GetWindowRect(&place);
    EXPECT_EQ(place.left, -1);
    EXPECT_EQ(place.top, 100);

    miniFrame->SetWindowPos(nullptr, 40, 70, 0, 0, mfc::SWP_NOSIZE | mfc::SWP_NOZORDER);
    miniFrame->SavePosition("Layout");
    EXPECT_EQ(profile->GetProfileInt("Layout-MiniMap", "XPos", -1), 40);
    EXPECT_EQ(profile->GetProfileInt("Layout-MiniMap", "YPos", -1), 70);
    miniFrame->SetWindowPos(nullptr, 0, 0, 0, 0, mfc::SWP_NOSIZE | mfc::SWP_NOZORDER);
    miniFrame->LoadPosition("Layout");
    miniFrame->GetWindowRect(&place);
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 70);

    // The main window's end keeps the position and the visibility.
    miniFrame->SetWindowPos(nullptr, 33, 44, 0, 0, mfc::SWP_NOSIZE | mfc::SWP_NOZORDER);
    frame->ShowMiniMap();
    doc->SetModifiedFlag(false);
    frame->SendMessage(mfc::WM_CLOSE);
    mfc::AfxPumpPendingMessages();
    EXPECT_EQ(MainMiniMap(), nullptr);
    EXPECT_EQ(profile->GetProfileInt("BarState-MiniMap", "XPos", -1), 33);
    EXPECT_EQ(profile->GetProfileInt("BarState-MiniMap", "YPos", -1), 44);
    EXPECT_EQ(profile->GetProfileInt("BarState-MiniMap", "Visible", 0), 1);
}

} // namespace
