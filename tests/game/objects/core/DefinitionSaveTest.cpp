// Chunks 'clas' and 'objd': byte layouts, round trips through a saved game,
// what loading does with definitions that changed since the save, and bad
// chunks that are refused without changing any table.
#include "game/objects/core/DefinitionSave.h"

#include "engine/core/ByteOrder.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SaveFields.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "tests/support/ObjectCoreTest.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Four tag bytes, the name slots, then one 16-bit base for each group: with 513 slots of 32 bytes
// and 6 groups that is 4 + 16416 + 12 = 16432.
constexpr std::size_t kClassChunkSize = 4 + kClassSlots * kClassNameSize + 2 * kClassGroups;
constexpr std::size_t kOrderImageSize = std::size_t{kMaxOrderDefs} * kOrderDefRecordSize;
// 2000 order slots of 594 bytes. The offsets of the parts behind the image rest on this, so a
// changed slot count or record size stops the build here instead of shifting them silently.
static_assert(kOrderImageSize == 1188000);

// Gives a name as the chunks hold it, letters and then one zero byte, so Text("peon") is 5 bytes
// long.
Bytes Text(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// `bytes` with `remove` bytes at `offset` replaced by `insert`.
Bytes Splice(Bytes bytes, std::size_t offset, std::size_t remove, const Bytes& insert) {
    // The chunk comes in by value, so the caller's copy stays whole and can be spliced again for
    // the next case. When the two lengths differ, the offsets behind the splice no longer match
    // the layout constants.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + remove));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), insert.begin(), insert.end());
    return bytes;
}

Bytes Patch16(Bytes bytes, std::size_t offset, std::uint16_t value) {
    // Overwrites in place, so the length and the later offsets stay as they were.
    StoreLE16(bytes.data() + offset, value);
    return bytes;
}

Bytes Patch32(Bytes bytes, std::size_t offset, std::uint32_t value) {
    StoreLE32(bytes.data() + offset, value);
    return bytes;
}

Bytes Chunk(int (*save)(CSaveWriter&)) {
    CByteSaveWriter writer;
    // A fatal assertion cannot be used in a function that returns a value, so a failed save is
    // reported here and the bytes written so far are still returned.
    EXPECT_EQ(save(writer), kSaveOk);
    return writer.out;
}

int Load(int (*load)(CSaveReader&), const Bytes& bytes, std::size_t* consumed = nullptr) {
    CByteSaveReader reader(bytes.data(), bytes.size());
    const int result = load(reader);
    // The position is handed out whatever the result was, which lets a test see how far a refused
    // load had read.
    if (consumed)
        *consumed = reader.Pos();
    return result;
}

// The block comes first and the index second. Both are plain ints, so swapped arguments would
// compile.
TObjectDef* Def(int block, int index) {
    return ObjectDefAt(block, index);
}

// Everything the loaders may change, compared byte for byte: the class table,
// every definition record of every block (list addresses included, so a
// rebuilt list shows), the whole order table and the menus with their chains.
struct TDefsState {
    std::unique_ptr<TClassTable> classes;
    WORD recordCount = 0;
    // Stays empty when no definitions are allocated, so a state can be taken in that case too.
    Bytes records;
    // Kept beside the raw records because a reload gives the lists new addresses: the record bytes
    // then differ, while the places still compare equal.
    std::vector<std::vector<std::ptrdiff_t>> lists; // entries as places in the table
    Bytes orders;
    int orderCount = 0;
    DWORD nextOrderId = 0;
    Bytes menus;
    // The order an entry points to, and its text with the reserved byte added as one more
    // character, so a change in any of the three makes the pair differ.
    std::vector<std::pair<const tagOrderDef*, std::string>> entries;

    static TDefsState Take() {
        TDefsState s;
        s.classes = std::make_unique<TClassTable>(GetClassTable());
        s.recordCount = g_wObjDefCount;
        if (g_pObjDef) {
            const auto* raw = reinterpret_cast<const std::uint8_t*>(g_pObjDef);
            // Copies the table to its full capacity, free records past the count included, so a
            // stray write into an unused slot shows as well.
            s.records.assign(raw, raw + sizeof(TObjectDef) * kObjDefBlocks * kObjDefsPerBlock);
            for (int b = 0; b < kObjDefBlocks; ++b) {
                for (int i = 0; i < g_wObjDefCount; ++i) {
                    for (const tagRaceDef& race : Def(b, i)->race) {
                        // Two vectors are added for each race part, absent lists included, which
                        // keeps the sequences of two states aligned. An absent list gives {}, an
                        // empty one {-1}, and one with a single name {-1, place}.
                        for (const TObjectDefList* list : {race.depend, race.required}) {
                            // -1 first for a list that exists.
                            s.lists.emplace_back();
                            if (list)
                                s.lists.back().push_back(-1);
                            for (std::uint32_t e = 0; list && e < list->count; ++e)
                                s.lists.back().push_back(list->items[e] - g_pObjDef);
                        }
                    }
                }
            }
        }
        const auto* orders = reinterpret_cast<const std::uint8_t*>(GetOrderDefTable());
        // The whole table is taken, not just the orders in use. The bytes include the argument
        // references, so clearing one counts as a change.
        s.orders.assign(orders, orders + sizeof(tagOrderDef) * kMaxOrderDefs);
        s.orderCount = GetOrderDefCount();
        s.nextOrderId = GetNextOrderID();
        for (int k = 0; k < GetMenuDefCount(); ++k) {
            const tagMenuDef* menu = GetMenuDef(k);
            const auto* raw = reinterpret_cast<const std::uint8_t*>(menu);
            // The raw bytes hold the pointer to the first entry, so a chain built anew shows here
            // even when its entries are equal.
            s.menus.insert(s.menus.end(), raw, raw + sizeof(tagMenuDef));
            for (const tagMenuEntry* e = menu->first; e; e = e->next)
                s.entries.emplace_back(e->order, std::string(e->text) + char('0' + e->reserved));
        }
        return s;
    }

    bool operator==(const TDefsState& o) const {
        // The class table is compared through its pointers' targets, since two states own separate
        // copies and their pointers would differ.
        return std::memcmp(classes.get(), o.classes.get(), sizeof(TClassTable)) == 0 &&
               recordCount == o.recordCount && records == o.records && lists == o.lists &&
               orders == o.orders && orderCount == o.orderCount && nextOrderId == o.nextOrderId &&
               menus == o.menus && entries == o.entries;
    }
};

// Where the parts of the 'objd' chunk of the test's small set of definitions
// (MakeFixture) lie.
constexpr std::size_t RecordSize(std::size_t nameLength) {
    // The name, its zero byte and a fixed block of fields. Records therefore differ in size by
    // their names alone: 5 bytes plus the fields for "peon", 1 plus the fields for a free record.
    return nameLength + 1 + kSavedDefFieldsSize;
}
// The tag takes 4 bytes, the record count 2 and the next order id 4.
constexpr std::size_t kRecordsAt = 10;
// The file goes record by record with the blocks inside: "peon" once for each block, then the free
// record, then "footman". Hence the name lengths 4, 0 and 7, in that order.
constexpr std::size_t kListsAt = kRecordsAt + kObjDefBlocks * (RecordSize(4) + RecordSize(0) + RecordSize(7));
// Each (record, block, race) has two marks; peon's euro required list in
// every block also has a count and "footman".
constexpr std::size_t kOrdersAt = kListsAt + 3 * kObjDefBlocks * kRaceCount * 2 * 4 + kObjDefBlocks * (4 + 8);
// The order image has a fixed size, so its count can lie behind it without being needed to find
// the end.
constexpr std::size_t kOrderCountAt = kOrdersAt + kOrderImageSize;
constexpr std::size_t kMenusAt = kOrderCountAt + 2;
// After the 2-byte menu count, menu_peon takes 10 name bytes, a 2-byte entry count and two entries
// of 1 + 5 + 2 bytes, which makes 28. menu_empty takes 11 + 2. With the count that is 43 bytes.
constexpr std::size_t kFixtureChunkSize = kMenusAt + 2 + (10 + 2 + 2 * (1 + 5 + 2)) + (11 + 2);

// Starts from the starter content's definitions and puts them back as loaded
// afterwards, since the test program shares them.
class DefinitionSaveTest : public CObjectCoreTest {
protected:
    void SetUp() override {
        CObjectCoreTest::SetUp();
        ASSERT_TRUE(LoadStarterDefinitions()) << "the starter content is missing";
        // Copied before a test body can add classes or load another table, because TearDown puts
        // this copy back.
        m_classes = std::make_unique<TClassTable>(GetClassTable());
        m_files = std::make_unique<CStarterFileSystemScope>();
        ASSERT_TRUE(m_files->IsMounted());
    }
    void TearDown() override {
        GetClassTable() = *m_classes;
        // A null result means success. The data files are read again here, so the mounted file
        // system has to be released after this call, not before it.
        EXPECT_EQ(LoadObjectDefs(), nullptr);
        m_files.reset();
        CObjectCoreTest::TearDown();
    }

    // A small set of definitions in place of the starter content's, the same
    // in every block but for the counters: record 0 `peon` whose euro part
    // requires record 2 `footman`, record 1 free; the orders move, stop and
    // build_farm (whose command carries three arguments); the menus
    // menu_peon (capture keys, default stop, entries move 'm' and stop 's')
    // and menu_empty.
    void MakeFixture() {
        // The old tables go first, so the fixture starts from empty records. Record 1 is left
        // untouched below, and the layout test expects its saved fields to be zero.
        FreeObjectDefs();
        ASSERT_TRUE(AllocateObjectDefs());
        g_wObjDefCount = 3;
        for (int b = 0; b < kObjDefBlocks; ++b) {
            TObjectDef* peon = Def(b, 0);
            TObjectDef* footman = Def(b, 2);
            peon->classId = GetClass("peon");
            std::strcpy(peon->className, "peon");
            footman->classId = GetClass("footman");
            std::strcpy(footman->className, "footman");
            for (TObjectDef* def : {peon, footman}) {
                def->flags = OBJDEF_UNIT | OBJDEF_COMM;
                def->resistance[0] = -7;
                def->terrain = 1;
                // The counters carry the block number, so a value loaded into the wrong block is
                // noticed: block 0 has 100 and block 1 has 101.
                def->created = 100 + b;
                def->alive = b;
                for (tagRaceDef& race : def->race) {
                    race.fogRange = 6;
                    race.health = 300;
                    race.cost[0] = 50;
                    race.buildTime = 15000;
                    race.available = 1;
                }
            }
            // Set for one race of the peon alone, so that the tests can tell the race parts and
            // the two definitions apart.
            peon->race[1].forbidden = 1;
            // The offsets behind the lists count on exactly this one list in each block, so the
            // fixture stops if it cannot be made.
            ASSERT_TRUE(AppendDef(peon->race[0].required, footman));
        }
        // Emptying the table also starts the ids afresh: move, stop and build_farm get 1, 2 and 3
        // and take the places 0, 1 and 2. The layout test relies on both, so keep the order of the
        // three calls.
        FreeOrderDefs();
        m_move = AddOrderDef("move", nullptr);
        m_stop = AddOrderDef("stop", nullptr);
        m_build = AddOrderDef("build_farm", nullptr);
        std::strcpy(m_move->caption, "Move");
        // A negative value shows that the 16-bit field keeps its sign.
        m_move->image = -2;
        m_build->args = &m_args;
        m_build->argCount = 3;
        // The menus come after the orders because their entries and the default order point at
        // order records.
        FreeMenuDefs();
        m_menuPeon = AddMenuDef("menu_peon");
        m_menuPeon->captureKeys = 1;
        m_menuPeon->defaultOrder = m_stop;
        AddMenuEntry(m_menuPeon, m_move, 'm');
        AddMenuEntry(m_menuPeon, m_stop, 's');
        m_menuEmpty = AddMenuDef("menu_empty");
    }

    std::unique_ptr<TClassTable> m_classes;
    std::unique_ptr<CStarterFileSystemScope> m_files; // the data files, read again by the tests
    // These point into the global tables and are null until MakeFixture has run. They do not own
    // what they point at. The tests go on using them after a load, which refills the order and
    // menu records where they are.
    tagOrderDef* m_move = nullptr;
    tagOrderDef* m_stop = nullptr;
    tagOrderDef* m_build = nullptr;
    tagMenuDef* m_menuPeon = nullptr;
    tagMenuDef* m_menuEmpty = nullptr;
    std::uint32_t m_args[3] = {1, 2, 3};
};

// ---- Layouts ----

TEST_F(DefinitionSaveTest, TheClassChunkIsTheNameTableAndTheGroupBasesAsTheyLie) {
    const Bytes bytes = Chunk(SaveClasses);
    ASSERT_EQ(bytes.size(), kClassChunkSize);
    // The tag is a 32-bit value stored low byte first, so 'clas' reads backwards in the file. The
    // same holds for "djbo" in the other chunk.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "salc");
    // Slot 1, behind the tag and slot 0. Building the string from a pointer stops at the first
    // zero byte, so the rest of the slot is not checked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 4 + 32 * 1), "peon");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 4 + 32 * 143), "fakegate");
    const std::uint16_t bases[kClassGroups] = {0, 1, 3, 39, 44, 74};
    // 16416 is 513 slots of 32 bytes, so the bases start right behind the last name. The loop
    // counts from 0 and the groups from 1.
    for (int g = 0; g < kClassGroups; ++g)
        EXPECT_EQ(LoadLE16(bytes.data() + 4 + 16416 + 2 * g), bases[g]) << "group " << g + 1;
}

TEST_F(DefinitionSaveTest, TheDefinitionChunkLaysOutRecordsListsOrdersAndMenus) {
    MakeFixture();
    const Bytes bytes = Chunk(SaveObjectDefs);
    // A fatal check, because the reads below use raw offsets and would leave the buffer if the
    // chunk were shorter.
    ASSERT_EQ(bytes.size(), kFixtureChunkSize);
    const std::uint8_t* p = bytes.data();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "djbo");
    EXPECT_EQ(LoadLE16(p + 4), 3);
    // Three orders took the ids 1 to 3.
    EXPECT_EQ(LoadLE32(p + 6), 4u); // the next order id

    // Record 0 of block 0, then of block 1.
    const std::uint8_t* rec = p + kRecordsAt;
    EXPECT_EQ(Bytes(rec, rec + 5), Text("peon"));
    const std::uint8_t* f = rec + 5;
    EXPECT_EQ(LoadLE16(f), OBJDEF_UNIT | OBJDEF_COMM);
    EXPECT_EQ(static_cast<std::int16_t>(LoadLE16(f + 2)), -7);
    EXPECT_EQ(f[4], 1);
    EXPECT_EQ(LoadLE32(f + 5), 100u); // created
    // The race parts follow 25 bytes of common fields and take 58 bytes each, so the arab part
    // starts at 25 + 58 = 83.
    const std::uint8_t* euro = f + 25;
    const std::uint8_t* arab = f + 25 + 58;
    EXPECT_EQ(euro[0], 6);
    EXPECT_EQ(LoadLE16(euro + 3), 300);
    EXPECT_EQ(LoadLE32(euro + 11), 50u);
    EXPECT_EQ(LoadLE32(euro + 31), 15000u);
    // The forbidden mark twice, then the available mark.
    EXPECT_EQ(Bytes(euro + 55, euro + 58), (Bytes{0, 0, 1}));
    EXPECT_EQ(Bytes(arab + 55, arab + 58), (Bytes{1, 1, 1}));
    // One record further on is the same definition in block 1. The first 5 skips its name, the
    // second the flags, resistance and terrain before the counter.
    EXPECT_EQ(LoadLE32(rec + RecordSize(4) + 5 + 5), 101u) << "block 1's counters";

    // A free record is a single zero byte before its fields.
    const std::uint8_t* free = rec + kObjDefBlocks * RecordSize(4);
    EXPECT_EQ(free[0], 0);
    EXPECT_EQ(Bytes(free + 1, free + 1 + kSavedDefFieldsSize), Bytes(kSavedDefFieldsSize, 0));
    const std::uint8_t* footman = free + kObjDefBlocks * RecordSize(0);
    EXPECT_EQ(Bytes(footman, footman + 8), Text("footman"));

    // Lists of record 0, block 0: euro depend absent, euro required present
    // with one name, then arab depend absent.
    const std::uint8_t* lists = p + kListsAt;
    EXPECT_EQ(LoadLE32(lists), 0u);
    // The mark of a present list has no fixed value, so just its being non-zero is checked. A
    // count and names follow such a mark but not a zero one, which puts the next mark at 4 + 4 + 4
    // + 8 = 20.
    EXPECT_NE(LoadLE32(lists + 4), 0u);
    EXPECT_EQ(LoadLE32(lists + 8), 1u);
    EXPECT_EQ(Bytes(lists + 12, lists + 20), Text("footman"));
    EXPECT_EQ(LoadLE32(lists + 20), 0u);

    // The order image: 594 bytes a record, field by field.
    const std::uint8_t* move = p + kOrdersAt;
    EXPECT_EQ(Bytes(move, move + 5), Text("move"));
    EXPECT_EQ(Bytes(move + 192, move + 197), Text("Move"));
    EXPECT_EQ(static_cast<std::int16_t>(LoadLE16(move + 576)), -2);
    EXPECT_EQ(LoadLE32(move + 578), 1u);
    EXPECT_EQ(LoadLE32(move + 582), 0u);
    // Place 2 in the table. The 3 at 578 is the order's id, as move has 1 there, while the 3 at
    // 586 is its argument count.
    const std::uint8_t* build = move + 2 * kOrderDefRecordSize;
    EXPECT_EQ(Bytes(build, build + 11), Text("build_farm"));
    EXPECT_EQ(LoadLE32(build + 578), 3u);
    EXPECT_NE(LoadLE32(build + 582), 0u) << "an argument reference is written as a non-zero mark";
    EXPECT_EQ(LoadLE32(build + 586), 3u);
    EXPECT_EQ(LoadLE32(build + 590), 0u);
    // The 1997 unused slots are written too, as zeros, so the image keeps its size however many
    // orders exist.
    EXPECT_EQ(Bytes(build + kOrderDefRecordSize, p + kOrderCountAt), Bytes(kOrderImageSize - 3 * 594, 0));
    EXPECT_EQ(LoadLE16(p + kOrderCountAt), 3);

    // Menus: count, name, entry count, entries (u8, order name, text).
    Bytes menus = {2, 0};
    // In {2, 0, 0} the first two bytes are the entry count and the third is already the first
    // entry's reserved byte. The last {0, 0} is the entry count of menu_empty.
    for (const Bytes& part : {Text("menu_peon"), Bytes{2, 0, 0}, Text("move"), Text("m"), Bytes{0},
                              Text("stop"), Text("s"), Text("menu_empty"), Bytes{0, 0}})
        menus.insert(menus.end(), part.begin(), part.end());
    EXPECT_EQ(Bytes(p + kMenusAt, p + bytes.size()), menus);
}

