#include "game/session/Conversation.h"

#include "game/objects/object/LocalSight.h"
#include "engine/core/ByteOrder.h"
#include "gamedata/mapfile/MapFile.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/SavedGame.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"
#include "game/session/ScriptNodes.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestSave.h"
#include "tests/support/TempFolder.h"
#include "tests/game/session/ScriptWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TPhraseFields {
    TPhraseFields(std::uint16_t id, std::uint16_t speaker, std::uint8_t start, std::string condition = "",
                  std::string action = "", std::vector<std::uint16_t> followUps = {}, std::string text2 = "",
                  std::string text = "Well met.")
        : id(id), speaker(speaker), start(start), condition(std::move(condition)), action(std::move(action)),
          followUps(std::move(followUps)), text2(std::move(text2)), text(std::move(text)) {}

    std::uint16_t id;
    std::uint16_t speaker;
    std::uint8_t start;
    std::string condition;
    std::string action;
    std::vector<std::uint16_t> followUps;
    std::string text2;
    std::string text;
    std::string shortText = "Hail";
    std::string text1;
};

void Text(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A "conv" record as a map holds it.
Bytes Record(const std::string& name, const std::vector<TPhraseFields>& phrases) {
    Bytes out;
    ByteWriter w(out);
    Text(out, name);
    w.U16(static_cast<std::uint16_t>(phrases.size()));
    for (const TPhraseFields& p : phrases) {
        w.U16(p.id);
        w.U16(p.speaker);
        w.U8(p.start);
        for (const std::string* text : {&p.shortText, &p.condition, &p.action, &p.text1, &p.text2, &p.text})
            Text(out, *text);
        w.U16(static_cast<std::uint16_t>(p.followUps.size()));
        for (std::uint16_t f : p.followUps)
            w.U16(f);
    }
    return out;
}

// The interface's side of a conversation, as one log of calls.
class CConvInterface : public CInterfaceServices {
public:
    bool HasSoundMixer() override { return mixer; }
    void StopAllSounds() override { log.push_back("stop sounds"); }
    void StopSoundMixing() override { log.push_back("stop mixing"); }
    void StartSoundMixing() override { log.push_back("start mixing"); }
    void InitSoundMixer() override { log.push_back("init mixer"); }
    void DoneSoundMixer() override { log.push_back("done mixer"); }
    void EnableGamePanels(bool enable) override { log.push_back(enable ? "panels on" : "panels off"); }

    bool mixer = false;
    std::vector<std::string> log;
};

class ConversationTest : public CScriptWorldTest<CConvInterface> {
protected:
    // Two speakers on the map, of the local player's kingdom; `low` has the
    // smaller handle.
    void MakeSpeakers() {
        session.settings.localKingdom = 1;
        low = Create(1, 10, 12, 1);
        high = Create(1, 30, 20, 1);
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        ASSERT_LT(low->GetHandle(), high->GetHandle());
    }

    static TShortPoint Centre(CWVisualObject& object) {
        TShortRect r;
        object.GetRect(r);
        return {static_cast<std::int16_t>(r.left + (r.right - r.left + 1) / 2),
                static_cast<std::int16_t>(r.top + (r.bottom - r.top + 1) / 2)};
    }

    void Read(Conversation& conversation, const Bytes& record) {
        std::size_t used = 0;
        ASSERT_TRUE(conversation.ReadRecord(record.data(), record.size(), &used));
        EXPECT_EQ(used, record.size());
    }

    // The phrase numbers of the balloons on screen, with their speakers.
    static std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> Balloons(const Conversation& c) {
        std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> out;
        for (CItemList::TNode* node = c.GetBalloons().GetHeadNode(); node; node = node->next) {
            auto* b = static_cast<TSayBalloon*>(node->item);
            out.emplace_back(b->speaker, b->phrases);
        }
        return out;
    }

    CWVisualObject* low = nullptr;
    CWVisualObject* high = nullptr;
};

using TDialogChanges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// ---- Reading and saving ----

TEST_F(ConversationTest, ReadsTheRecordWithoutOuterBlanksAndWritesTheSameLayout) {
    TPhraseFields first{1, 9, 1, "  x > 1 ", " y = 2", {2}, "", "  Who goes there?  "};
    first.text1 = "hail.wav";
    TPhraseFields second{2, 4, 0, "", "", {}, "bell", "A friend."};
    Conversation c;
    Read(c, Record("  Gate talk  ", {first, second}));

    EXPECT_STREQ(c.GetName(), "Gate talk");
    ASSERT_EQ(c.GetPhraseCount(), 2u);
    EXPECT_EQ(c.GetPhrase(0), nullptr);
    EXPECT_EQ(c.GetPhrase(3), nullptr);
    const TConvPhrase* p = c.GetPhrase(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 1u);
    EXPECT_EQ(p->speaker, 9u);
    EXPECT_EQ(p->start, 1u);
    EXPECT_STREQ(p->shortText, "Hail");
    EXPECT_STREQ(p->condition, "x > 1");
    EXPECT_STREQ(p->action, "y = 2");
    EXPECT_STREQ(p->text1, "hail.wav");
    EXPECT_STREQ(p->text, "Who goes there?");
    ASSERT_EQ(p->followUpCount, 1u);
    EXPECT_EQ(p->followUps[0], 2u);
    EXPECT_STREQ(c.GetPhrase(2)->text2, "bell");

    // Written back, the texts stand without their blanks.
    first.condition = "x > 1";
    first.action = "y = 2";
    first.text = "Who goes there?";
    Bytes written;
    c.WriteRecord(written);
    EXPECT_EQ(written, Record("Gate talk", {first, second}));
}

TEST_F(ConversationTest, ASavedConversationLoadsBackToTheSameBytes) {
    Conversation c;
    Read(c, Record("Gate talk", {{1, 9, 1, "a", "b=1", {1, 1}, "snd", "Stop!"}}));
    Bytes bytes;
    ASSERT_TRUE(WriteTestSave(
        [&c](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(&c, kSaveTypeConversation));
            return true;
        },
        bytes));

    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    const std::uint32_t id = ReadSaveU32(load.Modules());
    auto* loaded = static_cast<Conversation*>(LoadSavedObject(load.Modules(), id, kSaveTypeConversation));
    ASSERT_NE(loaded, nullptr);
    Bytes again;
    ASSERT_TRUE(WriteTestSave(
        [loaded](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(loaded, kSaveTypeConversation));
            return true;
        },
        again));
    EXPECT_EQ(again, bytes);
    Bytes a, b;
    c.WriteRecord(a);
    loaded->WriteRecord(b);
    EXPECT_EQ(a, b);
    delete loaded;
}

