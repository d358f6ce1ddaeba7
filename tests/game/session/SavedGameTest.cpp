// Saved games as files: the header, the directory and the data area byte for
// byte, the registry of objects that the chunks refer to, and whole worlds
// saved, loaded into an empty game and saved again; corrupt and truncated
// files are refused without leaving part of a game behind.
#include "game/session/SavedGame.h"

#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/net/NetSession.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/DefinitionSave.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/programs/FogRevealer.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/session/SavedGameModules.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies byte for byte, zeros included, so a binary file passes unchanged through the strings that
// CTempFolder reads and writes.
Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string ToText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One directory record as the file holds it.
struct TStoredRecord {
    // The fields add up to 18 bytes in the file (4 + 2 + 4 + 4 + 4), but the compiler may pad this
    // struct, so ReadDirectory fills it field by field instead of copying the record over it.
    std::uint32_t id;
    std::uint16_t type;
    std::uint32_t size;
    std::uint32_t offset;
    std::uint32_t restored;
};

// Takes the record count from the header at 462 and steps through the records that follow the
// header directly. Nothing is checked against the file's size, so it is meant for files that a
// test has just saved whole, not for spoiled ones.
std::vector<TStoredRecord> ReadDirectory(const Bytes& file) {
    std::vector<TStoredRecord> records;
    const std::uint32_t count = LoadLE32(file.data() + 462);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = file.data() + kSaveHeaderSize + i * kSaveChunkRecordSize;
        records.push_back(
            {LoadLE32(r), LoadLE16(r + 4), LoadLE32(r + 6), LoadLE32(r + 10), LoadLE32(r + 14)});
    }
    return records;
}

// A record's offset counts from this point and not from the start of the file, so the bytes of a
// chunk stand at DataOffset(file) + record.offset.
std::size_t DataOffset(const Bytes& file) {
    return LoadLE32(file.data() + 466);
}

// ---- A small object type for the registry's own tests ----

// A link of a chain: its name and the next link, which it registers when it
// is written, so that writing one link writes the whole chain.
struct TLink {
    std::uint32_t name = 0;
    // Not owned: deleting a link leaves its successor alone. Tests can therefore link objects on
    // the stack into a ring, and must delete restored links one by one.
    TLink* next = nullptr;
};

constexpr std::uint16_t kLinkType = 201;      // shared: every referrer gets the link
constexpr std::uint16_t kOwnedLinkType = 202; // a single owner

// Builds the operations for either link type. The shared type stores eight bytes, the name and the
// id of the next link; the other stores the four bytes of the name and leaves `next` out. Loading
// must read the fields in the order in which saving wrote them.
TSaveTypeOps MakeLinkOps(bool unique, std::uint16_t type) {
    TSaveTypeOps ops{};
    ops.timed = false;
    ops.unique = unique;
    ops.make = []() -> void* { return new TLink(); };
    ops.discard = [](void* object) { delete static_cast<TLink*>(object); };
    if (type == kLinkType) {
        ops.load = [](void* object, CSaveReader& reader) {
            auto* link = static_cast<TLink*>(object);
            link->name = ReadSaveU32(reader);
            const std::uint32_t next = ReadSaveU32(reader);
            // Tested before the id is followed: after a short read the value in `next` does not
            // come from the chunk and must not start another lookup.
            if (reader.Failed())
                return false;
            // This call nests: loading the next link runs this same function for it, one level
            // deeper for each link of the chain. A link that refers back to one still being loaded
            // gets the object already made, which is how a ring closes.
            link->next = next ? static_cast<TLink*>(LoadSavedObject(reader, next, kLinkType)) : nullptr;
            // Id 0 stands for "no next link" and is a success. An id that yields no object fails
            // this link too, so a failure deep in a chain travels back up to the link that was
            // asked for first.
            return next == 0 || link->next != nullptr;
        };
        ops.save = [](const void* object, CSaveWriter& writer) {
            const auto* link = static_cast<const TLink*>(object);
            WriteSaveU32(writer, link->name);
            // Registering hands out an id at once and leaves the writing of that chunk for later,
            // so saving does not nest as loading does. An end of chain registers a null pointer
            // and so stores 0.
            WriteSaveU32(writer, writer.AddSaveChunk(link->next, kLinkType));
            return true;
        };
    } else {
        ops.load = [](void* object, CSaveReader& reader) {
            static_cast<TLink*>(object)->name = ReadSaveU32(reader);
            return !reader.Failed();
        };
        ops.save = [](const void* object, CSaveWriter& writer) {
            WriteSaveU32(writer, static_cast<const TLink*>(object)->name);
            return true;
        };
    }
    return ops;
}

// Registration takes the address of these tables, so they have to outlive the fixture's SetUp and
// TearDown; as constants at namespace level they do.
const TSaveTypeOps kLinkOps = MakeLinkOps(false, kLinkType);
const TSaveTypeOps kOwnedLinkOps = MakeLinkOps(true, kOwnedLinkType);

// A type whose chunk cannot be written.
const TSaveTypeOps kUnwritableOps = [] {
    // Starts from operations that work and replaces `save` alone, so a refused save can be put
    // down to that one step.
    TSaveTypeOps ops = MakeLinkOps(false, kOwnedLinkType);
    ops.save = [](const void*, CSaveWriter&) { return false; };
    return ops;
}();
constexpr std::uint16_t kUnwritableType = 203;

// ---- The container, without a world ----

// A program folder of its own, mounted as the game mounts it, so that saves
// under SAVE land in its Save folder.
class SavedGameFileTest : public ::testing::Test {
protected:
    // The order matters. The override has to stand before the mount, which asks
    // GetProgramDirectory for the folder, and the root table, disk service and built-in roots are
    // set up before a pack is mounted on them. TearDown undoes these steps in reverse.
    void SetUp() override {
        tmp.MakeDir("Game");
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
        ASSERT_TRUE(RegisterSaveType(kLinkType, &kLinkOps));
        ASSERT_TRUE(RegisterSaveType(kOwnedLinkType, &kOwnedLinkOps));
        ASSERT_TRUE(RegisterSaveType(kUnwritableType, &kUnwritableOps));
    }
    void TearDown() override {
        // The type table outlives the fixture, so the three entries are cleared by registering
        // null; otherwise later tests would find the link types still known.
        RegisterSaveType(kLinkType, nullptr);
        RegisterSaveType(kOwnedLinkType, nullptr);
        RegisterSaveType(kUnwritableType, nullptr);
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }

    // Reads the file straight from the temporary folder without going through the mounted roots,
    // so the bytes compared do not depend on the reader under test. What a writer calls
    // SAVE\first.wsv is found here as Game/Save/first.wsv.
    Bytes SavedFile(const char* name) const { return ToBytes(tmp.Read(std::string("Game/Save/") + name)); }
    void WriteFile(const char* name, const Bytes& bytes) const {
        tmp.Write(std::string("Game/Save/") + name, ToText(bytes));
    }

    CTempFolder tmp;
};