// ---- Round trips ----

TEST_F(DefinitionSaveTest, TheStarterDefinitionsComeBackFromASavedGameToTheSameBytes) {
    // Play changes the counters, marks and lists; the save must bring back
    // exactly what it saw.
    ObjCreated(FindObjectDef("peon", 3));
    FindObjectDef("farm", 5)->race[2].forbidden = 1;
    const Bytes saved =
        SaveBytes([](CSaveWriter& w) { return SaveClasses(w) == kSaveOk && SaveObjectDefs(w) == kSaveOk; });
    // Taken before the reload below, which replaces the definitions this state describes.
    const TDefsState before = TDefsState::Take();

    // The data files as a fresh start gives them, with another set of
    // changes on top.
    ASSERT_EQ(LoadObjectDefs(), nullptr);
    ObjCreated(FindObjectDef("footman", 0));
    AddClass("scenario_class");
    FreeMenuEntries(GetMenuDef(0)->first);
    // The entries have just been freed, so the menu must not keep pointing at them when the load
    // clears its chain.
    GetMenuDef(0)->first = nullptr;

    CTestSaveLoad load(saved);
    ASSERT_TRUE(load.IsOpen());
    // The classes were written first, and the loaders read on from the current position, so the
    // two calls must keep the order of the save.
    ASSERT_EQ(LoadClasses(load.Modules()), kLoadOk);
    ASSERT_EQ(LoadSavedObjectDefs(load.Modules()), kLoadOk);
    // After the reload this counter was back at its start value and footman's stood at 1. Finding
    // 1 and 0 shows that both came from the file.
    EXPECT_EQ(FindObjectDef("peon", 3)->created, 1);
    EXPECT_EQ(FindObjectDef("footman", 0)->created, 0);
    EXPECT_EQ(FindObjectDef("farm", 5)->race[2].forbidden, 1);
    EXPECT_EQ(GetClass("scenario_class"), 0);
    EXPECT_NE(GetMenuDef(0)->first, nullptr);
    // Saving again compares the record fields too. The raw record bytes cannot serve for that,
    // since they contain the addresses of rebuilt lists, and so they are left out of the
    // comparisons below.
    EXPECT_EQ(
        SaveBytes([](CSaveWriter& w) { return SaveClasses(w) == kSaveOk && SaveObjectDefs(w) == kSaveOk; }),
        saved);
    // The tables reload with the same shape; lists and chains are new.
    const TDefsState after = TDefsState::Take();
    EXPECT_EQ(after.recordCount, before.recordCount);
    EXPECT_EQ(after.orders, before.orders);
    EXPECT_EQ(after.orderCount, before.orderCount);
    EXPECT_EQ(after.nextOrderId, before.nextOrderId);
    EXPECT_EQ(after.lists, before.lists);
    EXPECT_EQ(after.entries, before.entries);
}

