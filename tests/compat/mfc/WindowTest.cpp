/*
 * Checks the window layer by driving real widgets and a running Qt event loop, from timers,
 * messages and command routing to settings, dialogs, drawing, drag tracking and the
 * single-instance guard. Small window classes register handlers or override hooks that count or
 * record what reaches them, and the tests compare those records. Sent messages and triggered
 * actions show their effect at once, whereas posted messages, timer ticks and idle updates need
 * the loop to run first. The resource bundle, the mouse capture, the cursor override and one
 * environment variable are shared by the whole process, so the tests that fill the bundle or set
 * the variable put them back.
 */
#include "compat/mfc/App.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/ResourceBundle.h"
#include "compat/mfc/Tracker.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace mfc;

namespace {

// A plain window that records its messages.
class CRecordingWnd : public CWnd {
public:
    // One entry serves both delivery paths: posted and sent messages end in the same list, and the
    // 0 returned here is what SendMessage hands back to its caller.
    CRecordingWnd() {
        OnMessageEntry(WM_USER + 5, [this](WPARAM w, LPARAM l) {
            posted.emplace_back(w, l);
            return 0;
        });
    }
    BOOL Make(CWnd* parent = nullptr) { return Create(nullptr, "w", 0, CRect(0, 0, 200, 100), parent, 0); }
    void OnTimer(UINT_PTR id) override { ticks.push_back(id); }
    // Receives the window that takes the capture over, or null when it is released without a new
    // owner.
    void OnCaptureChanged(CWnd* wnd) override { captureLostTo.push_back(wnd); }

    std::vector<UINT_PTR> ticks;
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    std::vector<CWnd*> captureLostTo;
};

TEST(Windows, TimersTickUntilKilled) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Make());
    // SetTimer answers with the id it was given, which leaves 0 free to mean failure.
    EXPECT_EQ(wnd.SetTimer(7, 5), 7u);
    EXPECT_EQ(wnd.SetTimer(0, 5), 0u) << "timer id 0 is refused";
    // Two ticks are needed to show that the timer repeats. The wait runs the event loop and ends
    // as soon as the condition holds, so the 2000 ms are only an upper bound.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.ticks.size() >= 2; }, 2000));
    EXPECT_EQ(wnd.ticks[0], 7u);
    EXPECT_TRUE(wnd.KillTimer(7));
    EXPECT_FALSE(wnd.KillTimer(7));
    // Counted after the kill; the 30 ms that follow are six periods of the 5 ms timer, enough for
    // a surviving timer to show itself.
    const size_t seen = wnd.ticks.size();
    QTest::qWait(30);
    EXPECT_EQ(wnd.ticks.size(), seen);
    // A window's end stops its timers.
    wnd.SetTimer(8, 1);
    // There is no KillTimer here, so ending the window has to do it. The C++ object outlives its
    // window, which is why ticks can still be read afterwards.
    wnd.DestroyWindow();
    QTest::qWait(20);
    EXPECT_EQ(wnd.ticks.size(), seen);
}

TEST(Windows, PostedMessagesArriveLaterAndNeverAtAnEndedWindow) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Make());
    ASSERT_TRUE(wnd.PostMessage(WM_USER + 5, 1, 2));
    // PostMessage only queues; the handler runs once processEvents turns the loop.
    EXPECT_TRUE(wnd.posted.empty());
    QApplication::processEvents();
    ASSERT_EQ(wnd.posted.size(), 1u);
    EXPECT_EQ(wnd.posted[0], (std::pair<WPARAM, LPARAM>(1, 2)));
    // SendMessage calls the handler before it returns, so the second entry is there without a turn
    // of the loop.
    EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 3, 4), 0);
    EXPECT_EQ(wnd.posted.size(), 2u);

    // The message is still queued when the window ends. The object and its handler entry live on,
    // so a delivery would raise the count to 3; it must be dropped with the window.
    wnd.PostMessage(WM_USER + 5, 9, 9);
    wnd.DestroyWindow();
    QApplication::processEvents();
    EXPECT_EQ(wnd.posted.size(), 2u);
    EXPECT_FALSE(wnd.PostMessage(WM_USER + 5, 0, 0));
}

