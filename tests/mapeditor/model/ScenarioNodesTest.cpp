// The scenario nodes against the shared library: the kind tables, the packed
// bytes of every action and event kind as they land in the map's sections,
// reading them back, damaged records, and the references to placed objects.
#include "ScenarioBytes.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The selectors and blocks as the record holds them, spelled out byte by byte.
const Bytes kFilterSelector = {1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, '0', 0};
// Differs from kFilterSelector in the first byte alone, the mode. The twelve bytes are mode, race,
// class word (0xFFFF by default), owner flags word, list option, count option, the number of
// listed objects (0, so no numbers follow) and the count text "0" with its zero.
const Bytes kListSelector = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, '0', 0};
// Mode byte, then left, top, right and lower as four dwords, the object number as a word and a
// text: 1 + 16 + 2 + 2 = 21 bytes.
const Bytes kArea = Bytes{0} + D(0) + D(0) + D(0) + D(0) + W(0) + Str("0");
// Flags byte, class word 0xFFFF, object number word 0 and owner flags word 0, seven bytes in all.
const Bytes kHolder = {0, 0xFF, 0xFF, 0, 0, 0, 0};

class ScenarioNodes : public CMemoryMapTest {
protected:
    ScenarioNodes() : CMemoryMapTest("nodes") {}

    // The node written alone into a section, as the section's bytes.
    Bytes Written(const CAEObj& node) {
        // The section is opened for writing (1), closed, then reopened for reading (0), and its
        // size at that point sets the length of the result. Opening for writing must start the
        // section afresh, since the tests call this several times on one map and expect just the
        // one record back.
        CScratchBuffer scratch;
        EXPECT_EQ(OpenTmpFile(map, "actions", 1), nullptr);
        EXPECT_EQ(node.Write(map, nullptr, scratch), 1) << scratch.message;
        CloseTmpFile(map);
        EXPECT_EQ(OpenTmpFile(map, "actions", 0), nullptr);
        Bytes bytes(GetTmpFileSize());
        EXPECT_EQ(ReadTmpFile(map, bytes.data(), DWORD(bytes.size())), nullptr);
        CloseTmpFile(map);
        return bytes;
    }

    // The whole record: the 32-byte name field, kind, length, data.
    static Bytes Record(const std::string& name, WORD kind, const Bytes& data) {
        // The zeros pad a short name to the full field. The copy has no length check, so a name
        // must be at most 32 bytes. With the two words after it the head is 36 bytes.
        Bytes head(32, 0);
        std::memcpy(head.data(), name.data(), name.size());
        return head + W(kind) + W(WORD(data.size())) + data;
    }
};

// The caller owns the node. The casts give both branches one pointer type, which the conditional
// operator needs. A kind its factory does not know comes back as an empty pointer.
std::unique_ptr<CAEObj> Make(int kind) {
    return std::unique_ptr<CAEObj>(kind < kFirstEventKind ? static_cast<CAEObj*>(CAction::Create(kind))
                                                          : static_cast<CAEObj*>(CEvent::Create(kind)));
}

// The cast is unchecked: T must be the class that the node's kind really creates, or the fields
// reached through it are not there.
template <typename T> T& As(CAEObj& node) {
    return static_cast<T&>(node);
}

