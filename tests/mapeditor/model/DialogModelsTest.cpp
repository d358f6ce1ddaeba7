// The rules of the new-map, map properties and name dialogs, without any
// window: what each choice changes, which names are refused with which
// message, and which stored values survive a list that does not offer them.
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/dialogs/MapPropertiesModel.h"
#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/dialogs/NewMapModel.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "tests/mapeditor/kit/EditorFixtureKit.h"
#include "tests/support/TempFolder.h"

#include "tests/mapeditor/model/EditorDocumentTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// ---- New-map pages ----

// Two terrain sets: the first accepts start terrains 1 and 3, the second only
// 2 and 5 (no start terrain 0 or 1).
TTerrainCatalogue SmallCatalogue() {
    TTerrainCatalogue catalogue(2);
    catalogue[0].name = "Meadow";
    catalogue[0].accepted[1] = catalogue[0].accepted[3] = true;
    catalogue[0].startTerrains[1] = "Grass";
    catalogue[0].startTerrains[3] = "Sand";
    catalogue[1].name = "Winter";
    catalogue[1].accepted[2] = catalogue[1].accepted[5] = true;
    catalogue[1].startTerrains[2] = "Snow";
    catalogue[1].startTerrains[5] = "Ice";
    return catalogue;
}

TEST(NewMapPages, EmptyMapKeepsAValidStartTerrainForEverySet) {
    const TTerrainCatalogue catalogue = SmallCatalogue();
    CEmptyMapModel page(catalogue);
    TNewMapSettings stored;
    stored.emptyTerrainSet = 7; // not installed
    stored.emptyStartTerrain = 0;
    stored.emptySize = 192;
    page.Load(stored);
    page.Open();
    EXPECT_EQ(page.terrainSet, 0) << "a set that is not installed becomes set 0";
    // Start terrain 0 is not in the set: the first entry is selected.
    EXPECT_EQ(page.StartTerrainIndex(), 0);
    const auto winter = StartTerrainChoices(catalogue, 1);
    ASSERT_EQ(winter.size(), 2u);
    EXPECT_EQ(winter[0].number, 2);
    EXPECT_EQ(winter[1].name, "Ice");
    EXPECT_TRUE(StartTerrainChoices(catalogue, 2).empty());

    // OK on the set without start terrain 0: the number of the chosen name.
    page.Take(1, "Ice", MapSizeRowOf(64));
    EXPECT_EQ(page.terrainSet, 1);
    EXPECT_EQ(page.startTerrain, 5);
    EXPECT_EQ(page.size, 64);
    // Lists without a selection keep what was held.
    page.Take(-1, "", -1);
    EXPECT_EQ(page.terrainSet, 1);
    EXPECT_EQ(page.startTerrain, 5);
    EXPECT_EQ(page.size, 64);

    TNewMapSettings out;
    page.Store(out);
    EXPECT_EQ(out.emptyTerrainSet, 1);
    EXPECT_EQ(out.emptyStartTerrain, 5);
    EXPECT_EQ(out.emptySize, 64);
}

TEST(NewMapPages, RandomMapSizeLimitsKingdomsAndTypes) {
    const TTerrainCatalogue catalogue = SmallCatalogue();
    CRandomMapModel page(catalogue);
    TNewMapSettings stored;
    stored.rndSize = 96;
    stored.rndPlayers = 8;
    stored.rndType = 3;
    for (int k = 0; k < kNewMapKingdoms; ++k)
        stored.kingdoms[k].takesPart = true;
    page.Load(stored);
    page.Open();
    EXPECT_TRUE(page.initialised);
    EXPECT_EQ(page.MaxKingdoms(), 6);

    // 64 tiles allow 4 kingdoms: back to 2, kingdoms 1 and 2 taking part;
    // only the types 0, 5 and 4 are offered and type 3 becomes 0.
    page.SizeChosen(MapSizeRowOf(64));
    EXPECT_EQ(page.size, 64);
    EXPECT_EQ(page.kingdoms, 2u);
    for (int k = 0; k < kNewMapKingdoms; ++k)
        EXPECT_EQ(page.kingdomSetup[k].takesPart, k < 2) << k;
    std::vector<int> types;
    for (const TMapType& t : page.Types())
        types.push_back(t.type);
    EXPECT_EQ(types, (std::vector<int>{0, 5, 4}));
    EXPECT_EQ(page.type, 0);

    // A remembered type 1 becomes 0 when the size changes to 128, which does
    // not offer it; a size that allows the kingdoms keeps them.
    page.type = 1;
    page.kingdoms = 3;
    page.SizeChosen(MapSizeRowOf(128));
    EXPECT_EQ(page.type, 0);
    EXPECT_EQ(page.kingdoms, 3u);
    page.type = 1;
    page.SizeChosen(MapSizeRowOf(256));
    EXPECT_EQ(page.type, 1);
    EXPECT_EQ(page.TypeIndex(), 3);

    page.kingdoms = 5;
    page.KingdomsChanged();
    for (int k = 0; k < kNewMapKingdoms; ++k)
        EXPECT_EQ(page.kingdomSetup[k].takesPart, k < 5) << k;

    // Before the page is set up a changed number changes nothing.
    CRandomMapModel fresh(catalogue);
    fresh.Load(stored);
    fresh.kingdoms = 2;
    fresh.KingdomsChanged();
    EXPECT_TRUE(fresh.kingdomSetup[7].takesPart);

    page.Take(1, MapSizeRowOf(512), 4, true);
    TNewMapSettings out;
    page.Store(out);
    EXPECT_EQ(out.rndTerrainSet, 1);
    EXPECT_EQ(out.rndSize, 512);
    EXPECT_EQ(out.rndType, 4);
    EXPECT_EQ(out.rndPlayers, 5);
    EXPECT_TRUE(out.kingdoms[4].takesPart);
}

