/*
 * Exercises the picture wrapper, its painting into a device context, the memory context that draws
 * into a picture, and the preview dialog, all on the real graphics library. The base fixture
 * starts the library's file system and then its graphics for each test, and ends them in reverse.
 * The preview fixture adds the editor resources and a banded picture saved to disk, which the
 * dialog then loads by name. Results are checked by reading single pixels at block edges and
 * inside bands, so a shifted or flipped copy shows.
 */
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/Startup.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/resources/EditorResources.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace {

// The folder of this program, where the library's file system is rooted.
std::string ProgramFolder() {
    // Linux links this path to the running executable, so the result does not depend on the
    // working directory.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// 5-5-5 red, green and blue.
constexpr DWORD kRed = 0x7C00;
// Each colour is one channel at its full value of 31: 31 << 10, 31 << 5 and 31. The painting tests
// expect it back as 255.
constexpr DWORD kGreen = 0x03E0;
constexpr DWORD kBlue = 0x001F;

class EditImages : public ::testing::Test {
protected:
    void SetUp() override {
        // A null result means success. A failed assertion here skips the test body, but TearDown
        // still runs.
        ASSERT_EQ(QuorInitFileSystem(), nullptr);
        ASSERT_EQ(QuorInitGraphics(), nullptr);
    }
    void TearDown() override {
        QuorDoneGraphics();
        QuorDoneFileSystem();
    }
    // A picture whose rows are red, green and blue from the top, by thirds.
    static void FillBands(CEditImage& image) {
        for (int y = 0; y < image.Height(); ++y) {
            // Multiplying avoids rounding a third. Height 6 gives rows 0-1 red, 2-3 green and 4-5
            // blue; height 50 gives 0-16 red, 17-33 green and 34-49 blue.
            const DWORD colour = y * 3 < image.Height() ? kRed : y * 3 < 2 * image.Height() ? kGreen : kBlue;
            for (int x = 0; x < image.Width(); ++x)
                ZykPutPixel(image.GetImage(), std::int16_t(x), std::int16_t(y), colour);
        }
    }
};

TEST_F(EditImages, CreateReplacesTheImageAndMeasuresAbsoluteSizes) {
    CEditImage image;
    EXPECT_TRUE(image.IsEmpty());
    ASSERT_EQ(image.Create(100, 50, 3, nullptr), 1);
    TImg* first = image.GetImage();
    EXPECT_EQ(image.GetInfo(), ZykImgInfo(first));
    EXPECT_EQ(image.GetBits(), ZykImgBits(first));
    // The library's images are stored top-down (a negative height).
    EXPECT_LT(ZykImgHeight(first), 0);
    // The wrapper drops the sign of the stored height. FillBands uses Height() as its loop bound
    // and would draw nothing with a negative one.
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 50);
    // Create on a filled wrapper replaces the picture, so `first` is not used from here on.
    ASSERT_EQ(image.Create(30, 20, 3, nullptr), 1);
    EXPECT_EQ(image.Height(), 20);
    // A failed create leaves the wrapper empty.
    EXPECT_EQ(image.Create(0, 10, 3, nullptr), 0);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.GetInfo(), nullptr);
    EXPECT_EQ(image.GetBits(), nullptr);
    // The wrapper is already empty here, so this shows only that a failed load leaves it so.
    EXPECT_EQ(image.Load("no such picture.bmp"), 0);
    EXPECT_TRUE(image.IsEmpty());
}

TEST_F(EditImages, PaintCopiesTheSourceBlockToTheDestinationCorner) {
    CEditImage image;
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    mfc::CDC dc(&painter);
    // An empty picture paints nothing and reports 0.
    EXPECT_EQ(image.Paint(&dc, mfc::CRect(0, 0, 10, 10), mfc::CRect(0, 0, 10, 10), nullptr), 0);

    ASSERT_EQ(image.Create(6, 6, 3, nullptr), 1);
    FillBands(image);
    mfc::CPalette palette;
    mfc::CPalette* before = dc.GetCurrentPalette();
    // The lower four rows (green, blue) at (5, 7).
    EXPECT_EQ(image.Paint(&dc, mfc::CRect(5, 7, 11, 11), mfc::CRect(0, 2, 6, 6), &palette), 6);
    EXPECT_EQ(dc.GetCurrentPalette(), before) << "the previous palette is selected back";
    EXPECT_EQ(dc.GetStretchBltMode(), mfc::COLORONCOLOR);
    painter.end();
    // Source rows 2-3 land on rows 7-8 and source rows 4-5 on rows 9-10. Row 11 and column 4 lie
    // just outside the block and keep the white fill.
    EXPECT_EQ(target.pixel(5, 7), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(10, 8), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(5, 10), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(5, 11), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(4, 7), qRgb(255, 255, 255));
}

