// The diplomacy and tribute dialogs on the memory terminal by injected
// input, over a world of three kingdoms (the local one is kingdom 1): the
// rows they list, what their buttons show and send, and that what they send
// arrives as commands that change the game only when the executor runs them.
#include "compat/VirtualKeys.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kWants = kDiploWantEnemy | kDiploWantNeutral | kDiploWantAlly;

class DiplomacyDialogsTest : public cmdtest::CCommandWorldTest {
protected:
    WORD Players() const override { return 3; }

    void SetUp() override {
        CCommandWorldTest::SetUp();
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        toolkitSession.screen = screen->Desktop();
        GetGameSessionState().diplomacyAllowed = 1;
        for (std::uint8_t a = 1; a <= 3; ++a)
            for (std::uint8_t b = 1; b <= 3; ++b)
                if (a != b)
                    SetDiplomacy(a, b, kDiploEnemy);
        for (int r = 0; r < 4; ++r)
            GetKingdomTreasury(1)->Set(r, 0);
        GetKingdomTreasury(1)->Set(0, 250);
    }
    void TearDown() override {
        CloseDiplomacyDialogs();
        screen.reset();
        ClearDiplomacy();
        GetGameSessionState().diplomacyAllowed = 1;
        CCommandWorldTest::TearDown();
    }

    static TPoint Centre(const CWindow* control) {
        const TRect& r = control->Rect();
        return {std::int16_t((r.left + r.right) / 2), std::int16_t((r.top + r.bottom) / 2)};
    }
    void Click(const CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TPoint at = Centre(control);
        screen->Click(at.x, at.y);
        screen->Pump();
        screen->Pump();
    }
    void RightClick(const CWindow* control) {
        ASSERT_NE(control, nullptr);
        const TPoint at = Centre(control);
        screen->MouseMove(at.x, at.y);
        screen->RightDown(at.x, at.y);
        screen->RightUp(at.x, at.y);
        screen->Pump();
        screen->Pump();
    }
    // The packets scheduled since the last call, decoded.
    std::vector<TCommandFields> TakeIssued() {
        std::vector<TCommandFields> found;
        for (std::size_t i = m_seen; i < lockstep->GetCommands().size(); ++i) {
            const tagSessionCommand& c = lockstep->GetCommands()[i];
            TCommandFields f;
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
            m_packets.push_back(c.packet);
        }
        m_seen = lockstep->GetCommands().size();
        return found;
    }
    // Runs what the local player issued through the executor, as every
    // machine does at the command's tick.
    void ExecuteIssued() {
        TakeIssued();
        for (const std::vector<std::uint8_t>& packet : m_packets)
            EXPECT_TRUE(Run(0, packet));
        m_packets.clear();
    }

    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CTestDesktop> screen;
    std::size_t m_seen = 0;
    std::vector<std::vector<std::uint8_t>> m_packets;
};

// ---- Rules ----