TEST_F(SavedGameFileTest, TheFileHoldsTheHeaderTheDirectoryAndTheDataArea) {
    TSavedGameSession session;
    session.terrainSet = "summer";
    session.mapFile = "MAPS\\Isle.wmp";
    session.mapSize = 96;
    session.campaignName = "Conquest";
    session.campaign = 1;
    const std::uint8_t block[] = {1, 2, 3, 4, 5};
    const std::uint8_t poolBlock[] = {9, 8, 7};
    {
        CSavedGameWriter writer("SAVE\\first.wsv", "Before the storm");
        EXPECT_EQ(GetCurrentSavedGameWriter(), &writer);
        // Ten bytes written directly to the writer form the module area at the front of the data
        // area, so the first registered block begins at offset 10.
        writer.WriteSaveField("tagsMODULE", 10);
        // An object registered twice gets one record; a null one none.
        EXPECT_EQ(writer.AddSaveBlock(block, kSaveTypeRawBlock, sizeof block), 1u);
        EXPECT_EQ(writer.AddSaveChunk(nullptr, kLinkType), 0u);
        EXPECT_EQ(writer.AddSaveBlock(poolBlock, kSaveTypePoolBlock, sizeof poolBlock), 2u);
        EXPECT_EQ(writer.AddSaveChunk(block, kSaveTypeRawBlock), 1u);
        EXPECT_EQ(writer.GetChunkCount(), 2u);
        // Must run while the writer is in scope. The writer is the current one until the block
        // closes, which the check for null after the brace confirms.
        ASSERT_EQ(WriteSaveFile(writer, session), kSavedGameOk);
    }
    EXPECT_EQ(GetCurrentSavedGameWriter(), nullptr);
    // The folder Save was made in the program folder; nothing else is left.
    const Bytes file = SavedFile("first.wsv");
    EXPECT_FALSE(tmp.Exists("Game/Save/first.wsv.tmp"));
    // 478 bytes of header, 2 * 18 of directory and 18 of data (10 of modules, then blocks of 5 and
    // 3) make 532 in total.
    ASSERT_EQ(file.size(), kSaveHeaderSize + 2 * kSaveChunkRecordSize + 18);

    // Starting from zeros makes the comparison cover the unused tail of each text field as well:
    // leftover memory behind a title or a name would show up as a difference.
    Bytes header(kSaveHeaderSize, 0);
    std::memcpy(header.data(), "vast", 4);
    StoreLE32(header.data() + 4, 24);
    std::memcpy(header.data() + 8, "Before the storm", 16);
    std::memcpy(header.data() + 264, "summer", 6);
    std::memcpy(header.data() + 328, "MAPS\\Isle.wmp", 13);
    StoreLE16(header.data() + 392, 96);
    std::memcpy(header.data() + 394, "Conquest", 8);
    StoreLE32(header.data() + 458, 478);
    StoreLE32(header.data() + 462, 2);
    // The data area follows the directory without a gap: 478 + 2 * 18 = 514, which is also where
    // the data is cut out of the file below.
    StoreLE32(header.data() + 466, 478 + 36);
    StoreLE32(header.data() + 470, 18);
    StoreLE32(header.data() + 474, 1);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + kSaveHeaderSize), header);
    EXPECT_EQ(GetSaveGameVersion(), 24u);

    // Read as id, type, size, offset and restored: block 1 has type 2 and 5 bytes at offset 10,
    // block 2 has type 3 and 3 bytes at 10 + 5 = 15. The last field is written as 0 in both.
    const Bytes directory = {1, 0, 0, 0, 2, 0, 5, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0,
                             2, 0, 0, 0, 3, 0, 3, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin() + kSaveHeaderSize, file.begin() + kSaveHeaderSize + 36), directory);
    // The escapes are octal, so \11 and \10 are the bytes 9 and 8 of the pool block.
    EXPECT_EQ(ToText(Bytes(file.begin() + 514, file.end())), std::string("tagsMODULE\1\2\3\4\5\11\10\7", 18));

    std::string title;
    // The file was saved as first.wsv; asking for it in capitals here and with a small "save"
    // below shows that letter case does not matter in lookups.
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\FIRST.WSV", title), kSavedGameOk);
    EXPECT_EQ(title, "Before the storm");

    // Read back: the header as written, the blocks made again on first use
    // and handed to one owner only.
    CSavedGameReader reader("save\\first.wsv");
    ASSERT_EQ(reader.GetResult(), kSavedGameOk);
    EXPECT_EQ(GetCurrentSavedGameReader(), &reader);
    EXPECT_STREQ(reader.GetHeader().mapFile, "MAPS\\Isle.wmp");
    EXPECT_EQ(reader.GetHeader().mapSize, 96);
    EXPECT_EQ(reader.GetSavedType(2), kSaveTypePoolBlock);
    EXPECT_EQ(reader.GetSavedType(3), 0);
    // The default call claims the object for its caller. A second claim of a raw block therefore
    // gets null, while passing false still hands out the pointer without claiming it. The claimed
    // block belongs to the test, which releases it with std::free after the last comparison.
    auto* restored = static_cast<std::uint8_t*>(reader.GetSavedObject(1));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::memcmp(restored, block, sizeof block), 0);
    EXPECT_EQ(reader.GetSavedObject(1), nullptr);
    EXPECT_EQ(reader.GetSavedObject(1, false), restored);
    std::free(restored);
    // Fetched without a claim, so the block stays with the reader and counts as unowned. The test
    // must not free it; FreeUnowned does that at the end.
    auto* pooled = static_cast<std::uint8_t*>(reader.GetSavedObject(2, false));
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled[2], 7);
    EXPECT_EQ(reader.GetUnownedCount(), 1u);
    EXPECT_EQ(reader.GetSavedObject(0), nullptr);
    EXPECT_EQ(reader.GetSavedObject(99), nullptr);
    CSavedGameCursor& modules = reader.Modules();
    // The module cursor ends where the first chunk begins: 10 bytes remain, not the 18 of the
    // whole data area.
    EXPECT_EQ(modules.Remaining(), 10u);
    std::uint32_t tag = 0;
    ASSERT_TRUE(modules.PeekU32(&tag));
    EXPECT_EQ(tag, LoadLE32("tags"));
    // The record that only a reference took goes with the reader's clean-up.
    reader.FreeUnowned();
    EXPECT_EQ(reader.GetUnownedCount(), 0u);
}