TEST_F(EditImages, MemoryContextDrawsIntoItsImageAndIsReplacedCleanly) {
    CEditImage image, empty, source;
    ASSERT_EQ(image.Create(8, 8, 3, nullptr), 1);
    ASSERT_EQ(source.Create(2, 2, 3, nullptr), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            ZykPutPixel(source.GetImage(), std::int16_t(x), std::int16_t(y), kBlue);
    CEditMemDC dc;
    // An empty picture gives no context, and the same object can still be used for a filled one
    // afterwards.
    EXPECT_FALSE(dc.Create(empty));
    EXPECT_EQ(dc.GetContext(), nullptr);
    ASSERT_TRUE(dc.Create(image));
    ASSERT_TRUE(dc.Create(image)) << "a second context replaces the first";
    dc.Draw(source.GetImage(), 3, 4, 0, 0, 2, 2, 0xFFFFFFFF, nullptr);
    // The 2 x 2 block covers (3, 4) to (4, 5): both corners are blue, and the pixel left of it is
    // not.
    EXPECT_EQ(ZykGetPixel(image.GetImage(), 3, 4), std::int32_t(kBlue));
    EXPECT_EQ(ZykGetPixel(image.GetImage(), 4, 5), std::int32_t(kBlue));
    EXPECT_NE(ZykGetPixel(image.GetImage(), 2, 4), std::int32_t(kBlue));
}

class PreviewDialog : public EditImages {
protected:
    void SetUp() override {
        EditImages::SetUp();
        std::string error;
        ASSERT_TRUE(LoadEditorResources(ProgramFolder(), error)) << error;
        CEditImage picture;
        ASSERT_EQ(picture.Create(100, 50, 3, nullptr), 1);
        FillBands(picture);
        // The dialog reads this file, not the wrapper, which is gone when SetUp returns.
        ASSERT_EQ(ZykSaveImg(picture.GetImage(), "preview100x50.bmp"), nullptr);
    }
    void TearDown() override {
        // Removing a file that does not exist is no error, so this also works after a SetUp that
        // stopped early.
        std::filesystem::remove(ProgramFolder() + "/preview100x50.bmp");
        mfc::AfxGetResourceBundle().Clear();
        EditImages::TearDown();
    }
};

TEST_F(PreviewDialog, ClientAreaIsThePictureAndCannotGrow) {
    CImagePreviewDlg dialog;
    // The picture is loaded before the window is created, which takes its client size from it.
    ASSERT_EQ(dialog.LoadImage("preview100x50.bmp"), 1);
    EXPECT_EQ(dialog.GetStoredWidth(), 100);
    EXPECT_EQ(dialog.GetStoredHeight(), 50);
    ASSERT_TRUE(dialog.Create());
    mfc::CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client, mfc::CRect(0, 0, 100, 50));
    dialog.SetWindowPos(nullptr, 0, 0, 400, 300, mfc::SWP_NOMOVE | mfc::SWP_NOZORDER);
    dialog.GetClientRect(&client);
    EXPECT_EQ(client, mfc::CRect(0, 0, 100, 50)) << "larger than the picture is refused";
    EXPECT_EQ(dialog.GetWidget()->maximumSize(), QSize(100, 50));
    // The stored size is now the window's, frame included.
    mfc::CRect window;
    dialog.GetWindowRect(&window);
    EXPECT_EQ(dialog.GetStoredWidth(), window.Width());
    EXPECT_EQ(dialog.GetStoredHeight(), window.Height());
    dialog.SetWindowPos(nullptr, 0, 0, 60, 40, mfc::SWP_NOMOVE | mfc::SWP_NOZORDER);
    dialog.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 60) << "smaller is allowed";

    // The picture is the dialog's background.
    dialog.SetWindowPos(nullptr, 0, 0, dialog.GetStoredWidth(), dialog.GetStoredHeight(),
                        mfc::SWP_NOMOVE | mfc::SWP_NOZORDER);
    dialog.GetClientRect(&client);
    // The window is back at full size, so grabbed pixels match picture rows: 2, 25 and 48 each lie
    // well inside a band.
    ASSERT_EQ(client, mfc::CRect(0, 0, 100, 50));
    const QImage shown = dialog.GetWidget()->grab().toImage();
    EXPECT_EQ(shown.pixel(50, 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(50, 25), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(50, 48), qRgb(0, 0, 255));
}

// With no picture the stored size stays 0 and sets no limit: the 400 x 300 that the other test
// sees refused is taken here.
TEST_F(PreviewDialog, WithoutAPictureItIsAPlainDialog) {
    CImagePreviewDlg dialog;
    EXPECT_EQ(dialog.LoadImage("missing.bmp"), 0);
    EXPECT_EQ(dialog.GetStoredWidth(), 0);
    EXPECT_EQ(dialog.GetStoredHeight(), 0);
    ASSERT_TRUE(dialog.Create());
    mfc::CRect client;
    dialog.GetClientRect(&client);
    EXPECT_GT(client.Width(), 0);
    dialog.SetWindowPos(nullptr, 0, 0, 400, 300, mfc::SWP_NOMOVE | mfc::SWP_NOZORDER);
    mfc::CRect window;
    dialog.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), mfc::CSize(400, 300));
}

} // namespace
