// Technologies: the effect of every technology on the kingdom record, on the
// kingdom's definitions and on its live objects; the common steps (the
// technology marked researched, the requirement lists cleared); the AI
// notice and the local player's orders panel; names compared without regard
// to case; unknown classes and kingdoms; sums that would overflow their
// fields.
#include "game/buildings/Technologies.h"

#include "game/objects/core/ObjList.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/ObjectDefs.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

namespace {

constexpr std::uint8_t kKingdom = 1;
constexpr std::uint8_t kUnusedKingdom = 5; // a block of definitions without a kingdom record

// These ids are the keys that FindObjectDef takes, so they must match the classes in the loaded
// definitions. The same id names the class in each kingdom's block.
constexpr std::uint16_t kPeon = 1;
constexpr std::uint16_t kHorseArcher = 10;
constexpr std::uint16_t kMonk = 12;
constexpr std::uint16_t kHulk = 24;
constexpr std::uint16_t kHeavyCavalry = 35;
constexpr std::uint16_t kTowerStone = 39;
constexpr std::uint16_t kTowerStone2 = 42;
constexpr std::uint16_t kCastle = 44;
constexpr std::uint16_t kWallStone = 61;

// A copy of a block of definitions with the entries of its requirement
// lists, put back after the test (the definitions stay loaded for the whole
// test program).
class CBlockSnapshot {
public:
    // The struct copy carries just the pointers to the requirement lists, and those lists are
    // freed and rebuilt during a test. Their entries are therefore copied out separately, one
    // vector for each race part.
    explicit CBlockSnapshot(int block) : m_block(block) {
        for (int i = 0; i < g_wObjDefCount; ++i) {
            const TObjectDef* def = ObjectDefAt(block, i);
            m_defs.push_back(*def);
            for (const tagRaceDef& part : def->race) {
                std::vector<TObjectDef*> items;
                // A part without a list still gets an empty vector in m_depend. Without it the
                // index i * kRaceCount + r used in the destructor would shift for the definitions
                // that follow.
                if (part.depend)
                    items.assign(part.depend->items, part.depend->items + part.depend->count);
                m_depend.push_back(items);
            }
        }
    }
    // Two snapshots of one block would both free and rebuild its lists. Deleting the copy also
    // leaves the class without a move, which decides the container that can hold it.
    CBlockSnapshot(const CBlockSnapshot&) = delete;
    CBlockSnapshot& operator=(const CBlockSnapshot&) = delete;
    // Putting a block back takes three steps in a fixed order: free the lists the test left
    // behind, copy the old definition over, then rebuild the lists from the saved entries.
    ~CBlockSnapshot() {
        for (int i = 0; i < g_wObjDefCount; ++i) {
            TObjectDef* def = ObjectDefAt(m_block, i);
            // The current lists must be freed before the assignment below overwrites the last
            // pointers to them.
            for (tagRaceDef& part : def->race)
                FreeDefList(part.depend);
            *def = m_defs[i];
            for (int r = 0; r < kRaceCount; ++r) {
                // The pointer that came back with the copy may name a list freed since the
                // snapshot. It is set to null so that AppendDef starts a new list instead of
                // adding to a dead one.
                def->race[r].depend = nullptr;
                // The vectors lie in the order the constructor pushed them. With three race parts,
                // definition 2 and part 1 are found at 2 * 3 + 1 = 7.
                for (TObjectDef* item : m_depend[i * kRaceCount + r])
                    AppendDef(def->race[r].depend, item);
            }
        }
    }

private:
    int m_block;
    std::vector<TObjectDef> m_defs;
    std::vector<std::vector<TObjectDef*>> m_depend;
};

// A definition of a block by its own class name (the class-name table may
// have lost the names of research items that an earlier test added).
TObjectDef* FindDefinition(const char* className, int block) {
    // The scan returns the first match, and strcmp makes it depend on case, unlike the comparison
    // the technologies themselves use. Entries with class id 0 are passed over. Once Research has
    // renamed a definition, its old name is no longer found here.
    for (int i = 0; i < g_wObjDefCount; ++i) {
        TObjectDef* def = ObjectDefAt(block, i);
        if (def->classId != 0 && std::strcmp(def->className, className) == 0)
            return def;
    }
    return nullptr;
}

// One real technology definition plays every technology in turn: Research writes another name into
// it and applies it. The effect depends on the name, so the tests need no definition for each
// technology, and the snapshots put the name back afterwards.
class TechnologyTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        session.settings.localKingdom = kKingdom;
        // Both blocks are copied before a test can write to them. Research may rename the
        // technology in either one, so both need their copy.
        m_snapshots.emplace_back(kKingdom);
        m_snapshots.emplace_back(kUnusedKingdom);
        m_technology = FindDefinition("te_architecture", kKingdom);
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // m_technology without checking it. TearDown still runs.
        ASSERT_NE(m_technology, nullptr);
    }
    void TearDown() override {
        // The objects go first, while the definitions are still as the test left them. Then the
        // definitions are put back, and the base class closes last, the reverse of SetUp.
        DeleteAllObjects();
        m_snapshots.clear();
        CObjectWorldTest::TearDown();
    }

    // Researches the kingdom's stand-in technology under the name given.
    void Research(const char* name, std::uint8_t kingdom = kKingdom) {
        // The definition is looked up again by class id in the block of the kingdom given.
        // Research for kUnusedKingdom thus renames and applies that block's own copy and leaves
        // m_technology alone.
        TObjectDef* technology = FindObjectDef(m_technology->classId, kingdom);
        ASSERT_NE(technology, nullptr);
        // strncpy fills the rest of the field with zeros, so a short name leaves no tail of a
        // longer one before it. The last byte of the field is not written.
        std::strncpy(technology->className, name, sizeof technology->className - 1);
        ApplyTechnology(kingdom, technology->classId, 0);
    }
    // An object of a class at a cell, entered into its kingdom's lists.
    CWVisualObject* Own(std::uint16_t classId, std::int16_t x, std::int16_t y,
                        std::uint8_t kingdom = kKingdom) {
        CWVisualObject* object = Create(classId, x, y, kingdom);
        // An object that could not be created is passed on as null without being entered in the
        // lists; the tests assert on the result.
        if (object)
            AddKingdomObject(object, kingdom);
        return object;
    }
    // The reference leads into the live definition, so tests both set up and check values through
    // it. The class must exist in the block, since the lookup is not checked.
    static tagRaceDef& Part(std::uint16_t classId, int race, std::uint8_t kingdom = kKingdom) {
        return FindObjectDef(classId, kingdom)->race[race];
    }
    // This is the live record and not a copy. A test that needs the old values has to copy the
    // record before it researches.
    static TKingdom& Record() { return *GetKingdom(kKingdom); }

    // A deque builds its elements in place and does not move them as it grows. A vector's
    // emplace_back would not compile, because a snapshot can be neither copied nor moved.
    std::deque<CBlockSnapshot> m_snapshots;
    // Points into the block of kKingdom. Its doneMark rises by one with each research, whatever
    // name the definition bears at the time, so tests can count researches with it.
    TObjectDef* m_technology = nullptr;
};