TEST(DiplomacyRules, ButtonsFramesAndTributeCells) {
    // Stances set exactly the wish; shared rights toggle their bit.
    const std::uint32_t start = kDiploWantNeutral | kDiploSharedVision | kDiploSharedUnits;
    EXPECT_EQ(ApplyDiplomacyButton(start, kDiplomacyAlliesId), std::uint32_t(kDiploWantAlly));
    EXPECT_EQ(ApplyDiplomacyButton(start, kDiplomacyEnemiesId), std::uint32_t(kDiploWantEnemy));
    EXPECT_EQ(ApplyDiplomacyButton(start, kDiplomacyNeutralId), std::uint32_t(kDiploWantNeutral));
    EXPECT_EQ(ApplyDiplomacyButton(start, kDiplomacyVisionId), start & ~std::uint32_t(kDiploSharedVision));
    EXPECT_EQ(ApplyDiplomacyButton(start, kDiplomacyResourcesId), start | kDiploSharedResources);

    struct TFrame {
        std::uint32_t local, other;
        int shared, stance;
    };
    const TFrame frames[] = {
        {0, 0, 1, -1},
        {kDiploSharedVision | kDiploWantAlly, 0, 0, 1},
        {0, kDiploSharedVision | kDiploWantAlly, 3, 2},
        {kDiploSharedVision | kDiploWantAlly, kDiploSharedVision | kDiploWantAlly, 2, 3},
    };
    for (const TFrame& f : frames) {
        EXPECT_EQ(SharedRightFrame(f.local, f.other, kDiploSharedVision), f.shared)
            << f.local << " " << f.other;
        EXPECT_EQ(StanceFrame(f.local, f.other, kDiploWantAlly), f.stance) << f.local << " " << f.other;
    }
    // Shown: a wish first, else the relation as it stands, else nothing.
    EXPECT_EQ(ShownStanceFrame(kDiploAlly, 0, kDiploWantAlly, kDiploAlly), 3);
    EXPECT_EQ(ShownStanceFrame(kDiploEnemy, 0, kDiploWantAlly, kDiploAlly), 0);
    EXPECT_EQ(ShownStanceFrame(kDiploEnemy | kDiploWantAlly, 0, kDiploWantAlly, kDiploAlly), 1);
    EXPECT_EQ(ShownStanceFrame(kDiploEnemy, kDiploWantEnemy, kDiploWantEnemy, kDiploEnemy), 2);

    struct TCell {
        std::int32_t cell, delta, others;
        std::uint32_t available;
        std::int32_t expected;
    };
    const TCell cells[] = {
        {0, 100, 0, 250, 100},
        {200, 100, 0, 250, 250},
        {0, 100, 250, 250, 0},
        {0, -100, 0, 250, 0},
        {100, -500, 0, 250, 0},
        {0, 500, 100, 250, 150},
        {300, 0, 0, 100, 100},                         // the stock fell
        {0x7FFFFF00, 500, 0, 0xFFFFFFFFu, 0x7FFFFFFF}, // a cell holds at most 2^31 - 1
    };
    for (const TCell& c : cells)
        EXPECT_EQ(ClampTributeCell(c.cell, c.delta, c.others, c.available), c.expected)
            << c.cell << " " << c.delta << " " << c.others << " " << c.available;
}

// ---- The diplomacy dialog ----

TEST_F(DiplomacyDialogsTest, RowsListOnlyTheOtherKingdomsAndAcceptSendsOneCommandEach) {
    SetDiplomacy(1, 2, kDiploEnemy | kDiploSharedVictory | 0x100);
    OpenDiplomacyDialog();
    CDiplomacyDialog* dialog = GetDiplomacyDialog();
    ASSERT_NE(dialog, nullptr);
    // Not the local kingdom, not kingdom 4 (no record): rows for 2 and 3.
    ASSERT_EQ(dialog->GetRowCount(), 2);
    EXPECT_EQ(dialog->GetRow(0).kingdom, 2);
    EXPECT_STREQ(dialog->GetRow(0).name, "Bo");
    EXPECT_EQ(dialog->GetRow(1).kingdom, 3);
    EXPECT_EQ(dialog->GetRow(0).edited & 0x100u, 0u);
    // Shared victory with kingdom 2 only: the choice starts off.
    EXPECT_FALSE(dialog->GetSharedVictory());
    ASSERT_EQ(toolkitSession.pauses.size(), 1u);
    EXPECT_EQ(toolkitSession.pauses[0].first, 7);

    // Accept without a change: one "Set Ally" per row, the shared-victory
    // bit as the check box says, nothing changed in the game yet.
    Click(dialog->GetControl(kDiplomacyAcceptId));
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    EXPECT_EQ(toolkitSession.resumes, 1);
    const std::vector<TCommandFields> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(issued[i].code, kCommandSetAlly);
        EXPECT_EQ(issued[i].fromKingdom, 1);
        EXPECT_EQ(issued[i].toKingdom, i + 2);
        EXPECT_EQ(issued[i].relation & kDiploSharedVictory, 0u);
    }
    EXPECT_NE(GetDiplomacy(1, 2) & kDiploSharedVictory, 0u);

    // The check box turns shared victory on for both.
    OpenDiplomacyDialog();
    Click(GetDiplomacyDialog()->GetControl(kDiplomacyVictoryId));
    EXPECT_TRUE(GetDiplomacyDialog()->GetSharedVictory());
    toolkit.DispatchKey(VK_RETURN);
    screen->Pump();
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    for (const TCommandFields& f : TakeIssued())
        EXPECT_NE(f.relation & kDiploSharedVictory, 0u);
}