TEST(ScenarioKinds, TablesFactoriesAndSwitches) {
    EXPECT_EQ(ActionKindTable().size(), 28u);
    EXPECT_EQ(EventKindTable().size(), 8u);
    // These are the edges of the two ranges: 28 follows the last action, 999 precedes the first
    // event, 1008 follows the last event, and -1 is what a base node answers as its kind.
    for (const int kind : {28, 999, 1008, -1, 65535})
        EXPECT_EQ(FindAEKindInfo(kind), nullptr) << kind;
    ASSERT_NE(FindAEKindInfo(1007), nullptr);
    // Comparing addresses shows that the lookup hands out the table's own row and not a copy,
    // which lets a node's kindInfo be compared by pointer further down.
    EXPECT_EQ(FindAEKindInfo(1007), &EventKindTable().back());
    const AEKindInfo* delay = FindAEKindInfo(27);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->titleId, 0u);
    EXPECT_STREQ(delay->name, "delay");
    const AEKindInfo* story = FindAEKindInfo(14);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->pageCount, 5);
    EXPECT_EQ(story->pageIds[4], 276u);
    EXPECT_EQ(FindAEKindInfo(20)->titleId, 10074u);
    EXPECT_EQ(FindAEKindInfo(10)->pageIds[0], kNoPropertiesPage);
    // A zero title id marks a title that is not a resource. The delay is the one action allowed to
    // have it; a new action row with a zero id fails here.
    for (const AEKindInfo& row : ActionKindTable())
        if (row.kind != 27) {
            EXPECT_NE(row.titleId, 0u) << row.kind;
        }

    for (int kind = 0; kind < 28; ++kind) {
        auto node = Make(kind);
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_EQ(node->GetKind(), kind);
        EXPECT_EQ(node->kindInfo, FindAEKindInfo(kind));
        EXPECT_TRUE(node->IsAction() && !node->IsEvent() && node->IsConcrete());
    }
    for (int kind = 1000; kind <= 1007; ++kind) {
        auto node = Make(kind);
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_TRUE(node->IsEvent() && !node->IsAction() && node->IsConcrete());
    }
    // Each factory refuses the other's range as well as the first number past its own, so 1000 is
    // no action and 5 is no event.
    EXPECT_EQ(CAction::Create(28), nullptr);
    EXPECT_EQ(CAction::Create(1000), nullptr);
    EXPECT_EQ(CEvent::Create(5), nullptr);
    EXPECT_EQ(CEvent::Create(1008), nullptr);
    CAction base;
    EXPECT_EQ(base.GetKind(), -1);
    EXPECT_FALSE(base.IsAction() || base.IsEvent() || base.IsConcrete());

    // Switches the pages depend on: class mask, count and filter.
    struct TSwitches {
        int kind;
        WORD mask;
        int count;
        int filter;
        BYTE selectorMode;
    };
    // The mode a new selector starts with does not follow from the filter switch: kind 26 allows
    // the filter yet starts as a list (0), while 23 and 25 start as lists and forbid it. The modes
    // here must agree with the selector bytes of the same kinds in the packing test below.
    const TSwitches switches[] = {{3, 7, 0, 1, 1},  {4, 7, 0, 1, 1},    {18, 1, 0, 1, 1},
                                  {21, 7, 1, 1, 1}, {23, 7, 1, 0, 0},   {25, 1, 1, 0, 0},
                                  {26, 7, 1, 1, 0}, {1000, 7, 1, 1, 1}, {1007, 7, 1, 1, 1}};
    for (const TSwitches& s : switches) {
        auto node = Make(s.kind);
        EXPECT_EQ(node->GetObjectClassMask(), s.mask) << s.kind;
        EXPECT_EQ(node->UsesObjectCount(), s.count) << s.kind;
        EXPECT_EQ(node->AllowsObjectFilter(), s.filter) << s.kind;
        EXPECT_EQ(node->AllowsObjectList(), 1) << s.kind;
        ASSERT_NE(node->GetObjects(), nullptr) << s.kind;
        EXPECT_EQ(node->GetObjects()->mode, s.selectorMode) << s.kind;
    }
    // A kind without a selector answers with an empty class mask and a null selector, so callers
    // have to check GetObjects before using it.
    auto expression = Make(5);
    EXPECT_EQ(expression->GetObjectClassMask(), 0);
    EXPECT_EQ(expression->GetObjects(), nullptr);

    // Areas: the scroll view's two, the lock view's one whatever is asked.
    auto scroll = Make(19);
    EXPECT_EQ(scroll->GetArea(1), &As<CAScrollView>(*scroll).area1);
    EXPECT_EQ(scroll->GetArea(2), &As<CAScrollView>(*scroll).area2);
    auto lock = Make(12);
    EXPECT_EQ(lock->GetArea(2), &As<CALockView>(*lock).area);
    EXPECT_EQ(*lock->GetTime(), "10000");
    // Kind 22 packs the text "7000" among its defaults, yet offers no time through GetTime.
    EXPECT_EQ(Make(22)->GetTime(), nullptr);
}