TEST_F(SavedGameFileTest, BuffersGrowInSteps) {
    CSaveBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 0u);
    // A recognisable fill byte, so that the checks on the contents can tell old bytes that
    // survived a growth from fresh memory.
    const Bytes step(kSaveBufferStep, 0x5A);
    ASSERT_TRUE(buffer.Append(step.data(), 1));
    EXPECT_EQ(buffer.Capacity(), kSaveBufferStep);
    ASSERT_TRUE(buffer.Append(step.data(), kSaveBufferStep - 1));
    // A buffer filled to the last byte does not grow yet. The next step is taken when a byte
    // arrives that no longer fits, as the following append shows.
    EXPECT_EQ(buffer.Capacity(), kSaveBufferStep);
    ASSERT_TRUE(buffer.Append("!", 1));
    EXPECT_EQ(buffer.Capacity(), 2 * kSaveBufferStep);
    // A length that is a whole number of steps takes one step more.
    ASSERT_TRUE(buffer.Append(step.data(), kSaveBufferStep - 1));
    EXPECT_EQ(buffer.Size(), 2 * kSaveBufferStep);
    EXPECT_EQ(buffer.Capacity(), 2 * kSaveBufferStep);
    ASSERT_TRUE(buffer.Append("?", 1));
    EXPECT_EQ(buffer.Capacity(), 3 * kSaveBufferStep);
    EXPECT_EQ(buffer.Data()[kSaveBufferStep], '!');
    EXPECT_EQ(buffer.Data()[2 * kSaveBufferStep], '?');
    // The last byte of the first step was written before the buffer grew twice, so this shows that
    // growing carries the old contents over.
    EXPECT_EQ(buffer.Data()[kSaveBufferStep - 1], 0x5A);
    // More than the format's sizes hold is refused, keeping what was there.
    EXPECT_FALSE(buffer.Append(step.data(), std::size_t{0xFFFFFFFF}));
    // The refused length would push the total past 32 bits, and `step` holds far fewer bytes than
    // that, so the refusal has to come before anything is copied or the size is changed.
    EXPECT_EQ(buffer.Size(), 2 * kSaveBufferStep + 1);
}

TEST_F(SavedGameFileTest, ChunksRegisteredWhileLayingOutAreWrittenAndReferencesResolve) {
    // A ring of two links that refer to each other, and a chain of five of
    // which the module registers only the first.
    TLink a{1}, b{2};
    // The ring makes each of the two links refer to the other, so writing would not end if an
    // object already registered were given a new record.
    a.next = &b;
    b.next = &a;
    std::vector<TLink> chain(5);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        chain[i].name = 100 + static_cast<std::uint32_t>(i);
        chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    }
    {
        CSavedGameWriter writer("SAVE\\links.wsv", "links");
        // The module area holds nothing but two ids of four bytes each; the reader takes them back
        // in the same order to find the ring and the chain.
        WriteSaveU32(writer, writer.AddSaveChunk(&a, kLinkType));
        WriteSaveU32(writer, writer.AddSaveChunk(&chain[0], kLinkType));
        EXPECT_EQ(writer.GetChunkCount(), 2u);
        // Laying out walks a list that grows under it. Writing a (1) registers b as 3, writing
        // chain[0] (2) registers chain[1] as 4, writing b finds a under its old id 1, and the rest
        // of the chain takes 5, 6 and 7. A loop over the count taken at the start would stop after
        // two chunks.
        ASSERT_EQ(WriteSaveFile(writer, TSavedGameSession()), kSavedGameOk);
        EXPECT_EQ(writer.GetChunkCount(), 7u);
    }
    const Bytes file = SavedFile("links.wsv");
    const std::vector<TStoredRecord> records = ReadDirectory(file);
    ASSERT_EQ(records.size(), 7u);
    std::uint32_t offset = 8; // the module area: two ids
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].id, i + 1);
        EXPECT_EQ(records[i].type, kLinkType);
        // Four bytes for the name and four for the id of the next link, also in the last link of
        // the chain, where that id is 0.
        EXPECT_EQ(records[i].size, 8u);
        EXPECT_EQ(records[i].offset, offset);
        EXPECT_EQ(records[i].restored, 0u);
        offset += 8;
    }
    // The ring: a (1), chain[0] (2), then b (3) and the rest of the chain.
    EXPECT_EQ(LoadLE32(file.data() + DataOffset(file) + records[0].offset + 4), 3u);
    // The id of the next link stands behind the four-byte name, hence the + 4. Record 2 is b, and
    // its reference leads back to id 1, which is a.
    EXPECT_EQ(LoadLE32(file.data() + DataOffset(file) + records[2].offset + 4), 1u);

    CSavedGameReader reader("SAVE\\links.wsv");
    ASSERT_TRUE(reader.IsOpen());
    CSavedGameCursor& modules = reader.Modules();
    // Loads the whole ring with one call: loading a asks for b, and loading b asks for a, which is
    // still being loaded at that moment.
    auto* ring = static_cast<TLink*>(LoadSavedObject(modules, ReadSaveU32(modules), kLinkType));
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ring->next, nullptr);
    EXPECT_EQ(ring->name, 1u);
    EXPECT_EQ(ring->next->name, 2u);
    // The second lookup found the link already in its record.
    EXPECT_EQ(ring->next->next, ring);
    auto* first = static_cast<TLink*>(LoadSavedObject(modules, ReadSaveU32(modules), kLinkType));
    ASSERT_NE(first, nullptr);
    int length = 0;
    for (const TLink* link = first; link; link = link->next)
        EXPECT_EQ(link->name, 100u + length++);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(modules.Remaining(), 0u);
    // Shared objects are answered every time.
    EXPECT_EQ(reader.GetSavedObject(1), ring);
    EXPECT_EQ(reader.GetSavedObject(1), ring);
    // Deletes through the reader's list, which names each restored link once. Following `next`
    // instead would come round to a deleted link in the ring.
    for (void* link : reader.GetRestoredObjects(kLinkType))
        delete static_cast<TLink*>(link);
}

TEST_F(SavedGameFileTest, ADeepChainOfReferencesIsRefusedWithoutExhaustingTheStack) {
    // The first length is the longest chain that may still be restored; the second is well beyond
    // the limit. Both are saved without trouble, since the writer lays out chunks in a loop and
    // only loading nests.
    for (std::size_t length : {std::size_t{kMaxRestoreDepth}, std::size_t{5000}}) {
        SCOPED_TRACE(length);
        std::vector<TLink> chain(length);
        for (std::size_t i = 0; i + 1 < length; ++i)
            chain[i].next = &chain[i + 1];
        {
            CSavedGameWriter writer("SAVE\\deep.wsv", "deep");
            WriteSaveU32(writer, writer.AddSaveChunk(&chain[0], kLinkType));
            ASSERT_EQ(WriteSaveFile(writer, TSavedGameSession()), kSavedGameOk);
        }
        CSavedGameReader reader("SAVE\\deep.wsv");
        ASSERT_TRUE(reader.IsOpen());
        // One request for the head restores the chain by nested loads, so the depth reached equals
        // the number of links.
        void* head = reader.GetSavedObject(1);
        // Compares with the limit itself and not with the position in the loop, so the expectation
        // stays right if the constant is changed.
        if (length <= static_cast<std::size_t>(kMaxRestoreDepth)) {
            EXPECT_NE(head, nullptr);
            EXPECT_EQ(reader.GetRestoredObjects(kLinkType).size(), length);
            for (void* link : reader.GetRestoredObjects(kLinkType))
                delete static_cast<TLink*>(link);
        } else {
            // Every link made on the way was discarded again.
            EXPECT_EQ(head, nullptr);
            // The failed load passes from the deepest link back to the head, and each link on the
            // way is given up. An entry left in this list would be an object that nobody deletes.
            EXPECT_TRUE(reader.GetRestoredObjects(kLinkType).empty());
        }
    }
}