TEST_F(DefinitionSaveTest, ListsAndMenuEntriesPointIntoTheCurrentTables) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    for (int b = 0; b < kObjDefBlocks; ++b) {
        FreeDefList(Def(b, 0)->race[0].required);
        // The pointer is cleared along with the list, because the load frees the lists it finds
        // and would otherwise free this one twice.
        Def(b, 0)->race[0].required = nullptr;
        // A list the saved game does not have. The load must take it away, not merely add the
        // saved ones.
        ASSERT_TRUE(AppendDef(Def(b, 2)->race[1].depend, Def(b, 0)));
    }
    DelMenuEntry(m_menuPeon, m_menuPeon->first);

    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    for (int b = 0; b < kObjDefBlocks; ++b) {
        const TObjectDefList* required = Def(b, 0)->race[0].required;
        ASSERT_NE(required, nullptr) << "block " << b;
        ASSERT_EQ(required->count, 1u);
        // The file holds just the name "footman", which is looked up within the block being
        // loaded. A pointer into another block would mix the definitions of two blocks.
        EXPECT_EQ(required->items[0], Def(b, 2)) << "the footman of the same block";
        EXPECT_EQ(Def(b, 2)->race[1].depend, nullptr) << "a list the save did not have is gone";
        EXPECT_EQ(Def(b, 0)->created, 100 + b);
    }
    ASSERT_EQ(GetMenuDefCount(), 2);
    const tagMenuEntry* first = m_menuPeon->first;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->order, m_move);
    EXPECT_STREQ(first->text, "m");
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->order, m_stop);
    EXPECT_EQ(first->next->next, nullptr);
    // Both names are asked for in another case than they were stored, so the search ignores case.
    EXPECT_EQ(FindMenuDef("MENU_PEON"), m_menuPeon) << "the names are looked up afresh";
    EXPECT_EQ(FindOrderDef("Build_Farm"), m_build);
    EXPECT_EQ(GetOrderID("stop"), 2u);
}