TEST_F(DiplomacyDialogsTest, TheDialogOpensShowingEachRelationAsItStands) {
    SetDiplomacy(1, 2, kDiploEnemy);
    SetDiplomacy(1, 3, kDiploAlly | kDiploSharedVision);
    OpenDiplomacyDialog();
    CDiplomacyDialog* dialog = GetDiplomacyDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetRowCount(), 2);
    auto frame = [&](DWORD base, int row) {
        auto* button = dynamic_cast<CStateButton*>(dialog->GetControl(base + DWORD(row)));
        return button ? button->GetRow() : -1;
    };
    // At war with kingdom 2, allied with kingdom 3: each marked, no other.
    EXPECT_EQ(frame(kDiplomacyEnemiesId, 0), 3);
    EXPECT_EQ(frame(kDiplomacyNeutralId, 0), 0);
    EXPECT_EQ(frame(kDiplomacyAlliesId, 0), 0);
    EXPECT_EQ(frame(kDiplomacyAlliesId, 1), 3);
    EXPECT_EQ(frame(kDiplomacyEnemiesId, 1), 0);
    // Choosing peace shows the wish in place of the standing relation.
    Click(dialog->GetControl(kDiplomacyNeutralId + 0));
    EXPECT_EQ(frame(kDiplomacyNeutralId, 0), 1);
    EXPECT_EQ(frame(kDiplomacyEnemiesId, 0), 0);
    dialog->Close();
}

TEST_F(DiplomacyDialogsTest, AnAllianceChosenInTheDialogTakesHoldWhenBothSidesWishIt) {
    SetDiplomacy(1, 2, kDiploEnemy | kDiploWantEnemy | kDiploSharedVision);
    OpenDiplomacyDialog();
    CDiplomacyDialog* dialog = GetDiplomacyDialog();
    ASSERT_NE(dialog, nullptr);
    auto* vision = dynamic_cast<CStateButton*>(dialog->GetControl(kDiplomacyVisionId + 0));
    auto* allies = dynamic_cast<CStateButton*>(dialog->GetControl(kDiplomacyAlliesId + 0));
    ASSERT_NE(vision, nullptr);
    ASSERT_NE(allies, nullptr);
    // While war is wished the shared rights are out of use.
    EXPECT_EQ(vision->GetState(), BTN_DISABLED);

    // Allies drops the shared rights; the alliance wish shows as the local
    // side's (frame 1); the rights stay out of use until both wish it.
    Click(allies);
    EXPECT_EQ(dialog->GetRow(0).edited, std::uint32_t(kDiploWantAlly));
    EXPECT_EQ(allies->GetRow(), 1);
    EXPECT_EQ(vision->GetRow(), 1);
    Click(dialog->GetControl(kDiplomacyAcceptId));
    ExecuteIssued();
    EXPECT_NE(TestDiplomacy(1, 2, kDiploWantAlly), 0u);
    EXPECT_EQ(TestDiplomacy(1, 2, kDiploAlly), 0u); // kingdom 2 does not wish it yet
    EXPECT_EQ(TestDiplomacy(1, 3, kWants), 0u);     // row 3 sent its relation unchanged

    // Kingdom 2's player answers on its machine; at that tick the alliance
    // stands on every machine.
    EXPECT_TRUE(Run(1, BuildSetAllyPacket(2, 1, kDiploWantAlly)));
    EXPECT_NE(TestDiplomacy(1, 2, kDiploAlly), 0u);

    // Now both wish it: the rights are in use (vision is shared both ways
    // with the alliance), and resources are granted.
    OpenDiplomacyDialog();
    dialog = GetDiplomacyDialog();
    vision = dynamic_cast<CStateButton*>(dialog->GetControl(kDiplomacyVisionId + 0));
    auto* resources = dynamic_cast<CStateButton*>(dialog->GetControl(kDiplomacyResourcesId + 0));
    EXPECT_EQ(dynamic_cast<CStateButton*>(dialog->GetControl(kDiplomacyAlliesId + 0))->GetRow(), 3);
    EXPECT_EQ(vision->GetRow(), 2);
    EXPECT_NE(resources->GetState(), BTN_DISABLED);
    EXPECT_EQ(resources->GetRow(), 1);
    Click(resources);
    EXPECT_EQ(resources->GetRow(), 0);
    EXPECT_EQ(TestDiplomacy(1, 2, kDiploSharedResources), 0u);
    Click(dialog->GetControl(kDiplomacyAcceptId));
    ExecuteIssued();
    EXPECT_NE(TestDiplomacy(1, 2, kDiploSharedResources), 0u);
    EXPECT_NE(TestDiplomacy(1, 2, kDiploSharedVision), 0u);
}

