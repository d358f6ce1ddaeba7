// Rules, conversations and the document's scenario sections against the
// shared library: rule records, the "conv" section's bytes, maps written and
// read back, damaged sections refused without touching what was loaded, and
// the changes that run through the lists.
#include "ScenarioBytes.h"
#include "QuorTestPaths.h"
#include "engine/core/ByteOrder.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"
#include "mapeditor/model/ScenarioLists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks rules, conversations and scenario lists by comparing the exact bytes they write to a
// map's sections with bytes spelled out by hand. The fixture's helpers read, probe and replace one
// section at a time through the map handle, and Fill builds the small script that the save, load
// and damage tests start from. Most fixture tests save lists to the map, then alter the lists, a
// section or the map's header fields and load again. Loading depends on those header fields as
// well as on the sections, so a test that replaces a section also sets the matching count or size.
class ScenarioSections : public CMemoryMapTest {
protected:
    ScenarioSections() : CMemoryMapTest("scenario") {}

    // Gives back an empty vector both for a section that cannot be opened and for one with no
    // bytes; HasSection tells the two apart. The map calls return null on success, so a non-null
    // result is the failure branch.
    Bytes Section(const char* name) {
        Bytes bytes;
        if (OpenTmpFile(map, name, 0) != nullptr)
            return bytes;
        bytes.resize(GetTmpFileSize());
        if (!bytes.empty()) {
            EXPECT_EQ(ReadTmpFile(map, bytes.data(), DWORD(bytes.size())), nullptr);
        }
        CloseTmpFile(map);
        return bytes;
    }
    bool HasSection(const char* name) {
        const bool open = OpenTmpFile(map, name, 0) == nullptr;
        CloseTmpFile(map);
        return open;
    }
    // Replaces only the section's bytes. The action count and the "conv" size in the map's header
    // stay as they were, and the caller sets them before loading.
    void PutSection(const char* name, const Bytes& bytes) {
        ASSERT_EQ(OpenTmpFile(map, name, 1), nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(WriteTmpFile(map, bytes.data(), DWORD(bytes.size())), nullptr);
        }
        CloseTmpFile(map);
    }

    // A script with two actions, an event, a rule and a conversation whose
    // second phrase follows itself and the first.
    static void Fill(CScenarioLists& lists) {
        auto* expression = new CAExpression();
        expression->name = "A0001";
        expression->expression = "n=n+1";
        lists.actions.emplace_back(expression);
        auto* talk = new CAConversation();
        talk->name = "A0002";
        talk->conversation = "Camp";
        lists.actions.emplace_back(talk);
        auto* exist = new CEObjExist();
        exist->name = "E0001";
        exist->objects.ownerFlags = 1;
        exist->objects.count = "1";
        lists.events.emplace_back(exist);
        auto rule = std::make_unique<CRule>("R0001");
        rule->condition = "E0001";
        rule->AddAction("A0001");
        rule->AddAction("A0002");
        lists.rules.push_back(std::move(rule));
        auto conversation = std::make_unique<CConversation>("Camp");
        auto* hello = new CPhrase("Hello");
        hello->text = "Well met.";
        hello->checkMark = 1;
        hello->objectNumber = 17;
        auto* again = new CPhrase("Again");
        again->generalText1 = "Clock > 0";
        again->generalText2 = "Greeted = 1";
        again->icon = "USER\\face.bmp";
        again->sound = "USER\\hi.wav";
        conversation->AddPhrase(hello);
        conversation->AddPhrase(again);
        again->AddFollowUp(again);
        again->AddFollowUp(hello);
        hello->AddFollowUp(again);
        lists.conversations.push_back(std::move(conversation));
    }
};

TEST(RuleRecords, AddRemoveAndMove) {
    CRule rule("R0001");
    // A rule holds at most 32 actions, so A0 to A31 fit and A32 is refused as the thirty-third.
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(rule.AddAction("A" + std::to_string(i)));
    EXPECT_FALSE(rule.AddAction("A32"));
    EXPECT_TRUE(rule.RemoveAction("A31"));
    // With A31 gone there are 31 actions and room for one more, so this refusal is about the
    // duplicate name and not the limit. A32 then takes the free place.
    EXPECT_FALSE(rule.AddAction("A0"));
    EXPECT_TRUE(rule.AddAction("A32"));
    // True moves an action towards the front: A1 goes from index 1 to 0. The two moves refused
    // below are the first action going up and the last one, index 31, going down.
    EXPECT_TRUE(rule.MoveAction(1, true));
    EXPECT_EQ(rule.actions[0], "A1");
    EXPECT_FALSE(rule.MoveAction(0, true));
    EXPECT_FALSE(rule.MoveAction(31, false));
    EXPECT_FALSE(rule.RemoveAction("nothing"));
}