// ---- What loading does with definitions that changed since the save ----

TEST_F(DefinitionSaveTest, ADefinitionTheCurrentDataLacksIsSkippedByName) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    // The footman record now holds an archer: no definition bears the name
    // footman any more.
    for (int b = 0; b < kObjDefBlocks; ++b) {
        TObjectDef* def = Def(b, 2);
        def->classId = GetClass("archer");
        std::strcpy(def->className, "archer");
        // Values the fixture does not use, so that fields wrongly taken from the saved footman
        // would show.
        def->created = -5;
        def->race[0].health = 11;
        Def(b, 0)->created = 0;
    }
    m_build->argCount = 0;

    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    for (int b = 0; b < kObjDefBlocks; ++b) {
        EXPECT_EQ(Def(b, 2)->created, -5) << "the archer keeps its own fields";
        EXPECT_EQ(Def(b, 2)->race[0].health, 11);
        EXPECT_EQ(Def(b, 0)->created, 100 + b) << "the records after it are read in step";
        ASSERT_NE(Def(b, 0)->race[0].required, nullptr);
        // The mark in the file still creates the list, and the unknown name is then dropped. The
        // result is an empty list, not a null pointer.
        EXPECT_EQ(Def(b, 0)->race[0].required->count, 0u) << "a name no definition bears is left out";
    }
    EXPECT_EQ(m_build->argCount, 3u);
    EXPECT_EQ(GetMenuDefCount(), 2);
}