TEST_F(SavedGameFileTest, VersionAndMagicAreTestedInThatOrder) {
    {
        CSavedGameWriter writer("SAVE\\good.wsv", "good");
        // Four bytes of module data and no objects: a save with an empty directory is valid, so
        // the cases below differ from it in magic and version alone.
        writer.WriteSaveField("data", 4);
        ASSERT_EQ(WriteSaveFile(writer, TSavedGameSession()), kSavedGameOk);
    }
    const Bytes good = SavedFile("good.wsv");
    struct TCase {
        const char* label;
        std::uint32_t magic;
        std::uint32_t version;
        ESavedGameResult expected;
    };
    // The last case decides the order: with both fields wrong the answer is the version error, so
    // the version is looked at first.
    const TCase cases[] = {
        {"version 23 with the right magic", kSaveMagic, 23, kSavedGameBadVersion},
        {"version 25", kSaveMagic, 25, kSavedGameBadVersion},
        {"another magic", 0x74736177, 24, kSavedGameBadMagic},
        {"both wrong", 0, 23, kSavedGameBadVersion},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes bytes = good;
        // The magic occupies bytes 0 to 3 and the version bytes 4 to 7, the same places as in the
        // header built by hand above.
        StoreLE32(bytes.data(), c.magic);
        StoreLE32(bytes.data() + 4, c.version);
        WriteFile("bad.wsv", bytes);
        CSavedGameReader reader("SAVE\\bad.wsv");
        EXPECT_EQ(reader.GetResult(), c.expected);
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(GetCurrentSavedGameReader(), nullptr);
        // A reader that was refused keeps its result and LoadGame passes it on. It can be called
        // with a null session here because nothing gets loaded.
        EXPECT_EQ(LoadGame(reader, nullptr), c.expected);
    }
    // The load dialog's title only needs the magic.
    std::string title = "unchanged";
    Bytes bytes = good;
    StoreLE32(bytes.data() + 4, 23);
    WriteFile("old.wsv", bytes);
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\old.wsv", title), kSavedGameOk);
    EXPECT_EQ(title, "good");
    bytes[0] = 'x';
    WriteFile("old.wsv", bytes);
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\old.wsv", title), kSavedGameBadMagic);
    // 100 bytes end inside the title field, which runs from 8 to 264. That is reported as a file
    // error, not as a title cut short.
    WriteFile("short.wsv", Bytes(good.begin(), good.begin() + 100));
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\short.wsv", title), kSavedGameFileError);
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\missing.wsv", title), kSavedGameFileError);
    // Three failed reads lie between this check and the last success: a failure leaves the
    // caller's string as it was.
    EXPECT_EQ(title, "good");
    CSavedGameReader missing("SAVE\\missing.wsv");
    EXPECT_EQ(missing.GetResult(), kSavedGameFileError);
    EXPECT_NE(missing.GetFileError(), nullptr);
}

// Replacing a saved game: killed at every step of the write, the folder
// holds the earlier save or the new one, whole, and the next start leaves no
// other file (no ".bak", no ".tmp"); a step that fails (a full or read-only
// disk) keeps the earlier save and leaves nothing behind.
TEST_F(SavedGameFileTest, ReplacingASaveLeavesTheOldOrTheNewWhereverItStops) {
    TLink link{7};
    // The title is the one thing that differs between saves, so the old and the new file can be
    // told apart by their bytes while everything else stays equal.
    const auto save = [&](const char* title) {
        CSavedGameWriter writer("SAVE\\quick.wsv", title);
        writer.AddSaveChunk(&link, kOwnedLinkType);
        return WriteSaveFile(writer, TSavedGameSession());
    };
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Dir() + "Game/Save"))
            found.push_back(entry.path().filename().string());
        return found;
    };
    ASSERT_EQ(save("first"), kSavedGameOk);
    const Bytes first = SavedFile("quick.wsv");
    int steps = 0;
    Bytes second;
    {
        // With no fault set this run just counts the steps of one complete replacement. The count
        // sets the range of the loop below, so steps added to the write later are covered without
        // a change here.
        CWriteFaults count(CWriteFaults::EFault::None, -1);
        ASSERT_EQ(save("second"), kSavedGameOk);
        steps = count.Steps();
        second = SavedFile("quick.wsv");
    }
    // Guards the loop against running over too few steps, or none, and passing without having
    // tested anything.
    ASSERT_GE(steps, 3);
    ASSERT_NE(first, second);
    for (const CWriteFaults::EFault fault : {CWriteFaults::EFault::Kill, CWriteFaults::EFault::Fail}) {
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE(testing::Message()
                         << (fault == CWriteFaults::EFault::Kill ? "killed" : "failed") << " at step " << at);
            // Puts the first save back through the temporary folder and before the fault is armed,
            // so each round begins with a whole earlier file and this write does not use up a
            // step.
            WriteFile("quick.wsv", first);
            {
                CWriteFaults faults(fault, at);
                // The two faults come out differently. A failing step lets the save return a file
                // error and tidy up after itself; a kill throws out of the middle of it, so no
                // return value is checked and leftovers may remain.
                try {
                    EXPECT_EQ(save("second"), kSavedGameFileError);
                } catch (const TWriteKilled&) {
                    EXPECT_EQ(fault, CWriteFaults::EFault::Kill);
                }
                // Without this check a step that was not reached would count as a pass.
                EXPECT_TRUE(faults.Hit());
            }
            const Bytes found = SavedFile("quick.wsv");
            // Tested before the leftovers are cleared, so the file under its own name has to be
            // whole from the moment of the kill and does not depend on the clean-up.
            EXPECT_TRUE(found == first || found == second) << found.size() << " bytes";
            if (fault == CWriteFaults::EFault::Fail) {
                // A reported failure is held to a stricter rule than a kill: it must be the
                // earlier save, with the folder already clean before VfsRemoveWriteLeftovers runs.
                EXPECT_EQ(found, first);
                EXPECT_EQ(names(), std::vector<std::string>{"quick.wsv"});
            }
            // The load dialog never lists what a write left.
            for (const tagSaveListEntry& entry : ListSaveFiles(kListSavedGames))
                EXPECT_EQ(std::string(entry.fileName), "quick.wsv");
            VfsRemoveWriteLeftovers("SAVE\\");
            EXPECT_EQ(names(), std::vector<std::string>{"quick.wsv"});
        }
    }
}