// The technologies that change only the kingdom record: each changes exactly
// its own fields, the rest of the record stays as it was.
TEST_F(TechnologyTest, RecordEffectsChangeOnlyTheirFields) {
    struct TCase {
        const char* name;
        // Applies the expected effect by hand to a copy of the record, which is then compared with
        // the record the game code changed.
        std::function<void(TKingdom&)> change;
    };
    // A technology belongs here if the record is all it changes. Those that also touch definitions
    // or live objects, such as te_kungfu with its record field kungFu, have tests of their own. An
    // empty change, as for te_witchcrafts, expects the record to stay untouched.
    const TCase cases[] = {
        {"te_fields", [](TKingdom& k) { k.peonResAmount[2] += 2; }},
        {"te_woodplus", [](TKingdom& k) { k.peonResAmount[3] += 2; }},
        {"te_stoneplus", [](TKingdom& k) { k.peonResAmount[1] += 2; }},
        {"te_goldplus", [](TKingdom& k) { k.peonResAmount[0] += 2; }},
        {"te_irrigation", [](TKingdom& k) { k.peonResAmount[2] += 4; }},
        {"te_learning", [](TKingdom& k) { k.maxExp += 4; }},
        {"te_heroism", [](TKingdom& k) { k.maxExp = 30000; }},
        {"te_temperiron", [](TKingdom& k) { k.handAttackBonus += 1; }},
        {"te_scimitar", [](TKingdom& k) { k.handAttackBonus += 1; }},
        {"te_crossbow", [](TKingdom& k) { k.rangeAttackBonus += 1; }},
        {"te_chemistry", [](TKingdom& k) { k.rangeAttackBonus += 2; }},
        {"te_scalearmor", [](TKingdom& k) { k.defenceBonus += 1; }},
        {"te_chainmail", [](TKingdom& k) { k.defenceBonus += 2; }},
        {"te_engineering", [](TKingdom& k) { k.siegeAttackBonus += 5; }},
        {"te_warfare", [](TKingdom& k) { k.expSpeed = 2; }},
        {"te_tactics", [](TKingdom& k) { k.expSpeed = 4; }},
        {"te_suntzubook", [](TKingdom& k) { k.expSpeed = 5; }},
        {"te_nobility", [](TKingdom& k) { k.nobility = 1; }},
        {"te_honor", [](TKingdom& k) { k.heroVsHeroBonus += 50; }},
        {"te_bodybuilding", [](TKingdom& k) { k.hpBonus += 5; }},
        {"te_healing", [](TKingdom& k) { k.heal = 1; }},
        {"te_medicine",
         [](TKingdom& k) {
             // The record starts with a range of 1, so the 5 shows as a change.
             k.healRange = 5;
             // The same field as te_healing sets: medicine turns healing on even when te_healing
             // was not researched before.
             k.heal = 1;
         }},
        {"te_inquisition", [](TKingdom& k) { k.priestAttackBonus += 5; }},
        {"te_mercenaries", [](TKingdom& k) { k.mercenariesAllowed = 1; }},
        {"te_heroesquest", [](TKingdom& k) { k.heroRecruit = 1; }},
        {"te_fame", [](TKingdom& k) { k.mercenariesBonus += 4; }},
        {"te_tradetaxes", [](TKingdom& k) { k.tradeProfit += 2; }},
        {"te_banking", [](TKingdom& k) { k.tradeProfit += 3; }},
        {"te_cowpoaching", [](TKingdom& k) { k.cowPoaching = 1; }},
        {"te_orefloatation", [](TKingdom& k) { k.oreFloatation = 50; }},
        {"te_jewelry", [](TKingdom& k) { k.tradeItems = 1; }},
        {"te_concentration", [](TKingdom& k) { k.mannaRestoration += 4; }},
        {"te_tournaments", [](TKingdom& k) { k.kungFuExp = 0; }},
        {"te_philosophy", [](TKingdom& k) { k.monkInitExp = 2; }},
        {"te_witchcrafts", [](TKingdom&) {}},
    };
    // Values that every effect visibly changes.
    TKingdom start = Record();
    // The start must differ from the values that are assigned and not added. With maxExp at 7,
    // learning gives 11 and heroism 30000.
    start.maxExp = 7;
    start.expSpeed = 1;
    start.healRange = 1;
    // te_tournaments sets this field to 0, so a start of 0 would hide whether it did anything.
    start.kungFuExp = 9;
    // Equal amounts in all slots make a bonus that lands in the wrong slot show up as two
    // differences.
    for (std::uint32_t& amount : start.peonResAmount)
        amount = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Bonuses add up on the same record, so it is put back for each case. Otherwise the 2 that
        // te_fields adds would still be there when te_woodplus is compared.
        Record() = start;
        TKingdom expected = start;
        c.change(expected);
        Research(c.name);
        // Comparing the bytes of the whole record also catches a change to a field that the case
        // does not name.
        EXPECT_EQ(std::memcmp(&Record(), &expected, sizeof expected), 0);
    }
}