TEST_F(ScenarioSections, RuleRecordsAndTheirDamage) {
    CScratchBuffer scratch;
    CRule rule("R0001");
    rule.condition = "E0001";
    rule.AddAction("A0001");
    rule.AddAction("A0002");
    CRule empty("R0002");
    ASSERT_EQ(OpenTmpFile(map, "rules", 1), nullptr);
    ASSERT_EQ(rule.Write(map, nullptr, scratch), 1);
    ASSERT_EQ(empty.Write(map, nullptr, scratch), 1);
    CloseTmpFile(map);
    EXPECT_EQ(map->ruleCount, 2);
    // A record starts with a name field of 32 bytes, padded with zeros, then two 16-bit words: the
    // number of actions and the length of the data that follow.
    Bytes head1(32, 0);
    std::memcpy(head1.data(), "R0001", 5);
    Bytes head2(32, 0);
    std::memcpy(head2.data(), "R0002", 5);
    // The data are the condition and then the action names, each with its zero byte: three texts
    // of six bytes make 18. The condition is not part of the action count, which is 2.
    const Bytes data1 = Str("E0001") + Str("A0001") + Str("A0002");
    EXPECT_EQ(data1.size(), 18u);
    // A rule with neither condition nor actions still writes one data byte, the end of its empty
    // condition, so its words are 0 and 1.
    EXPECT_EQ(Section("rules"), head1 + W(2) + W(18) + data1 + head2 + W(0) + W(1) + Bytes{0});

    // Read back; then records whose names run past or fall short of the data.
    const std::pair<WORD, Bytes> cases[] = {
        {2, data1},                      // the record as written
        {3, data1},                      // a name more than the data hold
        {1, data1},                      // a name fewer: bytes left over
        {0, Bytes{}},                    // not even a condition
        {1, Str("c") + Bytes{'A', 'B'}}, // a name without its zero byte
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        tagActionEeventData r{};
        std::strcpy(r.name, "R0001");
        r.kind = cases[i].first;
        // The record only points at these bytes, so the copy has to live until Read has returned.
        Bytes data = cases[i].second;
        r.length = WORD(data.size());
        r.data = data.empty() ? nullptr : data.data();
        CRule read;
        EXPECT_EQ(read.Read(r), i == 0 ? 1 : 0) << "case " << i;
        if (i == 0) {
            EXPECT_EQ(read.name, "R0001");
            EXPECT_EQ(read.condition, "E0001");
            EXPECT_EQ(read.actions, rule.actions);
        }
    }
}

TEST(ConversationModel, PhrasesFollowUpsAndClearing) {
    CConversation c("Gate");
    auto* a = new CPhrase("a");
    auto* b = new CPhrase("b");
    EXPECT_EQ(c.AddPhrase(a), 1);
    // A refused phrase does not advance the number: two phrases accepted out of three attempts
    // leave it at 3.
    EXPECT_EQ(c.AddPhrase(a), 0);
    EXPECT_EQ(c.AddPhrase(b), 1);
    EXPECT_EQ(c.nextPhraseNumber, 3u);
    EXPECT_EQ(c.HasPhraseNamed("b"), 1);
    EXPECT_EQ(c.HasPhraseNamed("B"), 0);

    // These six phrases belong to the vector and never join the conversation, which shows that a
    // follow-up is neither owned nor required to be one of the conversation's phrases when it is
    // added.
    std::vector<std::unique_ptr<CPhrase>> extra;
    for (int i = 0; i < 6; ++i) {
        extra.push_back(std::make_unique<CPhrase>("x" + std::to_string(i)));
        EXPECT_EQ(a->AddFollowUp(extra.back().get()), 1);
    }
    EXPECT_EQ(a->AddFollowUp(b), 0); // a seventh
    // Five follow-ups remain after this, so the next refusal comes from the duplicate and not from
    // the limit of six. Then b fits as the sixth.
    a->RemoveFollowUp(extra[0].get());
    EXPECT_EQ(a->AddFollowUp(extra[1].get()), 0); // one already there
    EXPECT_EQ(a->AddFollowUp(b), 1);
    EXPECT_EQ(b->AddFollowUp(b), 1); // a phrase may follow itself

    a->icon = "USER\\Face.BMP";
    b->sound = "user\\hi.wav";
    a->objectNumber = 5;
    b->objectNumber = 5;
    // File names are matched without regard to case, unlike phrase names above, where "B" does not
    // find "b".
    c.ClearIcon("user\\face.bmp");
    c.ClearSound("USER\\HI.WAV");
    c.ClearObjectNumber(5);
    EXPECT_TRUE(a->icon.empty());
    EXPECT_TRUE(b->sound.empty());
    EXPECT_EQ(a->objectNumber + b->objectNumber, 0);

    a->checkMark = 1;
    EXPECT_EQ(c.CountCheckedPhrases(), 1);
    // Removal hands the phrase to the caller and takes it out of the other phrases' follow-ups, so
    // none is left pointing at it. Holding it in gone keeps b valid for the second removal, which
    // finds nothing.
    std::unique_ptr<CPhrase> gone = c.RemovePhrase(b);
    ASSERT_EQ(gone.get(), b);
    EXPECT_FALSE(a->HasFollowUp(b));
    EXPECT_EQ(c.RemovePhrase(b), nullptr);
    c.RemovePhrase(a);
    EXPECT_EQ(c.nextPhraseNumber, 1u); // the next default name ends in 0001
}