TEST_F(SavedGameFileTest, AFailedSaveWritesNoFileAndKeepsTheEarlierOne) {
    TLink link{7};
    {
        CSavedGameWriter writer("SAVE\\slot.wsv", "first");
        writer.AddSaveChunk(&link, kOwnedLinkType);
        ASSERT_EQ(WriteSaveFile(writer, TSavedGameSession()), kSavedGameOk);
    }
    const Bytes first = SavedFile("slot.wsv");
    ASSERT_FALSE(first.empty());

    TSavedGameSession longName;
    // As many characters as kSaveNameSize leave no room for the zero that ends the text. The name
    // is refused and not shortened, unlike the title further down.
    longName.mapFile = std::string(kSaveNameSize, 'm');
    struct TCase {
        const char* label;
        std::uint16_t type;
        const TSavedGameSession* session;
        ESavedGameResult expected;
    };
    const TSavedGameSession plain;
    // The first three cases fail on the registered object: its save operation returns false, type
    // 250 was not registered, and a raw block came through AddSaveChunk, which takes no size. The
    // fourth uses a link that can be written, so the map name alone is at fault.
    const TCase cases[] = {
        {"an object that cannot be written", kUnwritableType, &plain, kSavedGameNotWritable},
        {"an object of a type nothing knows", 250, &plain, kSavedGameNotWritable},
        {"a raw block without its size", kSaveTypeRawBlock, &plain, kSavedGameNotWritable},
        {"a map name longer than its field", kOwnedLinkType, &longName, kSavedGameNotWritable},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CSavedGameWriter writer("SAVE\\slot.wsv", "second");
        writer.AddSaveChunk(&link, c.type);
        EXPECT_EQ(WriteSaveFile(writer, *c.session), c.expected);
        // The earlier file must match byte for byte, so a save that is refused has to stop before
        // it touches the file under that name.
        EXPECT_EQ(SavedFile("slot.wsv"), first);
        EXPECT_FALSE(tmp.Exists("Game/Save/slot.wsv.tmp"));
    }

    // A good save replaces the earlier one.
    {
        CSavedGameWriter writer("SAVE\\slot.wsv", "third");
        ASSERT_EQ(WriteSaveFile(writer, TSavedGameSession()), kSavedGameOk);
    }
    std::string title;
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\slot.wsv", title), kSavedGameOk);
    EXPECT_EQ(title, "third");
    EXPECT_FALSE(tmp.Exists("Game/Save/slot.wsv.bak"));
    // A title longer than the header's field is cut to fit.
    {
        CSavedGameWriter writer("SAVE\\slot.wsv", std::string(400, 't').c_str());
        ASSERT_EQ(WriteSaveFile(writer, TSavedGameSession()), kSavedGameOk);
    }
    EXPECT_EQ(ReadSaveGameTitle("SAVE\\slot.wsv", title), kSavedGameOk);
    EXPECT_EQ(title, std::string(kSaveTitleSize - 1, 't'));
}

TEST(SavedGameRulesTest, SavingIsAllowedOutsideNetworkGamesUnlessBlocked) {
    TSavedGameSession session;
    EXPECT_TRUE(CanSaveGame(session));
    session.networkGame = true;
    EXPECT_FALSE(CanSaveGame(session));
    // Cleared again so that the last check rests on saveBlocked alone; either condition is enough
    // by itself to forbid saving.
    session.networkGame = false;
    session.saveBlocked = true;
    EXPECT_FALSE(CanSaveGame(session));
}

// ---- Whole worlds ----

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44; // a building that holds 5
constexpr std::uint32_t kLandLayer = 1u << kCellLayerShift;

// A program that waits `ms` over and over: a while loop around a delay.
TProgram* LoopProgram(std::uint32_t ms) {
    // Command 1 is the loop and command 2 the delay inside it. Such a program has no end within a
    // test, so an object running it has a message waiting whenever the world is saved.
    TProgram* p = NewProgram(kProgMove, 2);
    TProgramCmd* loop = SetProgramCmd(p, 1, kCmdWhileLoop, 2, 2, 1, 1);
    loop->SetA(0);
    loop->SetB(0xFFFFFFFF);
    SetProgramCmd(p, 2, kCmdDelay, 1, 1, 2, 2)->SetA(ms);
    return p;
}

// What can be compared of a world.
struct TWorldState {
    // Keyed by handle, so two worlds are equal only if the same objects stand under the same
    // handles; an equal set of objects under other handles counts as a difference.
    std::map<TObjectHandle, std::uint32_t> checksums;
    std::vector<std::string> queue; // the scheduled messages in heap order
    std::uint32_t random = 0;
    std::uint32_t tick = 0; // of the lock-step session
    std::size_t commands = 0;

    // Compares member by member, so a member added to this struct takes part in the comparison
    // without further work.
    bool operator==(const TWorldState&) const = default;
};