TEST_F(TechnologyTest, HeroismThenLearningAndRepeatedChainmail) {
    // Heroism assigns and learning adds, so the order matters: 12 becomes 30000 and then 30004.
    // The other way round would give 16 and then 30000.
    Record().maxExp = 12;
    Research("te_heroism");
    // The unary plus makes a promoted copy of the field. The macro takes its arguments by
    // reference and binds to that copy instead of to the field inside the record.
    EXPECT_EQ(+Record().maxExp, 30000);
    Research("te_learning");
    EXPECT_EQ(+Record().maxExp, 30004);

    // The map's initial research and a cheat may grant the same technology:
    // each adds its bonus.
    const std::uint16_t defence = Record().defenceBonus;
    Research("te_chainmail");
    Research("te_chainmail");
    EXPECT_EQ(+Record().defenceBonus, defence + 4);
    // Four researches went through this one definition: heroism, learning and chainmail twice.
    EXPECT_EQ(m_technology->doneMark, 4);
}

TEST_F(TechnologyTest, CommonStepsMarkResearchedAndClearRequirements) {
    TObjectDef* castle = FindObjectDef(kCastle, kKingdom);
    TObjectDef* monk = FindObjectDef(kMonk, kKingdom);
    TObjectDef* other = FindDefinition("te_landingtactics", kKingdom);
    // All three come from the same block as the research. Requirement lists hold pointers to
    // definitions, so the entries must be that block's own.
    ASSERT_TRUE(castle && monk && other);
    // The castle waits for the technology and another one in its first race
    // part, for the technology alone in its third; the monk for the other one.
    for (tagRaceDef& part : castle->race) {
        // FreeDefList leaves the caller's pointer to be cleared. It has to be null before
        // AppendDef builds the test's own list.
        FreeDefList(part.depend);
        part.depend = nullptr;
    }
    // The technology stands before the other entry, so the check for items[0] also shows that the
    // remaining entry moves up when it is taken out.
    AppendDef(castle->race[0].depend, m_technology);
    AppendDef(castle->race[0].depend, other);
    AppendDef(castle->race[2].depend, m_technology);
    FreeDefList(monk->race[1].depend);
    monk->race[1].depend = nullptr;
    AppendDef(monk->race[1].depend, other);
    // The same wait in another kingdom's block stays.
    TObjectDef* foreignCastle = FindObjectDef(kCastle, kUnusedKingdom);
    FreeDefList(foreignCastle->race[0].depend);
    foreignCastle->race[0].depend = nullptr;
    // The entry is the other block's own definition of the technology. Research in kingdom 1 must
    // leave this list alone although the class id is the same.
    AppendDef(foreignCastle->race[0].depend, FindObjectDef(m_technology->classId, kUnusedKingdom));
    // Set to 1 in each race part, so that the zeros expected below can only come from the
    // research.
    for (tagRaceDef& part : m_technology->race)
        part.available = 1;
    const TKingdom before = Record();

    // This technology has no effect of its own, which leaves just the common steps to be seen.
    Research("te_witchcrafts");

    for (const tagRaceDef& part : m_technology->race)
        EXPECT_EQ(part.available, 0);
    EXPECT_EQ(m_technology->doneMark, 1);
    ASSERT_NE(castle->race[0].depend, nullptr);
    // One entry was removed and the list lives on, because the castle still waits for the other
    // technology.
    ASSERT_EQ(castle->race[0].depend->count, 1u);
    EXPECT_EQ(castle->race[0].depend->items[0], other);
    // A list whose last entry is removed becomes a null pointer and not an empty list, so a null
    // pointer means that nothing is awaited.
    EXPECT_EQ(castle->race[2].depend, nullptr);
    // The monk did not wait for the researched technology, so its list keeps its one entry.
    ASSERT_NE(monk->race[1].depend, nullptr);
    EXPECT_EQ(monk->race[1].depend->count, 1u);
    ASSERT_NE(foreignCastle->race[0].depend, nullptr);
    EXPECT_EQ(foreignCastle->race[0].depend->count, 1u);
    EXPECT_EQ(std::memcmp(&Record(), &before, sizeof before), 0);
    // The technology cannot be researched again.
    EXPECT_EQ(IsAvail(m_technology, 1), 0);
}