// A conversation saved while its balloons show keeps them after its record;
// loaded, it shows them again in conversation mode and goes on from them.
TEST_F(ConversationTest, ASavedRunningConversationKeepsItsBalloonsAndShowsThemAgain) {
    MakeSpeakers();
    const std::uint16_t a = low->GetHandle();
    const std::uint16_t b = high->GetHandle();
    const Bytes record = Record("Camp", {{1, b, 1, "", "", {2, 3}},
                                         {2, a, 0, "", "said = 1", {}},
                                         {3, a, 0, "", "", {}},
                                         {4, b, 1, "", "", {}}});
    Conversation c;
    Read(c, record);
    c.Start();
    c.HandleEntry(kConvEntryChosen, 1);
    using TBalloons = std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>>;
    ASSERT_EQ(Balloons(c), (TBalloons{{a, {2, 3}}}));

    CByteSaveWriter writer;
    ASSERT_TRUE(c.Save(writer));
    Bytes expected = record;
    ByteWriter tail(expected);
    tail.U16(1); // one balloon: speaker a, not single, phrases 2 and 3
    tail.U16(a);
    tail.U8(0);
    tail.U16(2);
    tail.U16(2);
    tail.U16(3);
    EXPECT_EQ(writer.out, expected);

    // The game loaded: not paused until the loaded conversation resumes.
    c.End();
    ui.log.clear();
    view.dialogCountChanges.clear();
    view.shownBalloons.clear();
    ASSERT_EQ(GetGameSessionState().pauseReasons, 0u);
    Conversation loaded;
    CByteSaveReader reader(writer.out.data(), writer.out.size());
    ASSERT_TRUE(loaded.Load(reader));
    EXPECT_TRUE(loaded.HasRestoredBalloons());
    EXPECT_EQ(loaded.GetBalloons().GetCount(), 0u);
    ASSERT_TRUE(loaded.ResumeRestored());
    EXPECT_FALSE(loaded.HasRestoredBalloons());
    EXPECT_EQ(Balloons(loaded), (TBalloons{{a, {2, 3}}}));
    EXPECT_EQ(GetGameSessionState().pauseReasons, kConvPauseReasons);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"panels off", "stop sounds"}));
    EXPECT_EQ(view.dialogCountChanges, (TDialogChanges{{0, 1}}));
    ASSERT_EQ(view.shownBalloons.size(), 1u);
    EXPECT_EQ(view.shownBalloons[0].conversation, &loaded);
    EXPECT_FALSE(view.balloonPlacements.empty());
    // Answered, it runs the phrase's action and gives the game back.
    loaded.HandleEntry(kConvEntryChosen, 2);
    EXPECT_EQ(EvaluateExpression("said", nullptr), 1);
    EXPECT_EQ(loaded.GetBalloons().GetCount(), 0u);
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
    EXPECT_EQ(view.dialogCountChanges, (TDialogChanges{{0, 1}, {1, 1}}));

    // A conversation saved without balloons writes its record alone, and a
    // chunk of that layout loads as a conversation that does not run.
    CByteSaveWriter idle;
    ASSERT_TRUE(loaded.Save(idle));
    EXPECT_EQ(idle.out, record);
    Conversation quiet;
    CByteSaveReader idleReader(idle.out.data(), idle.out.size());
    ASSERT_TRUE(quiet.Load(idleReader));
    EXPECT_FALSE(quiet.HasRestoredBalloons());
    EXPECT_FALSE(quiet.ResumeRestored());
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
}