// Titles: string resources, but the delay's comes from the string tables.
TEST(ScenarioKinds, TitlesFromResourcesAndTheStringTables) {
    CEditorLibrary library;
    ASSERT_TRUE(library.Started());
    auto resource = [](DWORD id) { return "resource " + std::to_string(id); };
    EXPECT_EQ(GetAEKindTitle(*FindAEKindInfo(27), resource), "Wait");
    EXPECT_EQ(GetAEKindTitle(*FindAEKindInfo(20), resource), "resource 10074");
    EXPECT_EQ(GetAEKindTitle(*FindAEKindInfo(1004), resource), "resource 10101");
}

TEST(ScenarioKinds, IdentifierNames) {
    // Letters, digits and underscores pass, and an empty name fails. In "\xe9t\xe9" the first
    // escape ends at the t, which is no hex digit, so the text is three bytes, two of them outside
    // ASCII.
    const std::pair<const char*, int> cases[] = {{"E0001", 1},     {"a_b_9", 1},     {"_", 1},
                                                 {"", 0},          {"has space", 0}, {"back`q", 0},
                                                 {"\xe9t\xe9", 0}, {"x-y", 0}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsIdentifierName(text), expected) << text;
}

TEST(ScenarioKinds, HolderRaceBits) {
    CAEHolder holder;
    holder.flags = 1;
    // Race n is kept as bit n of the flags, and bit 0 belongs to something else and must survive.
    // Race 2 gives 0x01 | 0x04 = 0x05; race 3 first clears that bit, giving 0x01 | 0x08 = 0x09;
    // race 0 clears the race bits and sets none.
    holder.SetRace(2);
    EXPECT_EQ(holder.flags, 0x05);
    EXPECT_EQ(holder.GetRace(), 2);
    holder.SetRace(3);
    EXPECT_EQ(holder.flags, 0x09);
    holder.SetRace(0);
    EXPECT_EQ(holder.flags, 0x01);
    EXPECT_EQ(holder.GetRace(), 0);
    holder.flags = 0x0C; // races 2 and 3 both set: the lowest counts
    EXPECT_EQ(holder.GetRace(), 2);

    CAEArea area;
    // Pixels become cells of 32, rounded down: 95 / 32 is 2 and 33 / 32 is 1. The edges are not
    // put in order, so lower stays 1 although top is 2.
    area.SetFromPixels(64, 95, 320, 33);
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, 2);
    EXPECT_EQ(area.right, 10);
    EXPECT_EQ(area.lower, 1);
}

// Every kind as it is made: its packed bytes.
TEST_F(ScenarioNodes, NewNodesOfEveryKindPackTheirDefaults) {
    // A change to a constructor's default or to the order of packing shows up here as different
    // bytes. Kinds 10 and 17 have no data, so their records are the 36-byte head alone.
    const std::pair<int, Bytes> cases[] = {
        {0, {0, 0}},
        {1, {0}},
        {2, Bytes{1, 2} + D(0x10)},
        {3, kFilterSelector + Bytes{1}},
        {4, kFilterSelector + Bytes{0}},
        {5, {0}},
        {6, {0, 0}},
        {7, {0}},
        {8, {0, 0, 0}},
        {9, {0, 0, 0}},
        {10, {}},
        {11, {0}},
        {12, Str("10000") + kArea},
        {13, {0, 0, 0}},
        {14, {0, 0, 0, 0, 0, 0}},
        {15, {0, 0, 0}},
        {16, W(1) + Str("1") + Bytes{1} + kArea + Bytes{1}},
        {17, {}},
        {18, kFilterSelector + kArea + Bytes{0}},
        {19, kArea + kArea},
        {20, {0}},
        {21, kFilterSelector},
        {22, kArea + Str("7000") + Bytes{1}},
        {23, kListSelector},
        {24, {1, 0, 0}},
        {25, kListSelector + Bytes{0}},
        {26, kListSelector},
        {27, Str("1000")},
        {1000, kFilterSelector},
        {1001, kFilterSelector},
        {1002, kFilterSelector + kHolder},
        {1003, kFilterSelector + kHolder},
        {1004, kFilterSelector + kArea},
        {1005, {0, 0}},
        {1006, {0, 0}},
        {1007, kFilterSelector + Bytes{0}},
    };
    for (const auto& [kind, data] : cases) {
        auto node = Make(kind);
        node->name = kind < 1000 ? "A0003" : "E0001";
        EXPECT_EQ(Written(*node), Record(node->name, WORD(kind), data)) << "kind " << kind;
    }
    // The sizes check the hand-written blocks themselves, which the rows above are built from.
    EXPECT_EQ(kFilterSelector.size(), 12u);
    EXPECT_EQ(kArea.size(), 21u);
}

