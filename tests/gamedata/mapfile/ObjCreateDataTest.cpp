/*
 * Checks the stored byte layout that the CreateObjData overloads produce for each kind of creation
 * record. A test fills a record, copies its raw bytes into a string and compares values at fixed
 * offsets, so a field that moves or gains padding fails even when the code still compiles. The
 * fixture publishes a definition table through the globals g_pObjDef and g_wObjDefCount, holding
 * class 5 in block 2. Stats come from that table when the class is found there and from fixed
 * fallback values otherwise.
 */
#include "gamedata/mapfile/ObjCreateData.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/ObjectDefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The stored bytes of a record.
template <typename T> std::string Bytes(const T& rec) {
    // The explicit length keeps zero bytes in the string. The result is a snapshot, so it has to
    // be taken again after another CreateObjData call.
    return std::string(reinterpret_cast<const char*>(&rec), sizeof(T));
}

// Bytes that a record leaves zero: every byte in [from, to) except the listed ones.
bool ZeroExcept(const std::string& b, std::size_t from, std::size_t to,
                std::initializer_list<std::size_t> set) {
    // The range is half-open and an empty one passes. Indexing is unchecked, so `to` must not
    // exceed the record size.
    for (std::size_t i = from; i < to; ++i) {
        bool listed = false;
        for (std::size_t s : set)
            listed = listed || s == i;
        if (!listed && b[i] != 0)
            return false;
    }
    return true;
}

// A definition table with one class in one block, taken down afterwards.
class ObjCreateDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing parentheses zero every definition, and the wall test relies on that for
        // race part 0.
        table.reset(new TObjectDef[kObjDefBlocks * kObjDefsPerBlock]());
        g_pObjDef = table.get();
        // A count of 1 is enough although the entry sits far into the array: the count applies
        // within a block, and class 5 is the first entry of block 2.
        g_wObjDefCount = 1;
        TObjectDef& def = table[2 * kObjDefsPerBlock];
        def.classId = 5;
        // Race numbers count from one here: the base record test passes race 2 and expects the
        // values of part 1.
        tagRaceDef& arab = def.race[1];
        arab.health = 300;
        arab.attack = 7;
        arab.defence = -2;
        arab.fogRange = 9;
    }
    void TearDown() override {
        // The array outlives this call and is freed with the fixture object, so the globals are
        // cleared first and never point at released memory.
        g_pObjDef = nullptr;
        g_wObjDefCount = 0;
    }

    std::unique_ptr<TObjectDef[]> table;
};

TEST_F(ObjCreateDataTest, BaseRecordTakesTheRacePartOfItsBlock) {
    tagObjCreateData rec;
    // The nonzero fill makes the later zero checks meaningful: a byte that CreateObjData skipped
    // would still read 0xEE.
    std::memset(&rec, 0xEE, sizeof rec);
    CreateObjData(rec, 12, -3, 5, 2, 2, 0xBEEF);
    std::string b = Bytes(rec);
    EXPECT_EQ(LoadLE16(b.data() + 0), 56);
    EXPECT_EQ(LoadLE16(b.data() + 2), 5);
    EXPECT_EQ(LoadLE32(b.data() + 4), 0u);
    EXPECT_EQ(LoadLE16(b.data() + 8), 12);
    // A negative coordinate is stored as 16-bit two's complement: 65536 - 3 = 0xFFFD.
    EXPECT_EQ(LoadLE16(b.data() + 10), 0xFFFD);
    EXPECT_EQ(BYTE(b[12]), 2);
    EXPECT_EQ(BYTE(b[13]), 2);
    EXPECT_EQ(LoadLE16(b.data() + 14), 0xBEEF);
    // The definition's health fills two neighbouring fields, at 18 and 20.
    EXPECT_EQ(LoadLE16(b.data() + 18), 300);
    EXPECT_EQ(LoadLE16(b.data() + 20), 300);
    EXPECT_EQ(LoadLE16(b.data() + 22), 7);
    EXPECT_EQ(LoadLE16(b.data() + 24), 0xFFFE);
    EXPECT_EQ(LoadLE16(b.data() + 26), 9);
    EXPECT_TRUE(ZeroExcept(b, 28, 56, {}));
    EXPECT_TRUE(ZeroExcept(b, 16, 18, {}));

    // The same class in another block (or without a table) has no definition.
    for (BYTE block : {BYTE(0), BYTE(1)}) {
        // The record still holds the stats of block 2, so the fallback values below also show that
        // reuse overwrites them.
        CreateObjData(rec, 0, 0, 5, 2, block, 0);
        b = Bytes(rec);
        EXPECT_EQ(LoadLE16(b.data() + 18), 50);
        EXPECT_EQ(LoadLE16(b.data() + 20), 50);
        EXPECT_EQ(LoadLE16(b.data() + 22), 1);
        EXPECT_EQ(LoadLE16(b.data() + 24), 0);
        EXPECT_EQ(LoadLE16(b.data() + 26), 5);
    }
}