// Balloons after the record that do not hold together refuse the chunk.
TEST_F(ConversationTest, SavedBalloonsThatDoNotHoldTogetherRefuseTheChunk) {
    const Bytes record = Record("Camp", {{1, 5, 1, "", "", {2}}, {2, 6, 0, "", "", {}}});
    const auto tail = [&record](std::initializer_list<int> words, std::initializer_list<int> widths) {
        Bytes out = record;
        ByteWriter w(out);
        auto width = widths.begin();
        for (int value : words)
            if (*width++ == 1)
                w.U8(static_cast<std::uint8_t>(value));
            else
                w.U16(static_cast<std::uint16_t>(value));
        return out;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no balloon", tail({0}, {2})},
        {"more balloons than phrases", tail({3, 5, 1, 1, 1}, {2, 2, 1, 2, 2})},
        {"a balloon without phrases", tail({1, 5, 1, 0}, {2, 2, 1, 2})},
        {"a phrase 0", tail({1, 5, 1, 1, 0}, {2, 2, 1, 2, 2})},
        {"a phrase past the table", tail({1, 5, 1, 1, 3}, {2, 2, 1, 2, 2})},
        {"more than 64 phrases", tail({1, 5, 0, 65, 1}, {2, 2, 1, 2, 2})},
        {"cut short", tail({1, 5, 0, 2, 1}, {2, 2, 1, 2, 2})},
        {"a byte left over", tail({1, 5, 1, 1, 2, 0}, {2, 2, 1, 2, 2, 1})},
        {"one byte of a count", tail({1}, {1})},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Conversation c;
        CByteSaveReader reader(t.bytes.data(), t.bytes.size());
        EXPECT_FALSE(c.Load(reader));
        EXPECT_FALSE(c.HasRestoredBalloons());
    }
    // The same balloon, whole, is taken.
    const Bytes good = tail({1, 6, 1, 1, 2}, {2, 2, 1, 2, 2});
    Conversation c;
    CByteSaveReader reader(good.data(), good.size());
    EXPECT_TRUE(c.Load(reader));
    EXPECT_TRUE(c.HasRestoredBalloons());
}

