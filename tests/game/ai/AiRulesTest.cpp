// The rule engine of a computer player on a small world: critical rules that
// hold back their group or the rest of the script, a RANDOM condition that is
// decided once for the game, percentage counts, and SAY texts.
#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/object/Kingdoms.h"
#include "game/platform/support/DebugLog.h"
#include "gamedata/defs/ObjectDefState.h"
#include "tests/game/ai/AiTestScripts.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kMadeBit = 0x10;

class AiRulesTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        AddKingdom(1);
        m_ai.Setup(1, 1, 1);
        m_ai.HomeKnown = 1;
    }
    void Compile(const std::string& text) {
        m_scripts.Add("data\\ai\\t.ais", text);
        ASSERT_EQ(aitest::CompileError(&m_ai.RuleSet, "t.ais"), "");
    }
    // Names are kept in capitals.
    bool Made(std::string name) {
        for (char& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const DWORD i = m_ai.RuleSet.FindRuleName(name.c_str(), static_cast<DWORD>(name.size()));
        EXPECT_NE(i, kAiNone) << name;
        return i != kAiNone && (m_ai.RuleSet.GetRule(i).flags & kMadeBit) != 0;
    }

    aitest::CMemoryScripts m_scripts;
    PlayerAi m_ai;
};

TEST_F(AiRulesTest, CriticalRulesHoldBackTheirGroupOrTheRestOfTheScript) {
    Compile("{\n"
            "    CRITICAL RULE gate\n        WHEN TRIGGER open\n    END\n"
            "    RULE in_group\n    END\n"
            "}\n"
            "RULE after_group\nEND\n"
            "CRITICAL RULE stop\n    WHEN TRIGGER open\nEND\n"
            "RULE after_stop\nEND\n"
            "RULE opener\n    WHEN TIME 999999999\n    TRIGGER open\nEND\n");
    m_ai.RunScriptRules();
    EXPECT_FALSE(Made("gate"));
    EXPECT_FALSE(Made("in_group"));
    EXPECT_TRUE(Made("after_group"));
    EXPECT_FALSE(Made("stop"));
    EXPECT_FALSE(Made("after_stop"));

    // The trigger set: the held-back rules are looked at and made.
    const DWORD open = m_ai.RuleSet.FindTriggerName("OPEN", 4);
    ASSERT_NE(open, kAiNone);
    m_ai.RuleSet.GetTriggerState(open) = 1;
    m_ai.MarkWatchers(m_ai.RuleSet.GetTriggerWatch(open));
    m_ai.RunScriptRules();
    for (const char* name : {"gate", "in_group", "after_group", "stop", "after_stop"})
        EXPECT_TRUE(Made(name)) << name;
}

TEST_F(AiRulesTest, RandomIsDecidedOnceForTheGameAndTravelsWithTheRuleSet) {
    Compile("RULE chance\n    WHEN RANDOM 30\nEND\n");
    m_ai.RunScriptRules();
    const DWORD c = m_ai.RuleSet.GetListEntry(m_ai.RuleSet.GetRule(0).condStart);
    const DWORD decided = m_ai.RuleSet.GetCondition(c).value;
    ASSERT_TRUE(decided == 1 || decided == 2);
    EXPECT_EQ(Made("chance"), decided == 1);
    const std::uint32_t state = GetGameRandomState();
    for (int i = 0; i < 5; ++i) {
        m_ai.RuleSet.GetRule(0).flags |= 0x02;
        m_ai.RunScriptRules();
        EXPECT_EQ(m_ai.RuleSet.GetCondition(c).value, decided);
    }
    EXPECT_EQ(GetGameRandomState(), state) << "no further draw";

    // The decision is part of the saved rule set.
    TAiSaveBuffer buffer;
    ASSERT_EQ(m_ai.RuleSet.Save(&buffer), nullptr);
    AiRuleSet loaded;
    TAiLoadCursor cursor{buffer.data, buffer.data + buffer.size};
    ASSERT_EQ(loaded.Load(&cursor), nullptr);
    FreeMemory(buffer.data);
    EXPECT_EQ(loaded.GetCondition(c).value, decided);
}