class SavedGameTest : public CObjectWorldTest {
protected:
    // The base fixture comes first because it provides the map whose cells are changed below.
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_EQ(InitImages(), nullptr);
        ASSERT_TRUE(InitObjectHash());
        ASSERT_EQ(CreateGameClock(), 0);
        session.settings.fogOfWar = 0;
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= kLandLayer;
        // The picture that Animation() names in its creation records; it has to be in the image
        // cache before the first object is created.
        ASSERT_NE(AddTestPicture("anim", 2, 3, 5), nullptr);
        game.terrainSet = "winter";
        game.mapFile = "MAPS\\Fjord.wmp";
        game.mapSize = static_cast<std::uint16_t>(kTestMapSize);
        game.netSession = &net;
    }
    void TearDown() override {
        // The analysis is deleted here by hand while the base fixture's world still stands. With
        // none present this deletes null, which does nothing.
        delete GetLandAnalysis();
        CObjectWorldTest::TearDown();
        // The module table is shared by the whole program, and one test replaces an entry with one
        // that has no save function. Without the reset later tests would save files that lack that
        // chunk.
        ResetSavedGameModules();
        DoneProgramTables();
        DestroyObjectHash();
        InitImages();
        LoadTerrainDrawDefs(nullptr);
    }

    std::string Path(const char* name) const { return tmp.Dir() + "Save/" + name; }
    Bytes File(const char* name) const { return ToBytes(tmp.Read(std::string("Save/") + name)); }
    void WriteFile(const char* name, const Bytes& bytes) const {
        tmp.Write(std::string("Save/") + name, ToText(bytes));
    }

    // Saves the running game under `name`.
    ESavedGameResult Save(const char* name) {
        // SaveGame answers kSavedGameNoGame unless a game is marked as running. The flag is set
        // for this call alone, so the tests otherwise stay in the state without a running game.
        session.settings.gameRunning = 1;
        // A fixed title keeps two saves of the same world equal in every byte, which the tests
        // that save again after loading depend on.
        CSavedGameWriter writer(Path(name).c_str(), "A game in the middle");
        const ESavedGameResult result = SaveGame(writer, game);
        session.settings.gameRunning = 0;
        return result;
    }

    // The reader lives for this call only and is gone when the result returns, so whatever a test
    // checks afterwards has to stand without it.
    ESavedGameResult Load(const char* name, TNetSession* netSession) {
        CSavedGameReader reader(Path(name).c_str());
        return LoadGame(reader, netSession);
    }

    CWVisualObject* Animation(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint32_t loops) {
        // Positions are given in cells and turned into the record's units by 32 per cell, so cell
        // 5 becomes 160.
        tagAnimCreateData record;
        CreateObjData(record, static_cast<std::int16_t>(x * 32), static_cast<std::int16_t>(y * 32), "anim", 0,
                      loops, 7, 0, 0, 1, 0, 0, 0);
        CWVisualObject* made = CreateObject(kind, &record, kCreateScenarioObject);
        EXPECT_NE(made, nullptr) << kind;
        return made;
    }

    // A world of every kind of object that the core runs by itself, with
    // programs running and messages queued, the land analysed and commands
    // waiting in the lock-step session.
    void BuildWorld() {
        for (std::uint16_t kind : {kKindAnimation, kKindRallyFlag, kKindGroundObject, kKindGroundPatch})
            Animation(kind, static_cast<std::int16_t>(4 + kind % 7), 5, kAnimationLoopsForever);
        // Runs three times instead of for ever, so an animation with a finite number of loops is
        // among the objects saved.
        Animation(kKindAnimation, 30, 30, 3);

        tagFogRevealerCreateData revealer;
        MakeFogRevealerCreateData(revealer, 40, 40, 1, 1500, 5, 1);
        ASSERT_NE(CreateObject(kKindFogRevealer, &revealer, kCreateScenarioObject), nullptr);
        ASSERT_NE(Create(kKindCommandMove, 12, 40, 0), nullptr);
        ASSERT_NE(Create(kKindCommandAttack, 13, 40, 0), nullptr);

        CWVisualObject* castle = Create(kCastleKind, 20, 20, 1);
        // The list of contained objects must exist, since the last two units are put inside the
        // castle below.
        ASSERT_TRUE(castle && castle->containedObjects);
        castle->SetOwnerName("Camelot");
        for (int i = 0; i < 6; ++i) {
            // Alternates between kingdoms 1 and 2, the two that TakeWorldDown sets up again. The
            // units stand three cells apart in row 12, from x = 8 to x = 23.
            const auto kingdom = static_cast<std::uint8_t>(1 + i % 2);
            CWVisualObject* unit = Create(kUnitKind, static_cast<std::int16_t>(8 + 3 * i), 12, kingdom);
            ASSERT_NE(unit, nullptr);
            ObjectHash_Insert(static_cast<std::uint16_t>(unit->tileX),
                              static_cast<std::uint16_t>(unit->tileY), unit->GetHandle());
            // The delays run from 120 to 470 in steps of 70, so the units' messages come due at
            // different times and the queue has an order worth comparing.
            unit->SetProgram(LoopProgram(120 + 70 * static_cast<std::uint32_t>(i)), 4000);
            // Units 1, 2 and 3 carry one extra each: a name of their own, a spell effect and a
            // delayed command. That brings these optional parts into the saved file without giving
            // them to every unit.
            if (i == 1)
                unit->SetDisplayName("Lancelot");
            if (i == 2)
                unit->StartSpellEffect(3, 700, 0);
            if (i == 3)
                unit->PostDelayedCommand(9, 0xFFFFFFFF);
            if (i >= 4) {
                ASSERT_EQ(castle->TakeInside(unit), 1u);
            }
        }
        // The result is not kept: the constructor makes the analysis known to GetLandAnalysis,
        // through which it is later found and deleted.
        ASSERT_NE(new CLandAnalysis(), nullptr);
        const std::uint8_t packet[] = {6, 0, 42, 0, 1, 2};
        ASSERT_TRUE(net.ScheduleCommand(packet));
        // Runs the world in ten steps up to 500, past the longest delay of 470, so the programs
        // are saved in the middle of their loops and not at their start.
        for (std::uint32_t t = 50; t <= 500; t += 50)
            RunUntil(t);
        // Draws a number so that the random state has left its seed; a load that failed to restore
        // it could otherwise go unnoticed.
        GetGameRandom(0, 99, 1);
    }

    // Turns a queued message into text without addresses, which differ from one world to the next.
    // A target that is a world object is named by its handle, another target by its save type, and
    // no target as type 0.
    static std::string Describe(const TCmdThread& thread) {
        const auto* object = dynamic_cast<const CWVisualObject*>(thread.Object);
        // Large enough for the longest line: six numbers of up to ten digits with their spaces and
        // the word "object" take 73 characters with the final zero.
        char text[128];
        std::snprintf(text, sizeof text, "%u %u %u %u %u %s%u", thread.Sequence, thread.Time,
                      thread.MessageID, thread.State, thread.Params, object ? "object " : "type ",
                      object ? object->GetHandle() : (thread.Object ? thread.Object->GetSaveType() : 0));
        return text;
    }

    TWorldState Capture(const TNetSession& netSession) {
        TWorldState state;
        // Handle 0 is no object. The second condition ends the loop if the highest handle is the
        // largest value of its type, where the increment wraps round to 0 and the first condition
        // would hold for ever.
        for (TObjectHandle h = 1; h <= GetHighestHandleInUse() && h != 0; ++h)
            if (CWVisualObject* object = GetObjectByHandle(h))
                state.checksums[h] = object->GetSyncChecksum();
        // Heap records count from 1. Taking them in storage order compares the shape of the heap
        // as well as the messages in it.
        for (std::uint32_t i = 1; i <= Manager().GetCount(); ++i)
            state.queue.push_back(Describe(*Manager().GetHeapRecord(i)));
        state.random = GetGameRandomState();
        state.tick = netSession.GetCurrentTick();
        state.commands = netSession.GetCommandCount();
        return state;
    }

    // Takes the world down to what a game holds before a saved game is loaded
    // into it; the map's cells stay (the session's own chunk carries them).
    void TakeWorldDown() {
        // Objects go first, while the kingdoms, the clock and the thread manager that they may
        // refer to still exist. Each of those is then replaced by a fresh one, because a load
        // starts from an empty game and not from one that lacks these parts.
        DeleteAllObjects();
        ResetKingdoms();
        AddKingdom(1);
        AddKingdom(2);
        FreeTickSources();
        DestroyGameClock();
        ASSERT_EQ(CreateGameClock(), 0);
        DestroyThreadManager();
        ASSERT_EQ(CreateThreadManager(), 0);
        ASSERT_TRUE(InitObjectHash());
        delete GetLandAnalysis();
        InitGameRandom();
    }

    // The definitions as chunks 'clas' and 'objd' hold them.
    static Bytes DefinitionBytes() {
        // Saves the definitions to memory, so that two states of them can be compared as plain
        // bytes without naming their fields.
        CByteSaveWriter writer;
        EXPECT_EQ(SaveClasses(writer), kSaveOk);
        EXPECT_EQ(SaveObjectDefs(writer), kSaveOk);
        return writer.out;
    }

    // A copy, not a view: tests take it at the time of the save and put it back after
    // TakeWorldDown, so the load meets the map as it was when the file was written.
    std::vector<TMapCell> MapCells() const {
        return std::vector<TMapCell>(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
    }
    static void SetMapCells(const std::vector<TMapCell>& cells) {
        // Expects as many cells as the map has, which holds for a vector made by MapCells().
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
    }

    // No object stands in the table or on the map, no message is queued and
    // the position hash is empty.
    static void ExpectNoObjects() {
        int objects = 0;
        // The counter is wider than a handle and is converted at each lookup, so the loop ends
        // even if the table is as large as the range of handles.
        for (std::uint32_t h = 0; h < kObjectTableSize; ++h)
            if (GetObjectByHandle(static_cast<TObjectHandle>(h)))
                ++objects;
        // The lists of the map blocks are walked separately, which catches an object that has left
        // the table but still hangs in a block. One found in both places counts twice; that is
        // harmless, as the expected number is zero.
        for (int b = 0; b < GetMapBlockCount(); ++b)
            for (CWVisualObject* o = GetMapBlock(b)->head; o; o = o->blockNext)
                ++objects;
        EXPECT_EQ(objects, 0);
        ASSERT_NE(GetThreadManager(), nullptr);
        EXPECT_EQ(GetThreadManager()->GetCount(), 0u);
        EXPECT_EQ(GetObjectHashCount(), 0u);
    }

    // Nothing of a game is left after a failed load: no object or message,
    // no clock, land analysis or kingdom, an empty position hash, the random
    // sequence at its start.
    static void ExpectNoGame() {
        ExpectNoObjects();
        EXPECT_EQ(GetGameClock(), nullptr);
        EXPECT_EQ(GetLandAnalysis(), nullptr);
        EXPECT_EQ(GetKingdom(1), nullptr);
        EXPECT_EQ(GetGameRandomState(), kGameRandomSeed);
    }

    CTempFolder tmp;
    TSavedGameSession game;
    TNetSession net{tagNetSessionSetup{0, 2, 0x1234, 0x3}, 100, nullptr};
};

