// The choose-AI dialog over catalogues in a temporary program folder: the
// list it builds (the default first, the main catalogue, then each folder's),
// the lines it passes over, and the choice it sends to its owner by the ok
// button, Enter, cancel and Escape; a path that the player setup table cannot
// hold whole is refused with a message.
#include "game/ui/frontend/ChooseAiDialog.h"

#include "compat/VirtualKeys.h"
#include "engine/core/ItemList.h"
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TChoices = std::vector<std::pair<std::string, std::string>>; // path, title

// Runs the choose-AI code against catalogues written to a temporary program folder that is mounted
// as the game's own. Tests take one of two paths: Build reads the choice list directly, while Open
// shows the real dialog on a test desktop, to be driven by keys and clicks. What the dialog sends
// reaches the owner window's hook, which appends it to results, so a cancelled dialog shows up as
// no new entry. Catalogues are written before the list is built or the dialog opened.
class ChooseAiDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.MakeDir("Game/Data/AI");
        // The override has to be set before the mount below, which takes its folder from
        // GetProgramDirectory.
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
    }
    void TearDown() override {
        // The desktop goes first, while the file services are still up; the rest is then undone in
        // the reverse order of SetUp.
        screen.reset();
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }

    void Put(const std::string& relative, const std::string& text) {
        tmp.Write("Game/Data/AI/" + relative, text);
    }

    // Copies path and title into strings, so the result stays valid after the list is freed. The
    // cast relies on each item being a tagAiChoice.
    static TChoices Read(CItemList& list) {
        TChoices choices;
        for (auto* node = list.GetHeadNode(); node; node = node->next) {
            const auto* choice = static_cast<const tagAiChoice*>(node->item);
            choices.emplace_back(choice->path, choice->title);
        }
        return choices;
    }
    // The caller owns the list that BuildAiChoiceList returns; it is freed here once Read has
    // copied it.
    static TChoices Build() {
        std::unique_ptr<CItemList> list(BuildAiChoiceList("The default"));
        return Read(*list);
    }

    // A desktop, and an owner window that keeps each result it is sent.
    CChooseAiDialog* Open(int row) {
        // A second Open in one test replaces the desktop, so the toolkit and session pointers have
        // to be set again each time, and a new owner made.
        screen = std::make_unique<CTestDesktop>(800, 600, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        session.screen = screen->Desktop();
        owner = new CTestWindow(screen->Desktop(), 0, 0, 799, 599, CTestWindow::NO_FILL);
        // wParam carries the row given to Open and lParam the chosen path. The path is copied into
        // a string at once, so the tests do not depend on how long the sender keeps it.
        owner->onMessage = [this](CTestWindow*, tagWndMsg* msg) -> LRESULT {
            if (msg->dwMessage == kChooseAiResultMessage)
                results.emplace_back(int(msg->wParam), reinterpret_cast<const char*>(msg->lParam));
            return 0;
        };
        return OpenChooseAiDialog(owner, screen->Desktop(), row);
    }
    void ClickButton(CTextButton* button) {
        const TRect& r = button->Rect();
        screen->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen->Pump();
        screen->Pump();
    }
    // Looks only at direct children of the desktop; null means that no message box is open.
    CMsgBox* MessageBox() const {
        for (CWindow* w = screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            if (auto* box = dynamic_cast<CMsgBox*>(w))
                return box;
        return nullptr;
    }
    // Tests ask this whether the dialog has closed, rather than touch a pointer that may already
    // be stale.
    CChooseAiDialog* Dialog() const {
        for (CWindow* w = screen->Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            if (auto* dialog = dynamic_cast<CChooseAiDialog*>(w))
                return dialog;
        return nullptr;
    }

    CTempFolder tmp;
    CFakeToolkitInterface toolkit;
    CFakeToolkitSession session;
    std::unique_ptr<CTestDesktop> screen;
    CTestWindow* owner = nullptr;
    std::vector<std::pair<int, std::string>> results;
};

TEST_F(ChooseAiDialogTest, TheListTakesTheCatalogueThenEachFolderAndPassesOverBadLines) {
    struct TCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // relative path, text
        TChoices expected;                                      // after the default entry
    };
    const std::string longName(60, 'x');
    // The title stands left of the equals sign and the file name right of it, with the spaces
    // around both dropped: "Raiders = raid.ais" in Mod/ai.ini gives the path DATA\AI\Mod\raid.ais.
    // In the ordering case b is written before a, so the expected a, b cannot come from the order
    // of creation.
    const TCase cases[] = {
        {"no catalogue at all", {}, {}},
        {"the main catalogue in its order",
         {{"ai.ini", "[scripts]\nStandard = random.ais\nSkirmish = dm.ais\n[other]\nNot this = x.ais\n"}},
         {{"DATA\\AI\\random.ais", "Standard"}, {"DATA\\AI\\dm.ais", "Skirmish"}}},
        {"empty titles and empty file names add nothing",
         {{"ai.ini", "[scripts]\n= nameless.ais\nNo file =\nNo equals\nKept = kept.ais\n"}},
         {{"DATA\\AI\\kept.ais", "Kept"}}},
        {"without the main catalogue the folders still count",
         {{"Mod/ai.ini", "[scripts]\nRaiders = raid.ais\n"}, {"Empty/readme.txt", "nothing"}},
         {{"DATA\\AI\\Mod\\raid.ais", "Raiders"}}},
        {"the catalogue first, then the folders in order",
         {{"ai.ini", "[scripts]\nStandard = random.ais\n"},
          {"b/ai.ini", "[scripts]\nSecond = two.ais\n"},
          {"a/ai.ini", "[scripts]\nFirst = one.ais\n"}},
         {{"DATA\\AI\\random.ais", "Standard"},
          {"DATA\\AI\\a\\one.ais", "First"},
          {"DATA\\AI\\b\\two.ais", "Second"}}},
        {"names that leave the folder are passed over; long ones are listed",
         {{"ai.ini",
           "[scripts]\nUp = ..\\..\\quor.ini\nDrive = C:\\x.ais\nRoot = \\x.ais\nLong = " + longName + "\n"}},
         {{"DATA\\AI\\" + longName, "Long"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's catalogues out of the next.
        CTempFolder folder;
        SetProgramDirectoryOverride(folder.Path().string().c_str());
        // Releases the mount made by SetUp or by the previous case, so that the new folder can be
        // mounted once its files are written.
        UnmountPackFile(0);
        folder.MakeDir("Data/AI");
        for (const auto& [path, text] : c.files)
            folder.Write("Data/AI/" + path, text);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
        // The default entry has an empty path and heads every list, so the table leaves it out.
        TChoices expected = {{"", "The default"}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Build(), expected);
    }
}

TEST_F(ChooseAiDialogTest, EnterSendsTheDefaultAsAnEmptyPathAndEscapeSendsNothing) {
    Put("ai.ini", "[scripts]\nStandard = random.ais\n");
    CChooseAiDialog* dialog = Open(3);
    ASSERT_NE(dialog, nullptr);
    screen->Pump();
    ASSERT_EQ(dialog->GetList()->GetCount(), 2);
    // The default is chosen when the dialog opens.
    ASSERT_NE(dialog->GetSelectedChoice(), nullptr);
    EXPECT_STREQ(dialog->GetSelectedChoice()->path, "");
    EXPECT_TRUE(toolkit.DispatchKey(VK_RETURN));
    EXPECT_EQ(Dialog(), nullptr);
    // The 3 is the row passed to Open, handed back unchanged; it is not the position in the list.
    EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{{3, ""}}));
    EXPECT_EQ(screen->Desktop()->GetFocus(), owner);

    dialog = Open(5);
    dialog->SelectRow(1);
    EXPECT_TRUE(toolkit.DispatchKey(VK_ESCAPE));
    EXPECT_EQ(Dialog(), nullptr);
    // Still the one result from Enter above: Escape added nothing, even with a real script
    // selected.
    EXPECT_EQ(results.size(), 1u);
    // Nobody holds the keys once it is gone.
    CWindow* handler = nullptr;
    toolkit.GetModalKeyHandler(&handler, nullptr);
    EXPECT_EQ(handler, nullptr);
}

TEST_F(ChooseAiDialogTest, TheButtonsSendTheChosenPathOrNothing) {
    Put("ai.ini", "[scripts]\nStandard = random.ais\n");
    Put("Mod/ai.ini", "[scripts]\nRaiders = raid.ais\n");
    CChooseAiDialog* dialog = Open(2);
    screen->Pump();
    // Row 0 is the default, row 1 Standard from the main catalogue and row 2 Raiders from Mod.
    dialog->SelectRow(2);
    ClickButton(dialog->GetOkButton());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{{2, "DATA\\AI\\Mod\\raid.ais"}}));

    results.clear();
    dialog = Open(0);
    screen->Pump();
    // A row other than the default is chosen, so cancel is shown to drop a real path.
    dialog->SelectRow(1);
    ClickButton(dialog->GetCancelButton());
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(results.empty());
}