TEST_F(TechnologyTest, NamesCompareWithoutCaseAndUnknownOnesChangeNothingElse) {
    const std::uint16_t defence = Record().defenceBonus;
    // The name is written into the definition with this mixed case, so the comparison inside the
    // game code has to ignore case for the bonus of 2 to arrive.
    Research("TE_ChainMail");
    EXPECT_EQ(+Record().defenceBonus, defence + 2);

    // A name that no technology of the game has is marked researched, with
    // no effect.
    const TKingdom before = Record();
    Research("lore_of_nothing");
    EXPECT_EQ(std::memcmp(&Record(), &before, sizeof before), 0);
    // Both researches count, the known name and the unknown one. The mark does not depend on a
    // name being recognised.
    EXPECT_EQ(m_technology->doneMark, 2);
}

TEST_F(TechnologyTest, MissingDefinitionOrKingdomDoesNothing) {
    const TKingdom before = Record();
    // Two class ids without a definition are tried first, then two kingdoms out of range.
    // 0xFFFFFFFF is what a kingdom of -1 turns into as an unsigned number.
    ApplyTechnology(kKingdom, 0);
    ApplyTechnology(kKingdom, 9999);
    ApplyTechnology(12, m_technology->classId);
    ApplyTechnology(0xFFFFFFFFu, m_technology->classId);
    EXPECT_EQ(std::memcmp(&Record(), &before, sizeof before), 0);
    // The last two calls named a real class id, so an untouched mark shows that they stopped
    // before the common steps.
    EXPECT_EQ(m_technology->doneMark, 0);

    // A block without a kingdom record still takes the definition changes.
    const std::int16_t attack = Part(kPeon, 2, kUnusedKingdom).attack;
    Research("te_kungfu", kUnusedKingdom);
    EXPECT_EQ(Part(kPeon, 2, kUnusedKingdom).attack, attack + 1);
    // The value read from the unused block is compared with kingdom 1's peon. This relies on both
    // blocks starting with the same attack.
    EXPECT_EQ(Part(kPeon, 2).attack, attack);
}