TEST_F(ObjCreateDataTest, ResourcesWallsGatesAndBridges) {
    tagResCreateData res;
    CreateObjData(res, 3, 4, 0, 0x01020304, 0xBB, 0xAA, 7);
    std::string b = Bytes(res);
    EXPECT_EQ(LoadLE16(b.data() + 0), 72);
    EXPECT_EQ(LoadLE16(b.data() + 2), 76);
    EXPECT_EQ(LoadLE16(b.data() + 56), 0);
    // A 32-bit value at offset 58 is not on a four-byte boundary, so the layout depends on the
    // structure being packed.
    EXPECT_EQ(LoadLE32(b.data() + 58), 0x01020304u);
    EXPECT_EQ(BYTE(b[62]), 0xAA);
    EXPECT_EQ(BYTE(b[17]), 0xAA);
    EXPECT_EQ(BYTE(b[63]), 0xBB);
    EXPECT_TRUE(ZeroExcept(b, 64, 72, {}));
    CreateObjData(res, 3, 4, 1, 1, 0, 0, 7);
    EXPECT_EQ(res.classId, 78);
    CreateObjData(res, 3, 4, 2, 1, 0, 0, 7);
    // Kinds 0 and 1 map to classes 76 and 78; kind 2 has no class and yields 0.
    EXPECT_EQ(res.classId, 0);

    tagWallCreateData wall;
    CreateObjData(wall, 1, 2, 5, -7, 2, 9);
    b = Bytes(wall);
    EXPECT_EQ(LoadLE16(b.data() + 0), 58);
    EXPECT_EQ(LoadLE16(b.data() + 56), 0xFFF9);
    // Race 0 takes the first race part of the definition, which holds zeros.
    EXPECT_EQ(BYTE(b[13]), 0);
    // Zero instead of the fallback 50 shows that the definition was found.
    EXPECT_EQ(LoadLE16(b.data() + 18), 0);
    EXPECT_EQ(LoadLE16(b.data() + 26), 0);

    tagGateCreateData gate;
    CreateObjData(gate, 1, 2, 3, 1, 4, 9);
    b = Bytes(gate);
    EXPECT_EQ(LoadLE16(b.data() + 0), 58);
    EXPECT_EQ(LoadLE16(b.data() + 2), 67);
    EXPECT_EQ(BYTE(b[56]), 3);
    EXPECT_EQ(BYTE(b[57]), 1);
    EXPECT_EQ(BYTE(b[12]), 4);

    tagBridgeCreateData bridge;
    CreateObjData(bridge, 1, 2, 1, 0, 9);
    b = Bytes(bridge);
    EXPECT_EQ(LoadLE16(b.data() + 0), 58);
    EXPECT_EQ(LoadLE16(b.data() + 2), 64);
    EXPECT_EQ(BYTE(b[56]), 1);
}