TEST_F(ChooseAiDialogTest, APathTooLongForTheSetupTableIsRefusedWithAMessage) {
    // DATA\AI\ plus 56 characters is 64: one more than the field holds.
    const std::string tooLong(56, 'y');
    // 8 + 55 is 63, which leaves one byte of the field for the closing zero.
    const std::string fits(55, 'z');
    Put("ai.ini", "[scripts]\nToo long = " + tooLong + "\nJust fits = " + fits + "\n");
    EXPECT_FALSE(FitsPlayerAiScript(("DATA\\AI\\" + tooLong).c_str()));
    EXPECT_TRUE(FitsPlayerAiScript(("DATA\\AI\\" + fits).c_str()));
    EXPECT_EQ(("DATA\\AI\\" + fits).size(), kPlayerAiScriptSize - 1);

    CChooseAiDialog* dialog = Open(1);
    screen->Pump();
    dialog->SelectRow(1);
    EXPECT_TRUE(toolkit.DispatchKey(VK_RETURN));
    screen->Pump();
    EXPECT_TRUE(results.empty());
    // The refusal leaves the same dialog open, so another choice can be made.
    EXPECT_EQ(Dialog(), dialog);
    CMsgBox* box = MessageBox();
    ASSERT_NE(box, nullptr);
    // The box answers the keys until it goes; then the dialog has them back.
    EXPECT_TRUE(toolkit.DispatchKey(VK_RETURN));
    screen->Pump();
    EXPECT_EQ(MessageBox(), nullptr);
    CWindow* handler = nullptr;
    toolkit.GetModalKeyHandler(&handler, nullptr);
    EXPECT_EQ(handler, dialog);

    // The dialog that refused row 1 now accepts the path that just fits, and only this one reaches
    // the owner.
    dialog->SelectRow(2);
    ClickButton(dialog->GetOkButton());
    EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{{1, "DATA\\AI\\" + fits}}));
}

} // namespace