TEST(ConversationModel, BytesOfTheSectionAndTheirLimits) {
    CConversation c("Camp");
    auto* p = new CPhrase(std::string(31, 'n'));
    // The two bytes differ so that a wrong byte order would show: the section must hold 03 and
    // then 02.
    p->objectNumber = 0x0203;
    p->checkMark = 1;
    // Several texts are longer than the section allows and are cut without failing the write: 1023
    // characters of text become 1000, 200 of the general text become 127 and 80 of the icon become
    // 63. The name of 31 is kept whole.
    p->text = std::string(1023, 't');
    p->generalText1 = std::string(200, 'g');
    p->icon = std::string(80, 'i');
    c.AddPhrase(p);
    auto* q = new CPhrase("q");
    c.AddPhrase(q);
    q->AddFollowUp(q);
    q->AddFollowUp(p);
    Bytes bytes;
    ASSERT_TRUE(c.Write(bytes));
    // After the name and the phrase count, each phrase gives its number, object number, check
    // mark, its texts, and a follow-up count with the followed phrases' numbers. Numbers start at
    // 1 and go by position, so q, which follows itself and then p, ends in count 2 and the numbers
    // 2 and 1. Its five zero bytes are five empty texts.
    const Bytes expected = Str("Camp") + W(2) + W(1) + W(0x0203) + Bytes{1} + Str(std::string(31, 'n')) +
                           Str(std::string(127, 'g')) + Bytes{0} + Str(std::string(63, 'i')) + Bytes{0} +
                           Str(std::string(1000, 't')) + W(0) + W(2) + W(0) + Bytes{0} + Str("q") +
                           Bytes{0, 0, 0, 0, 0} + W(2) + W(2) + W(1);
    EXPECT_EQ(bytes, expected);
}