TEST_F(DefinitionSaveTest, FieldsFollowTheClassNameAndListsTheRecordIndex) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    // The data files now put footman at index 0 and peon at index 2.
    for (int b = 0; b < kObjDefBlocks; ++b) {
        // Whole records change places, list pointers included, so the old required list now hangs
        // on index 2 and has to give way in the load.
        std::swap(*Def(b, 0), *Def(b, 2));
        Def(b, 0)->created = Def(b, 2)->created = 0;
    }

    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    for (int b = 0; b < kObjDefBlocks; ++b) {
        const TObjectDef* footman = Def(b, 0);
        const TObjectDef* peon = Def(b, 2);
        ASSERT_STREQ(peon->className, "peon");
        EXPECT_EQ(peon->created, 100 + b);
        EXPECT_EQ(peon->race[1].forbidden, 1);
        EXPECT_EQ(footman->race[1].forbidden, 0);
        // Record 2 had no lists in the save, and lists go by index, so the peon now at 2 ends up
        // without one. The list of record 0 goes to the footman at 0.
        EXPECT_EQ(peon->race[0].required, nullptr);
        ASSERT_NE(footman->race[0].required, nullptr);
        ASSERT_EQ(footman->race[0].required->count, 1u);
        EXPECT_EQ(footman->race[0].required->items[0], footman) << "the definition named footman, now at 0";
    }
}