TEST_F(ConversationTest, HostileRecordsAreRefusedWholeAndLeaveTheConversationAsItWas) {
    const TPhraseFields good{1, 9, 1, "", "", {1}};
    const Bytes valid = Record("Kept", {good});
    const auto with = [&good](auto change, const std::string& name = "Talk") {
        TPhraseFields p = good;
        change(p);
        return Record(name, {p});
    };
    const auto nothing = [](TPhraseFields&) {};
    // Each text at its longest is taken; one character more is refused.
    const struct {
        const char* what;
        Bytes longest;
        Bytes tooLong;
    } fields[] = {
        {"name", with(nothing, std::string(63, 'n')), with(nothing, std::string(64, 'n'))},
        {"short text", with([](TPhraseFields& p) { p.shortText = std::string(31, 's'); }),
         with([](TPhraseFields& p) { p.shortText = std::string(32, 's'); })},
        {"condition", with([](TPhraseFields& p) { p.condition = std::string(127, '1'); }),
         with([](TPhraseFields& p) { p.condition = std::string(128, '1'); })},
        {"action", with([](TPhraseFields& p) { p.action = std::string(127, '1'); }),
         with([](TPhraseFields& p) { p.action = std::string(128, '1'); })},
        {"text 1", with([](TPhraseFields& p) { p.text1 = std::string(63, 't'); }),
         with([](TPhraseFields& p) { p.text1 = std::string(64, 't'); })},
        {"text 2", with([](TPhraseFields& p) { p.text2 = std::string(63, 't'); }),
         with([](TPhraseFields& p) { p.text2 = std::string(64, 't'); })},
        {"phrase", with([](TPhraseFields& p) { p.text = std::string(1023, 'p'); }),
         with([](TPhraseFields& p) { p.text = std::string(1024, 'p'); })},
        {"inner blanks count", with([](TPhraseFields& p) {
             p.shortText = std::string(100, ' ') + "a" + std::string(29, ' ') + "b  ";
         }),
         with([](TPhraseFields& p) { p.shortText = "a" + std::string(30, ' ') + "b"; })},
        {"follow-ups", with([](TPhraseFields& p) { p.followUps.assign(64, 1); }),
         with([](TPhraseFields& p) { p.followUps.assign(65, 1); })},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.what);
        Conversation c;
        EXPECT_TRUE(c.ReadRecord(f.longest.data(), f.longest.size(), nullptr));
        Read(c, valid);
        EXPECT_FALSE(c.ReadRecord(f.tooLong.data(), f.tooLong.size(), nullptr));
        EXPECT_STREQ(c.GetName(), "Kept");
        EXPECT_EQ(c.GetPhraseCount(), 1u);
    }

    // Numbers that name no phrase, a count past the records, and every cut.
    Bytes pastRecords = valid;
    StoreLE16(pastRecords.data() + 5, 2);
    const Bytes bad[] = {
        with([](TPhraseFields& p) { p.id = 0; }),
        with([](TPhraseFields& p) { p.id = 2; }),
        with([](TPhraseFields& p) { p.followUps = {0}; }),
        with([](TPhraseFields& p) {
            p.followUps = {1, 2};
        }),
        pastRecords,
    };
    for (const Bytes& record : bad) {
        Conversation c;
        EXPECT_FALSE(c.ReadRecord(record.data(), record.size(), nullptr));
        EXPECT_EQ(c.GetPhraseCount(), 0u);
    }
    for (std::size_t size = 0; size < valid.size(); ++size) {
        Conversation c;
        EXPECT_FALSE(c.ReadRecord(valid.data(), size, nullptr)) << size;
    }
}

// ---- Running ----

TEST_F(ConversationTest, AConversationWithoutStartPhrasesDoesNothing) {
    Conversation c;
    Read(c, Record("Quiet", {{1, 9, 0, "", "", {2}}, {2, 9, 0, "", "", {}}}));
    c.Start();
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
    EXPECT_TRUE(ui.log.empty());
    EXPECT_TRUE(view.dialogCountChanges.empty());
    EXPECT_TRUE(view.shownBalloons.empty());
    EXPECT_EQ(c.GetBalloons().GetCount(), 0u);
}

TEST_F(ConversationTest, StartEntersConversationModeAndEndGivesItBack) {
    // A conversation whose phrases all fail their condition ends at once;
    // the second text of any phrase makes it restart the sound mixer.
    const struct {
        const char* text2;
        bool mixer;
        std::vector<std::string> log;
    } cases[] = {
        {"", false, {"panels off", "stop sounds", "panels on"}},
        {"", true, {"panels off", "stop sounds", "done mixer", "start mixing", "panels on"}},
        {"ding",
         true,
         {"panels off", "stop sounds", "stop mixing", "init mixer", "done mixer", "start mixing",
          "panels on"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text2);
        ui.log.clear();
        ui.mixer = t.mixer;
        view.dialogCountChanges.clear();
        Conversation c;
        Read(c, Record("Closed", {{1, 9, 1, "0", "", {}}, {2, 9, 0, "", "", {}, t.text2}}));
        c.Start();
        EXPECT_EQ(ui.log, t.log);
        EXPECT_EQ(view.dialogCountChanges, (TDialogChanges{{0, 1}, {1, 1}}));
        EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
        EXPECT_EQ(GetGameSessionState().gameTicking, 1u);
        EXPECT_EQ(c.GetBalloons().GetCount(), 0u);
    }
    EXPECT_TRUE(view.shownBalloons.empty());
}

TEST_F(ConversationTest, ThreePhrasesOfTwoSpeakersMakeTwoBalloonsAndPauseTheGame) {
    MakeSpeakers();
    const std::uint16_t a = low->GetHandle();
    const std::uint16_t b = high->GetHandle();
    SetScriptValue("open", 1, nullptr);
    const int redraws = view.redraws;
    Conversation c;
    Read(c, Record("Camp", {{1, b, 1, "", "", {}},
                            {2, a, 1, "open", "", {}},
                            {3, b, 1, "", "", {}},
                            {4, a, 1, "open - 1", "", {}},
                            {5, a, 0, "", "", {}}}));
    c.Start();

    EXPECT_EQ(GetGameSessionState().pauseReasons, kConvPauseReasons);
    EXPECT_EQ(GetGameSessionState().gameTicking, 0u);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"panels off", "stop sounds"}));
    EXPECT_EQ(view.dialogCountChanges, (TDialogChanges{{0, 1}}));
    // Ascending speaker order; phrase 4's condition is 0, phrase 5 is no
    // start phrase.
    using TBalloons = std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>>;
    EXPECT_EQ(Balloons(c), (TBalloons{{a, {2}}, {b, {1, 3}}}));
    ASSERT_EQ(view.shownBalloons.size(), 2u);
    EXPECT_EQ(view.shownBalloons[0].single, 1u);
    EXPECT_EQ(view.shownBalloons[1].single, 0u);
    EXPECT_EQ(view.shownBalloons[0].conversation, &c);
    // The view goes to the speaker of phrase 1 and places the balloons.
    const TShortPoint centre = Centre(*high);
    ASSERT_EQ(view.forcedScrolls.size(), 1u);
    EXPECT_EQ(view.forcedScrolls[0].x, centre.x);
    EXPECT_EQ(view.forcedScrolls[0].y, centre.y);
    EXPECT_EQ(view.redraws, redraws + 1);
    ASSERT_FALSE(view.balloonPlacements.empty());
    EXPECT_EQ(view.balloonPlacements.back().size(), 2u);
}