TEST_F(TechnologyTest, CostAndBuildTimeCutsRoundTowardZero) {
    for (int r = 0; r < kRaceCount; ++r) {
        // The three amounts show how a cut of one fifth rounds: 55 gives 44 exactly, 99 gives 79.2
        // and so 79, and 143 gives 114.4 and so 114. Subtracting a rounded-down fifth would give
        // 80 and 115 for the last two.
        Part(kPeon, r).cost[2] = 55 + r * 44; // 55, 99, 143
        // 101 does not divide by four: a quarter off leaves 75.75, which must come out as 75.
        for (std::uint16_t c : {kHorseArcher, kHeavyCavalry, kMonk})
            for (int res = 0; res < 5; ++res)
                Part(c, r).cost[res] = 101;
        // Castle and peon get the same time, so the different results below come from the class
        // alone.
        Part(kCastle, r).buildTime = 12345;
        Part(kPeon, r).buildTime = 12345;
    }
    Research("te_feudalism");
    EXPECT_EQ(Part(kPeon, 0).cost[2], 44);
    EXPECT_EQ(Part(kPeon, 1).cost[2], 79);
    EXPECT_EQ(Part(kPeon, 2).cost[2], 114);
    Research("te_slavery");
    // The second cut works on the price already reduced: 44 less one fifth is 35.2, cut to 35.
    EXPECT_EQ(Part(kPeon, 0).cost[2], 35);

    Research("te_architecture");
    for (int r = 0; r < kRaceCount; ++r) {
        // Three tenths off 12345 leaves 8641.5, and the half is dropped.
        EXPECT_EQ(Part(kCastle, r).buildTime, 8641);
        EXPECT_EQ(Part(kPeon, r).buildTime, 12345); // a unit, not a building
    }

    Research("te_horsemanship");
    for (std::uint16_t c : {kHorseArcher, kHeavyCavalry})
        for (int r = 0; r < kRaceCount; ++r) {
            for (int res = 0; res < 4; ++res)
                EXPECT_EQ(Part(c, r).cost[res], 75);
            EXPECT_EQ(Part(c, r).cost[4], 101); // manna stays
        }

    Research("te_meditation");
    // Meditation cheapens the monk in the third race part alone. One price from each of the other
    // two parts shows that they stay.
    EXPECT_EQ(Part(kMonk, 0).cost[0], 101);
    EXPECT_EQ(Part(kMonk, 1).cost[3], 101);
    for (int res = 0; res < 4; ++res)
        EXPECT_EQ(Part(kMonk, 2).cost[res], 75);
    EXPECT_EQ(Part(kMonk, 2).cost[4], 101);
}