TEST_F(ScenarioSections, AScriptWrittenAndReadBackIsTheSame) {
    CScenarioLists lists;
    Fill(lists);
    ASSERT_TRUE(lists.SaveScenarioLists(map)) << lists.Message();
    ASSERT_TRUE(lists.SaveConversations(map)) << lists.Message();
    EXPECT_EQ(map->actionCount, 2);
    EXPECT_EQ(map->eventCount, 1);
    EXPECT_EQ(map->ruleCount, 1);
    const Bytes conv = Section("conv");
    EXPECT_EQ(DWORD{map->convSize}, conv.size());
    const Bytes actions = Section("actions");

    CScenarioLists read;
    // A leftover value that loading must replace: the two actions read back give 3, not 40 or 42.
    read.nextActionNumber = 40;
    ASSERT_TRUE(read.LoadScenarioLists(map)) << read.Message();
    ASSERT_TRUE(read.LoadConversations(map)) << read.Message();
    ASSERT_EQ(read.actions.size(), 2u);
    EXPECT_EQ(read.nextActionNumber, 3);
    EXPECT_EQ(read.nextEventNumber, 2);
    EXPECT_EQ(read.nextRuleNumber, 2);
    EXPECT_EQ(read.nextConversationNumber, 2);
    // The cast is unchecked and relies on loading to keep the order of the actions and to create
    // the right class for each record.
    EXPECT_EQ(static_cast<CAConversation&>(*read.actions[1]).conversation, "Camp");
    EXPECT_EQ(static_cast<CEObjExist&>(*read.events[0]).objects.count, "1");
    EXPECT_EQ(read.rules[0]->actions, (std::vector<std::string>{"A0001", "A0002"}));
    ASSERT_EQ(read.conversations.size(), 1u);
    const CConversation& c = *read.conversations[0];
    ASSERT_EQ(c.GetPhraseCount(), 2u);
    EXPECT_EQ(c.nextPhraseNumber, 3u);
    CPhrase* hello = c.GetPhrase(0);
    CPhrase* again = c.GetPhrase(1);
    EXPECT_EQ(hello->objectNumber, 17);
    EXPECT_EQ(again->sound, "USER\\hi.wav");
    // The numbers in the section have become pointers to the newly loaded phrases. Again refers to
    // itself and back to Hello, while Hello refers forward to a phrase that comes later in the
    // section.
    EXPECT_EQ(again->followUps, (std::vector<CPhrase*>{again, hello}));
    EXPECT_EQ(hello->followUps, (std::vector<CPhrase*>{again}));

    // Written again after a phrase in the middle went: the follow-ups keep
    // pointing at the same phrases under their new numbers.
    CConversation& edited = *read.conversations[0];
    // Middle is added last and swapped into second place, which makes Again number 3 for a while.
    // Removing Middle makes it 2 again, so the bytes saved below must equal those from before the
    // edit.
    auto* middle = new CPhrase("Middle");
    edited.AddPhrase(middle);
    std::swap(edited.phrases[1], edited.phrases[2]); // Hello, Middle, Again
    edited.RemovePhrase(middle);
    ASSERT_TRUE(read.SaveScenarioLists(map));
    ASSERT_TRUE(read.SaveConversations(map));
    EXPECT_EQ(Section("conv"), conv);
    EXPECT_EQ(Section("actions"), actions);

    // A map whose header does not give the section's size keeps its
    // conversations.
    map->convSize = 0;
    CScenarioLists other;
    ASSERT_TRUE(other.LoadConversations(map));
    EXPECT_EQ(other.conversations.size(), 1u);
}

// The starter maps' scripts and conversations load into the editor and are
// saved back to the same bytes.
TEST_F(ScenarioSections, StarterMapsScriptsSurviveTheEditor) {
    const std::filesystem::path maps = std::filesystem::path(QUOR_STARTER_CONTENT_DIR) / "MAPS";
    // The maps are saved to during the test, so it works on copies. The process number in the
    // directory's name keeps runs at the same time apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quor-scenario-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(maps)) {
        if (entry.path().extension() != ".wmp")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::filesystem::path copy = dir / entry.path().filename();
        std::filesystem::copy_file(entry.path(), copy, std::filesystem::copy_options::overwrite_existing);
        // Closes the fixture's own map in the first round and the previous copy in later ones. The
        // member is reused so that Section reads from the map just opened.
        CloseMapFile(map);
        map = OpenMapFile(copy.string().c_str());
        ASSERT_NE(map, nullptr);
        // The order matters below, where index 2 stands for the rules and index 3 for the
        // conversations.
        const char* sections[] = {"actions", "events", "rules", "conv"};
        std::vector<Bytes> before;
        for (const char* name : sections)
            before.push_back(Section(name));
        CScenarioLists lists;
        ASSERT_TRUE(lists.LoadScenarioLists(map)) << lists.Message();
        ASSERT_TRUE(lists.LoadConversations(map)) << lists.Message();
        EXPECT_EQ(lists.rules.empty(), before[2].empty());
        EXPECT_EQ(lists.conversations.empty(), before[3].empty());
        ASSERT_TRUE(lists.SaveScenarioLists(map)) << lists.Message();
        ASSERT_TRUE(lists.SaveConversations(map)) << lists.Message();
        // A map without conversations gets an empty list of them.
        if (before[3].empty())
            before[3] = W(0);
        for (std::size_t i = 0; i < std::size(sections); ++i)
            EXPECT_EQ(Section(sections[i]), before[i]) << sections[i];
        // Counts the maps that have both rules and conversations. Without the check after the
        // loop, the test would also pass on a directory with no maps or only empty ones.
        if (!lists.rules.empty() && !lists.conversations.empty())
            ++seen;
    }
    EXPECT_GT(seen, 0);
    CloseMapFile(map);
    // TearDown closes any map that is not null, so the handle closed here must not be left in the
    // member.
    map = nullptr;
    std::filesystem::remove_all(dir);
}

