// The dialogs that a screen opens with a pointer to itself as their owner
// (the owner gets the answer and the focus back): one at a time, and gone
// with their owner. Each row opens its owner on the starter content (in a
// program folder of the test's own, so that what the screens keep in
// quor.ini stays with the test), opens the dialog as a player does, then
// closes the owner while the dialog is open: the dialog goes too, and
// nothing of it or of its owner is touched afterwards (the sanitizers of the
// test build see to that).
#include "game/platform/windows/Desktop.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/RandomMapSetup.h"
#include "game/ui/frontend/SetupRows.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

class DialogOwnersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = LinkedProgramFolder(m_tmp, {"quor.ini"});
        std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", m_folder + "quor.ini");
        SetProgramDirectoryOverride(m_folder.c_str());
        ASSERT_TRUE(m_content.Start());
        InitPlayerSetupTable();
        m_screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
    }
    void TearDown() override {
        while (CWindow* child = m_screen->Desktop()->GetFirstChild())
            delete child;
        m_screen.reset();
        InitPlayerSetupTable();
        InitGameSessionState();
    }

    // The desktop's windows of type T.
    template <class T> int Count() const {
        int count = 0;
        for (CWindow* w = m_screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            count += dynamic_cast<T*>(w) ? 1 : 0;
        return count;
    }
    // A click on the computer-player button of a setup row, as the button
    // sends it.
    static void ClickAiButton(CWindow* setup, int slot) {
        setup->SendMessage(setup, BN_CLICKED, WPARAM(kSetupAiId), LPARAM(slot), 0);
    }

    CTempFolder m_tmp;
    std::string m_folder;
    CStarterContent m_content;
    std::unique_ptr<CTestDesktop> m_screen;
};

TEST_F(DialogOwnersTest, ADialogGoesWithTheScreenThatOpenedIt) {
    struct TRow {
        const char* name;
        // Opens the owner and the dialog; the owner.
        std::function<CWindow*(CDesktop*)> open;
        // Whether the dialog is open.
        std::function<bool()> dialogOpen;
    };
    const TRow rows[] = {
        {"custom-map setup, choose-AI",
         [](CDesktop* desktop) {
             CWindow* setup = OpenCustomMapSetupScreen(desktop, "Four Fords.wmp");
             if (setup)
                 ClickAiButton(setup, 1);
             return setup;
         },
         [] { return GetChooseAiDialog() != nullptr; }},
        {"random-map setup, choose-AI",
         [](CDesktop* desktop) {
             CWindow* setup = OpenRandomMapSetupScreen(desktop);
             if (setup)
                 ClickAiButton(setup, 1);
             return setup;
         },
         [] { return GetChooseAiDialog() != nullptr; }},
        {"any window, choose-AI",
         [](CDesktop* desktop) {
             auto* owner = new CTestWindow(desktop, 0, 0, 799, 599, CTestWindow::NO_FILL);
             OpenChooseAiDialog(owner, desktop, 2);
             return owner;
         },
         [] { return GetChooseAiDialog() != nullptr; }},
        {"any window, map settings",
         [](CDesktop* desktop) {
             auto* owner = new CTestWindow(desktop, 0, 0, 799, 599, CTestWindow::NO_FILL);
             OpenMapSettingsDialog(owner, desktop);
             return owner;
         },
         [] { return GetMapSettingsDialog() != nullptr; }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        CWindow* owner = row.open(m_screen->Desktop());
        ASSERT_NE(owner, nullptr);
        m_screen->Pump();
        ASSERT_TRUE(row.dialogOpen());
        delete owner;
        EXPECT_FALSE(row.dialogOpen());
        EXPECT_EQ(Count<CChooseAiDialog>() + Count<CMapSettingsDialog>(), 0);
        // Keys and the mouse reach what is left without meeting either.
        m_screen->PressKey(VK_ESCAPE);
        m_screen->Click(400, 300);
        m_screen->Pump();
        m_screen->Pump();
        while (CWindow* child = m_screen->Desktop()->GetFirstChild())
            delete child;
    }
}

// A double click on a row's button asks twice: the dialog open for that row
// stays the one; another row's question closes it first.
TEST_F(DialogOwnersTest, OneChooseAiDialogIsOpenAtATime) {
    CWindow* setup = OpenCustomMapSetupScreen(m_screen->Desktop(), "Four Fords.wmp");
    ASSERT_NE(setup, nullptr);
    ClickAiButton(setup, 1);
    CChooseAiDialog* first = GetChooseAiDialog();
    ASSERT_NE(first, nullptr);
    ClickAiButton(setup, 1);
    EXPECT_EQ(GetChooseAiDialog(), first);
    EXPECT_EQ(Count<CChooseAiDialog>(), 1);
    ClickAiButton(setup, 2);
    ASSERT_NE(GetChooseAiDialog(), nullptr);
    EXPECT_EQ(GetChooseAiDialog()->GetRow(), 2);
    EXPECT_EQ(Count<CChooseAiDialog>(), 1);
    // Escape closes the dialog, and the next one leaves the setup.
    m_screen->PressKey(VK_ESCAPE);
    m_screen->Pump();
    EXPECT_EQ(Count<CChooseAiDialog>(), 0);
    EXPECT_EQ(GetCustomMapSetup(), setup);
    m_screen->PressKey(VK_ESCAPE);
    m_screen->Pump();
    m_screen->Pump();
    EXPECT_EQ(GetCustomMapSetup(), nullptr);
}

} // namespace