// Nodes with their fields set: the bytes, and the node read back from them.
TEST_F(ScenarioNodes, FilledNodesPackInTheirOrderAndReadBack) {
    struct TCase {
        int kind;
        std::function<void(CAEObj&)> fill;
        Bytes data;
    };
    const TCase cases[] = {
        {0,
         [](CAEObj& n) {
             As<CAAddQuest>(n).text = "Find the well";
             As<CAAddQuest>(n).image = "USER\\well.bmp";
         },
         Str("Find the well") + Str("USER\\well.bmp")},
        {2,
         [](CAEObj& n) {
             auto& a = As<CAChangeDiplSettings>(n);
             a.kingdomA = 3;
             a.kingdomB = 8;
             a.relation = 0x45;
         },
         Bytes{3, 8} + D(0x45)},
        {4,
         [](CAEObj& n) {
             auto& a = As<CASetObjProp>(n);
             a.objects.mode = 0;
             // The duplicate 7 must survive: the record holds the number 3 and then 7, 300, 7 in
             // list order, each as a word.
             a.objects.objects = {7, 300, 7};
             a.objects.classId = 12;
             a.objects.race = 2;
             a.objects.listOption = 1;
             a.objects.countOption = 2;
             a.objects.ownerFlags = 0x3FF;
             a.objects.count = "5";
             a.expression = "hp=10";
         },
         Bytes{0, 2} + W(12) + W(0x3FF) + Bytes{1, 2} + W(3) + W(7) + W(300) + W(7) + Str("5") +
             Str("hp=10")},
        {8,
         [](CAEObj& n) {
             As<CAPlayerLose>(n).kingdoms = 0x81;
             As<CAPlayerLose>(n).mapName = "Next";
         },
         W(0x81) + Str("Next")},
        {14,
         [](CAEObj& n) {
             auto& a = As<CAShowStoryScreen>(n);
             a.text = "t";
             a.image = "i";
             a.sound = "s";
             a.midi = "m";
             a.text5 = "5";
             a.flag = 1;
         },
         Str("t") + Str("i") + Str("s") + Str("m") + Str("5") + Bytes{1}},
        {16,
         [](CAEObj& n) {
             auto& a = As<CASpawnObj>(n);
             a.classId = 0x1234;
             // The list index is not part of the packed data below, so it is lost on writing and a
             // node read back has -1 instead.
             a.listIndex = 9;
             a.count = "3";
             a.kingdom = 4;
             a.area.mode = 1;
             // The edges are signed dwords: -1 is packed as 0xFFFFFFFF and must come back as -1,
             // and 70000 would not fit a word.
             a.area.left = -1;
             a.area.top = 2;
             a.area.right = 70000;
             a.area.lower = 4;
             a.area.objectNumber = 513;
             a.area.text = "2";
             a.race = 3;
         },
         W(0x1234) + Str("3") + Bytes{4} + Bytes{1} + D(0xFFFFFFFF) + D(2) + D(70000) + D(4) + W(513) +
             Str("2") + Bytes{3}},
        {18,
         [](CAEObj& n) {
             As<CAObjOrder>(n).order = 9;
             As<CAObjOrder>(n).area.objectNumber = 5;
         },
         kFilterSelector + Bytes{0} + D(0) + D(0) + D(0) + D(0) + W(5) + Str("0") + Bytes{9}},
        {20, [](CAEObj& n) { As<CAConversation>(n).conversation = "Camp talk"; }, Str("Camp talk")},
        {1002,
         [](CAEObj& n) {
             auto& e = As<CEObjEnterHolder>(n);
             e.holder.objectNumber = 0x0102;
             // SetRace has to come after the plain assignment to flags, which would wipe the race
             // bit. The result is 0x01 | 0x04 = 0x05. The class is packed before the object
             // number, unlike the order of these lines.
             e.holder.flags = 1;
             e.holder.SetRace(2);
             e.holder.classId = 0xFFFD;
             e.holder.ownerFlags = 0x0201;
         },
         kFilterSelector + Bytes{0x05} + W(0xFFFD) + W(0x0102) + W(0x0201)},
        {1006, [](CAEObj& n) { *n.GetPlayerMask() = 0x00FF; }, W(0x00FF)},
    };
    for (const TCase& c : cases) {
        auto node = Make(c.kind);
        node->name = "Node_" + std::to_string(c.kind);
        c.fill(*node);
        const Bytes record = Record(node->name, WORD(c.kind), c.data);
        ASSERT_EQ(Written(*node), record) << "kind " << c.kind;

        // Read back from the record, then written again to the same bytes.
        tagActionEeventData r{};
        std::memcpy(r.name, record.data(), 32);
        r.kind = WORD(c.kind);
        r.length = WORD(c.data.size());
        // The record points into this copy and does not own it, so the copy must live until Read
        // is done.
        Bytes data = c.data;
        r.data = data.data();
        // Reading into a new node means that a field Read forgets keeps its default, and the
        // second writing then gives other bytes.
        auto again = Make(c.kind);
        ASSERT_EQ(again->Read(r), 1) << "kind " << c.kind;
        EXPECT_EQ(again->name, node->name);
        EXPECT_EQ(Written(*again), record) << "kind " << c.kind;
        if (c.kind == 16) {
            EXPECT_EQ(As<CASpawnObj>(*again).listIndex, -1);
            EXPECT_EQ(As<CASpawnObj>(*again).area.left, -1);
        }
    }
}