TEST_F(ConversationTest, AChosenPhraseRunsItsActionAndOffersItsFollowUps) {
    MakeSpeakers();
    const std::uint16_t a = low->GetHandle();
    const std::uint16_t b = high->GetHandle();
    Conversation c;
    Read(c, Record("Gate", {{1, a, 1, "", "asked = asked + 1", {2, 3, 4}},
                            {2, b, 0, "asked", "", {}},
                            {3, b, 0, "asked - 1", "", {}},
                            {4, a, 0, "", "", {1}}}));
    c.Start();
    ASSERT_EQ(c.GetBalloons().GetCount(), 1u);

    // Kinds and numbers the balloon screen cannot mean change nothing.
    for (const auto& [kind, phrase] :
         std::initializer_list<std::pair<int, int>>{{1, 0}, {1, 5}, {3, 1}, {0, 1}})
        c.HandleEntry(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(phrase));
    EXPECT_EQ(GetScriptValue("asked", nullptr), 0);
    EXPECT_EQ(c.GetBalloons().GetCount(), 1u);

    const int removedBefore = view.removedBalloons;
    c.HandleEntry(kConvEntryChosen, 1);
    EXPECT_EQ(GetScriptValue("asked", nullptr), 1);
    EXPECT_EQ(view.removedBalloons, removedBefore + 1);
    using TBalloons = std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>>;
    EXPECT_EQ(Balloons(c), (TBalloons{{a, {4}}, {b, {2}}}));
    EXPECT_EQ(GetGameSessionState().pauseReasons, kConvPauseReasons);

    // Showing a speaker scrolls to it; one inside another object shows the
    // holder.
    c.HandleEntry(kConvEntryShowSpeaker, 2);
    low->holderHandle = b;
    c.HandleEntry(kConvEntryShowSpeaker, 4);
    low->holderHandle = 0;
    ASSERT_EQ(view.forcedScrolls.size(), 3u);
    EXPECT_EQ(view.forcedScrolls[1].x, Centre(*high).x);
    EXPECT_EQ(view.forcedScrolls[2].y, Centre(*high).y);

    // Going round once more, then a phrase without follow-ups ends it.
    c.HandleEntry(kConvEntryChosen, 4);
    c.HandleEntry(kConvEntryChosen, 1);
    EXPECT_EQ(GetScriptValue("asked", nullptr), 2);
    EXPECT_EQ(Balloons(c), (TBalloons{{a, {4}}, {b, {2, 3}}}));
    c.HandleEntry(kConvEntryChosen, 3);
    EXPECT_EQ(c.GetBalloons().GetCount(), 0u);
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
    EXPECT_EQ(view.dialogCountChanges, (TDialogChanges{{0, 1}, {1, 1}}));
    EXPECT_EQ(ui.log.back(), "panels on");
}