TEST_F(SavedGameTest, AWorldSavedToAFileLoadsIntoAnEmptyGameAndSavesTheSameBytes) {
    BuildWorld();
    const TWorldState before = Capture(net);
    // Makes sure that the comparison after loading covers a well-filled queue; an almost empty one
    // would match too easily.
    ASSERT_GT(before.queue.size(), 8u);
    ASSERT_EQ(Save("world.wsv"), kSavedGameOk);
    const Bytes saved = File("world.wsv");
    const std::vector<TMapCell> cells = MapCells();

    // The module chunks stand in order at the start of the data area.
    const std::size_t data = DataOffset(saved);
    // Tags are stored with their last letter first: 'clas' stands in the file as "salc" and 'rand'
    // as "dnar". Each search starts where the previous tag was found, so a chunk out of order is
    // missed and the test fails.
    std::vector<std::string> tags;
    std::size_t at = data;
    for (const char* tag :
         {"salc", "djbo", "jbow", "gnik", "vetn", "dnif", "mmoc", "kclc", "dnal", "drht", "dnar"}) {
        const std::size_t found = ToText(saved).find(tag, at);
        ASSERT_NE(found, std::string::npos) << tag;
        at = found;
    }
    // The search alone would accept bytes before the first tag; this pins 'clas' to the very start
    // of the data area.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + data), 4), "salc");
    // Every kind of record the core writes is in the directory.
    std::map<std::uint16_t, int> types;
    for (const TStoredRecord& record : ReadDirectory(saved))
        ++types[record.type];
    for (std::uint16_t type : {kSaveTypeObjList, kSaveTypeProgram, kSaveTypeDrawRecord, kSaveTypeThreadRecord,
                               kSaveTypeThreadManager, kSaveTypeGameObject, kSaveTypeTreasury,
                               kSaveTypeGameClock, kSaveTypeLandAnalysis})
        EXPECT_GT(types[type], 0) << type;

    TakeWorldDown();
    SetMapCells(cells);
    // Built with session id 0, so the 0x1234 checked after the load can only have come from the
    // file.
    TNetSession other{tagNetSessionSetup{0, 2, 0, 0x3}, 100, nullptr};
    ASSERT_EQ(Load("world.wsv", &other), kSavedGameOk);
    EXPECT_EQ(Capture(other), before);
    EXPECT_EQ(other.GetSessionId(), 0x1234u);
    EXPECT_NE(GetLandAnalysis(), nullptr);

    // The session that was loaded has to be the one saved, as it holds the restored tick and
    // waiting commands.
    game.netSession = &other;
    ASSERT_EQ(Save("again.wsv"), kSavedGameOk);
    // Stricter than comparing captured states: chunk ids, their order and every stored field must
    // come out as before, including those that no checksum covers.
    EXPECT_TRUE(File("again.wsv") == saved) << "the loaded game saves other bytes";
}

TEST_F(SavedGameTest, SavingWithoutAGameWritesNothing) {
    BuildWorld();
    // Calls SaveGame directly and not through Save(), which would mark a game as running.
    CSavedGameWriter writer(Path("none.wsv").c_str(), "none");
    EXPECT_EQ(SaveGame(writer, game), kSavedGameNoGame);
    EXPECT_FALSE(tmp.Exists("Save/none.wsv"));
    // The refusal comes before the first module writes to the buffer, so the writer is left empty
    // as well.
    EXPECT_EQ(writer.GetData().Size(), 0u);
}

TEST_F(SavedGameTest, ASaveWithoutTheRandomChunkStartsTheSequenceAgain) {
    BuildWorld();
    ASSERT_NE(GetGameRandomState(), kGameRandomSeed);
    TSavedGameModule random = GetSavedGameModule(kSavedGameModuleCount - 1);
    // Checks that the last module really is 'rand' before it is changed, so a new module at the
    // end of the table stops the test here.
    ASSERT_EQ(random.tag, MakeChunkTag("rand"));
    // A module without a save function is left out of the file, tag and all, which imitates a save
    // that has no such chunk.
    random.save = nullptr;
    ASSERT_TRUE(SetSavedGameModule(random));
    ASSERT_EQ(Save("old.wsv"), kSavedGameOk);
    const Bytes saved = File("old.wsv");
    EXPECT_EQ(ToText(saved).find("dnar"), std::string::npos);
    const std::vector<TMapCell> cells = MapCells();
    GetGameRandom(0, 9, 2);
    TakeWorldDown();
    SetMapCells(cells);
    // The missing chunk is not an error: the load succeeds and the random state stands at its
    // seed.
    ASSERT_EQ(Load("old.wsv", &net), kSavedGameOk);
    EXPECT_EQ(GetGameRandomState(), kGameRandomSeed);
}