// Records whose data are not exactly the kind's fields are refused.
TEST_F(ScenarioNodes, DamagedRecordsAreRefused) {
    const std::pair<int, Bytes> cases[] = {
        {10, {0}},                    // a kind without fields, with a byte
        {17, {0, 0}},                 //
        {27, Str("1000") + Bytes{0}}, // one byte too many
        {27, {'1', '0', '0', '0'}},   // a text without its zero byte
        {27, {}},                     // nothing where a text belongs
        {2, {1, 2, 0x10, 0, 0}},      // a field cut short
        {1000,
         Bytes{1, 0, 0xFF, 0xFF, 0, 0, 0, 0} + W(60000) + W(1) + Str("0")}, // listed count past the data
        {1002, kFilterSelector + Bytes{0, 0xFF, 0xFF, 0, 0, 0}},            // holder one byte short
        {12, Str("10000") + Bytes{0} + D(0) + D(0)},                        // area cut short
    };
    // Read has to use up the data exactly: too few bytes and bytes left over both give 0. In the
    // row for kind 1000 the list claims 60000 numbers while one word and a text follow, so the
    // claimed count has to be checked against the length.
    for (const auto& [kind, data] : cases) {
        tagActionEeventData r{};
        std::strcpy(r.name, "bad");
        r.kind = WORD(kind);
        r.length = WORD(data.size());
        Bytes copy = data;
        // An empty record carries a null pointer with length 0, so Read must look at the length
        // before it touches the data.
        r.data = copy.empty() ? nullptr : copy.data();
        EXPECT_EQ(Make(kind)->Read(r), 0) << "kind " << kind << ", " << data.size() << " bytes";
    }
    // The fieldless kinds take an empty record.
    tagActionEeventData empty{};
    // The record's kind is not set to 10 or 17 here, so Read is expected to succeed without it
    // matching the node's own kind.
    EXPECT_EQ(Make(10)->Read(empty), 1);
    EXPECT_EQ(Make(17)->Read(empty), 1);
    // A name that fills its whole field is taken without running past it.
    tagActionEeventData full{};
    // All 32 bytes are filled and no zero ends the name, so the reader must stop at the field's
    // size. Write refuses a name of this length, as the next test shows, so such a node cannot be
    // written back unchanged.
    std::memset(full.name, 'N', sizeof full.name);
    auto keep = Make(10);
    EXPECT_EQ(keep->Read(full), 1);
    EXPECT_EQ(keep->name, std::string(32, 'N'));
}