// Horse archers' definitions gain attack only, heavy cavalry's defence only;
// the live units of both classes gain both.
TEST_F(TechnologyTest, RidingHorsesTreatsDefinitionsAndLiveUnitsDifferently) {
    CWVisualObject* archer = Own(kHorseArcher, 10, 10, kKingdom);
    CWVisualObject* cavalry = Own(kHeavyCavalry, 12, 10, kKingdom);
    CWVisualObject* peon = Own(kPeon, 14, 10, kKingdom);
    // A unit of a treated class but of another kingdom, to show that live units are chosen by
    // owner as well as by class.
    CWVisualObject* foreign = Own(kHorseArcher, 16, 10, 2);
    ASSERT_TRUE(archer && cavalry && peon && foreign);
    // All four units start alike, so the values at the end tell directly who gained.
    for (CWVisualObject* unit : {archer, cavalry, peon, foreign}) {
        unit->attack = 10;
        unit->defence = 20;
    }
    // The race parts may start with different values, so each part's change is measured from its
    // own start.
    std::int16_t archerAttack[3], archerDefence[3], cavalryAttack[3], cavalryDefence[3];
    for (int r = 0; r < kRaceCount; ++r) {
        archerAttack[r] = Part(kHorseArcher, r).attack;
        archerDefence[r] = Part(kHorseArcher, r).defence;
        cavalryAttack[r] = Part(kHeavyCavalry, r).attack;
        cavalryDefence[r] = Part(kHeavyCavalry, r).defence;
    }
    // The AI is told of a technology only while this is set, so it must be set before the
    // research.
    ai.managerExists = true;
    Research("te_ridinghorses");

    for (int r = 0; r < kRaceCount; ++r) {
        EXPECT_EQ(Part(kHorseArcher, r).attack, archerAttack[r] + 2);
        EXPECT_EQ(Part(kHorseArcher, r).defence, archerDefence[r]);
        EXPECT_EQ(Part(kHeavyCavalry, r).attack, cavalryAttack[r]);
        EXPECT_EQ(Part(kHeavyCavalry, r).defence, cavalryDefence[r] + 1);
    }
    for (CWVisualObject* unit : {archer, cavalry}) {
        EXPECT_EQ(unit->attack, 12);
        EXPECT_EQ(unit->defence, 21);
    }
    for (CWVisualObject* unit : {peon, foreign}) {
        EXPECT_EQ(unit->attack, 10);
        EXPECT_EQ(unit->defence, 20);
    }
    // One notice for the whole research, although two classes and several objects were changed.
    EXPECT_EQ(ai.researches, std::vector<std::uint8_t>{kKingdom});
}

TEST_F(TechnologyTest, KungFuAndGunpowderReachDefinitionsAndLiveObjects) {
    CWVisualObject* peon = Own(kPeon, 10, 10, kKingdom);
    CWVisualObject* tower2 = Own(kTowerStone2, 20, 20, kKingdom);
    CWVisualObject* tower = Own(kTowerStone, 30, 20, kKingdom);
    ASSERT_TRUE(peon && tower2 && tower);
    peon->attack = 3;
    // Both towers start at 40, so the 10 added to one of them shows that gunpowder picks the
    // single class.
    tower2->attack = tower->attack = 40;
    std::int16_t peonAttack[3], towerAttack[3];
    for (int r = 0; r < kRaceCount; ++r) {
        peonAttack[r] = Part(kPeon, r).attack;
        towerAttack[r] = Part(kTowerStone2, r).attack;
    }

    Research("te_kungfu");
    // Kung fu also leaves its mark in the kingdom record, besides the changes to the peon's
    // definition and the live peon.
    EXPECT_EQ(+Record().kungFu, 1u);
    // The definition gains in its third race part alone; the first two keep their attack.
    EXPECT_EQ(Part(kPeon, 0).attack, peonAttack[0]);
    EXPECT_EQ(Part(kPeon, 1).attack, peonAttack[1]);
    EXPECT_EQ(Part(kPeon, 2).attack, peonAttack[2] + 1);
    EXPECT_EQ(peon->attack, 4);

    Research("te_gunpowder");
    for (int r = 0; r < kRaceCount; ++r)
        EXPECT_EQ(Part(kTowerStone2, r).attack, towerAttack[r] + 10);
    EXPECT_EQ(tower2->attack, 50);
    EXPECT_EQ(tower->attack, 40);
}