TEST_F(DiplomacyDialogsTest, CancelEscapeAndWhoMayOpenTheDialogs) {
    OpenDiplomacyDialog();
    Click(GetDiplomacyDialog()->GetControl(kDiplomacyAlliesId + 1));
    Click(GetDiplomacyDialog()->GetControl(kDiplomacyCancelId));
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    OpenDiplomacyDialog();
    toolkit.DispatchKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    EXPECT_TRUE(TakeIssued().empty());
    EXPECT_EQ(toolkitSession.resumes, 2);

    // A network game is not paused.
    toolkitSession.network = true;
    OpenDiplomacyDialog();
    EXPECT_EQ(toolkitSession.pauses.size(), 2u);
    CloseDiplomacyDialogs();
    EXPECT_EQ(toolkitSession.resumes, 2);
    toolkitSession.network = false;

    // Not while diplomacy is not allowed, nor for a defeated player.
    GetGameSessionState().diplomacyAllowed = 0;
    OpenDiplomacyDialog();
    OpenTributeDialog();
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    EXPECT_EQ(GetTributeDialog(), nullptr);
    GetGameSessionState().diplomacyAllowed = 1;
    GetPlayerSetup(1)->defeated = 1;
    OpenDiplomacyDialog();
    EXPECT_EQ(GetDiplomacyDialog(), nullptr);
    GetPlayerSetup(1)->defeated = 0;

    // The keys of the main view and the HUD's button reach the dialogs.
    InstallInGameDialogs();
    GetViewKeyHooks().openDiplomacy();
    EXPECT_NE(GetDiplomacyDialog(), nullptr);
    CloseDiplomacyDialogs();
    GetGameScreenDialogs().openDiplomacy();
    EXPECT_NE(GetDiplomacyDialog(), nullptr);
    // The tribute dialog opens over it and takes the input first.
    Click(GetDiplomacyDialog()->GetControl(kDiplomacyTributeId));
    EXPECT_NE(GetTributeDialog(), nullptr);
    toolkit.DispatchKey(VK_ESCAPE);
    screen->Pump();
    EXPECT_EQ(GetTributeDialog(), nullptr);
    EXPECT_NE(GetDiplomacyDialog(), nullptr);
    RemoveInGameDialogs();
    EXPECT_EQ(GetViewKeyHooks().openDiplomacy, nullptr);
    EXPECT_FALSE(GetGameScreenDialogs().openDiplomacy);
}

// ---- The tribute dialog ----