// Texts too long for a record, and names too long for its name field, are
// refused before anything is written.
TEST_F(ScenarioNodes, OversizedNodesAreRefusedWithAMessage) {
    CScratchBuffer scratch;
    ASSERT_EQ(OpenTmpFile(map, "actions", 1), nullptr);
    CAExpression fits;
    fits.name = "A0001";
    // The length field is a word, so 65535 bytes is the most a record can hold, and this text
    // reaches it exactly.
    fits.expression = std::string(65534, 'x'); // 65535 bytes with its zero
    EXPECT_EQ(fits.Write(map, nullptr, scratch), 1);

    CAShowMessage tooLong;
    tooLong.name = "A0002";
    // Each text would fit alone. Together with their zeros they take 40001 + 30001 = 70002 bytes,
    // so the limit has to be tested on the sum.
    tooLong.text = std::string(40000, 't');
    tooLong.title = std::string(30000, 'u');
    EXPECT_EQ(tooLong.Write(map, nullptr, scratch), 0);
    EXPECT_NE(scratch.message.find("'A0002'"), std::string::npos);

    CAExpression justOver;
    justOver.name = "A0003";
    // One character more than the text that fits: 65536 bytes with its zero, which as a word would
    // wrap to 0.
    justOver.expression = std::string(65535, 'x');
    // Without clearing, the message left by the previous refusal would satisfy the check below.
    scratch.message.clear();
    EXPECT_EQ(justOver.Write(map, nullptr, scratch), 0);
    EXPECT_FALSE(scratch.message.empty());

    CAKeepRule longName;
    longName.name = std::string(32, 'k');
    scratch.message.clear();
    EXPECT_EQ(longName.Write(map, nullptr, scratch), 0);
    EXPECT_FALSE(scratch.message.empty());
    CloseTmpFile(map);
    // Only the first node was taken, so the map counts one action. The largest data size leaves
    // out the 36-byte head.
    EXPECT_EQ(map->actionCount, 1);
    EXPECT_EQ(DWORD{map->largestData}, 65535u);

    ASSERT_EQ(OpenTmpFile(map, "actions", 0), nullptr);
    // One head and one full data block: the three refused nodes left not even a head behind.
    EXPECT_EQ(GetTmpFileSize(), 36u + 65535u);
    CloseTmpFile(map);
}

TEST(ScenarioKinds, DeletedObjectsLeaveSelectorsHoldersAndAreas) {
    CAObjOrder order;
    order.objects.objects = {4, 9, 4};
    order.area.objectNumber = 4;
    // One call must reach both the selector's list and the area. The first 4 is the entry removed,
    // turning {4, 9, 4} into {9, 4}, so an object listed twice needs a second call to disappear.
    order.OnObjectDeleted(4);
    EXPECT_EQ(order.objects.objects, (std::vector<WORD>{9, 4})); // one entry of two
    EXPECT_EQ(order.area.objectNumber, 0);
    order.OnObjectDeleted(9);
    order.OnObjectDeleted(4);
    EXPECT_TRUE(order.objects.objects.empty());

    CEObjLeaveHolder leave;
    leave.holder.objectNumber = 12;
    leave.objects.objects = {3};
    // Only references to the deleted number change: the holder falls back to 0, the same value a
    // new holder packs, and the listed 3 stays.
    leave.OnObjectDeleted(12);
    EXPECT_EQ(leave.holder.objectNumber, 0);
    EXPECT_EQ(leave.objects.objects, (std::vector<WORD>{3}));

    CAScrollView scroll;
    scroll.area1.objectNumber = 6;
    scroll.area2.objectNumber = 6;
    // Both areas point at the same object, so clearing must not stop after the first match.
    scroll.OnObjectDeleted(6);
    EXPECT_EQ(scroll.area1.objectNumber, 0);
    EXPECT_EQ(scroll.area2.objectNumber, 0);
}

} // namespace