TEST_F(TechnologyTest, GreatWallStrengthensStoneFortifications) {
    CWVisualObject* wall = Own(kWallStone, 10, 10, kKingdom);
    CWVisualObject* castle = Own(kCastle, 30, 30, kKingdom);
    ASSERT_TRUE(wall && castle);
    // Health and maximum are raised by three tenths separately, each rounded down: 99 gives 128.7
    // and so 128, 201 gives 261.3 and so 261.
    wall->health = 99;
    wall->maxHealth = 201;
    // The castle serves as the check that the effect does not spread to every building the kingdom
    // owns.
    castle->health = castle->maxHealth = 100;
    // A selected wall shows its new state.
    wall->SetFlags(kObjSelected);
    // Setting up the objects may already have asked for updates, so the test compares with this
    // count and does not expect a fixed number.
    const std::size_t panelUpdates = view.ordersPanelUpdates.size();
    std::int16_t health[3];
    for (int r = 0; r < kRaceCount; ++r)
        health[r] = Part(kTowerStone, r).health;
    Part(kWallStone, 2).health = 1000;

    Research("te_greatwall");

    EXPECT_EQ(wall->health, 128);
    EXPECT_EQ(wall->maxHealth, 261);
    EXPECT_EQ(castle->health, 100);
    EXPECT_EQ(castle->maxHealth, 100);
    EXPECT_GT(view.ordersPanelUpdates.size(), panelUpdates);
    EXPECT_EQ(Part(kWallStone, 2).health, 1300);
    EXPECT_EQ(Part(kTowerStone, 0).health, health[0]);
    EXPECT_EQ(Part(kTowerStone, 1).health, health[1]);
    // The same integer formula as the expected effect: the three tenths are rounded down before
    // they are added. Only the third race part changes.
    EXPECT_EQ(Part(kTowerStone, 2).health, health[2] + health[2] * 30 / 100);
}

TEST_F(TechnologyTest, FaithRaisesResistanceOfDefinitionsAndBuildings) {
    CWVisualObject* castle = Own(kCastle, 30, 30, kKingdom);
    CWVisualObject* foreign = Own(kCastle, 40, 40, 2);
    ASSERT_TRUE(castle && foreign);
    castle->capturePoints = 31;
    foreign->capturePoints = 31;
    // Odd values bring out the rounding: 21 and a half of it make 31.5, so 31.
    FindObjectDef(kCastle, kKingdom)->resistance[0] = 21;
    FindObjectDef(kPeon, kKingdom)->resistance[0] = -7;

    Research("te_budhism");
    EXPECT_EQ(FindObjectDef(kCastle, kKingdom)->resistance[0], 31);
    EXPECT_EQ(FindObjectDef(kPeon, kKingdom)->resistance[0], -10); // -7 - 3: toward zero
    // The live castle gains half of its own points, 31 to 46.5 and so 46, whatever its definition
    // says.
    EXPECT_EQ(castle->capturePoints, 46);
    EXPECT_EQ(foreign->capturePoints, 31);

    Research("te_fanaticism");
    EXPECT_EQ(FindObjectDef(kCastle, kKingdom)->resistance[0], 46);
    // Fanaticism again adds half of the present value: 46 becomes 69 exactly.
    EXPECT_EQ(castle->capturePoints, 69);
}

TEST_F(TechnologyTest, LandingTacticsWidensEveryShipsHold) {
    CWVisualObject* hulk = Own(kHulk, 10, 10, kKingdom);
    ASSERT_NE(hulk, nullptr);
    ASSERT_NE(hulk->containedObjects, nullptr);
    // The expected sizes below are worked out from this hold of 10, so the test stops if the
    // definition gives another size.
    ASSERT_EQ(hulk->containedObjects->GetCapacity(), 10);
    // The percentage starts from a known value, so the two researches leave exactly 50 and then
    // 100 in the record.
    Record().objInShips = 0;

    Research("te_landingtactics");
    EXPECT_EQ(+Record().objInShips, 50);
    EXPECT_EQ(hulk->containedObjects->GetCapacity(), 15);
    // A second research applies the whole bonus again to the hold as it is.
    Research("te_landingtactics");
    EXPECT_EQ(+Record().objInShips, 100);
    // The record now says 100 percent, and that whole amount is added to the present hold: 15 + 15
    // = 30. Reckoned from the original size it would have been 20.
    EXPECT_EQ(hulk->containedObjects->GetCapacity(), 30);
}