TEST(Windows, CaptureMovesBetweenWindowsAndTellsTheLoser) {
    CRecordingWnd a, b;
    ASSERT_TRUE(a.Make());
    ASSERT_TRUE(b.Make());
    // SetCapture returns the previous holder: null for the first call, then &a when b takes over.
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &a);
    EXPECT_EQ(b.SetCapture(), &a);
    EXPECT_EQ(a.captureLostTo, (std::vector<CWnd*>{&b}));
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    // Only the current holder is told of a release.
    EXPECT_EQ(b.captureLostTo, (std::vector<CWnd*>{nullptr}));
    // A window that ends loses the capture.
    a.SetCapture();
    // The capture is kept for all windows together, so without this clean-up GetCapture would go
    // on naming a window that has ended.
    a.DestroyWindow();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST(Windows, GeometryOfChildWindows) {
    CRecordingWnd parent, child;
    ASSERT_TRUE(parent.Make());
    // The rectangle holds edges, not a size: 10 to 60 and 20 to 50 give a client area of 50 x 30.
    ASSERT_TRUE(child.Create(nullptr, "c", 0, CRect(10, 20, 60, 50), &parent, 33));
    EXPECT_EQ(parent.GetDlgItem(33), &child);
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 50, 30));
    // MoveWindow takes a position and a size, so 5, 6, 40, 20 ends at right 45 and bottom 26.
    child.MoveWindow(5, 6, 40, 20);
    CRect window;
    child.GetWindowRect(&window);
    // GetWindowRect answers in screen coordinates; they are converted to the parent's, so the
    // result does not depend on where the parent stands on the screen.
    parent.ScreenToClient(&window);
    EXPECT_EQ(window, CRect(5, 6, 45, 26));
    // SWP_NOMOVE makes the two zeros count for nothing. The corner stays at (5, 6) and only the
    // size changes: 5 + 70 = 75 and 6 + 10 = 16.
    child.SetWindowPos(nullptr, 0, 0, 70, 10, SWP_NOMOVE | SWP_NOZORDER);
    child.GetWindowRect(&window);
    parent.ScreenToClient(&window);
    EXPECT_EQ(window, CRect(5, 6, 75, 16));
    EXPECT_TRUE(parent.IsChild(&child));
    parent.DestroyWindow();
    EXPECT_EQ(child.GetWidget(), nullptr) << "children end with their parent";
}

// ---- Command routing and idle updates ----

constexpr const char* kFrameBundle = R"(
string 128 "Frame"
menu 128
  popup "&File"
    item 57600 "&New\tCtrl+N"
    item 57601 "&Open..."
    separator
    item 32800 "&Grid"
    item 32801 "&Nothing handles me"
  end
end
accelerators 128
  key "Ctrl+N" 57600
  key "F5" 32802
end
toolbar 128
  button 57600
  separator
  button 32800
  button 32803
end
)";

// Handles 57600, 32800 and 32802. Commands 57601 and 32803 have no entry here, so they must find
// their handler in the view and the application, and 32801 finds none at all.
class CTestFrame : public CFrameWnd {
public:
    CTestFrame() {
        OnCommandEntry(57600, [this] { ++created; });
        OnCommandEntry(32800, [this] { grid = !grid; });
        // Enabled and checked are reported separately, so a command can be checked and disabled at
        // the same time.
        OnUpdateEntry(32800, [this](CCmdUI* ui) {
            ui->Enable(enabled);
            ui->SetCheck(grid ? 1 : 0);
        });
        OnCommandEntry(32802, [this] { ++refreshed; });
    }
    int created = 0;
    int refreshed = 0;
    bool grid = false;
    bool enabled = true;
};

// Has an update entry for 57600 but no command entry: the command passes on to the frame, while
// the question about its state is answered here.
class CTestView : public CRecordingWnd {
public:
    CTestView() {
        OnCommandEntry(57601, [this] { ++opened; });
        // The view sees New first and lets the frame have it unless asked.
        OnUpdateEntry(57600, [this](CCmdUI* ui) { ui->Enable(!blockNew); });
    }
    int opened = 0;
    bool blockNew = false;
};