TEST(NewMapPages, KingdomsMustMatchTheNumberChosen) {
    const struct {
        UINT required;
        int enabled;
        UINT message;
    } cases[] = {
        {2, 3, CRndMapKingdomsModel::kTooMany}, {4, 2, CRndMapKingdomsModel::kTooFew}, {4, 4, 0}, {8, 8, 0},
        {2, 0, CRndMapKingdomsModel::kTooFew},
    };
    for (const auto& c : cases) {
        CRndMapKingdomsModel model;
        model.required = c.required;
        for (int k = 0; k < kNewMapKingdoms; ++k)
            model.kingdoms[k].takesPart = k < c.enabled;
        EXPECT_EQ(model.Check(), c.message) << c.required << " " << c.enabled;
    }
}

// The library's own terrain sets: every set offers at least one start
// terrain, and the settings' checks agree with the catalogue.
TEST(NewMapPages, CatalogueReadsTheInstalledTerrainSets) {
    CEditorLibrary library;
    ASSERT_TRUE(library.Started());
    const TTerrainCatalogue catalogue = ReadTerrainCatalogue();
    ASSERT_FALSE(catalogue.empty());
    for (std::size_t set = 0; set < catalogue.size(); ++set) {
        EXPECT_FALSE(catalogue[set].name.empty());
        const auto choices = StartTerrainChoices(catalogue, int(set));
        EXPECT_FALSE(choices.empty()) << set;
        for (const TStartTerrainChoice& choice : choices) {
            EXPECT_TRUE(IsValidStartTerrain(choice.number, int(set)));
            EXPECT_FALSE(choice.name.empty());
        }
    }
}

// ---- Map properties ----