TEST_F(DefinitionSaveTest, LoadingClearsArgumentReferencesAndKeepsTheirCounts) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    // A reference and a count the save does not have, so the load must clear both. For build_farm
    // the saved mark is non-zero, but a mark cannot be turned back into a pointer, so its count of
    // 3 returns alone.
    m_move->args = &m_args;
    m_move->argCount = 9;
    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    for (int k = 0; k < kMaxOrderDefs; ++k)
        EXPECT_EQ(GetOrderDefTable()[k].args, nullptr) << "order " << k;
    EXPECT_EQ(m_move->argCount, 0u);
    EXPECT_EQ(m_build->argCount, 3u);
}

TEST_F(DefinitionSaveTest, AMenuSavedWithoutEntriesLoadsEmptyAndKeepsItsUnsavedFields) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    AddMenuEntry(m_menuEmpty, m_build, 'b');
    // These fields are not part of the chunk. They are changed after the save, so a load that
    // reset them or brought back old values would fail below.
    m_menuPeon->captureKeys = 0;
    m_menuPeon->defaultOrder = m_build;
    m_menuEmpty->captureKeys = 1;

    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    EXPECT_EQ(m_menuEmpty->first, nullptr);
    EXPECT_EQ(m_menuEmpty->captureKeys, 1);
    EXPECT_EQ(m_menuPeon->captureKeys, 0);
    EXPECT_EQ(m_menuPeon->defaultOrder, m_build);
    EXPECT_NE(m_menuPeon->first, nullptr);
}

TEST_F(DefinitionSaveTest, NamesLoseFillBytesAtBothEndsAndKeepThemInside) {
    MakeFixture();
    Bytes saved = Chunk(SaveObjectDefs);
    // Record 0 of block 0 named with blanks, tabs and high bytes around it.
    saved =
        Splice(saved, kRecordsAt, 5, Bytes{' ', '\t', 0x80, 0xFF, 'p', 'e', 'o', 'n', ' ', 0xA0, 0x01, 0});
    // Cleared so that 100 can come only from the load, which shows that the padded name was
    // matched to peon.
    Def(0, 0)->created = 0;
    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    EXPECT_EQ(Def(0, 0)->created, 100);

    // A menu name keeps a blank between words.
    MakeFixture();
    Bytes menus = Chunk(SaveObjectDefs);
    menus = Splice(menus, kMenusAt + 2, 10, Text("  menu peon  "));
    ASSERT_EQ(Load(LoadSavedObjectDefs, menus), kLoadOk);
    // No menu bears this name before the load, yet the first one takes it: menus are filled by
    // position and renamed, not searched by name.
    EXPECT_STREQ(GetMenuDef(0)->name, "menu peon");
}