// The line of an answer picked from a balloon's rows stays in the view's
// message lines when its balloon goes; a phrase said in a balloon of its own
// (the hail) is not repeated there.
TEST_F(ConversationTest, TheLineOfAnAnswerPickedFromTheRowsIsShown) {
    MakeSpeakers();
    const std::uint16_t a = low->GetHandle();
    const std::uint16_t b = high->GetHandle();
    TPhraseFields hail(1, a, 1, "", "", {2, 3}, "", "Who rides to our camp?");
    TPhraseFields friendly(2, b, 0, "", "friends = friends + 1", {}, "", "A friend, come to trade.");
    TPhraseFields leave(3, b, 0, "", "", {4}, "", "No one. Ride on.");
    TPhraseFields after(4, a, 0, "", "", {}, "", "Then go.");
    Conversation c;
    Read(c, Record("Camp Greeting", {hail, friendly, leave, after}));
    using TBalloons = std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>>;
    const struct {
        std::uint16_t answer;
        std::vector<std::string> lines;
    } cases[] = {{2, {"A friend, come to trade."}}, {3, {"No one. Ride on."}}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.answer);
        view.messages.clear();
        c.Start();
        c.HandleEntry(kConvEntryChosen, 1);
        EXPECT_EQ(Balloons(c), (TBalloons{{b, {2, 3}}}));
        const std::int32_t before = GetScriptValue("friends", nullptr);
        c.HandleEntry(kConvEntryChosen, t.answer);
        EXPECT_EQ(GetScriptValue("friends", nullptr), before + (t.answer == 2 ? 1 : 0));
        if (t.answer == 3) {
            EXPECT_EQ(Balloons(c), (TBalloons{{a, {4}}}));
            c.HandleEntry(kConvEntryChosen, 4);
        }
        EXPECT_EQ(c.GetBalloons().GetCount(), 0u);
        std::vector<std::string> lines;
        for (const auto& m : view.messages)
            lines.push_back(m.text);
        EXPECT_EQ(lines, t.lines);
    }
}