TEST_F(DiplomacyDialogsTest, TributeCellsFollowTheStockAndSendingPaysTheOtherKingdom) {
    OpenTributeDialog();
    CTributeDialog* dialog = GetTributeDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetRowCount(), 2);
    CTextButton* gold2 = dialog->GetAmountButton(0, 0);
    CTextButton* gold3 = dialog->GetAmountButton(1, 0);
    ASSERT_NE(gold2, nullptr);
    EXPECT_STREQ(gold2->GetCaption()->GetText(), "0");

    // 250 gold at hand: five clicks show 250, the second row's cell stays 0.
    for (int i = 0; i < 5; ++i)
        Click(gold2);
    EXPECT_EQ(dialog->GetAmount(0, 0), 250);
    EXPECT_STREQ(gold2->GetCaption()->GetText(), "250");
    Click(gold3);
    EXPECT_EQ(dialog->GetAmount(1, 0), 0);
    // A right-click at 0 stays at 0; on the first row it takes 100 off.
    RightClick(gold3);
    EXPECT_EQ(dialog->GetAmount(1, 0), 0);
    RightClick(gold2);
    EXPECT_EQ(dialog->GetAmount(0, 0), 150);
    Click(gold3);
    EXPECT_EQ(dialog->GetAmount(1, 0), 100);
    // With Shift 500 at a time; no stone at hand means none to give.
    view.keysDown.push_back(VK_SHIFT);
    RightClick(gold2);
    Click(dialog->GetAmountButton(0, 1));
    view.keysDown.clear();
    EXPECT_EQ(dialog->GetAmount(0, 0), 0);
    EXPECT_EQ(dialog->GetAmount(0, 1), 0);
    Click(gold2);

    Click(dialog->GetControl(kTributeSendId));
    EXPECT_EQ(GetTributeDialog(), nullptr);
    const std::vector<TCommandFields> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_EQ(issued[0].code, kCommandSendMoney);
    EXPECT_EQ(issued[0].fromPlayer, 0);
    EXPECT_EQ(issued[0].toPlayer, 1);
    EXPECT_EQ(issued[0].amount, 100u);
    EXPECT_EQ(issued[1].toPlayer, 2);
    EXPECT_EQ(issued[1].amount, 100u);
    // Nothing has moved until the commands run.
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(0), 250u);
    const std::uint32_t before2 = GetKingdomTreasury(2)->GetAmount(0);
    for (const std::vector<std::uint8_t>& packet : m_packets)
        EXPECT_TRUE(Run(0, packet));
    m_packets.clear();
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(0), 50u);
    EXPECT_EQ(GetKingdomTreasury(2)->GetAmount(0), before2 + 100);
}

TEST_F(DiplomacyDialogsTest, DigitsTypedGoIntoTheCellLastClickedWithinTheStock) {
    OpenTributeDialog();
    CTributeDialog* dialog = GetTributeDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetRowCount(), 2);
    // Before any click (and with the pointer over no cell) the keys go to
    // the first cell.
    for (int key : {'1', '2'})
        toolkit.DispatchKey(key);
    screen->Pump();
    EXPECT_EQ(dialog->GetAmount(0, 0), 12);
    CTextButton* gold3 = dialog->GetAmountButton(1, 0);
    Click(gold3);
    EXPECT_EQ(dialog->GetAmount(1, 0), 100);
    EXPECT_EQ(dialog->GetTypingRow(), 1);
    // What is typed next takes the place of the click's 100.
    toolkit.DispatchKey('5');
    screen->Pump();
    EXPECT_EQ(dialog->GetAmount(1, 0), 5);
    EXPECT_EQ(dialog->GetAmount(0, 0), 12);
    // 5000 (more than the 250 at hand less the 12 of the other row): the
    // cell stops at what is left; Backspace takes a digit away.
    for (int key : {'0', '0'})
        toolkit.DispatchKey(key);
    toolkit.DispatchKey(VK_NUMPAD0);
    screen->Pump();
    EXPECT_EQ(dialog->GetAmount(1, 0), 238);
    EXPECT_STREQ(gold3->GetCaption()->GetText(), "238");
    toolkit.DispatchKey(VK_BACK);
    screen->Pump();
    EXPECT_EQ(dialog->GetAmount(1, 0), 23);
    dialog->Close();
}

TEST_F(DiplomacyDialogsTest, ATributeAboveTheStockLeftAtSendingIsNotSent) {
    OpenTributeDialog();
    CTributeDialog* dialog = GetTributeDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog->GetAmountButton(0, 0));
    Click(dialog->GetAmountButton(0, 0));
    Click(dialog->GetAmountButton(1, 0)); // 50 are left of the 250
    EXPECT_EQ(dialog->GetAmount(0, 0), 200);
    EXPECT_EQ(dialog->GetAmount(1, 0), 50);
    // The stock falls below the amounts while the dialog is open.
    GetKingdomTreasury(1)->Set(0, 100);
    toolkit.DispatchKey(VK_RETURN);
    screen->Pump();
    EXPECT_EQ(GetTributeDialog(), nullptr);
    // The 200 for kingdom 2 is more than is left; the 50 for kingdom 3 is
    // covered.
    const std::vector<TCommandFields> issued = TakeIssued();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].toPlayer, 2);
    EXPECT_EQ(issued[0].amount, 50u);
}

} // namespace