TEST_F(AiRulesTest, PercentageCountsFollowThePopulationLimit) {
    GetKingdom(1)->popLimit = 40;
    GetKingdom(1)->housingCapacity = 60;
    struct TCase {
        DWORD stored;
        std::int32_t count;
    };
    const TCase cases[] = {{7, 7}, {0x8000 | 50, 20}, {0x8000 | 25, 10}, {0x8000 | 3, 1}, {0x8000, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(m_ai.ConvertCount(c.stored), c.count) << std::hex << c.stored;

    // A percentage HAVE count is made once the converted count stands.
    Compile("RULE share\n    HAVE 10% peons\nEND\n");
    for (std::int16_t i = 0; i < 4; ++i)
        ASSERT_NE(Create(1, static_cast<std::int16_t>(10 + i), 10, 1), nullptr);
    m_ai.ExamineRule(0);
    EXPECT_TRUE(Made("share"));
    EXPECT_EQ(m_ai.RuleSet.GetRule(0).flags & 0x08, 0u) << "a made rule is not ordered";
}

TEST_F(AiRulesTest, ARuleWithoutHaveIsMadeAtOnceAndSaysItsText) {
    Compile("RULE hello\n    SAY \"we are here\"\nEND\n");
    CDebugLogCapture log;
    m_ai.RunScriptRules();
    EXPECT_TRUE(Made("hello"));
    // Texts are kept in capitals, as the script's words.
    EXPECT_NE(log.GetText().find(": WE ARE HERE\n"), std::string::npos) << log.GetText();
    // Made once: the text is not said again.
    m_ai.RunScriptRules();
    EXPECT_EQ(log.GetText().find(": WE ARE HERE\n"), log.GetText().rfind(": WE ARE HERE\n"));
}

TEST_F(AiRulesTest, ARuleForNoPeonsIsNeverOrdered) {
    Compile("RULE none\n    WHEN TIME 0\n    HAVE 0 peons\nEND\n");
    m_ai.RunScriptRules();
    EXPECT_TRUE(Made("none"));
    EXPECT_EQ(m_ai.Demand[3][0], 0);
}

// Units that the kingdom's houses have no room for are no demand yet: the
// gold that a pop-capped kingdom's rules asked for kept its peons off the
// wood for the houses that would let it train them. Buildings ask in full.
TEST_F(AiRulesTest, UnitsBeyondTheHousingRoomAreNoDemand) {
    constexpr std::uint16_t kFootman = 3, kHouse = 66;
    GetKingdom(1)->popLimit = 40;
    GetKingdom(1)->housingCapacity = 60;
    std::int32_t footman[4], house[4];
    m_ai.GetCost(kFootman, footman);
    m_ai.GetCost(kHouse, house);
    ASSERT_GT(footman[0], 0);
    ASSERT_GT(house[3], 0);
    Compile("RULE army\n    HAVE 10 footman\nEND\nRULE homes\n    HAVE 3 houses\nEND\n");
    // Everything may be made: no barracks or keep stands in this world.
    const auto allEnabled = GetObjectDefState().allEnabled;
    GetObjectDefState().allEnabled = 1;
    struct TCase {
        std::uint16_t population;
        std::int32_t footmen;
    };
    for (const TCase c : {TCase{30, 10}, TCase{38, 2}, TCase{40, 0}, TCase{45, 0}}) {
        GetKingdom(1)->population = c.population;
        m_ai.RuleSet.GetRule(0).flags |= 0x02;
        m_ai.RuleSet.GetRule(1).flags |= 0x02;
        m_ai.RunScriptRules();
        EXPECT_EQ(m_ai.Demand[3][0], footman[0] * c.footmen + house[0] * 3) << c.population;
        EXPECT_EQ(m_ai.Demand[3][3], footman[3] * c.footmen + house[3] * 3) << c.population;
    }
    GetObjectDefState().allEnabled = allEnabled;
}

} // namespace
