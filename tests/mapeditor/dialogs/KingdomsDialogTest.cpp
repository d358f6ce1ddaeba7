// The kingdoms dialog on Qt's offscreen platform over a new map document:
// the pages switch and carry the general page's changes, the diplomacy page
// exchanges the matrix, the forbidden page keeps its checks, the resource
// buttons copy amounts, and OK refuses a script path that does not fit.
#include "EditorFixtureKit.h"
#include "compat/mfc/Providers.h"
#include "engine/core/ByteOrder.h"
#include "gamedata/defs/AIScripts.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/dialogs/KingdomsDlg.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/EditorResources.h"
#include "tests/support/TempFolder.h"

#include "QuorTestPaths.h"

#include "tests/mapeditor/model/EditorDocumentTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

using namespace mfc;

namespace {

// Drives the kingdoms dialog without a user. Each test puts values into the map document, Open
// copies them into the model and builds the dialog over it, and the helpers change controls and
// send the notifications that a user's action would. Edits travel from page to model when a page
// is left or OK is pressed, and reach the document when the test itself calls model.Store.
// KingdomsDialogMemory is shared by successive dialogs, so SetUp resets it before a test chooses
// the opening page. Control arrays and m_lists count kingdoms from 0, while KingdomRecord counts
// from 1.
class KingdomsDialog : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        std::string error;
        ASSERT_TRUE(LoadEditorResources(std::string(QUOR_SOURCE_DIR) + "/mapeditor/resources", error))
            << error;
        NewMap();
        // The memory outlives a dialog. Without this reset, a page or kingdom confirmed with OK in
        // one test would decide where the next test's dialog opens.
        KingdomsDialogMemory() = TKingdomsDialogMemory();
        defs = CollectKingdomDefinitions();
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = RGB(int(20 * i), 0, 0);
        // The tens digit tells the level and the units digit the resource, so an expected amount
        // shows its source: 33 can come from nothing but high[3].
        for (int i = 0; i < 4; ++i) {
            levels.low[i] = 10 + i;
            levels.medium[i] = 20 + i;
            levels.high[i] = 30 + i;
        }
    }
    void TearDown() override {
        // A test may have destroyed the window already, and dlg is null if SetUp stopped early, so
        // both are checked. The dialog goes before the base class takes down what it set up.
        if (dlg && dlg->GetWidget() != nullptr)
            dlg->DestroyWindow();
        dlg.reset();
        CEditorDocumentTest::TearDown();
    }
    // The scripts are set before Load and the dialog is created last, so its pages start from a
    // filled model. Calling this again reloads the model from the document, which drops edits that
    // were not stored. A failed assertion here leaves this function but does not stop the calling
    // test.
    void Open(const TAIScript* scripts = nullptr, DWORD count = 0) {
        if (scripts != nullptr)
            model.SetScripts(scripts, count);
        else
            model.SetScripts(g_pAIScriptInfo, g_dwAIScriptInfoCount);
        model.Load(doc);
        dlg = std::make_unique<CKingdomsDlg>(model, defs, colours, levels);
        ASSERT_TRUE(dlg->Create(IDD_KINGDOMS, nullptr));
    }
    // The user clicks a check box or radio button of a page.
    static void Click(CDialog& page, int id, int check = 1) {
        auto* button = dynamic_cast<CButton*>(page.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        // Setting the check sends no notification in MFC, so the click message follows by hand.
        // The state has to be set first because the page's handler reads it.
        button->SetCheck(check);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // The index is a position in the list, not a stored value. As with buttons, selecting from
    // code notifies nobody, so the message is sent separately.
    static void Choose(CDialog& page, int id, int index, UINT code = CBN_SELCHANGE) {
        auto* combo = dynamic_cast<CComboBox*>(page.GetDlgItem(id));
        ASSERT_NE(combo, nullptr) << id;
        combo->SetCurSel(index);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
    }
    // A missing control or one of another type gives -1, which differs from both the checked and
    // the unchecked state.
    static int Checked(const CDialog& page, int id) {
        auto* button = dynamic_cast<CButton*>(page.GetDlgItem(id));
        return button != nullptr ? button->GetCheck() : -1;
    }
    static bool Enabled(const CDialog& page, int id) {
        CWnd* control = page.GetDlgItem(id);
        return control != nullptr && control->IsWindowEnabled();
    }
    // Asks whether the control itself was hidden, not whether it is on screen, so the answer does
    // not depend on its page being the visible one.
    static bool Shown(const CDialog& page, int id) {
        CWnd* control = page.GetDlgItem(id);
        return control != nullptr && !control->GetWidget()->isHidden();
    }
    // Expects the switch to succeed. A test of a refused switch has to click the page button
    // directly.
    void Switch(int page) {
        Click(*dlg, kPageButtonIds[page]);
        ASSERT_EQ(dlg->GetPageIndex(), page);
    }

    CScriptedMessageBoxes boxes;
    TKingdomDefinitionLists defs;
    TKingdomColours colours{};
    TResourceData levels{};
    CKingdomsModel model;
    // Declared last so that it is destroyed first, before the model and lists it was built from.
    std::unique_ptr<CKingdomsDlg> dlg;
};

TEST_F(KingdomsDialog, DiplomacyRowsExchangeTheMatrix) {
    // Has to be set before Open, as the dialog takes its first page from the memory when it is
    // created.
    KingdomsDialogMemory().page = KPAGE_DIPLOMACY;
    Open();
    auto& page = *static_cast<CKingdomsDiplomacyPage*>(dlg->Page(KPAGE_DIPLOMACY));
    ASSERT_TRUE(page.IsWindowVisible());
    // Kingdom 1's own row is hidden; the others show enemy (the default).
    EXPECT_FALSE(Shown(page, kRelationIds[0]));
    EXPECT_TRUE(Shown(page, kRelationIds[1]));
    EXPECT_EQ(Checked(page, EnemyButtonId(1)), 1);
    EXPECT_FALSE(Enabled(page, kVisionIds[1]));

    // Kingdom 3 becomes an ally: vision on, the shares can be set.
    Click(page, kRelationIds[2]);
    EXPECT_EQ(Checked(page, kVisionIds[2]), 1);
    EXPECT_EQ(Checked(page, kSharedResourcesIds[2]), 0);
    EXPECT_TRUE(Enabled(page, kSharedUnitsIds[2]));
    Click(page, kSharedUnitsIds[2]);
    // Kingdom 4 becomes an ally and then neutral: it loses every share.
    Click(page, kRelationIds[3]);
    Click(page, kSharedResourcesIds[3]);
    Click(page, NeutralButtonId(3));
    EXPECT_EQ(Checked(page, kVisionIds[3]) + Checked(page, kSharedResourcesIds[3]), 0);
    EXPECT_FALSE(Enabled(page, kVisionIds[3]));
    Click(page, IDC_OWN_FLAG);

    // Kingdom 3's row shows the alliance towards kingdom 1, without shares.
    Choose(page, IDC_DIPLOMACY_KINGDOM, 2);
    EXPECT_FALSE(Shown(page, kRelationIds[2]));
    EXPECT_TRUE(Shown(page, kRelationIds[0]));
    EXPECT_EQ(Checked(page, kRelationIds[0]), 1);
    EXPECT_EQ(Checked(page, kVisionIds[0]), 0);
    EXPECT_EQ(Checked(page, IDC_OWN_FLAG), 0);
    // Kingdom 3 makes kingdom 2 an enemy explicitly and goes back.
    Click(page, EnemyButtonId(1));
    // Changing the kingdom keeps the row being left, so the shares and own flag set earlier for
    // kingdom 1 come back.
    Choose(page, IDC_DIPLOMACY_KINGDOM, 0);
    EXPECT_EQ(Checked(page, kSharedUnitsIds[2]), 1);
    EXPECT_EQ(Checked(page, IDC_OWN_FLAG), 1);

    // Nothing reaches the document before OK; then the matrix does.
    EXPECT_EQ(doc.m_diplomacy.relation[0][2], TDiplomacy::kDefaultBetweenPlayers);
    dlg->OnOK();
    EXPECT_FALSE(dlg->IsWindowVisible());
    // OK fills the model and hides the window; this call is what writes the matrix into the
    // document.
    model.Store(doc);
    const auto& m = doc.m_diplomacy.relation;
    // The first index is the kingdom whose row was edited, the second the one it faces. Kingdom 1
    // gave vision and units to kingdom 3, while [2][0] holds the bare alliance.
    EXPECT_EQ(m[0][2], kRelationAlly | kShareVision | kShareUnits);
    EXPECT_EQ(m[2][0], kRelationAlly);
    EXPECT_EQ(m[0][3], kRelationNeutral);
    EXPECT_EQ(m[3][0], kRelationNeutral);
    // A kingdom has no relation to itself, so the diagonal cell carries its own flag instead.
    EXPECT_EQ(m[0][0], kOwnFlag);
    EXPECT_EQ(m[2][1], kRelationEnemy);
    EXPECT_EQ(KingdomsDialogMemory().diplomacyKingdom, 0);
    EXPECT_EQ(KingdomsDialogMemory().page, KPAGE_DIPLOMACY);
}

// Kingdom 1 gets another civilisation and kingdom 2 just a new name. The first loses its forbidden
// lists, since they belonged to the old civilisation; the second keeps "b" in each.
TEST_F(KingdomsDialog, LeavingTheGeneralPageCarriesNamesAndCivilisations) {
    doc.KingdomRecord(1)[KREC_CIVILISATION] = 1;
    doc.KingdomRecord(2)[KREC_CIVILISATION] = 2;
    for (int list = 0; list < LIST_COUNT; ++list) {
        doc.m_lists[0][list] = {"a"};
        doc.m_lists[1][list] = {"b"};
    }
    Open();
    CKingdomsPage& general = *dlg->Page(KPAGE_GENERAL);
    ASSERT_TRUE(general.IsWindowVisible());
    Choose(general, kCivilisationIds[0], 2);
    general.SetDlgItemText(kKingdomNameIds[1], "Eastmark");
    // Leaving the general page is what moves its choices into the model, from which the next page
    // takes its labels.
    Switch(KPAGE_FORBIDDEN);
    EXPECT_FALSE(general.IsWindowVisible());
    CKingdomsPage& forbidden = *dlg->Page(KPAGE_FORBIDDEN);
    EXPECT_TRUE(forbidden.IsWindowVisible());
    for (int list = 0; list < LIST_COUNT; ++list) {
        EXPECT_TRUE(model.forbidden.kingdoms[0].lists[list].empty());
        EXPECT_EQ(model.forbidden.kingdoms[1].lists[list], std::vector<std::string>{"b"});
    }
    EXPECT_EQ(forbidden.GetDlgItemText(kCivilisationLabelIds[0]).Str(), "Asian");
    EXPECT_EQ(forbidden.GetDlgItemText(kForbiddenKingdomIds[1]).Str(), "Eastmark");
    Switch(KPAGE_RESOURCES);
    EXPECT_EQ(dlg->Page(KPAGE_RESOURCES)->GetDlgItemText(kKingdomNameIds[1]).Str(), "Eastmark");
}

TEST_F(KingdomsDialog, ForbiddenChecksSurviveSwitchingKingdomsAndCategories) {
    doc.KingdomRecord(1)[KREC_CIVILISATION] = 3;
    KingdomsDialogMemory().page = KPAGE_FORBIDDEN;
    Open();
    auto& page = *static_cast<CKingdomsForbiddenPage*>(dlg->Page(KPAGE_FORBIDDEN));
    // The same list control is refilled for each kingdom and category, so this reference stays
    // good through the switches below.
    CCheckListBox& list = page.m_wndList;
    const int count = list.GetCount();
    // With an empty list the loops below would compare nothing and the test would pass without
    // proving anything.
    ASSERT_GT(count, 0);
    EXPECT_EQ(page.GetDlgItemText(IDC_CATEGORY_LABEL).Str(), "Buildings this kingdom may not build:");
    EXPECT_FALSE(Shown(page, IDC_RESEARCH_FIRST));
    for (int i = 0; i < count && i < 64; ++i)
        list.SetCheck(i, 1);
    Click(page, kForbiddenKingdomIds[1]);
    EXPECT_EQ(page.m_kingdom, 1);
    // The list now shows kingdom 2's researches, so the checks made for kingdom 1's buildings must
    // be held outside the control to return.
    Click(page, IDC_CATEGORY_FIRST + FCAT_RESEARCHES);
    EXPECT_TRUE(Shown(page, IDC_RESEARCH_FIRST));
    EXPECT_EQ(page.GetDlgItemText(IDC_CATEGORY_LABEL).Str(), "Researches this kingdom knows from the start:");
    Click(page, IDC_CATEGORY_FIRST + FCAT_BUILDINGS);
    Click(page, kForbiddenKingdomIds[0]);
    ASSERT_EQ(list.GetCount(), count);
    for (int i = 0; i < count && i < 64; ++i)
        EXPECT_EQ(list.GetCheck(i), 1) << i;
    dlg->OnOK();
    model.Store(doc);
    EXPECT_FALSE(doc.m_lists[0][LIST_FORBIDDEN_BUILDINGS].empty());
    // Kingdom 2 was shown but never checked, so an empty list proves that kingdom 1's checks did
    // not leak into it.
    EXPECT_TRUE(doc.m_lists[1][LIST_FORBIDDEN_BUILDINGS].empty());
    EXPECT_EQ(KingdomsDialogMemory().category, FCAT_BUILDINGS);
}

TEST_F(KingdomsDialog, TheChoicesShownAreRememberedOnlyOnOK) {
    const auto choose = [&](bool ok) {
        Open();
        Switch(KPAGE_FORBIDDEN);
        auto& forbidden = *static_cast<CKingdomsForbiddenPage*>(dlg->Page(KPAGE_FORBIDDEN));
        Click(forbidden, kForbiddenKingdomIds[2]);
        Click(forbidden, IDC_CATEGORY_FIRST + FCAT_RESEARCHES);
        Click(forbidden, IDC_RESEARCH_FIRST + 1);
        Switch(KPAGE_DIPLOMACY);
        Choose(*dlg->Page(KPAGE_DIPLOMACY), IDC_DIPLOMACY_KINGDOM, 5);
        if (ok)
            dlg->OnOK();
        else
            dlg->OnCancel();
        // Closing with OK or Cancel is not enough here: the window is destroyed before the next
        // Open replaces the dialog object.
        dlg->DestroyWindow();
    };
    choose(false);
    const TKingdomsDialogMemory start;
    // A reference, so the comparison after the second run sees the values that OK wrote.
    const TKingdomsDialogMemory& memory = KingdomsDialogMemory();
    EXPECT_EQ(std::make_tuple(memory.page, memory.category, memory.forbiddenKingdom, memory.research,
                              memory.diplomacyKingdom),
              std::make_tuple(start.page, start.category, start.forbiddenKingdom, start.research,
                              start.diplomacyKingdom));
    choose(true);
    EXPECT_EQ(std::make_tuple(memory.page, memory.category, memory.forbiddenKingdom, memory.research,
                              memory.diplomacyKingdom),
              std::make_tuple(int(KPAGE_DIPLOMACY), int(FCAT_RESEARCHES), 2, 1, 5));
    // The next dialog opens where this one was left.
    Open();
    EXPECT_EQ(dlg->GetPageIndex(), KPAGE_DIPLOMACY);
    EXPECT_TRUE(dlg->Page(KPAGE_DIPLOMACY)->IsWindowVisible());
    EXPECT_EQ(static_cast<CKingdomsDiplomacyPage*>(dlg->Page(KPAGE_DIPLOMACY))->m_kingdom, 5);
    // The forbidden page is not the one on screen, yet it has already taken up the remembered
    // category and research choice.
    auto& forbidden = *static_cast<CKingdomsForbiddenPage*>(dlg->Page(KPAGE_FORBIDDEN));
    EXPECT_EQ(forbidden.GetDlgItemText(IDC_CATEGORY_LABEL).Str(), "Researches this kingdom may not make:");
}

TEST_F(KingdomsDialog, CombosWithoutAChoiceKeepTheStoredBytes) {
    // Neither 0 here nor 200 at offset 122 matches an entry, so both combos show no selection.
    // Storing must then leave the bytes alone rather than write -1 over them.
    doc.KingdomRecord(1)[KREC_CIVILISATION] = 0;
    doc.KingdomRecord(1)[122] = 200;
    Open();
    CKingdomsPage& general = *dlg->Page(KPAGE_GENERAL);
    EXPECT_EQ(dynamic_cast<CComboBox*>(general.GetDlgItem(kCivilisationIds[0]))->GetCurSel(), -1);
    EXPECT_EQ(dynamic_cast<CComboBox*>(general.GetDlgItem(kKingdomValueIds[0]))->GetCurSel(), -1);
    Choose(general, kKingdomValueIds[1], 3);
    dlg->OnOK();
    model.Store(doc);
    EXPECT_EQ(doc.KingdomRecord(1)[KREC_CIVILISATION], 0);
    EXPECT_EQ(doc.KingdomRecord(1)[122], 200);
    // The counterpart: where a choice was made, its position, 3, is written.
    EXPECT_EQ(doc.KingdomRecord(2)[122], 3);
}

TEST_F(KingdomsDialog, OKRefusesAScriptPathThatDoesNotFit) {
    // The rush path has 15 characters and fits the record's field; the turtle path has 43 and does
    // not.
    const TAIScript scripts[] = {
        {"", "Default"},
        {"DATA\\AI\\rush.ai", "Rush"},
        {"DATA\\AI\\a folder with a long name\\turtle.ai", "Turtle"},
    };
    Open(scripts, 3);
    Switch(KPAGE_AI);
    CKingdomsPage& page = *dlg->Page(KPAGE_AI);
    Choose(page, kScriptIds[2], 2);
    Click(page, kFlag0Ids[2], 0);
    // Moves away from the faulty choice, so that the refusal has to bring the AI page back by
    // itself.
    Switch(KPAGE_GENERAL);
    dlg->OnOK();
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_NE(boxes.m_shown[0].text.find("turtle.ai"), std::string::npos);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(dlg->GetPageIndex(), KPAGE_AI);
    Choose(page, kScriptIds[2], 1);
    dlg->OnOK();
    EXPECT_FALSE(dlg->IsWindowVisible());
    model.Store(doc);
    const auto* path = reinterpret_cast<const char*>(doc.KingdomRecord(3) + 89);
    EXPECT_STREQ(path, "DATA\\AI\\rush.ai");
    // Of the two low bits, clearing the check box took bit 0 away and left bit 1, which gives 2.
    EXPECT_EQ(doc.KingdomRecord(3)[KREC_VALUE121] & 3, 2);
}

TEST_F(KingdomsDialog, ResourceButtonsActOnTheFocusedAmount) {
    Open();
    Switch(KPAGE_RESOURCES);
    auto& page = *static_cast<CKingdomsResourcesPage*>(dlg->Page(KPAGE_RESOURCES));
    // Without a focused amount the buttons do nothing.
    page.SetDlgItemText(kAmountIds[RES_GOLD][1], "777");
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COPY_TO_KINGDOMS, BN_CLICKED), 0);
    EXPECT_EQ(page.GetDlgItemText(kAmountIds[RES_GOLD][0]).Str(),
              std::to_string(model.resources.amounts[0][0]));
    // The page learns of the focus from this notification and remembers the control, so the later
    // button clicks know which resource and kingdom are meant.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(kAmountIds[RES_GOLD][1], EN_SETFOCUS), 0);
    EXPECT_EQ(page.FocusedAmount(), kAmountIds[RES_GOLD][1]);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COPY_TO_KINGDOMS, BN_CLICKED), 0);
    for (int k = 0; k < kKingdomRows; ++k)
        EXPECT_EQ(page.GetDlgItemText(kAmountIds[RES_GOLD][k]).Str(), "777") << k;
    // Fills in the focused amount's kingdom, here kingdom 2, with the high level: wood becomes 30
    // + 3. Other kingdoms keep the copied 777, as the last check shows for kingdom 8.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LEVEL_HIGH, BN_CLICKED), 0);
    EXPECT_EQ(page.GetDlgItemText(kAmountIds[RES_WOOD][1]).Str(), "33");
    // A negative amount is refused and the page stays.
    page.SetDlgItemText(kAmountIds[RES_FOOD][4], "-5");
    Click(*dlg, kPageButtonIds[KPAGE_GENERAL]);
    EXPECT_EQ(dlg->GetPageIndex(), KPAGE_RESOURCES);
    EXPECT_EQ(boxes.m_shown.size(), 1u);
    page.SetDlgItemText(kAmountIds[RES_FOOD][4], "5");
    dlg->OnOK();
    model.Store(doc);
    // Amounts lie in the record as four-byte little-endian numbers, one after another from
    // KREC_GOLD in resource order. Stone is index 1, hence 30 + 1.
    EXPECT_EQ(LoadLE32(doc.KingdomRecord(2) + KREC_GOLD + 4 * RES_STONE), 31u);
    EXPECT_EQ(LoadLE32(doc.KingdomRecord(5) + KREC_GOLD + 4 * RES_FOOD), 5u);
    EXPECT_EQ(LoadLE32(doc.KingdomRecord(8) + KREC_GOLD), 777u);
}

} // namespace