TEST_F(ScenarioSections, AMapWithoutAScriptHasNoScriptSections) {
    CScenarioLists lists;
    Fill(lists);
    ASSERT_TRUE(lists.SaveScenarioLists(map));
    // The first save put the three script sections into the map, so the save after clearing has to
    // remove them and not merely skip writing them.
    lists.Clear();
    ASSERT_TRUE(lists.SaveScenarioLists(map));
    ASSERT_TRUE(lists.SaveConversations(map));
    for (const char* name : {"actions", "events", "rules"})
        EXPECT_FALSE(HasSection(name)) << name;
    EXPECT_EQ(map->actionCount + map->eventCount + map->ruleCount, 0);
    // The "conv" section is treated differently from the other three: it stays, holding just a
    // conversation count of zero in two bytes.
    EXPECT_EQ(Section("conv"), W(0));
    EXPECT_EQ(DWORD{map->convSize}, 2u);
    ASSERT_TRUE(lists.LoadScenarioLists(map));
    ASSERT_TRUE(lists.LoadConversations(map));
    map->convSize = 0;
    ASSERT_TRUE(lists.LoadConversations(map));
    EXPECT_TRUE(lists.conversations.empty());
}

TEST_F(ScenarioSections, AWriteThatDoesNotFitStopsAndLeavesNoSection) {
    CScenarioLists lists;
    Fill(lists);
    // A record's length is a 16-bit word and can state at most 65535, so 70000 characters cannot
    // be written. The message must name the action that failed.
    static_cast<CAExpression&>(*lists.actions[0]).expression = std::string(70000, 'x');
    EXPECT_FALSE(lists.SaveScenarioLists(map));
    EXPECT_NE(lists.Message().find("A0001"), std::string::npos);
    EXPECT_FALSE(HasSection("actions"));
}

// Damaged sections: the lists keep what they held.
TEST_F(ScenarioSections, DamagedSectionsAreRefusedAndNothingIsLost) {
    CScenarioLists lists;
    Fill(lists);
    ASSERT_TRUE(lists.SaveScenarioLists(map));
    ASSERT_TRUE(lists.SaveConversations(map));
    const Bytes actions = Section("actions");
    const Bytes conv = Section("conv");
    const WORD actionCount = map->actionCount;
    const DWORD convSize = map->convSize;

    CScenarioLists target;
    Fill(target);
    // Run after each refused load. The target was filled separately with two actions and one
    // conversation, and a load that cleared its list before checking the section would show up
    // here.
    auto unchanged = [&] {
        EXPECT_EQ(target.actions.size(), 2u);
        EXPECT_EQ(target.conversations.size(), 1u);
        EXPECT_FALSE(target.Message().empty());
    };

    struct TActionsCase {
        const char* what;
        Bytes section;
        WORD count;
    };
    Bytes eventKind = actions;
    // The offsets are those of the first action record: the name takes bytes 0 to 31, the kind is
    // at 32 and the length at 34.
    StoreLE16(eventKind.data() + 32, 1000); // an event among the actions
    Bytes unknownKind = actions;
    StoreLE16(unknownKind.data() + 32, 28);
    Bytes longer = actions;
    // The first record now claims the first byte of the next record's name as its own data, which
    // leaves a byte over once its fields are read.
    StoreLE16(longer.data() + 34, WORD(LoadLE16(longer.data() + 34) + 1)); // the data one byte longer
    const TActionsCase actionCases[] = {
        {"a count past the records", actions, WORD(actionCount + 1)},
        {"a record cut short", Bytes(actions.begin(), actions.end() - 3), actionCount},
        {"an event kind", eventKind, actionCount},
        {"an unknown kind", unknownKind, actionCount},
        {"a length past the fields", longer, actionCount},
    };
    for (const TActionsCase& c : actionCases) {
        PutSection("actions", c.section);
        // The number of records is kept in the map's header and not in the section, so each case
        // sets it along with the bytes.
        map->actionCount = c.count;
        EXPECT_FALSE(target.LoadScenarioLists(map)) << c.what;
        unchanged();
    }
    PutSection("actions", actions);
    map->actionCount = actionCount;

    Bytes hugeCount = conv;
    // Skips the conversation count, two bytes, and "Camp" with its zero byte, five bytes.
    StoreLE16(hugeCount.data() + 2 + 5, 0xFFFF); // the first conversation's phrase count
    Bytes noEnd = Bytes{1, 0} + Bytes(40, 'n');
    Bytes badFollowUps = conv;
    // The last phrase, Again, has two follow-ups, so the section ends in three words: the count
    // and two numbers. The count is therefore six bytes from the end, and 0x7FFF would need 65534
    // bytes after it.
    StoreLE16(badFollowUps.data() + badFollowUps.size() - 6, 0x7FFF); // the last phrase's follow-up count
    const std::pair<const char*, Bytes> convCases[] = {
        {"a phrase count past the section", hugeCount},
        {"a name without its end", noEnd},
        {"a follow-up count past the section", badFollowUps},
        {"one byte", Bytes{1}},
        {"a second conversation that is not there", Bytes{2, 0} + Bytes(conv.begin() + 2, conv.end())},
    };
    for (const auto& [what, bytes] : convCases) {
        PutSection("conv", bytes);
        // The size agrees with the bytes, so a refusal comes from the contents and not from the
        // header. The header's own error is tried after the loop.
        map->convSize = DWORD(bytes.size());
        EXPECT_FALSE(target.LoadConversations(map)) << what;
        unchanged();
    }
    // A header that says more than the section holds.
    PutSection("conv", conv);
    map->convSize = convSize + 1;
    EXPECT_FALSE(target.LoadConversations(map));
    unchanged();
    map->convSize = convSize;
    // With the right size back, the same target loads the same section, so the earlier refusals
    // have left nothing behind that blocks it.
    EXPECT_TRUE(target.LoadConversations(map));
}