TEST(MapSettingsPage, ChoicesFollowTheGameType) {
    const auto values = [](const std::vector<TOptionChoice>& choices) {
        std::vector<int> v;
        for (const TOptionChoice& c : choices)
            v.push_back(c.value);
        return v;
    };
    EXPECT_EQ(values(CMapSettingsModel::MapOptionChoices()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(values(CMapSettingsModel::GameTypeChoices()), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(values(CMapSettingsModel::ConditionChoices(0)), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(values(CMapSettingsModel::ConditionChoices(2)), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(values(CMapSettingsModel::LimitChoices()), (std::vector<int>{50, 100, 150, 200, 0}));
    // A limit of 0 reads "unlimited".
    EXPECT_EQ(CMapSettingsModel::LimitChoices()[4].stringId, 10028u);
    EXPECT_EQ(CMapSettingsModel::IndexOf(CMapSettingsModel::GameTypeChoices(), 2), -1);
    EXPECT_EQ(CMapSettingsModel::NumberLabel(2), 10084u);
    EXPECT_EQ(CMapSettingsModel::NumberLabel(3), 10085u);
    EXPECT_EQ(CMapSettingsModel::NumberLabel(4), 0u);

    TMapProperties v;
    v.gameType = 2;
    v.condition = 3;
    CMapSettingsModel page(v);
    page.GameTypeChosen(2);
    EXPECT_EQ(v.condition, 2);
    page.GameTypeChosen(1);
    EXPECT_EQ(v.gameType, 1);
    EXPECT_EQ(v.condition, 0);
    // Each condition keeps its own number.
    page.NumberEdited(2, 45);
    page.NumberEdited(3, -7);
    page.NumberEdited(1, 99);
    EXPECT_EQ(v.conditionValue2, 45);
    EXPECT_EQ(v.conditionValue3, -7);
}

// A list that shows no entry for a stored value keeps that value on OK; a
// list with a selection stores its entry's value.
TEST(MapSettingsPage, StoredValuesNotAmongTheChoicesAreKept) {
    TMapProperties v;
    v.mapOption = 9;
    v.gameType = 2;
    v.condition = 7;
    v.limit = 300;
    CMapSettingsModel page(v);
    page.Take(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(v.mapOption, 9);
    EXPECT_EQ(v.gameType, 2);
    EXPECT_EQ(v.condition, 7);
    EXPECT_EQ(v.limit, 300);
    page.Take(1, 3, 4, 0);
    EXPECT_EQ(v.mapOption, 1);
    EXPECT_EQ(v.gameType, 3);
    EXPECT_EQ(v.condition, 4);
    EXPECT_EQ(v.limit, 0);
}

// ---- Documents ----

class DialogChecks : public CEditorDocumentTest {
public:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
    }
};

TEST_F(DialogChecks, MapPropertiesGoBackOnlyWhenTaken) {
    doc.m_strName = "Old";
    doc.m_limit = 200;
    doc.m_value1 = 30;
    doc.SetModifiedFlag(false);
    TMapProperties v = ReadMapProperties(doc);
    EXPECT_EQ(v.name, "Old");
    EXPECT_EQ(v.limit, 200);
    EXPECT_EQ(v.conditionValue2, 30);
    // The copy changes; the document does not until it is written back.
    v.name = std::string(70, 'n');
    v.author = "Ann";
    v.description = "Two rivers.";
    v.conditionValue3 = 12;
    v.flag79 = 1;
    EXPECT_EQ(doc.m_strName, "Old");
    EXPECT_FALSE(doc.IsModified());
    WriteMapProperties(doc, v);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_strName, std::string(kMapTextFieldChars, 'n'));
    EXPECT_EQ(doc.m_strAuthor, "Ann");
    EXPECT_EQ(doc.m_strDescription, "Two rivers.");
    EXPECT_EQ(doc.m_value2, 12);
    EXPECT_EQ(doc.m_flag79, 1);
}

// Every mode of the name dialog, and the chooser's two modes, against a map
// that has a rule, an action, an event, a custom sound and a conversation
// with one phrase.
TEST_F(DialogChecks, NamesAreCheckedForWhatTheyName) {
    auto& scenario = doc.Scenario();
    scenario.rules.push_back(std::make_unique<CRule>("Guard"));
    std::unique_ptr<CAEObj> action(CAction::Create(0));
    ASSERT_NE(action, nullptr);
    action->name = "Open gate";
    scenario.actions.push_back(std::move(action));
    std::unique_ptr<CAEObj> event(CEvent::Create(1000));
    ASSERT_NE(event, nullptr);
    event->name = "Gate_opened";
    scenario.events.push_back(std::move(event));
    auto conversation = std::make_unique<CConversation>("Meeting");
    auto* talk = conversation.get();
    ASSERT_NE(talk->AddPhrase(new CPhrase("Hello")), 0);
    scenario.conversations.push_back(std::move(conversation));
    auto sound = std::make_unique<CSoundObj>();
    sound->name = "Bells";
    doc.CustomSounds().push_back(std::move(sound));

    const struct {
        int mode;
        const char* name;
        const char* initial;
        UINT message;
    } names[] = {
        {NAME_RULE, "Guard", "", 10130},
        {NAME_RULE, "Guard two", "", 0},
        {NAME_RULE, " Guard", "", 10161},
        {NAME_RULE, "", "", 10161},
        {NAME_RULE, "Gu-ard", "", 10161},
        {NAME_CUSTOM_SOUND, "Bells", "", 10059},
        {NAME_CUSTOM_SOUND, "Guard", "", 0},
        {NAME_CONVERSATION, "Meeting", "", 10067},
        {NAME_CONVERSATION, "Hello", "", 0},
        {NAME_CONVERSATION, "Meet`ing_2", "", 0},
        {NAME_PHRASE, "Hello", "", 10066},
        {NAME_PHRASE, "Meeting", "", 0},
        {NAME_PHRASE, "Hel!lo", "", 10161},
        {NAME_UNCHECKED, " any thing!", "", 0},
        {NAME_UNCHECKED, "", "", 0},
        {NAME_RENAME_CONVERSATION, "Meeting", "Meeting", 0},
        {NAME_RENAME_CONVERSATION, "Meeting", "Other", 10067},
        {NAME_RENAME_CONVERSATION, " Meeting2", "Meeting", 10161},
        {NAME_RENAME_CONVERSATION, "Parley", "Meeting", 0},
        {0, "Guard", "", 0},
        {42, "!!", "", 0},
    };
    for (const auto& c : names)
        EXPECT_EQ(CheckName(doc, talk, c.mode, c.name, c.initial), c.message)
            << c.mode << " '" << c.name << "'";
    EXPECT_EQ(CheckName(doc, nullptr, NAME_PHRASE, "Hello", ""), 0u);

    const struct {
        bool action;
        const char* name;
        UINT message;
    } nodes[] = {
        {true, "Open gate", 10128},    {true, "Close gate", 0},
        {true, " Close", 10161},       {true, "Gate_opened", 0},
        {false, "Gate opened", 10162}, {false, "Gate_closed", 0},
        {false, "Gate_opened", 10129}, {false, "Open gate", 10162},
        {false, "Open_gate", 0},       {false, "", 10162},
    };
    for (const auto& c : nodes)
        EXPECT_EQ(CheckNewNodeName(doc, c.action, c.name), c.message) << c.action << " '" << c.name << "'";

    EXPECT_EQ(NameDialogTitle(NAME_RULE), 10068u);
    EXPECT_EQ(NameDialogTitle(NAME_RENAME_CONVERSATION), 10075u);
    EXPECT_EQ(NameDialogTitle(NAME_UNCHECKED), 0u);
    EXPECT_EQ(NameDialogTitle(9), 0u);
}

} // namespace
