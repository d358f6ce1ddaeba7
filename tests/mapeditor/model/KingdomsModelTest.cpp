// The kingdoms dialog's page models over a new map document: the diplomacy
// matrix exchange, the forbidden-list candidates and checks, the general
// page's names and combos, the computer-player scripts and the resource
// buttons.
#include "EditorDocumentTest.h"
#include "EditorFixtureKit.h"
#include "engine/core/ByteOrder.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "mapeditor/dialogs/KingdomsModel.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class KingdomsModel : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
    }
    void Load() {
        model.SetScripts(g_pAIScriptInfo, g_dwAIScriptInfoCount);
        model.Load(doc);
    }
    void SetField(int kingdom, std::size_t offset, std::size_t size, const char* text) {
        BYTE* field = doc.KingdomRecord(kingdom) + offset;
        std::memset(field, 0, size);
        std::memcpy(field, text, std::min(std::strlen(text), size));
    }
    std::string Field(int kingdom, std::size_t offset, std::size_t size) const {
        const auto* text = reinterpret_cast<const char*>(doc.KingdomRecord(kingdom) + offset);
        return std::string(text, strnlen(text, size));
    }

    CKingdomsModel model;
};

using TRows = std::array<CKingdomsDiplomacyModel::TRow, kKingdomRows>;