TEST_F(ScenarioSections, RemovalsAndRenamesRunThroughTheLists) {
    CScenarioLists lists;
    Fill(lists);
    // A1 is the beginning of A10, so removing A1 shows that rules are searched for whole names:
    // A10 has to stay in the rule.
    auto* a1 = new CAKeepRule();
    a1->name = "A1";
    auto* a10 = new CAKeepRule();
    a10->name = "A10";
    lists.actions.emplace_back(a1);
    lists.actions.emplace_back(a10);
    lists.rules[0]->AddAction("A1");
    lists.rules[0]->AddAction("A10");
    auto* second = new CAConversation();
    second->name = "A0003";
    second->conversation = "Camp";
    lists.actions.emplace_back(second);

    std::unique_ptr<CAEObj> gone = lists.RemoveNode(a1);
    ASSERT_EQ(gone.get(), a1);
    EXPECT_EQ(lists.rules[0]->actions, (std::vector<std::string>{"A0001", "A0002", "A10"}));
    EXPECT_EQ(lists.RemoveNode(a1), nullptr);

    CConversation* camp = lists.FindConversation("Camp");
    // Actions refer to a conversation by name, so a rename has to reach each action that uses it,
    // here both A0002 and A0003.
    lists.RenameConversation(camp, "Fire");
    EXPECT_EQ(second->conversation, "Fire");
    EXPECT_EQ(static_cast<CAConversation&>(*lists.actions[1]).conversation, "Fire");
    // Fill puts its conversation straight into the list, so the number is set by hand to 2, the
    // value loading gives for one conversation. Removing that conversation brings it back to 1.
    lists.nextConversationNumber = 2;
    EXPECT_NE(lists.RemoveConversation(camp), nullptr);
    // The action outlives the conversation it named and is left with an empty name.
    EXPECT_TRUE(second->conversation.empty());
    EXPECT_EQ(lists.nextConversationNumber, 1);

    auto* order = new CAObjOrder();
    order->name = "A0004";
    order->objects.objects = {17};
    lists.actions.emplace_back(order);
    // Only the object's number is taken out of the action; the action itself stays in the list
    // with no objects.
    lists.OnObjectDeleted(17);
    EXPECT_TRUE(order->objects.objects.empty());

    // The general name rule.
    const std::pair<const char*, bool> names[] = {{"A0001", true}, {"my rule`2_", true}, {" lead", false},
                                                  {"", false},     {"semi;", false},     {"tab\t", false}};
    // Spaces are accepted inside a name but not at its start, and an empty name, a semicolon or a
    // tab is refused.
    for (const auto& [name, ok] : names)
        EXPECT_EQ(CScenarioLists::IsValidObjectName(name), ok) << name;
    // Action names are compared with regard to case, so "a10" is still free while "A10" is taken.
    EXPECT_TRUE(lists.IsActionNameUsed("A10"));
    EXPECT_FALSE(lists.IsActionNameUsed("a10"));
    EXPECT_TRUE(lists.IsEventNameUsed("E0001"));
    EXPECT_TRUE(lists.IsRuleNameUsed("R0001"));
}

} // namespace