// Runs the event loop for a moment, long enough for it to wait for events.
void RunIdleLoop() {
    // exec() blocks while no event is pending, and that wait is the idle moment the updates hang
    // on. A plain processEvents() returns instead of waiting.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Fills the process-wide bundle before each test and empties it afterwards, so no menu or string
// leaks into another test. A parse error fails SetUp fatally, and the test body is then skipped.
class CommandRouting : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(AfxGetResourceBundle().Parse(kFrameBundle, error)) << error;
    }
    void TearDown() override { AfxGetResourceBundle().Clear(); }
};

TEST_F(CommandRouting, CommandsGoToTheViewThenTheFrameThenTheApplication) {
    CWinApp app("Test");
    int appCommands = 0;
    app.OnCommandEntry(32803, [&] { ++appCommands; });
    CTestFrame frame;
    ASSERT_TRUE(frame.LoadFrame(128));
    CTestView view;
    ASSERT_TRUE(view.Make(&frame));
    frame.SetActiveView(&view);
    frame.SetCentralWindow(&view);
    ASSERT_NE(frame.AddToolBar(128), nullptr);
    // A toolbar id that the bundle lacks gives null rather than an empty bar.
    EXPECT_EQ(frame.AddToolBar(999), nullptr);

    // trigger() runs the handler before it returns. The three commands stop at different stations:
    // 57601 in the view, 57600 in the frame after the view, 32803 in the application after both.
    frame.FindCommandAction(57601)->trigger();
    EXPECT_EQ(view.opened, 1);
    frame.FindCommandAction(57600)->trigger();
    EXPECT_EQ(frame.created, 1);
    frame.FindCommandAction(32803)->trigger();
    EXPECT_EQ(appCommands, 1);
    // The accelerator of a menu command is the menu item's shortcut; one
    // without a menu item gets an action of its own.
    EXPECT_EQ(frame.FindCommandAction(57600)->shortcut(), QKeySequence("Ctrl+N"));
    // 32802 stands only in the accelerator table, under F5, with no menu item or button to carry
    // it.
    ASSERT_NE(frame.FindCommandAction(32802), nullptr);
    frame.FindCommandAction(32802)->trigger();
    EXPECT_EQ(frame.refreshed, 1);
    // The title is string 128 of the bundle, found under the id given to LoadFrame.
    EXPECT_EQ(frame.GetWidget()->windowTitle(), "Frame");
    frame.DestroyWindow();
}

TEST_F(CommandRouting, CommandStatesAreUpdatedWhenTheLoopIsIdle) {
    CWinApp app("Test");
    CTestFrame frame;
    ASSERT_TRUE(frame.LoadFrame(128));
    CTestView view;
    ASSERT_TRUE(view.Make(&frame));
    frame.SetActiveView(&view);
    frame.AddToolBar(128);
    frame.GetWidget()->show();
    QAction* grid = frame.FindCommandAction(32800);
    QAction* orphan = frame.FindCommandAction(32801);
    QAction* fresh = frame.FindCommandAction(57600);
    EXPECT_TRUE(orphan->isEnabled()) << "nothing has run at idle yet";

    // The loop waits for events: the states follow the handlers.
    RunIdleLoop();
    EXPECT_FALSE(orphan->isEnabled()) << "no handler: disabled";
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_FALSE(grid->isChecked());
    EXPECT_TRUE(fresh->isEnabled());

    // Plain fields change without telling any action, so the new states appear only when the next
    // idle pass asks the handlers again.
    frame.grid = true;
    frame.enabled = false;
    // The frame has a command handler for 57600, which alone would leave the action enabled; the
    // view's answer overrules it.
    view.blockNew = true;
    RunIdleLoop();
    EXPECT_TRUE(grid->isChecked());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_FALSE(fresh->isEnabled()) << "the view's update handler comes first";
    frame.DestroyWindow();
}

// ---- Settings through the application ----