TEST_F(KingdomsModel, DiplomacyRelationsGoBothWaysAndSharesOneWay) {
    Load();
    CKingdomsDiplomacyModel& d = model.diplomacy;
    // Kingdom 1 makes kingdom 2 an ally sharing everything, kingdom 3 neutral.
    TRows rows = d.RowsOf(0);
    rows[1] = {RELATION_ALLY, 1, 1, 1};
    rows[2] = {RELATION_NEUTRAL, 0, 0, 0};
    d.StoreRows(0, rows);
    const TRows ofTwo = d.RowsOf(1);
    EXPECT_EQ(ofTwo[0].relation, RELATION_ALLY);
    EXPECT_EQ(ofTwo[0].vision + ofTwo[0].resources + ofTwo[0].units, 0) << "shares are one way";
    EXPECT_EQ(d.RowsOf(2)[0].relation, RELATION_NEUTRAL);

    // Kingdom 2 turns kingdom 1 into an enemy: both rows show enemy, and
    // kingdom 1 keeps the shares it gave until it changes them itself.
    TRows two = d.RowsOf(1);
    CKingdomsDiplomacyModel::ChooseRelation(two[0], RELATION_ENEMY);
    d.StoreRows(1, two);
    const TRows one = d.RowsOf(0);
    EXPECT_EQ(one[1].relation, RELATION_ENEMY);
    EXPECT_EQ(d.matrix.relation[0][1], kRelationEnemy | kShareVision | kShareResources | kShareUnits);
    EXPECT_EQ(d.matrix.relation[1][0], kRelationEnemy);

    // The own flag sits on the diagonal and leaves the rows alone.
    d.SetOwnFlag(4, true);
    EXPECT_TRUE(d.OwnFlag(4));
    EXPECT_EQ(d.matrix.relation[4][4], kOwnFlag);
    d.SetOwnFlag(4, false);
    EXPECT_EQ(d.matrix.relation[4][4], 0u);

    // Only a stored page reaches the document.
    EXPECT_EQ(doc.m_diplomacy.relation[0][1], TDiplomacy::kDefaultBetweenPlayers);
    model.Store(doc);
    EXPECT_EQ(doc.m_diplomacy.relation[1][0], kRelationEnemy);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(KingdomsModel, ChoosingARelationSetsTheShares) {
    struct TCase {
        int relation;
        int vision, resources, units;
    };
    const TCase cases[] = {
        {RELATION_ALLY, 1, 0, 0},
        {RELATION_NEUTRAL, 0, 0, 0},
        {RELATION_ENEMY, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        CKingdomsDiplomacyModel::TRow row{RELATION_ALLY, 1, 1, 1};
        CKingdomsDiplomacyModel::ChooseRelation(row, c.relation);
        EXPECT_EQ(row.relation, c.relation);
        EXPECT_EQ(row.vision, c.vision) << c.relation;
        EXPECT_EQ(row.resources, c.resources) << c.relation;
        EXPECT_EQ(row.units, c.units) << c.relation;
    }
}

TEST_F(KingdomsModel, AWordWithoutARelationKeepsItsBitsWhenNothingIsChosen) {
    doc.m_diplomacy.relation[0][3] = 0x100 | kShareVision;
    doc.m_diplomacy.relation[3][0] = 0x200;
    Load();
    TRows rows = model.diplomacy.RowsOf(0);
    EXPECT_EQ(rows[3].relation, -1);
    EXPECT_EQ(rows[3].vision, 1);
    rows[3].vision = 0;
    model.diplomacy.StoreRows(0, rows);
    EXPECT_EQ(model.diplomacy.matrix.relation[0][3], 0x100u);
    EXPECT_EQ(model.diplomacy.matrix.relation[3][0], 0x200u);
}

TEST_F(KingdomsModel, ForbiddenCandidatesFollowTheCivilisation) {
    const TKingdomDefinitionLists defs = CollectKingdomDefinitions();
    ASSERT_FALSE(defs.buildings[0].empty());
    ASSERT_FALSE(defs.units[3].empty());
    Load();
    CKingdomsForbiddenModel& f = model.forbidden;
    for (int civilisation = 1; civilisation <= 3; ++civilisation) {
        f.civilisations[0] = civilisation;
        for (const int category : {FCAT_BUILDINGS, FCAT_UNITS}) {
            const auto& lists = category == FCAT_BUILDINGS ? defs.buildings : defs.units;
            const std::vector<TForbiddenCandidate> candidates = f.Candidates(defs, category, 0);
            std::vector<std::string> expected;
            for (const int list : {civilisation - 1, 3})
                for (const TObjectDef* def : lists[list])
                    if (def->classId != 38)
                        expected.push_back(GetClass(def->classId));
            std::vector<std::string> got;
            for (const auto& c : candidates)
                got.push_back(c.className);
            EXPECT_EQ(got, expected) << "civilisation " << civilisation << " category " << category;
        }
    }
    // Researches and upgrades do not depend on the civilisation; the
    // messiah is never offered.
    EXPECT_EQ(f.Candidates(defs, FCAT_RESEARCHES, 0).size(), defs.researches.size());
    EXPECT_EQ(f.Candidates(defs, FCAT_UPGRADES, 0).size(), defs.upgrades.size());
    for (const int category : {FCAT_BUILDINGS, FCAT_UNITS, FCAT_RESEARCHES, FCAT_UPGRADES})
        for (const auto& c : f.Candidates(defs, category, 0))
            EXPECT_STRNE(c.className.c_str(), GetClass(WORD(38)));
    // A kingdom without a civilisation is offered the common ones only.
    f.civilisations[1] = 0;
    EXPECT_EQ(f.Candidates(defs, FCAT_UNITS, 1).size(),
              std::count_if(defs.units[3].begin(), defs.units[3].end(),
                            [](const TObjectDef* def) { return def->classId != 38; }));
}

TEST_F(KingdomsModel, ChecksGoToTheChosenListAndKeepNamesNotOffered) {
    const TKingdomDefinitionLists defs = CollectKingdomDefinitions();
    doc.KingdomRecord(3)[KREC_CIVILISATION] = 1;
    doc.m_lists[2][LIST_FORBIDDEN_UNITS] = {"no_such_class"};
    Load();
    CKingdomsForbiddenModel& f = model.forbidden;
    const auto candidates = f.Candidates(defs, FCAT_UNITS, 2);
    ASSERT_GE(candidates.size(), 3u);
    std::vector<int> checks(candidates.size(), 0);
    checks[0] = checks[2] = 1;
    f.SetChecks(candidates, checks, FCAT_UNITS, 0, 2);
    EXPECT_EQ(f.kingdoms[2].lists[LIST_FORBIDDEN_UNITS],
              (std::vector<std::string>{candidates[0].className, candidates[2].className, "no_such_class"}));
    // An entry is checked when its class is in the list, wherever it shows.
    std::vector<int> shown(candidates.size(), 0);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        shown[i] = candidates[i].className == candidates[0].className ||
                   candidates[i].className == candidates[2].className;
    EXPECT_EQ(f.Checks(candidates, FCAT_UNITS, 0, 2), shown);

    // The two research lists are kept apart.
    const auto researches = f.Candidates(defs, FCAT_RESEARCHES, 2);
    ASSERT_FALSE(researches.empty());
    std::vector<int> first(researches.size(), 0);
    first[0] = 1;
    f.SetChecks(researches, first, FCAT_RESEARCHES, CKingdomsForbiddenModel::RESEARCH_INITIAL, 2);
    EXPECT_EQ(f.kingdoms[2].lists[LIST_INITIAL_RESEARCHES],
              std::vector<std::string>{researches[0].className});
    EXPECT_TRUE(f.kingdoms[2].lists[LIST_FORBIDDEN_RESEARCHES].empty());
    EXPECT_EQ(f.Checks(researches, FCAT_RESEARCHES, CKingdomsForbiddenModel::RESEARCH_FORBIDDEN, 2),
              std::vector<int>(researches.size(), 0));

    // Stored, the document holds the lists; other kingdoms are untouched.
    model.Store(doc);
    EXPECT_EQ(doc.m_lists[2][LIST_INITIAL_RESEARCHES], std::vector<std::string>{researches[0].className});
    EXPECT_TRUE(doc.m_lists[0][LIST_FORBIDDEN_UNITS].empty());
}

TEST_F(KingdomsModel, EveryCheckOfALongListSurvivesSwitchingKingdoms) {
    // Up to 64 definitions checked in one category come back checked.
    const TKingdomDefinitionLists defs = CollectKingdomDefinitions();
    doc.KingdomRecord(1)[KREC_CIVILISATION] = 2;
    Load();
    CKingdomsForbiddenModel& f = model.forbidden;
    const auto candidates = f.Candidates(defs, FCAT_BUILDINGS, 0);
    ASSERT_FALSE(candidates.empty());
    const std::vector<int> all(candidates.size(), 1);
    f.SetChecks(candidates, all, FCAT_BUILDINGS, 0, 0);
    const auto others = f.Candidates(defs, FCAT_BUILDINGS, 1);
    f.SetChecks(others, f.Checks(others, FCAT_BUILDINGS, 0, 1), FCAT_BUILDINGS, 0, 1);
    EXPECT_EQ(f.Checks(candidates, FCAT_BUILDINGS, 0, 0), all);
}

TEST_F(KingdomsModel, ANewCivilisationClearsTheKingdomsListsOnly) {
    doc.KingdomRecord(1)[KREC_CIVILISATION] = 1;
    doc.KingdomRecord(2)[KREC_CIVILISATION] = 2;
    for (int list = 0; list < LIST_COUNT; ++list) {
        doc.m_lists[0][list] = {"a"};
        doc.m_lists[1][list] = {"b"};
    }
    Load();
    model.general.rows[0].civilisation = 2; // civilisation 3
    model.general.rows[1].civilisation = 1; // unchanged
    model.general.rows[0].name = "Northmark";
    model.general.rows[0].colour = 5;
    model.GeneralChanged();
    for (int list = 0; list < LIST_COUNT; ++list) {
        EXPECT_TRUE(model.forbidden.kingdoms[0].lists[list].empty());
        EXPECT_EQ(model.forbidden.kingdoms[1].lists[list], std::vector<std::string>{"b"});
    }
    EXPECT_EQ(model.forbidden.civilisations[0], 3);
    for (const TKingdomsShown* shown :
         {&model.resources.shown, &model.ai.shown, &model.forbidden.shown, &model.diplomacy.shown}) {
        EXPECT_EQ(shown->names[0], "Northmark");
        EXPECT_EQ(shown->colours[0], 5);
    }
}

TEST_F(KingdomsModel, GeneralStoresTrimmedNamesAndKeepsBytesWithoutAChoice) {
    // Civilisation 7 and value 9 are among no choices: nothing is selected
    // and the stored bytes stay as they were.
    doc.KingdomRecord(1)[KREC_CIVILISATION] = 7;
    doc.KingdomRecord(1)[122] = 9;
    doc.KingdomRecord(2)[KREC_CIVILISATION] = 2;
    doc.KingdomRecord(2)[122] = 1;
    Load();
    EXPECT_EQ(model.general.rows[0].civilisation, -1);
    EXPECT_EQ(model.general.rows[0].value, -1);
    EXPECT_EQ(model.general.rows[1].civilisation, 1);
    EXPECT_EQ(model.general.rows[1].value, 1);
    model.general.rows[1].civilisation = 2;
    model.general.rows[1].value = 4;
    model.general.rows[0].name = "   A name that is much longer than thirty-one characters  ";
    model.general.rows[0].ruler = "  Olaf ";
    model.general.rows[0].takesPart = 1;
    model.Store(doc);
    EXPECT_EQ(doc.KingdomRecord(1)[KREC_CIVILISATION], 7);
    EXPECT_EQ(doc.KingdomRecord(1)[122], 9);
    EXPECT_EQ(doc.KingdomRecord(2)[KREC_CIVILISATION], 3);
    EXPECT_EQ(doc.KingdomRecord(2)[122], 4);
    EXPECT_EQ(doc.GetKingdomName(1), "A name that is much longer than");
    EXPECT_EQ(doc.GetKingdomName(1).size(), kKingdomFieldChars);
    EXPECT_EQ(doc.GetRulerName(1), "Olaf");
    EXPECT_EQ(doc.KingdomRecord(1)[KREC_TAKES_PART], 1);
}

TEST_F(KingdomsModel, ScriptsAreChosenByPathAndUnknownPathsAreKept) {
    const TAIScript scripts[] = {
        {"", "Default"},
        {"DATA\\AI\\rush.ai", "Rush"},
        {"DATA\\AI\\a very long folder name\\turtle.ai", "Turtle"},
    };
    SetField(1, 89, 32, "data\\ai\\RUSH.ai");
    SetField(2, 89, 32, "MYAI\\gone.ai");
    SetField(3, 89, 32, "");
    doc.KingdomRecord(1)[KREC_VALUE121] = 0x80 | 2;
    model.SetScripts(scripts, 3);
    model.Load(doc);
    const CKingdomsAIModel& ai = model.ai;
    EXPECT_EQ(ai.rows[0].choice, 1) << "paths compare without regard to case";
    EXPECT_EQ(ai.rows[0].flag0, 0);
    EXPECT_EQ(ai.rows[0].flag1, 1);
    EXPECT_EQ(ai.rows[1].choice, 3);
    ASSERT_EQ(ai.Choices(1).size(), 4u);
    EXPECT_EQ(ai.Choices(1)[3].text, "MYAI\\gone.ai");
    EXPECT_EQ(ai.Choices(0).size(), 3u);
    EXPECT_EQ(ai.rows[2].choice, 0);
    EXPECT_EQ(ai.FirstPathTooLong(), -1);

    // Nothing chosen keeps the stored path; a path too long is refused.
    model.ai.rows[0].choice = -1;
    model.ai.rows[0].flag0 = 1;
    model.ai.rows[3].choice = 2;
    EXPECT_EQ(model.ai.FirstPathTooLong(), 3);
    model.Store(doc);
    EXPECT_EQ(Field(1, 89, 32), "data\\ai\\RUSH.ai");
    EXPECT_EQ(doc.KingdomRecord(1)[KREC_VALUE121], 0x80 | 3) << "other bits of the byte stay";
    EXPECT_EQ(Field(2, 89, 32), "MYAI\\gone.ai");
    EXPECT_EQ(Field(4, 89, 32), "") << "a path that does not fit is not cut";
    model.ai.rows[3].choice = 1;
    model.Store(doc);
    EXPECT_EQ(Field(4, 89, 32), "DATA\\AI\\rush.ai");
}

TEST_F(KingdomsModel, ResourceButtonsCopyAmounts) {
    TResourceData data{};
    for (int i = 0; i < 4; ++i) {
        data.low[i] = 100 + i;
        data.medium[i] = 200 + i;
        data.high[i] = 300 + i;
    }
    Load();
    CKingdomsResourcesModel& r = model.resources;
    const auto reset = [&] {
        for (int k = 0; k < kKingdomRows; ++k)
            for (int i = 0; i < RES_COUNT; ++i)
                r.amounts[k][i] = 10 * k + i;
    };
    reset();
    r.SetLevel(2, CKingdomsResourcesModel::LEVEL_HIGH, data);
    EXPECT_EQ(r.amounts[2], (std::array<std::int32_t, 4>{300, 301, 302, 303}));
    EXPECT_EQ(r.amounts[3][0], 30);
    reset();
    r.CopyToOtherKingdoms(1, RES_FOOD);
    for (int k = 0; k < kKingdomRows; ++k) {
        EXPECT_EQ(r.amounts[k][RES_FOOD], 12);
        EXPECT_EQ(r.amounts[k][RES_GOLD], 10 * k);
    }
    reset();
    r.CopyToOtherResources(4, RES_WOOD);
    EXPECT_EQ(r.amounts[4], (std::array<std::int32_t, 4>{43, 43, 43, 43}));
    EXPECT_EQ(r.amounts[5][0], 50);
    reset();
    r.CopyColumnToOtherResources(RES_STONE);
    for (int k = 0; k < kKingdomRows; ++k)
        EXPECT_EQ(r.amounts[k],
                  (std::array<std::int32_t, 4>{10 * k + 1, 10 * k + 1, 10 * k + 1, 10 * k + 1}));
    reset();
    r.CopyKingdomToOthers(7);
    for (int k = 0; k < kKingdomRows; ++k)
        EXPECT_EQ(r.amounts[k], (std::array<std::int32_t, 4>{70, 71, 72, 73}));
    model.Store(doc);
    EXPECT_EQ(LoadLE32(doc.KingdomRecord(1) + KREC_GOLD + 4 * RES_WOOD), 73u);
}

} // namespace