// The view goes to a speaker only where the player can see it: a speaker
// that the fog keeps from the player leaves the view where it was. A view
// that a speaker moved goes back at the end to where it stood when the talk
// began (at a game's start: the player's own camp).
TEST_F(ConversationTest, TheViewGoesOnlyToSpeakersInSightAndComesBackAtTheEnd) {
    MakeSpeakers();
    CWVisualObject* stranger = Create(1, 40, 40, 2);
    ASSERT_NE(stranger, nullptr);
    ASSERT_TRUE(IsOutOfLocalSight(*stranger));
    ASSERT_FALSE(IsOutOfLocalSight(*low));
    const std::uint16_t own = low->GetHandle();
    const std::uint16_t other = stranger->GetHandle();
    const TShortPoint home{3, 4};
    const struct {
        const char* what;
        std::uint16_t first, second;
        bool moved;
    } cases[] = {
        {"a hidden stranger speaks, then one of the player's own", other, own, true},
        {"only a hidden stranger speaks", other, other, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        view.centerCell = home;
        view.forcedScrolls.clear();
        Conversation c;
        Read(c, Record("Talk", {{1, t.first, 1, "", "", {2}}, {2, t.second, 0, "", "", {}}}));
        c.Start();
        // The stranger's balloon shows; the view stays on the camp.
        ASSERT_EQ(c.GetBalloons().GetCount(), 1u);
        EXPECT_TRUE(view.forcedScrolls.empty());
        c.HandleEntry(kConvEntryShowSpeaker, 1);
        EXPECT_TRUE(view.forcedScrolls.empty());
        c.HandleEntry(kConvEntryChosen, 1);
        c.HandleEntry(kConvEntryShowSpeaker, 2);
        EXPECT_EQ(view.forcedScrolls.empty(), !t.moved);
        c.HandleEntry(kConvEntryChosen, 2);
        EXPECT_EQ(c.GetBalloons().GetCount(), 0u);
        // Back to the cell where the view stood.
        EXPECT_EQ(view.centerCell.x, home.x);
        EXPECT_EQ(view.centerCell.y, home.y);
        if (t.moved) {
            ASSERT_EQ(view.forcedScrolls.size(), 2u);
            EXPECT_EQ(view.forcedScrolls.back().x, home.x * 32 + 16);
            EXPECT_EQ(view.forcedScrolls.back().y, home.y * 32 + 16);
        }
    }
}

TEST_F(ConversationTest, FocusLeavesBalloonsOfHiddenSpeakersWithoutAPlace) {
    MakeSpeakers();
    Conversation c;
    Read(c, Record("Camp", {{1, low->GetHandle(), 1, "", "", {}}, {2, 999, 1, "", "", {}}}));
    c.Start();
    ASSERT_EQ(c.GetBalloons().GetCount(), 2u);
    for (const bool visible : {true, false}) {
        view.everythingVisible = visible;
        for (CItemList::TNode* node = c.GetBalloons().GetHeadNode(); node; node = node->next) {
            auto* balloon = static_cast<TSayBalloon*>(node->item);
            balloon->hasRect = true;
            balloon->rect = {70, 90, 200, 200};
        }
        c.FocusSpeaker(1);
        // The speaker that does not exist is never in view.
        ASSERT_EQ(view.balloonPlacements.back().size(), 2u);
        EXPECT_EQ(view.balloonPlacements.back()[0].hasRect, visible);
        EXPECT_FALSE(view.balloonPlacements.back()[1].hasRect);
    }
    // A phrase whose speaker does not exist moves nothing.
    const std::size_t passes = view.balloonPlacements.size();
    c.FocusSpeaker(2);
    EXPECT_EQ(view.balloonPlacements.size(), passes);
}

// ---- Through the script registry ----

TEST_F(ConversationTest, TheRegistryReadsConversationsStartsThemByNameAndSavesThem) {
    Bytes section = {2, 0};
    for (const Bytes& record : {Record("Gate talk", {{1, 9, 1, "", "", {}}}),
                                Record("Camp", {{1, 9, 0, "", "", {}}, {2, 8, 1, "", "", {1}}})})
        section.insert(section.end(), record.begin(), record.end());
    map = CreateMemoryMapFile("conv");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(OpenTmpFile(map, "conv", 1), nullptr);
    ASSERT_EQ(WriteTmpFile(map, section.data(), DWORD(section.size())), nullptr);
    CloseTmpFile(map);
    ASSERT_EQ(LoadRules(map), 0);
    ASSERT_EQ(GetConversationCount(), 2u);
    EXPECT_STREQ(GetConversation(1)->GetName(), "Camp");

    StartScriptConversation("nobody");
    EXPECT_TRUE(view.dialogCountChanges.empty());
    StartScriptConversation("CAMP  ");
    EXPECT_EQ(GetConversation(1)->GetBalloons().GetCount(), 1u);
    EXPECT_EQ(GetConversation(0)->GetBalloons().GetCount(), 0u);

    // The 'rule' chunk keeps them through save type 32.
    Bytes saved;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveRules(w) == kSaveOk; }, saved));
    ClearRules();
    CTestSaveLoad load(saved);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadRulesChunk(load.Modules()), kLoadOk);
    ASSERT_EQ(GetConversationCount(), 2u);
    Bytes record;
    GetConversation(0)->WriteRecord(record);
    GetConversation(1)->WriteRecord(record);
    EXPECT_EQ(record, Bytes(section.begin() + 2, section.end()));

    // A bad record fails the map's script.
    ClearRules();
    CloseMapFile(map);
    section.insert(section.begin() + 4, 70, 'x'); // a first name past its field
    map = CreateMemoryMapFile("conv");
    ASSERT_EQ(OpenTmpFile(map, "conv", 1), nullptr);
    ASSERT_EQ(WriteTmpFile(map, section.data(), DWORD(section.size())), nullptr);
    CloseTmpFile(map);
    EXPECT_EQ(LoadRules(map), 1);
    EXPECT_EQ(GetConversationCount(), 0u);
}

// The starter maps carry a conversation that every game reads with its map
// and opens at its start: the camps greet each other before the first tick
// has run out, whatever the map.
TEST(ConversationStarterMapTest, EveryStarterMapOpensItsCampsGreetingAtTheStart) {
    for (const char* map : {"Two Camps", "Four Fords", "Two Isles", "Winter Camps", "Eight Realms"}) {
        SCOPED_TRACE(map);
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        game.SetAnswerConversations(false);
        ASSERT_EQ(game.StartMap(map), 0);
        ASSERT_EQ(GetConversationCount(), 1u);
        Conversation* c = GetConversation(0);
        EXPECT_STREQ(c->GetName(), "Camp Greeting");
        ASSERT_EQ(c->GetPhraseCount(), 3u);
        EXPECT_STREQ(c->GetPhrase(2)->condition, "Clock > 0");
        EXPECT_STREQ(c->GetPhrase(2)->action, "Greeted = 1");
        // Told by nobody on the map: every kingdom reads it where its view
        // stands, with its balloons in the same places.
        for (std::uint16_t n = 1; n <= 3; ++n)
            EXPECT_EQ(c->GetPhrase(n)->speaker, 0u) << n;
        EXPECT_EQ(c->GetBalloons().GetCount(), 0u);
        // The opening rule runs in the first tick: the hail shows and the
        // game stands still for as long as nobody answers.
        game.RunFrames(40);
        ASSERT_EQ(c->GetBalloons().GetCount(), 1u);
        EXPECT_NE(GetGameSessionState().pauseReasons, 0u);
        const std::uint32_t heldAt = game.CurrentTick();
        EXPECT_LE(heldAt, 2u);
        game.RunFrames(40);
        EXPECT_EQ(game.CurrentTick(), heldAt);
        // The player answers in the next frame: the hail, then the first of
        // the two replies; the game goes on from the tick it stood at.
        game.SetAnswerConversations(true);
        game.RunFrames(1);
        EXPECT_EQ(game.PhrasesChosen(), 2);
        EXPECT_EQ(c->GetBalloons().GetCount(), 0u);
        EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
        EXPECT_EQ(EvaluateExpression("Greeted", nullptr), 1);
        EXPECT_LE(game.CurrentTick(), heldAt + 1);
        game.RunTicks(20);
        EXPECT_LE(game.CurrentTick(), heldAt + 21);
        EXPECT_EQ(game.History().size(), game.CurrentTick());
    }
}