TEST(Application, ProfileSettingsLiveInTheSharedIniFile) {
    // The process id keeps test runs that go on at the same time out of each other's folder;
    // leftovers under the same id are removed first.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mfc_profile_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell an unset variable from an empty one.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    {
        // This application ends before the next one starts, so the values have to pass through the
        // file.
        CWinApp mapEditor("QuorEdit");
        mapEditor.SetRegistryKey("Brennick\\Quor");
        EXPECT_EQ(mapEditor.GetProfileInt("Settings", "NewEmptyMapSize", 128), 128);
        EXPECT_TRUE(mapEditor.WriteProfileInt("Settings", "NewEmptyMapSize", 64));
        EXPECT_TRUE(mapEditor.WriteProfileString("", "MapsDir", "/maps"));
    }
    {
        // The campaign editor reads the map editor's profile.
        CWinApp campaignEditor("QuorCampaign");
        campaignEditor.SetRegistryKey("Brennick\\Quor");
        // Without this name the application would look for a profile of its own instead of
        // QuorEdit's.
        campaignEditor.SetProfileName("QuorEdit");
        // Section and key match regardless of case. The default is 0, so 64 can only be the stored
        // value.
        EXPECT_EQ(campaignEditor.GetProfileInt("settings", "newemptymapsize", 0), 64);
        EXPECT_EQ(campaignEditor.GetProfileString("", "MapsDir"), "/maps");
        EXPECT_EQ(campaignEditor.GetProfileString("", "CampaignsDir", "/prog"), "/prog");
    }
    // The backslash in the registry key becomes a folder level, and the profile name becomes the
    // file name.
    EXPECT_TRUE(std::filesystem::exists(folder / "Brennick/Quor/QuorEdit.ini"));
    if (old != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
}

TEST(Application, WaitCursorsNestAndEnd) {
    CWinApp app("Test");
    {
        CWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            // Nested cursors are counted: the end of the inner one lowers the depth from 2 to 1
            // and the cursor stays, and only the end of the outer one restores it.
            EXPECT_EQ(app.GetWaitCursorDepth(), 2);
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The depth stops at 0; a negative depth would swallow the next BeginWaitCursor.
    app.EndWaitCursor(); // one end too many changes nothing
    EXPECT_EQ(app.GetWaitCursorDepth(), 0);
    app.BeginWaitCursor();
}

// ---- Message boxes and file dialogs ----

TEST(Providers, MessageBoxesAnswerFromTheScriptThenWithTheFirstButton) {
    // Questions go to this object while it lives; no further call installs it.
    CScriptedMessageBoxes boxes;
    AfxGetResourceBundle().AddString(10243, "Delete this action?");
    // IDNO differs from the IDYES that an unscripted MB_YESNO box gives, so the answer must come
    // from the script. It is used up by the first box.
    boxes.Answer(IDNO);
    EXPECT_EQ(AfxMessageBox(10243, MB_YESNO), IDNO);
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDOK},       {MB_YESNO, IDYES},
                 {MB_YESNOCANCEL, IDYES}, {MB_RETRYCANCEL, IDRETRY}, {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const auto& c : cases)
        EXPECT_EQ(AfxMessageBox("text", c.type), c.answer) << c.type;
    // One scripted box and six from the table.
    ASSERT_EQ(boxes.m_shown.size(), 7u);
    EXPECT_EQ(boxes.m_shown[0].text, "Delete this action?");
    EXPECT_EQ(boxes.m_shown[0].type, MB_YESNO);
    AfxGetResourceBundle().Clear();
}