TEST_F(TechnologyTest, SupplyStorageAddsAQuarterOfThePopulationSetting) {
    // A quarter of this setting is 37.5, cut to 37, so 200 becomes 237 and then 274. The kingdom's
    // own limit is set to a different number; a quarter of it would have added 50.
    session.settings.populationLimit = 150;
    Record().popLimit = 200;
    view.populationCounters.clear();
    Research("te_supplystorage");
    EXPECT_EQ(+Record().popLimit, 237);
    Research("te_seafood");
    EXPECT_EQ(+Record().popLimit, 274);
    // One refresh of the population counter for each of the two researches, both for the
    // researching kingdom.
    EXPECT_EQ(view.populationCounters, (std::vector<std::uint8_t>{kKingdom, kKingdom}));
}

// Bonuses researched again and again stop at the top of their fields.
TEST_F(TechnologyTest, SumsStopAtTheLimitsOfTheirFields) {
    // Adding 2 to 65534 would wrap round to 0 in 16 bits, and adding 4 to 0xFFFFFFFE would wrap
    // round to 2 in 32 bits.
    Record().defenceBonus = 65534;
    Record().peonResAmount[2] = 0xFFFFFFFEu;
    Research("te_chainmail");
    Research("te_irrigation");
    EXPECT_EQ(+Record().defenceBonus, 65535);
    EXPECT_EQ(+Record().peonResAmount[2], 0xFFFFFFFFu);

    CWVisualObject* wall = Own(kWallStone, 10, 10, kKingdom);
    ASSERT_NE(wall, nullptr);
    // Three tenths more would be 78000, above the unsigned 16-bit top of 65535.
    wall->health = wall->maxHealth = 60000;
    // The definition's health is a signed field with a lower top: 39000 stops at 32767, not at
    // 65535.
    Part(kWallStone, 2).health = 30000;
    Research("te_greatwall");
    EXPECT_EQ(wall->health, 65535);
    EXPECT_EQ(wall->maxHealth, 65535);
    EXPECT_EQ(Part(kWallStone, 2).health, 32767);
}

TEST_F(TechnologyTest, AiHearsOfCombatTechnologiesOnlyWhileItExists) {
    Research("te_chainmail");
    EXPECT_TRUE(ai.researches.empty());
    ai.managerExists = true;
    const char* combat[] = {"te_temperiron", "te_scimitar",  "te_crossbow",    "te_chemistry",
                            "te_scalearmor", "te_chainmail", "te_engineering", "te_inquisition",
                            "te_gunpowder",  "te_kungfu",    "te_greatwall",   "te_ridinghorses"};
    for (const char* name : combat)
        Research(name);
    // The count shows that each name in the list brought exactly one notice, including
    // te_chainmail, which was researched before without one.
    EXPECT_EQ(ai.researches.size(), std::size(combat));
    ai.researches.clear();
    for (const char* name : {"te_fields", "te_heroism", "te_budhism", "te_witchcrafts", "te_landingtactics"})
        Research(name);
    EXPECT_TRUE(ai.researches.empty());
}

TEST_F(TechnologyTest, LocalPlayerSeesTheOrdersPanelRebuilt) {
    CWVisualObject* own = Own(kPeon, 10, 10, kKingdom);
    CWVisualObject* foreign = Own(kPeon, 12, 10, 2);
    ASSERT_TRUE(own && foreign);
    // The view holds a plain pointer to this local list, so the pointer must be cleared before the
    // test returns and TearDown deletes the objects.
    ObjList selection;
    view.selectionList = &selection;

    // Nothing selected.
    view.ordersPanelUpdates.clear();
    Research("te_fields");
    EXPECT_TRUE(view.ordersPanelUpdates.empty());

    // The selection starts with another kingdom's object.
    selection.Add(own);
    // Add puts the new entry at the front, so the foreign unit now leads the selection and the own
    // unit stands behind it.
    selection.Add(foreign);
    Research("te_fields");
    EXPECT_TRUE(view.ordersPanelUpdates.empty());

    // It starts with one of the kingdom's own.
    selection.Add(own);
    Research("te_fields");
    EXPECT_EQ(view.ordersPanelUpdates.size(), 1u);

    // Another kingdom researches.
    view.ordersPanelUpdates.clear();
    // The selection still starts with a unit of kingdom 1, which also does the research. The panel
    // stays as it is because the local player is now someone else.
    session.settings.localKingdom = 2;
    Research("te_fields");
    EXPECT_TRUE(view.ordersPanelUpdates.empty());
    view.selectionList = nullptr;
}

} // namespace