TEST_F(SavedGameTest, CorruptAndTruncatedFilesAreRefusedWithNoGameLeft) {
    BuildWorld();
    ASSERT_EQ(Save("good.wsv"), kSavedGameOk);
    const Bytes good = File("good.wsv");
    const std::vector<TMapCell> cells = MapCells();
    const std::vector<TStoredRecord> records = ReadDirectory(good);
    const std::size_t data = DataOffset(good);
    const std::uint32_t dataSize = LoadLE32(good.data() + 470);
    // Gives the file position of a directory record. The cases add the place of a field to it: 0
    // for the id, 4 for the type, 6 for the size and 10 for the offset.
    auto recordAt = [](std::size_t index) { return kSaveHeaderSize + index * kSaveChunkRecordSize; };
    auto firstOfType = [&](std::uint16_t type) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].type == type)
                return i;
        ADD_FAILURE() << "no record of type " << type;
        return std::size_t{0};
    };
    const std::size_t object = firstOfType(kSaveTypeGameObject);
    const std::size_t manager = firstOfType(kSaveTypeThreadManager);
    // Searched from the data area on, so that the tag cannot be matched by bytes of the header or
    // the directory.
    const std::size_t worldTag = ToText(good).find("jbow", data);
    ASSERT_NE(worldTag, std::string::npos);

    // The definitions in play now differ from the saved ones: a load that
    // fails must not leave the saved ones behind.
    g_pObjDef[0].created += 3;

    struct TCase {
        const char* label;
        std::function<void(Bytes&)> spoil;
        ESavedGameResult expected;
    };
    // The cases fall into two groups. Those expecting kSavedGameBadLayout contradict the header or
    // the directory and are refused before loading starts; those expecting kSavedGameBadChunk have
    // a consistent layout and fail while the modules and objects are being read, after the current
    // game has been given up.
    const TCase cases[] = {
        {"shorter than a header", [](Bytes& b) { b.resize(kSaveHeaderSize - 1); }, kSavedGameBadLayout},
        {"cut inside the data area", [](Bytes& b) { b.pop_back(); }, kSavedGameBadLayout},
        {"cut inside the directory", [&](Bytes& b) { b.resize(recordAt(3) + 5); }, kSavedGameBadLayout},
        {"a directory elsewhere", [](Bytes& b) { StoreLE32(b.data() + 458, 0); }, kSavedGameBadLayout},
        {"a count the file cannot hold", [](Bytes& b) { StoreLE32(b.data() + 462, 0xFFFFFFFF); },
         kSavedGameBadLayout},
        {"one record more than the data offset says",
         [&](Bytes& b) { StoreLE32(b.data() + 462, static_cast<std::uint32_t>(records.size() + 1)); },
         kSavedGameBadLayout},
        {"a data offset inside the directory",
         [&](Bytes& b) { StoreLE32(b.data() + 466, LoadLE32(b.data() + 466) - 18); }, kSavedGameBadLayout},
        {"a data size past the file", [&](Bytes& b) { StoreLE32(b.data() + 470, dataSize + 1); },
         kSavedGameBadLayout},
        {"a chunk past the data area",
         [&](Bytes& b) { StoreLE32(b.data() + recordAt(object) + 10, dataSize); }, kSavedGameBadLayout},
        {"a chunk whose end wraps round",
         [&](Bytes& b) {
             // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks like an end well inside the
             // data area. A bounds check that simply adds the two would let this chunk through.
             StoreLE32(b.data() + recordAt(object) + 6, 0xFFFFFFF0);
             StoreLE32(b.data() + recordAt(object) + 10, 0x20);
         },
         kSavedGameBadLayout},
        {"id 0", [&](Bytes& b) { StoreLE32(b.data() + recordAt(object), 0); }, kSavedGameBadLayout},
        {"an id used twice",
         [&](Bytes& b) { StoreLE32(b.data() + recordAt(object), LoadLE32(b.data() + recordAt(manager))); },
         kSavedGameBadLayout},
        {"a module tag that no module has", [&](Bytes& b) { b[worldTag] = 'x'; }, kSavedGameBadChunk},
        {"an object chunk that begins inside the modules",
         [&](Bytes& b) {
             // Four bytes at offset 100 lie inside the data area, so the layout passes. They
             // overlap the module chunks, however, where no object may begin, and that shows up
             // during loading.
             StoreLE32(b.data() + recordAt(object) + 6, 4);
             StoreLE32(b.data() + recordAt(object) + 10, 100);
         },
         kSavedGameBadChunk},
        {"a game object of kingdom 12", [&](Bytes& b) { b[data + records[object].offset + 36] = 12; },
         kSavedGameBadChunk},
        {"a game object under a type nothing makes",
         [&](Bytes& b) { StoreLE16(b.data() + recordAt(object) + 4, 99); }, kSavedGameBadChunk},
        {"a game object cut short", [&](Bytes& b) { StoreLE32(b.data() + recordAt(object) + 6, 40); },
         kSavedGameBadChunk},
        {"a message queue with no growth",
         [&](Bytes& b) { StoreLE16(b.data() + data + records[manager].offset + 4, 0); }, kSavedGameBadChunk},
        {"a message queue out of heap order",
         [&](Bytes& b) {
             // The first queued record, the heap's root, comes due last.
             const std::uint32_t rootId = LoadLE32(b.data() + data + records[manager].offset + 10);
             // The manager's chunk stores the ids of its records and the first of them is the
             // root. The record's due time stands 4 bytes into its own chunk; setting it to
             // 0x7FFFFFFF makes the root later than the messages below it, which breaks the heap's
             // order.
             for (const TStoredRecord& r : records)
                 if (r.id == rootId)
                     StoreLE32(b.data() + data + r.offset + 4, 0x7FFFFFFF);
         },
         kSavedGameBadChunk},
        {"queued messages that the queue does not hold",
         [&](Bytes& b) { StoreLE16(b.data() + data + records[manager].offset, 0); }, kSavedGameBadChunk},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes bytes = good;
        c.spoil(bytes);
        WriteFile("bad.wsv", bytes);
        // Needed in every round: a case that fails during loading leaves no clock and no kingdoms,
        // and the next one has to start from an empty but complete game.
        TakeWorldDown();
        SetMapCells(cells);
        // Taken directly before the load. These definitions include the changed count and so
        // differ from those in the file, which makes it visible if a failed load leaves the saved
        // ones in place.
        const Bytes definitions = DefinitionBytes();
        EXPECT_EQ(Load("bad.wsv", &net), c.expected);
        if (c.expected == kSavedGameBadLayout) {
            // Refused before anything was read: the empty game is as it was.
            ExpectNoObjects();
            EXPECT_NE(GetGameClock(), nullptr);
            EXPECT_NE(GetKingdom(1), nullptr);
        } else {
            ExpectNoGame();
        }
        EXPECT_TRUE(DefinitionBytes() == definitions);
    }

    // The good file still loads whole, with the definitions it holds.
    TakeWorldDown();
    SetMapCells(cells);
    const Bytes definitions = DefinitionBytes();
    ASSERT_EQ(Load("good.wsv", &net), kSavedGameOk);
    // The counterpart to the check in the loop: a load that succeeds does replace the definitions,
    // which also proves that the two sets differ.
    EXPECT_FALSE(DefinitionBytes() == definitions);
    EXPECT_NE(GetGameClock(), nullptr);
    ASSERT_EQ(Save("again.wsv"), kSavedGameOk);
    EXPECT_TRUE(File("again.wsv") == good);
}

TEST_F(SavedGameTest, TheSessionChunkNeedsASessionToGoTo) {
    BuildWorld();
    ASSERT_EQ(Save("net.wsv"), kSavedGameOk);
    const std::vector<TMapCell> cells = MapCells();
    TakeWorldDown();
    SetMapCells(cells);
    // The file holds the session's chunk, and with nowhere to put it the load fails as a whole
    // instead of skipping it; the game is then cleared as after a spoiled chunk.
    EXPECT_EQ(Load("net.wsv", nullptr), kSavedGameBadChunk);
    ExpectNoGame();

    // A game saved without a session holds no chunk 'ntev'.
    TakeWorldDown();
    SetMapCells(cells);
    // The failed load left no game to save, so the same file is loaded again, this time with a
    // session, before it is saved without one.
    ASSERT_EQ(Load("net.wsv", &net), kSavedGameOk);
    game.netSession = nullptr;
    ASSERT_EQ(Save("alone.wsv"), kSavedGameOk);
    EXPECT_EQ(ToText(File("alone.wsv")).find("vetn"), std::string::npos);
    TakeWorldDown();
    SetMapCells(cells);
    // Without the chunk a null session is accepted, so it is the chunk in the file that calls for
    // a session and not LoadGame itself.
    EXPECT_EQ(Load("alone.wsv", nullptr), kSavedGameOk);
}

} // namespace