TEST_F(DefinitionSaveTest, RecordsPastASmallerSavedCountAreFreed) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    // A fourth record with lists of its own (freed by the load, which the
    // leak check sees).
    g_wObjDefCount = 4;
    for (int b = 0; b < kObjDefBlocks; ++b) {
        TObjectDef* archer = Def(b, 3);
        archer->classId = GetClass("archer");
        std::strcpy(archer->className, "archer");
        ASSERT_TRUE(AppendClass(archer->enter, GetClass("tower_wood")));
        ASSERT_TRUE(AppendDef(archer->race[2].depend, Def(b, 0)));
    }
    ASSERT_EQ(Load(LoadSavedObjectDefs, saved), kLoadOk);
    EXPECT_EQ(g_wObjDefCount, 3);
    EXPECT_EQ(FindObjectDef("archer", 0), nullptr);
    for (int b = 0; b < kObjDefBlocks; ++b) {
        // Class id 0 marks a free record. The class list must go as well as the definition lists,
        // since nothing else would release it.
        EXPECT_EQ(Def(b, 3)->classId, 0);
        EXPECT_EQ(Def(b, 3)->enter, nullptr);
    }
}

TEST_F(DefinitionSaveTest, AWrongTagOnlyMovesTheCursorPastIt) {
    MakeFixture();
    const Bytes classes = Chunk(SaveClasses);
    const Bytes defs = Chunk(SaveObjectDefs);
    const TDefsState before = TDefsState::Take();
    std::size_t consumed = 0;
    EXPECT_EQ(Load(LoadClasses, defs, &consumed), kLoadWrongTag);
    // Just the 4 tag bytes are read, and the position is not put back. A wrong tag has its own
    // result, apart from the failure a chunk too short for a tag gives.
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(Load(LoadSavedObjectDefs, classes, &consumed), kLoadWrongTag);
    EXPECT_EQ(consumed, 4u);
    EXPECT_TRUE(TDefsState::Take() == before);

    // Too short for a tag at all.
    EXPECT_EQ(Load(LoadClasses, Bytes{'s', 'a', 'l'}), kLoadFailed);
    EXPECT_EQ(Load(LoadSavedObjectDefs, Bytes{}), kLoadFailed);
    EXPECT_TRUE(TDefsState::Take() == before);
}

TEST_F(DefinitionSaveTest, TheClassChunkReplacesTheWholeTable) {
    Bytes saved = Chunk(SaveClasses);
    // A table whose slot 144 names a class added during the saved game.
    std::memcpy(saved.data() + 4 + 32 * 144, "scenario_class", 15);
    saved = Patch16(saved, 4 + 16416 + 2 * 5, 80);
    ASSERT_EQ(Load(LoadClasses, saved), kLoadOk);
    EXPECT_EQ(GetClass("scenario_class"), 144);
    // The patch moved the base of group 6 from 74 to 80. Class 80 is now the first of that group:
    // the group number stands in the upper 16 bits and the distance 80 - 80 = 0 in the lower.
    EXPECT_EQ(EncodeClass(80), 6u << 16);
    EXPECT_EQ(Chunk(SaveClasses), saved);
}

// ---- Bad chunks ----

struct TBadChunk {
    // Printed when a case fails, since the cases share one loop.
    const char* what;
    Bytes bytes;
};

TEST_F(DefinitionSaveTest, BadClassChunksAreRefusedAndChangeNothing) {
    const Bytes good = Chunk(SaveClasses);
    Bytes unterminated = good;
    // Fills the whole slot, so no zero is left inside its 32 bytes.
    std::memset(unterminated.data() + 4 + 32 * 200, 'x', 32);
    Bytes lastUnterminated = good;
    // Behind slot 512 lie the group bases, so a name that runs on here would read into them and
    // not into another name.
    std::memset(lastUnterminated.data() + 4 + 32 * 512, 'x', 32);
    const TBadChunk cases[] = {
        {"cut in the names", Bytes(good.begin(), good.begin() + 100)},
        {"cut before the group bases", Bytes(good.begin(), good.begin() + 4 + 16416)},
        {"cut in the last group base", Bytes(good.begin(), good.end() - 1)},
        {"a slot without its zero", unterminated},
        {"the last slot without its zero", lastUnterminated},
    };
    // Added after the good chunk was saved, so the live table differs from every chunk below. A
    // loader that copied names before it met the fault would lose this class and be noticed.
    AddClass("kept_class");
    const TDefsState before = TDefsState::Take();
    for (const TBadChunk& c : cases) {
        EXPECT_EQ(Load(LoadClasses, c.bytes), kLoadFailed) << c.what;
        EXPECT_TRUE(TDefsState::Take() == before) << c.what;
    }
}