TEST(Providers, FileDialogsPassTheirRequestAndReturnThePath) {
    CScriptedFileDialogs dialogs;
    // Answers are handed out in order: the path goes to the open dialog, and the empty one makes
    // the save dialog cancel.
    dialogs.Answer("/maps/green hills.map");
    dialogs.Answer("");
    char buffer[16] = {};
    // Name and pattern alternate, each ended by a null character, and an empty string closes the
    // list. The literal's own terminator supplies that last null.
    static const char kFilter[] = "Maps\0*.map\0All files\0*.*\0";
    CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    open.m_ofn.lpstrTitle = "Open map";
    open.m_ofn.Flags |= OFN_FILEMUSTEXIST;
    open.m_ofn.lpstrFilter = kFilter;
    open.m_ofn.nFilterIndex = 1;
    open.m_ofn.lpstrInitialDir = "/maps";
    // The 16 bytes hold 15 characters and the terminator, so the path is cut after "/maps/green
    // hil", while GetPathName still gives it whole.
    open.m_ofn.lpstrFile = buffer;
    open.m_ofn.nMaxFile = sizeof buffer;
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/maps/green hills.map");
    EXPECT_EQ(open.GetFileName(), "green hills.map");
    EXPECT_EQ(open.GetFileTitle(), "green hills");
    EXPECT_EQ(open.GetFileExt(), "map");
    EXPECT_STREQ(buffer, "/maps/green hil") << "the caller's buffer is filled to its size";
    const TFileDialogRequest& request = dialogs.m_requests.at(0);
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.title, "Open map");
    EXPECT_EQ(request.initialFolder, "/maps");
    EXPECT_EQ(request.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[1], (std::pair<std::string, std::string>("All files", "*.*")));

    // Here the filter comes through the constructor, with bars between the parts and a double bar
    // at the end; it yields pairs just like the null-separated form.
    CFileDialog save(FALSE, "cmp", "new.cmp", OFN_OVERWRITEPROMPT, "Campaigns|*.cmp|All|*.*||");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialogs.m_requests.at(1).open);
    EXPECT_EQ(dialogs.m_requests.at(1).fileName, "new.cmp");
    EXPECT_EQ(dialogs.m_requests.at(1).defaultExtension, "cmp");
    EXPECT_EQ(dialogs.m_requests.at(1).filters.size(), 2u);
    // With the script used up, a dialog cancels.
    EXPECT_EQ(save.DoModal(), IDCANCEL);
}

// ---- Drawing ----