TEST_F(ObjCreateDataTest, Items) {
    tagItemCreateData item;
    CreateObjData(item, 5, 6, "sword_of_a_very_long_name_that_goes_on_and_on", 3);
    std::string b = Bytes(item);
    EXPECT_EQ(LoadLE16(b.data() + 0), 96);
    EXPECT_EQ(LoadLE16(b.data() + 2), 79);
    // The name field spans bytes 56 to 95. This name has 45 characters, so 39 are kept and the
    // last byte stays a terminator.
    EXPECT_EQ(b.substr(56, 39), std::string("sword_of_a_very_long_name_that_goes_on_and_on").substr(0, 39));
    EXPECT_EQ(b[95], '\0');

    tagItemAddCreateData add;
    CreateObjData(add, 5, 6, "ring", 3);
    b = Bytes(add);
    EXPECT_EQ(LoadLE16(b.data() + 0), 106);
    EXPECT_STREQ(b.c_str() + 56, "ring");
    EXPECT_TRUE(ZeroExcept(b, 96, 106, {}));

    tagItemSoulCreateData soul;
    CreateObjData(soul, 5, 6, "soul", 0x1234, 3);
    EXPECT_EQ(LoadLE16(Bytes(soul).data() + 96), 0x1234);
    EXPECT_EQ(soul.size, 106);

    tagItemMagicCreateData magic;
    CreateObjData(magic, 5, 6, "wand", 4, 3);
    b = Bytes(magic);
    EXPECT_EQ(LoadLE16(b.data() + 0), 112);
    EXPECT_EQ(BYTE(b[96]), 4);
    EXPECT_EQ(BYTE(b[97]), 0);
    EXPECT_EQ(BYTE(b[98]), 0);
    EXPECT_EQ(BYTE(b[99]), 1);
    EXPECT_EQ(LoadLE16(b.data() + 100), 30);
    EXPECT_EQ(LoadLE16(b.data() + 102), 1);
    EXPECT_TRUE(ZeroExcept(b, 104, 112, {}));

    auto scroll = std::make_unique<tagItemScrollCreateData>();
    CreateObjData(*scroll, 5, 6, "scroll", 3);
    b = Bytes(*scroll);
    EXPECT_EQ(LoadLE16(b.data() + 0), 1318);
    EXPECT_EQ(LoadLE32(b.data() + 1312), 10000u);
    EXPECT_TRUE(ZeroExcept(b, 96, 1312, {}));
    EXPECT_EQ(LoadLE16(b.data() + 1316), 0);
}

TEST_F(ObjCreateDataTest, ResourceItemsAndAnimations) {
    // Index 4 lies past the four named resources: its name is empty, yet the index and amount are
    // still stored.
    const char* names[] = {"item_gold", "item_stone", "item_food", "item_wood", ""};
    for (BYTE index = 0; index < 5; ++index) {
        tagResItemCreateData rec;
        CreateObjData(rec, 1, 1, index, 500, 2);
        std::string b = Bytes(rec);
        EXPECT_EQ(LoadLE16(b.data() + 0), 100);
        EXPECT_EQ(LoadLE16(b.data() + 2), 80);
        EXPECT_STREQ(b.c_str() + 56, names[index]);
        EXPECT_EQ(BYTE(b[96]), index);
        EXPECT_EQ(LoadLE16(b.data() + 98), 500);
    }

    tagAnimCreateData anim;
    CreateObjData(anim, 95, 64, "birds", -4, 0x11223344, 0x5566, 8, 0x778899AA, 1, 2, 3, 4);
    std::string b = Bytes(anim);
    EXPECT_EQ(LoadLE16(b.data() + 0), 116);
    EXPECT_EQ(LoadLE16(b.data() + 2), 82);
    // Pixels become tiles of 32: 95 / 32 = 2 and 64 / 32 = 2. The unconverted pixels are kept at
    // 102 and 104.
    EXPECT_EQ(LoadLE16(b.data() + 8), 2);
    EXPECT_EQ(LoadLE16(b.data() + 10), 2);
    EXPECT_EQ(LoadLE16(b.data() + 14), 8);
    EXPECT_STREQ(b.c_str() + 56, "birds");
    EXPECT_EQ(LoadLE16(b.data() + 88), 0xFFFC);
    EXPECT_EQ(LoadLE32(b.data() + 90), 0x11223344u);
    EXPECT_EQ(LoadLE16(b.data() + 94), 0x5566);
    EXPECT_EQ(LoadLE32(b.data() + 96), 0x778899AAu);
    EXPECT_EQ(BYTE(b[100]), 1);
    EXPECT_EQ(BYTE(b[101]), 2);
    EXPECT_EQ(LoadLE16(b.data() + 102), 95);
    EXPECT_EQ(LoadLE16(b.data() + 104), 64);
    EXPECT_EQ(BYTE(b[106]), 3);
    EXPECT_EQ(BYTE(b[107]), 4);
    EXPECT_TRUE(ZeroExcept(b, 108, 116, {}));
    // Signed division: a pixel left of the map lies on tile 0, not -1.
    CreateObjData(anim, -31, 31, "x", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Here -31 / 32 truncates to 0, whereas an arithmetic shift right by 5 would give -1.
    EXPECT_EQ(anim.x, 0);
}

} // namespace