TEST_F(DefinitionSaveTest, BadDefinitionChunksAreRefusedAndChangeNothing) {
    MakeFixture();
    const Bytes good = Chunk(SaveObjectDefs);
    ASSERT_EQ(good.size(), kFixtureChunkSize);
    const auto cut = [&good](std::size_t size) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // The 4 skips the mark of the absent depend list. The mark of the required list is here, its
    // count at +4 and its name at +8.
    const std::size_t required = kListsAt + 4; // peon, block 0, euro required list
    Bytes unterminatedOrder = good;
    // Fills a 32-byte text of the order in place 1, stop, which is in use.
    std::memset(unterminatedOrder.data() + kOrdersAt + kOrderDefRecordSize + 448, 'p', 32);
    Bytes unterminatedFreeOrder = good;
    // One record before the end of the image is the last slot, far past the 3 orders in use. Its
    // text must be sound as well, since the whole image is loaded.
    std::memset(unterminatedFreeOrder.data() + kOrderCountAt - kOrderDefRecordSize, 't', 32);
    // Skips the menu count, the name and the entry count. The entry count therefore lies at
    // entryAt - 2, the first entry's order name at +1 and its text at +6.
    const std::size_t entryAt = kMenusAt + 2 + 10 + 2; // menu_peon's first entry
    // Some cases break a limit, such as 2001 orders for 2000 slots. Others stay within it but
    // promise more than is there: with 3 entries in menu_peon the third would swallow the name
    // "menu_empty" and part of its count, and the chunk would end before the second menu is
    // complete.
    const TBadChunk cases[] = {
        {"cut in the header", cut(8)},
        {"cut in a record name", cut(kRecordsAt + 2)},
        {"cut in a record's fields", cut(kRecordsAt + 100)},
        {"cut before the lists", cut(kListsAt)},
        {"cut in a list", cut(required + 10)},
        {"cut in the order image", cut(kOrdersAt + 7 * kOrderDefRecordSize + 3)},
        {"cut before the order count", cut(kOrderCountAt + 1)},
        {"cut before the menus", cut(kMenusAt + 1)},
        {"cut in a menu", cut(entryAt + 3)},
        {"cut before the last byte", cut(good.size() - 1)},
        {"257 records", Patch16(good, 4, 257)},
        {"2001 orders", Patch16(good, kOrderCountAt, 2001)},
        {"2001 menus", Patch16(good, kMenusAt, 2001)},
        {"more menus than saved", Patch16(good, kMenusAt, 3)},
        {"more menu entries than saved", Patch16(good, entryAt - 2, 3)},
        {"a class name of 32 letters", Splice(good, kRecordsAt, 5, Text(std::string(32, 'p')))},
        {"a list name of 32 letters", Splice(good, required + 8, 8, Text(std::string(32, 'f')))},
        {"a list longer than the chunk", Patch32(good, required + 4, 0xFFFFFFFF)},
        {"an order text without its zero", unterminatedOrder},
        {"an unused order's text without its zero", unterminatedFreeOrder},
        {"a menu name of 33 letters", Splice(good, kMenusAt + 2, 10, Text(std::string(33, 'm')))},
        {"an entry's order name of 32 letters", Splice(good, entryAt + 1, 5, Text(std::string(32, 'o')))},
        {"an entry text of 16 letters", Splice(good, entryAt + 6, 2, Text(std::string(16, 't')))},
    };
    // A state that differs from the saved one everywhere a load would write.
    for (int b = 0; b < kObjDefBlocks; ++b)
        Def(b, 0)->created = -1;
    m_move->args = &m_args;
    AddMenuEntry(m_menuEmpty, m_build, 'b');
    const TDefsState before = TDefsState::Take();
    // The state is not set up again between the cases, so a case that does change something makes
    // the following ones fail too. Look at the first one reported.
    for (const TBadChunk& c : cases) {
        EXPECT_EQ(Load(LoadSavedObjectDefs, c.bytes), kLoadFailed) << c.what;
        EXPECT_TRUE(TDefsState::Take() == before) << c.what;
    }
    // The good chunk itself loads.
    EXPECT_EQ(Load(LoadSavedObjectDefs, good), kLoadOk);
    EXPECT_EQ(Def(0, 0)->created, 100);
}

TEST_F(DefinitionSaveTest, RecordsAreRefusedWithoutDefinitionsLoaded) {
    MakeFixture();
    const Bytes saved = Chunk(SaveObjectDefs);
    // The chunk has to be saved before this, while there are records to write. The orders and
    // menus remain, so a loader that filled them before noticing the missing records would show in
    // the comparison.
    FreeObjectDefs();
    const TDefsState before = TDefsState::Take();
    EXPECT_EQ(Load(LoadSavedObjectDefs, saved), kLoadFailed);
    EXPECT_TRUE(TDefsState::Take() == before);
}

} // namespace