TEST(Drawing, BitmapRowsLandTheRightWayUp) {
    // A 2 x 3 24-bit picture whose rows are red, green and blue from the top.
    const struct {
        // A positive height means the first stored row is the bottom one, a negative height the
        // top one. Pixels are stored blue, green, red, so {255, 0, 0} is blue. Two pixels take 6
        // bytes, padded to 8 because rows are aligned to four bytes.
        LONG height;
        BYTE rows[3][8];
    } layouts[] = {
        {3,
         {{255, 0, 0, 255, 0, 0, 0, 0},
          {0, 255, 0, 0, 255, 0, 0, 0},
          {0, 0, 255, 0, 0, 255, 0, 0}}}, // bottom-up
        {-3,
         {{0, 0, 255, 0, 0, 255, 0, 0},
          {0, 255, 0, 0, 255, 0, 0, 0},
          {255, 0, 0, 255, 0, 0, 0, 0}}}, // top-down
    };
    for (const auto& layout : layouts) {
        BITMAPINFO info{};
        info.bmiHeader = {40, 2, layout.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        QImage target(4, 4, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        CDC dc(&painter);
        // The lower two rows of the picture (source y counted from its last
        // row for a bottom-up one, from its first for a top-down one).
        const int sourceY = layout.height > 0 ? 0 : 1;
        // The 2 x 2 block lands at (1, 1): target row 1 becomes green, row 2 blue, and red is left
        // out. The result counts the 3 rows handed over, not the 2 drawn.
        EXPECT_EQ(dc.SetDIBitsToDevice(1, 1, 2, 2, 0, sourceY, 0, 3, layout.rows, &info, DIB_RGB_COLORS), 3);
        painter.end();
        EXPECT_EQ(target.pixel(1, 1), qRgb(0, 255, 0)) << layout.height;
        EXPECT_EQ(target.pixel(2, 2), qRgb(0, 0, 255)) << layout.height;
        // The corners next to the block must keep the white fill, which shows that it does not
        // spill over.
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(target.pixel(3, 3), qRgb(255, 255, 255));
    }
    // Nothing to draw with or from.
    CDC empty;
    BITMAPINFO info{};
    info.bmiHeader = {40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[16] = {};
    EXPECT_EQ(empty.SetDIBitsToDevice(0, 0, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 0);
    QImage target(2, 2, QImage::Format_RGB32);
    QPainter painter(&target);
    CDC dc(&painter);
    // A 4-bit picture is refused with 0 although this context has a painter.
    info.bmiHeader.biBitCount = 4;
    EXPECT_EQ(dc.SetDIBitsToDevice(0, 0, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 0);
}

TEST(Drawing, FocusRectangleDrawnTwiceIsGone) {
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(qRgb(10, 20, 30));
    // QImage shares its pixels until one copy is written to; painting on target detaches it, so
    // this copy keeps the old picture.
    const QImage before = target;
    QPainter painter(&target);
    CDC dc(&painter);
    dc.DrawFocusRect(CRect(12, 12, 2, 2)); // given inside out
    painter.end();
    EXPECT_NE(target, before);
    QPainter again(&target);
    CDC dc2(&again);
    // Drawing inverts pixels, so a second pass restores them only if both calls cover the same
    // ones. The inside-out rectangle above must therefore be normalised to this one.
    dc2.DrawFocusRect(CRect(2, 2, 12, 12));
    again.end();
    EXPECT_EQ(target, before);
}

// ---- Tracker ----

TEST(Tracker, HitTestFindsHandlesMiddleAndOutside) {
    const CRect rect(10, 10, 110, 60);
    CRectTracker tracker(&rect, CRectTracker::solidLine | CRectTracker::resizeInside);
    // Right and bottom edges are exclusive: (108, 58) still hits the corner handle, (110, 60) is
    // already outside.
    const struct {
        CPoint at;
        int hit;
    } cases[] = {{{11, 11}, CRectTracker::hitTopLeft},      {{108, 11}, CRectTracker::hitTopRight},
                 {{108, 58}, CRectTracker::hitBottomRight}, {{11, 58}, CRectTracker::hitBottomLeft},
                 {{60, 11}, CRectTracker::hitTop},          {{108, 35}, CRectTracker::hitRight},
                 {{60, 58}, CRectTracker::hitBottom},       {{11, 35}, CRectTracker::hitLeft},
                 {{50, 30}, CRectTracker::hitMiddle},       {{5, 5}, CRectTracker::hitNothing},
                 {{110, 60}, CRectTracker::hitNothing}};
    for (const auto& c : cases)
        EXPECT_EQ(tracker.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
    CRect whole;
    tracker.GetTrueRect(&whole);
    // With inside handles and a line, the outline adds one pixel on each side.
    EXPECT_EQ(whole, CRect(9, 9, 111, 61));
    tracker.m_nStyle = CRectTracker::resizeOutside;
    // The point that hit nothing before now lies on a handle, since outside handles widen the
    // rectangle by 7 on each side.
    EXPECT_EQ(tracker.HitTest(CPoint(5, 5)), CRectTracker::hitTopLeft);
    tracker.GetTrueRect(&whole);
    EXPECT_EQ(whole, CRect(3, 3, 117, 67));
    // Turned inside out, the handle means the opposite corner.
    tracker.m_rect = CRect(110, 60, 10, 10);
    // Left 110 exceeds right 10 and top 60 exceeds bottom 10, so both axes are mirrored and a
    // corner swaps both its sides; an edge swaps along its own axis.
    EXPECT_EQ(tracker.NormalizeHit(CRectTracker::hitTopLeft), CRectTracker::hitBottomRight);
    EXPECT_EQ(tracker.NormalizeHit(CRectTracker::hitLeft), CRectTracker::hitRight);
}

class CCountingTracker : public CRectTracker {
public:
    using CRectTracker::CRectTracker;
    void OnChangedRect(const CRect&) override { ++changes; }
    int changes = 0;
};

// Events are posted, not sent, because Track runs until the button is released: the whole drag
// must be queued before Track is called. The queue owns the events, hence the plain new.
void PostMouse(QWidget* widget, QEvent::Type type, QPoint at) {
    // Qt reports the buttons held after the event, so a release carries none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QApplication::postEvent(widget, new QMouseEvent(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                                                    Qt::LeftButton, held, Qt::NoModifier));
}

TEST(Tracker, TrackDragsAHandleAndKeepsTheMinimumSize) {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.Make());
    const CRect rect(10, 10, 110, 60);
    CCountingTracker tracker(&rect, CRectTracker::resizeInside);
    tracker.m_sizeMin = CSize(31, 31);

    // The lower-right handle, dragged 20 right and 10 down.
    PostMouse(wnd.GetWidget(), QEvent::MouseMove, QPoint(120, 68));
    // The offset counts from the press at (108, 58): the move gives right 122 and bottom 70, the
    // release right 130. That makes two changes.
    PostMouse(wnd.GetWidget(), QEvent::MouseButtonRelease, QPoint(128, 68));
    EXPECT_TRUE(tracker.Track(&wnd, CPoint(108, 58)));
    EXPECT_EQ(tracker.m_rect, CRect(10, 10, 130, 70));
    EXPECT_EQ(tracker.changes, 2);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    // The left edge dragged close to the right one stops at the minimum
    // width; dragged past it, the rectangle is turned right way round.
    PostMouse(wnd.GetWidget(), QEvent::MouseButtonRelease, QPoint(120, 38));
    // The drag of 109 would put the left edge at 119, only 11 from the right edge at 130; the
    // minimum of 31 holds it at 99.
    EXPECT_TRUE(tracker.Track(&wnd, CPoint(11, 38)));
    EXPECT_EQ(tracker.m_rect, CRect(99, 10, 130, 70));
    PostMouse(wnd.GetWidget(), QEvent::MouseButtonRelease, QPoint(190, 38));
    // The drag of 90 takes the left edge from 99 to 189, past the right edge at 130. The width of
    // 59 exceeds the minimum, and the edges are swapped into order.
    EXPECT_TRUE(tracker.Track(&wnd, CPoint(100, 38)));
    EXPECT_EQ(tracker.m_rect, CRect(130, 10, 189, 70));

    // The middle moves it whole; Escape puts it back.
    PostMouse(wnd.GetWidget(), QEvent::MouseMove, QPoint(100, 40));
    QApplication::postEvent(wnd.GetWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The queued move shifts the rectangle by -60 and 10 before Escape arrives, so there is a
    // change to take back; FALSE tells the caller that nothing was kept.
    EXPECT_FALSE(tracker.Track(&wnd, CPoint(160, 30)));
    EXPECT_EQ(tracker.m_rect, CRect(130, 10, 189, 70));

    // A press outside does nothing.
    EXPECT_FALSE(tracker.Track(&wnd, CPoint(1, 1)));

    // A rubber band starts empty at the point.
    PostMouse(wnd.GetWidget(), QEvent::MouseButtonRelease, QPoint(5, 8));
    // The press point stays as left and top, and the release point becomes right and bottom,
    // unsorted. The height of 22 is kept although m_sizeMin still asks for 31.
    EXPECT_TRUE(tracker.TrackRubberBand(&wnd, CPoint(40, 30), TRUE));
    EXPECT_EQ(tracker.m_rect, CRect(40, 30, 5, 8)) << "inverted when allowed";
}

} // namespace

namespace {

TEST(SingleInstance, ASecondInstanceIsRefusedAndWakesTheFirst) {
    // The process id in the name keeps test runs that go on at the same time from refusing each
    // other.
    const std::string name = "mfc-test-" + std::to_string(getpid());
    CSingleInstance first(name);
    int woken = 0;
    // Set before a second instance can try, so its wake-up finds a handler.
    first.SetActivateHandler([&] { ++woken; });
    ASSERT_TRUE(first.Acquire());
    {
        CSingleInstance second(name);
        EXPECT_FALSE(second.Acquire());
    }
    // The wake-up is delivered through the event loop, so the test has to wait for it, even though
    // the second instance has already ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, 2000));
    // Another name is another program.
    CSingleInstance other(name + "-other");
    EXPECT_TRUE(other.Acquire());
}

} // namespace