// A game saved while the greeting's balloons show (as the quick save does it,
// the talk left open) loads with the same balloons over the paused game; the
// player answers them there, and the game goes on from the tick it stood at.
TEST(ConversationStarterMapTest, AGameSavedWithTheGreetingOpenLoadsWithItAndItIsAnsweredThere) {
    CTempFolder folder;
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    game.SetAnswerConversations(false);
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunFrames(40);
    using TBalloons = std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>>;
    const auto balloons = [] {
        TBalloons out;
        Conversation* c = GetConversationCount() == 1 ? GetConversation(0) : nullptr;
        for (CItemList::TNode* node = c ? c->GetBalloons().GetHeadNode() : nullptr; node; node = node->next) {
            auto* b = static_cast<TSayBalloon*>(node->item);
            out.emplace_back(b->speaker, b->phrases);
        }
        return out;
    };
    const TBalloons hail = balloons();
    ASSERT_EQ(hail.size(), 1u);
    EXPECT_EQ(hail[0].second, (std::vector<std::uint16_t>{1}));
    const std::uint32_t heldAt = game.CurrentTick();

    // Saved and loaded twice: with the hail, then with the two replies.
    TBalloons replies;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const TBalloons shown = balloons();
        const std::string path = folder.Dir() + "greeting" + std::to_string(round) + ".wsv";
        ASSERT_EQ(SaveCurrentGame(path.c_str(), "Greeting"), kSavedGameOk);
        EXPECT_EQ(balloons(), shown);
        ASSERT_EQ(game.LoadGame(path), 0);
        EXPECT_EQ(balloons(), shown);
        EXPECT_EQ(GetGameSessionState().pauseReasons, kConvPauseReasons);
        game.RunFrames(40);
        EXPECT_EQ(game.CurrentTick(), heldAt);
        EXPECT_EQ(balloons(), shown);
        if (round == 0) {
            GetConversation(0)->HandleEntry(kConvEntryChosen, 1);
            replies = balloons();
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0].second, (std::vector<std::uint16_t>{2, 3}));
        }
    }
    // "A friend, come to trade.": its action runs and the talk ends.
    GetConversation(0)->HandleEntry(kConvEntryChosen, 2);
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(EvaluateExpression("Greeted", nullptr), 1);
    EXPECT_EQ(GetGameSessionState().pauseReasons, 0u);
    game.RunTicks(10);
    EXPECT_GE(game.CurrentTick(), heldAt + 10);
}

// The greeting pauses the game between two of its ticks and takes none of its
// time: a game whose player reads the balloons for seconds goes through the
// same values at every tick as one whose player clicks them away at once, and
// runs every tick it is asked for.
TEST(ConversationStarterMapTest, ReadingTheGreetingChangesNoTickOfTheGame) {
    std::map<std::uint32_t, CHeadlessGame::TTick> quick, slow;
    for (bool reads : {false, true}) {
        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        game.SetAnswerConversations(!reads);
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        if (reads) {
            game.RunFrames(100);
            EXPECT_NE(GetGameSessionState().pauseReasons, 0u);
            game.SetAnswerConversations(true);
        }
        game.RunTicks(10 - game.CurrentTick());
        ASSERT_EQ(game.CurrentTick(), 10u);
        game.Order(*game.Units(1).front(), 20, 20);
        game.RunTicks(590);
        EXPECT_EQ(game.CurrentTick(), 600u);
        EXPECT_EQ(game.History().size(), 600u);
        (reads ? slow : quick) = game.History();
        EXPECT_EQ(game.PhrasesChosen(), 2);
    }
    EXPECT_TRUE(quick == slow);
}

} // namespace
