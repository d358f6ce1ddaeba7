// The pages that choose kingdoms: the players page's mask, the kingdom lists
// with the document's names, the diplomacy kingdoms that swap, and the
// relation with its shares.
#include "AEPageFixture.h"
#include "mapeditor/dialogs/AEKingdomPages.h"
#include "mapeditor/model/Actions.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

TEST(AERelationBits, ChoiceAndStoredBits) {
    // The choice a relation shows, with and without an earlier choice.
    EXPECT_EQ(RelationChoice(0x40 | 0x20, -1), 0);
    EXPECT_EQ(RelationChoice(0x20 | 0x10, -1), 1);
    EXPECT_EQ(RelationChoice(0x10, 0), 2);
    EXPECT_EQ(RelationChoice(0x87, -1), -1);
    EXPECT_EQ(RelationChoice(0x80, 1), 1);

    struct TCase {
        int relation, shares, choice, stored;
    };
    const TCase cases[] = {
        {0x10, 0x01, 0, 0x41},         // enemy becomes an ally sharing vision
        {0x47, 0x00, 1, 0x20},         // ally becomes neutral, shares cleared
        {0x40, 0x06, 2, 0x16},         // the one relation bit is replaced
        {0x180, 0x02, 0, 0x1C2},       // other bits stay
        {0x70 | 0x05, 0x03, -1, 0x73}, // no choice: only the shares change
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ApplyRelation(c.relation, c.shares, c.choice), c.stored) << std::hex << c.relation;
}

class AEKingdomPages : public CAEPageTest {};

TEST_F(AEKingdomPages, PlayersPageEditsTheSixteenBitMask) {
    CAPlayerWin win;
    win.kingdoms = 0xFF05;
    CAEPlayersPage page;
    Show(&win, {&page});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Checked(page, kAEPlayerCheckIds[i]), (i == 0 || i == 2) ? 1 : 0) << i;
    EXPECT_FALSE(doc.IsModified());
    // The boxes say which kingdom they stand for.
    EXPECT_EQ(Text(page, kAEPlayerCheckIds[2]), "&3 " + doc.GetKingdomName(3));
    doc.SetKingdomName(3, "Northmarch");
    page.RefreshKingdomNames();
    EXPECT_EQ(Text(page, kAEPlayerCheckIds[2]), "&3 Northmarch");
    EXPECT_EQ(Checked(page, kAEPlayerCheckIds[2]), 1);

    // A click stores the eight boxes and clears the bits above them.
    Click(page, kAEPlayerCheckIds[1]);
    EXPECT_EQ(win.kingdoms, 0x0007);
    EXPECT_TRUE(doc.IsModified());
    Press(page, IDC_AE_PLAYERS_ALL);
    EXPECT_EQ(win.kingdoms, 0x00FF);
    EXPECT_EQ(Checked(page, kAEPlayerCheckIds[7]), 1);
    Press(page, IDC_AE_PLAYERS_NONE);
    EXPECT_EQ(win.kingdoms, 0);
    EXPECT_EQ(Checked(page, kAEPlayerCheckIds[0]), 0);

    // Another kind with a mask: the chat message.
    CASendChatMesssage chat;
    chat.kingdoms = 0x80;
    Show(&chat, {&page});
    EXPECT_EQ(Checked(page, kAEPlayerCheckIds[7]), 1);
    EXPECT_EQ(Checked(page, kAEPlayerCheckIds[0]), 0);
}

TEST_F(AEKingdomPages, KingdomListsFollowTheDocumentsNames) {
    CAChangeObjOwner owner;
    owner.newOwner = 3;
    CAEKingdomPage page;
    Show(&owner, {&page});
    CComboBox& list = Combo(page, IDC_AE_KINGDOM);
    ASSERT_EQ(list.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        CString name;
        list.GetLBText(i, name);
        EXPECT_EQ(name.Str(), doc.GetKingdomName(i + 1));
    }
    EXPECT_EQ(list.GetCurSel(), 2);

    // A renamed kingdom shows its new name and stays selected.
    doc.SetKingdomName(3, "Northmarch");
    page.RefreshKingdomNames();
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(ComboText(page, IDC_AE_KINGDOM), "Northmarch");

    Choose(page, IDC_AE_KINGDOM, 5);
    EXPECT_EQ(owner.newOwner, 6);
    EXPECT_TRUE(doc.IsModified());

    // A stored kingdom that no entry shows stays when the list is left.
    owner.newOwner = 9;
    doc.SetModifiedFlag(false);
    Show(&owner, {&page});
    EXPECT_EQ(Combo(page, IDC_AE_KINGDOM).GetCurSel(), -1);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AE_KINGDOM, CBN_KILLFOCUS), 0);
    EXPECT_EQ(owner.newOwner, 9);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(AEKingdomPages, PlayerStatusPageEditsKingdomAndFlags) {
    CAChangePlayerStatus status;
    status.kingdom = 4;
    status.flagB = 1;
    CAEPlayerStatusPage page;
    Show(&status, {&page});
    EXPECT_EQ(Combo(page, IDC_AE_KINGDOM).GetCurSel(), 3);
    EXPECT_EQ(Checked(page, IDC_AE_STATUS_FLAG_A), 0);
    EXPECT_EQ(Checked(page, IDC_AE_STATUS_FLAG_B), 1);

    Choose(page, IDC_AE_KINGDOM, 7);
    Click(page, IDC_AE_STATUS_FLAG_A, 1);
    Click(page, IDC_AE_STATUS_FLAG_B, 0);
    EXPECT_EQ(status.kingdom, 8);
    EXPECT_EQ(status.flagA, 1);
    EXPECT_EQ(status.flagB, 0);
}

TEST_F(AEKingdomPages, ChoosingTheOtherBoxsKingdomSwapsTheTwo) {
    CAChangeDiplSettings change;
    change.kingdomA = 1;
    change.kingdomB = 2;
    CAEChangeDiploacyPage1 page;
    Show(&change, {&page});
    EXPECT_EQ(Combo(page, IDC_AE_DIPLOMACY_FIRST).GetCurSel(), 0);
    EXPECT_EQ(Combo(page, IDC_AE_DIPLOMACY_SECOND).GetCurSel(), 1);

    // The first box takes the second's kingdom: they change places.
    Choose(page, IDC_AE_DIPLOMACY_FIRST, 1);
    EXPECT_EQ(change.kingdomA, 2);
    EXPECT_EQ(change.kingdomB, 1);
    EXPECT_EQ(Combo(page, IDC_AE_DIPLOMACY_FIRST).GetCurSel(), 1);
    EXPECT_EQ(Combo(page, IDC_AE_DIPLOMACY_SECOND).GetCurSel(), 0);

    Choose(page, IDC_AE_DIPLOMACY_SECOND, 4);
    EXPECT_EQ(change.kingdomA, 2);
    EXPECT_EQ(change.kingdomB, 5);
    // Losing the focus stores nothing new.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AE_DIPLOMACY_FIRST, CBN_KILLFOCUS), 0);
    EXPECT_EQ(change.kingdomA, 2);
    EXPECT_EQ(change.kingdomB, 5);
}

TEST_F(AEKingdomPages, RelationPageShowsAndStoresTheRelation) {
    CAEChangeDiploacyPage2 page;
    const int shareIds[] = {IDC_AE_SHARE_VISION, IDC_AE_SHARE_RESOURCES, IDC_AE_SHARE_UNITS};
    const auto expectShares = [&](int vision, int resources, int units, bool enabled) {
        EXPECT_EQ(Checked(page, IDC_AE_SHARE_VISION), vision);
        EXPECT_EQ(Checked(page, IDC_AE_SHARE_RESOURCES), resources);
        EXPECT_EQ(Checked(page, IDC_AE_SHARE_UNITS), units);
        for (const int id : shareIds)
            EXPECT_EQ(Enabled(page, id), enabled) << id;
    };

    // A new change: enemy, no shares, the shares disabled.
    CAChangeDiplSettings change;
    Show(&change, {&page});
    EXPECT_EQ(Checked(page, IDC_AE_RELATION_ENEMY), 1);
    expectShares(0, 0, 0, false);

    // Ally: vision only, even over shares ticked before.
    Click(page, IDC_AE_SHARE_UNITS, 1);
    Click(page, IDC_AE_RELATION_ALLY);
    expectShares(1, 0, 0, true);
    EXPECT_EQ(change.relation, 0x41);
    Click(page, IDC_AE_SHARE_RESOURCES, 1);
    EXPECT_EQ(change.relation, 0x43);
    EXPECT_TRUE(doc.IsModified());

    // Neutral clears and disables the shares.
    Click(page, IDC_AE_RELATION_NEUTRAL);
    expectShares(0, 0, 0, false);
    EXPECT_EQ(change.relation, 0x20);

    // A stored ally with shares loads as it is.
    CAChangeDiplSettings ally;
    ally.relation = 0x40 | 0x02 | 0x04;
    Show(&ally, {&page});
    EXPECT_EQ(Checked(page, IDC_AE_RELATION_ALLY), 1);
    expectShares(0, 1, 1, true);

    // A relation with none of the three bits shows the last choice, and an
    // edit stores that choice's bit beside the bits it had.
    CAChangeDiplSettings bare;
    bare.relation = 0x80;
    Show(&bare, {&page});
    EXPECT_EQ(Checked(page, IDC_AE_RELATION_ALLY), 1);
    Click(page, IDC_AE_SHARE_VISION, 1);
    EXPECT_EQ(bare.relation, 0x80 | 0x40 | 0x01);
}

TEST_F(AEKingdomPages, RelationWithoutAChoiceOnTheFirstLoadShowsNone) {
    CAChangeDiplSettings bare;
    bare.relation = 0;
    CAEChangeDiploacyPage2 page;
    Show(&bare, {&page});
    EXPECT_EQ(Checked(page, IDC_AE_RELATION_ALLY), 0);
    EXPECT_EQ(Checked(page, IDC_AE_RELATION_NEUTRAL), 0);
    EXPECT_EQ(Checked(page, IDC_AE_RELATION_ENEMY), 0);
    // Leaving the page stores nothing it did not show.
    page.OnControlChange();
    EXPECT_EQ(bare.relation, 0);
    EXPECT_FALSE(doc.IsModified());
}

} // namespace
