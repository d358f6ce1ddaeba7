// The object core's chunks 'thrd', 'comm' and 'clck' through the test save
// registry: byte layouts, round trips that go on exactly as the saved game
// would have, and bad chunks that are refused without changing the state.
#include "game/objects/core/GameClock.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "tests/support/ObjectCoreTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Cuts each number to its low byte, so characters and hex values can stand in one expected list.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Copies the range out for comparison. The range must lie within the stream, as the iterators
// aren't checked.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                std::size_t size) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

// A chunk of a save type in a stream: its offset and size.
struct TChunk {
    std::size_t offset = 0;
    std::size_t size = 0;
};
// Finds chunk number n of the type, counted from 0. A missing chunk is reported but doesn't stop
// the test.
TChunk Chunk(const std::vector<std::uint8_t>& bytes, std::uint16_t type, std::size_t n = 0) {
    TChunk chunk;
    EXPECT_TRUE(FindTestSaveChunk(bytes, type, n, &chunk.offset, &chunk.size)) << "no chunk of type " << type;
    return chunk;
}

// One pending record as the test sees it.
struct TQueued {
    std::uint32_t sequence, time;
    std::uint16_t id, state;
    // The receiver is a number and not a pointer, because a load creates new objects at other
    // addresses and the queues before and after must still compare equal.
    std::uint32_t params, receiver;
    bool operator==(const TQueued&) const = default;
};

class CoreSaveTest : public CObjectCoreTest {
protected:
    // Writes sources, clock and threads in this order and stops at the first failure. LoadAll must
    // read in the same order, since each reader expects its own tag next and answers kLoadWrongTag
    // to another.
    static bool SaveAll(CSaveWriter& w) {
        return SaveTickSources(w) == kSaveOk && SaveGameClock(w) == kSaveOk &&
               SaveThreadManager(w) == kSaveOk;
    }
    // Returns nothing because the ASSERT macros can only be used in a void function; a failed load
    // is recorded with the test framework.
    static void LoadAll(CSaveReader& r) {
        ASSERT_EQ(LoadTickSources(r), kLoadOk);
        ASSERT_EQ(LoadGameClock(r), kLoadOk);
        ASSERT_EQ(LoadThreadManager(r), kLoadOk);
    }
    // The heap in array order, with receivers by test name (0 for none).
    std::vector<TQueued> Queue() {
        std::vector<TQueued> queue;
        // Heap records are numbered from 1, so the loop includes GetCount() itself.
        for (std::uint32_t i = 1; i <= Manager().GetCount(); ++i) {
            const TCmdThread* t = Manager().GetHeapRecord(i);
            // The numbers can't collide: test objects are named 1 to 5, the clock is 1000, and a
            // source is 2000 plus its period, such as 2250 for the period 250.
            std::uint32_t receiver = 0;
            if (t->MessageID == 0)
                receiver = 0; // a cancelled record keeps no receiver through a save
            else if (t->Object == GetGameClock())
                receiver = 1000;
            else if (t->Object && t->Object->GetSaveType() == kSaveTypeTickSource)
                receiver = 2000 + static_cast<CTickSource*>(t->Object)->GetPeriod();
            else if (t->Object)
                receiver = static_cast<CTestTimedObject*>(t->Object)->name;
            queue.push_back({t->Sequence, t->Time, t->MessageID, t->State, t->Params, receiver});
        }
        return queue;
    }
    // A small world: repeating, one-shot, traced and cancelled messages,
    // messages due at the same time, two tick sources and the clock.
    void BuildWorld() {
        session.settings.dayNight = 1;
        // Each object gets its own kind (101 to 105) and handle (3 to 15), so mixed up objects
        // would show after a load.
        for (std::uint32_t name = 1; name <= 5; ++name) {
            CTestTimedObject* o = NewTestObject(name);
            o->SetKind(static_cast<std::uint16_t>(100 + name));
            o->SetHandle(static_cast<std::uint16_t>(name * 3));
        }
        FindTestObject(1)->delay = 70;
        FindTestObject(4)->delay = 130;
        // The arguments are the receiver, the delay from the current game time, the message id,
        // the state and the parameters.
        Manager().PostMessage(FindTestObject(1), 10, 1, 11, 111);
        Manager().PostMessage(FindTestObject(2), 500, 2, 0, 0);
        // This message and the one to object 5 are both due at 1500, so the time alone can't order
        // them. Saved at 1000, both are still queued, as is the cancelled one for 2000, while the
        // message for 500 has already been delivered.
        Manager().PostMessage(FindTestObject(2), 1500, 3, 0, 0);
        Manager().CancelThread(nullptr, Manager().PostMessage(FindTestObject(3), 2000, 4, 0, 0));
        Manager().PostMessage(FindTestObject(4), 20, 0x4001, 1, 2);
        Manager().PostMessage(FindTestObject(5), 1500, 5, 0, 0);
        // The second argument picks the kind of source: 0 is a free one and 1 an aligned one, each
        // kept in its own table. Asking again for the same period and kind gives the same source,
        // so this one ends up with two subscribers.
        GetTickSource(100, 0)->Subscribe(FindTestObject(1), 6, 0, 0);
        GetTickSource(100, 0)->Subscribe(FindTestObject(2), 7, 0, 0);
        GetTickSource(250, 1)->Subscribe(FindTestObject(5), 0x4002, 3, 4);
        ASSERT_EQ(CreateGameClock(), 0);
    }
    // Runs frame by frame (every 40 ms) and gives what was delivered.
    std::vector<TTestDelivery> RunFrames(std::uint32_t from, std::uint32_t to) {
        // Drops the deliveries of earlier runs, so the result covers this range only. Both ends
        // are included: 0 to 1000 is 26 frames, and the next run has to start at 1040 to repeat
        // none.
        TestDeliveries().clear();
        for (std::uint32_t t = from; t <= to; t += 40)
            RunUntil(t);
        return TestDeliveries();
    }
};

TEST_F(CoreSaveTest, TheThreadChunksAreWrittenFieldByField) {
    CTestTimedObject* a = NewTestObject(7);
    a->SetKind(0x0102);
    a->SetHandle(0x0304);
    a->SetFlags(0x05060708);
    a->delay = 9;
    // A record stores its due time and not its delay: 0x100 plus 0x20 is 0x120, written as the
    // bytes 0x20, 0x01. The cancelled message gets 0x130 in the same way.
    session.SetGameTime(0x100);
    Manager().PostMessage(a, 0x20, 0x4003, 0x0A0B, 0x0C0D0E0F);
    Manager().CancelThread(a, Manager().PostMessage(a, 0x30, 2, 0, 0));

    const std::vector<std::uint8_t> bytes =
        SaveBytes([](CSaveWriter& w) { return SaveThreadManager(w) == kSaveOk; });
    // The module chunk: the tag as the bytes "drht" and the manager's id.
    const std::size_t data = GetTestSaveDataOffset(bytes);
    EXPECT_EQ(Slice(bytes, data, 8), Bytes({'d', 'r', 'h', 't', 1, 0, 0, 0}));
    // Manager, two records and one object: the cancelled record's receiver is
    // not registered.
    EXPECT_EQ(bytes[0], 4);

    // Eighteen bytes: count 2, capacity 1024 and growth step 1024 in 16 bits each, next sequence 2
    // in 32 bits, then the ids of the records in heap order. The manager has id 1, so the records
    // are 2 and 3. The spoiling tests below rely on these offsets.
    const TChunk manager = Chunk(bytes, kSaveTypeThreadManager);
    EXPECT_EQ(Slice(bytes, manager.offset, manager.size),
              Bytes({2, 0, 0x00, 0x04, 0x00, 0x04, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    // Sequence 0, time 0x120, id 0x4003, state 0x0A0B, parameters 0x0C0D0E0F, then the object id 4
    // twice. The second one, at offset 20, is the receiver.
    const TChunk live = Chunk(bytes, kSaveTypeThreadRecord, 0);
    EXPECT_EQ(Slice(bytes, live.offset, live.size),
              Bytes({0,    0,    0,    0,    0x20, 0x01, 0, 0, 0x03, 0x40, 0x0B, 0x0A,
                     0x0F, 0x0E, 0x0D, 0x0C, 4,    0,    0, 0, 4,    0,    0,    0}));
    // Cancelling clears the message id but leaves the record in the heap, so its sequence 1 and
    // time 0x130 are still written. All other fields are 0.
    const TChunk cancelled = Chunk(bytes, kSaveTypeThreadRecord, 1);
    EXPECT_EQ(Slice(bytes, cancelled.offset, cancelled.size),
              Bytes({1, 0, 0, 0, 0x30, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Kind, handle, flags, name and delay, low byte first. The test values use a different digit
    // for each byte, so a swapped order would show.
    const TChunk object = Chunk(bytes, kTestTimedObjectSaveType);
    EXPECT_EQ(Slice(bytes, object.offset, object.size),
              Bytes({0x02, 0x01, 0x04, 0x03, 0x08, 0x07, 0x06, 0x05, 7, 0, 0, 0, 9, 0, 0, 0, 0, 0}));
}

TEST_F(CoreSaveTest, TheSourceAndClockChunksAreWrittenFieldByField) {
    ASSERT_EQ(CreateGameClock(), 0);
    CTickSource* source = GetTickSource(2000, 0);
    source->Subscribe(NewTestObject(1), 0x11, 0x22, 0x33);
    const std::vector<std::uint8_t> bytes = SaveBytes(
        [](CSaveWriter& w) { return SaveGameClock(w) == kSaveOk && SaveTickSources(w) == kSaveOk; });
    // Here the clock is written before the sources. Its module data takes 8 bytes, a tag and an
    // id, so the sources' tag starts at data + 8 and their tables at data + 12.
    const std::size_t data = GetTestSaveDataOffset(bytes);
    EXPECT_EQ(Slice(bytes, data, 8), Bytes({'k', 'c', 'l', 'c', 1, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, data + 8, 4), Bytes({'m', 'm', 'o', 'c'}));
    // 2001 aligned entries, then the free table, whose last entry is the source.
    const std::size_t free2000 = data + 12 + 4 * (2001 + 2000);
    EXPECT_EQ(Slice(bytes, free2000, 4), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, data + 12, 4), Bytes({0, 0, 0, 0}));

    // After eight zero bytes come three 32-bit numbers: the step 200 at offset 8, then 1800
    // (0x0708) and 3750 (0x0EA6).
    const TChunk clock = Chunk(bytes, kSaveTypeGameClock);
    EXPECT_EQ(Slice(bytes, clock.offset, clock.size),
              Bytes({0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0x08, 0x07, 0, 0, 0xA6, 0x0E, 0, 0}));
    // A marker of 1 at offset 20 announces a subscription, which has the layout of a thread record
    // and names object 3 as its receiver. The marker 0 at the end says that no more follow.
    const TChunk chunk = Chunk(bytes, kSaveTypeTickSource);
    EXPECT_EQ(Slice(bytes, chunk.offset, chunk.size),
              Bytes({0, 0, 0, 0, 0,    0,    0, 0, // base fields
                     0, 0, 0, 0, 0xD0, 0x07, 0, 0, // free, period 2000
                     0, 0, 0, 0,                   // last tick
                     1, 0,                         // a subscription
                     0, 0, 0, 0, 0,    0,    0, 0, 0x11, 0, 0x22, 0, 0x33, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, //
                     0, 0}));
}

// Saves at 1000, lets the running game go on to 20000 as the reference, then loads the save into
// an empty core and plays the same frames. Deliveries, trace and clock step must all agree.
TEST_F(CoreSaveTest, ALoadedGameGoesOnAsTheSavedOneWould) {
    BuildWorld();
    RunFrames(0, 1000);
    const std::vector<TQueued> queued = Queue();
    const std::uint32_t nextSequence = Manager().GetNextSequence();
    const std::vector<std::uint8_t> bytes = SaveBytes(SaveAll);

    // The trace is cleared before each of the two runs, so both hold only what happened from 1040
    // on.
    session.trace.clear();
    const std::vector<TTestDelivery> expected = RunFrames(1040, 20000);
    const std::vector<TSyncThreadRecord> expectedTrace = session.trace;
    const std::uint32_t expectedStep = GetGameClock()->GetStep();
    // Makes sure that the reference run was busy; two nearly empty lists would agree without
    // proving much.
    ASSERT_GT(expected.size(), 500u);

    // Drops the played-on state, so everything compared below has to come from the saved bytes.
    ResetCore();
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    LoadAll(load.Modules());
    EXPECT_EQ(Queue(), queued);
    EXPECT_EQ(Manager().GetNextSequence(), nextSequence);
    EXPECT_EQ(GetTickSource(100, 0)->GetSubscriberCount(), 2u);
    // The last frame before the save was at 1000, which is itself a multiple of 250, so that is
    // the aligned source's last tick.
    EXPECT_EQ(GetTickSource(250, 1)->GetLastTick(), 1000u);
    EXPECT_EQ(FindTestObject(1)->GetSubscriptionCount(), 1u);
    EXPECT_EQ(FindTestObject(3), nullptr); // only its cancelled record referred to it

    session.trace.clear();
    const std::vector<TTestDelivery> actual = RunFrames(1040, 20000);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(GetGameClock()->GetStep(), expectedStep);
    ASSERT_EQ(session.trace.size(), expectedTrace.size());
    for (std::size_t i = 0; i < expectedTrace.size(); ++i) {
        // Compares the stored form of the records and not the structs in memory, where padding
        // could differ.
        std::uint8_t a[kSyncThreadRecordSize], b[kSyncThreadRecordSize];
        StoreSyncThreadRecord(expectedTrace[i], a);
        StoreSyncThreadRecord(session.trace[i], b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << i;
    }
}

// Goes from save to load to save. Equal bytes mean that the load restored every saved field, and
// also that objects are numbered and records ordered in the same way afterwards.
TEST_F(CoreSaveTest, SavingTheSameStateTwiceGivesTheSameBytes) {
    BuildWorld();
    RunFrames(0, 600);
    const std::vector<std::uint8_t> first = SaveBytes(SaveAll);
    ResetCore();
    CTestSaveLoad load(first);
    LoadAll(load.Modules());
    EXPECT_EQ(SaveBytes(SaveAll), first);
}

TEST_F(CoreSaveTest, AChunkOfAnotherModuleIsLeftForItsOwnReader) {
    ASSERT_EQ(CreateGameClock(), 0);
    // Pointers are kept to compare identity: after a wrong tag the very same objects must still be
    // in place, not equal copies of them.
    CThreadManager* manager = GetThreadManager();
    CGameClock* clock = GetGameClock();
    CTickSource* source = GetTickSource(100, 0);
    const std::vector<std::uint8_t> bytes =
        SaveBytes([](CSaveWriter& w) { return SaveGameClock(w) == kSaveOk; });
    CTestSaveLoad load(bytes);
    EXPECT_EQ(LoadThreadManager(load.Modules()), kLoadWrongTag);
    EXPECT_EQ(GetThreadManager(), manager);
    CTestSaveLoad load2(bytes);
    EXPECT_EQ(LoadTickSources(load2.Modules()), kLoadWrongTag);
    EXPECT_EQ(GetTickSource(100, 0), source);
    const std::vector<std::uint8_t> thread =
        SaveBytes([](CSaveWriter& w) { return SaveThreadManager(w) == kSaveOk; });
    CTestSaveLoad load3(thread);
    EXPECT_EQ(LoadGameClock(load3.Modules()), kLoadWrongTag);
    EXPECT_EQ(GetGameClock(), clock);
    // An empty stream is a failure, not another module.
    CTestSaveLoad empty(SaveBytes([](CSaveWriter&) { return true; }));
    EXPECT_EQ(LoadGameClock(empty.Modules()), kLoadFailed);
}

// Spoils a good save and expects the load to be refused, keeping the state.
class BadThreadChunkTest : public CoreSaveTest {
protected:
    // Queues two messages with different due times, 10 and 20, so there is only one valid heap
    // order, and remembers the manager's address to notice a replacement.
    void SetUp() override {
        CoreSaveTest::SetUp();
        CTestTimedObject* a = NewTestObject(1);
        Manager().PostMessage(a, 10, 1, 0, 0);
        Manager().PostMessage(a, 20, 2, 0, 0);
        good = SaveBytes([](CSaveWriter& w) { return SaveThreadManager(w) == kSaveOk; });
        manager = GetThreadManager();
    }
    // A refused load must return kLoadFailed, not kLoadWrongTag, and leave the old manager
    // installed with both of its messages.
    void ExpectRefused(const std::vector<std::uint8_t>& bytes) {
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadThreadManager(load.Modules()), kLoadFailed);
        EXPECT_EQ(GetThreadManager(), manager);
        EXPECT_EQ(Manager().GetCount(), 2u);
    }
    // Overwrites bytes in place without changing the length, so the directory and all other
    // offsets computed from the good save stay valid.
    void Patch16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
        StoreLE16(&bytes[at], value);
    }
    void Patch32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        StoreLE32(&bytes[at], value);
    }

    std::vector<std::uint8_t> good;
    CThreadManager* manager = nullptr;
};

// The control for the tests below: the unspoiled bytes load and replace the manager, so each
// refusal there is due to what was changed.
TEST_F(BadThreadChunkTest, TheGoodSaveLoads) {
    CTestSaveLoad load(good);
    EXPECT_EQ(LoadThreadManager(load.Modules()), kLoadOk);
    EXPECT_NE(GetThreadManager(), manager);
    EXPECT_EQ(Manager().GetCount(), 2u);
}

TEST_F(BadThreadChunkTest, AManagerChunkThatCannotBeRightIsRefused) {
    const TChunk m = Chunk(good, kSaveTypeThreadManager);
    // The heap's record ids start at offset 10, after count, capacity, growth step and next
    // sequence.
    const std::uint32_t firstRecord = LoadLE32(&good[m.offset + 10]);
    const std::uint32_t secondRecord = LoadLE32(&good[m.offset + 14]);
    struct TCase {
        const char* what;
        std::size_t at;
        // Chooses between a 32-bit and a 16-bit write. The 16-bit fields lie side by side, so a
        // wide write to one would spoil its neighbour too.
        bool wide;
        std::uint32_t value;
    };
    // Each case breaks one rule of an otherwise good chunk. The count of 2000, for example,
    // exceeds the saved capacity of 1024, and id 1 belongs to the manager itself.
    const TCase cases[] = {
        {"count above the capacity", m.offset + 0, false, 2000},
        {"growth step 0", m.offset + 4, false, 0},
        {"a record id that is the manager's", m.offset + 10, true, 1},
        {"an id of no chunk", m.offset + 10, true, 99},
        {"the same record twice", m.offset + 14, true, firstRecord},
        {"records out of heap order", m.offset + 10, true, secondRecord},
        {"a manager id that is a record's", GetTestSaveDataOffset(good) + 4, true, firstRecord},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        if (c.wide)
            Patch32(bytes, c.at, c.value);
        else
            Patch16(bytes, c.at, static_cast<std::uint16_t>(c.value));
        // This case needs a second write to complete the swap; with the first alone, the second
        // record would merely be listed twice. Swapped, the message due at 20 stands above the one
        // due at 10. The case is found by its text, so both strings must change together.
        if (std::string(c.what) == "records out of heap order")
            Patch32(bytes, m.offset + 14, firstRecord);
        ExpectRefused(bytes);
    }
}

TEST_F(BadThreadChunkTest, ShortChunksAreRefused) {
    // The module chunk ends after its tag.
    ExpectRefused(SaveBytes([](CSaveWriter& w) {
        // Writes only the tag, so the reader accepts the module as its own and then finds no
        // manager id.
        WriteSaveU32(w, MakeChunkTag("thrd"));
        return true;
    }));
    // The manager's and a record's chunk lose their last byte in the directory.
    for (std::uint16_t type : {std::uint16_t(kSaveTypeThreadManager), std::uint16_t(kSaveTypeThreadRecord)}) {
        SCOPED_TRACE(type);
        std::vector<std::uint8_t> bytes = good;
        // Searches the directory, whose number of entries is in the first four bytes. An entry
        // holds its chunk's type at offset 4 and size at offset 6. Only the first chunk of the
        // type is shortened, and its data stays where it was.
        for (std::uint32_t i = 0; i < LoadLE32(&bytes[0]); ++i) {
            const std::size_t record = kTestSaveHeaderSize + i * kTestSaveRecordSize;
            if (LoadLE16(&bytes[record + 4]) == type) {
                Patch32(bytes, record + 6, LoadLE32(&bytes[record + 6]) - 1);
                break;
            }
        }
        ExpectRefused(bytes);
    }
}

// Id 1 names an object that exists in the save, so looking it up succeeds. The load has to check
// what kind of object it found before using it as a receiver.
TEST_F(BadThreadChunkTest, ARecordWhoseReceiverIsNoTimedObjectIsRefused) {
    std::vector<std::uint8_t> bytes = good;
    const TChunk record = Chunk(bytes, kSaveTypeThreadRecord);
    Patch32(bytes, record.offset + 20, 1); // the manager
    ExpectRefused(bytes);
}

TEST_F(BadThreadChunkTest, ACancelledRecordThatNamesAReceiverIsRefused) {
    // A cancelled record is saved without its receiver; one that names its
    // receiver would save again as another record.
    std::vector<std::uint8_t> bytes = good;
    const TChunk record = Chunk(bytes, kSaveTypeThreadRecord);
    // The record must name a receiver to begin with. Setting the message id at offset 8 to 0 then
    // makes it a cancelled record with a receiver.
    ASSERT_NE(LoadLE32(&bytes[record.offset + 20]), 0u);
    Patch16(bytes, record.offset + 8, 0);
    ExpectRefused(bytes);
}

TEST_F(CoreSaveTest, AHeapTooLargeForItsSixteenBitCountIsNotSaved) {
    CTestTimedObject* a = NewTestObject(1);
    // Queues 65536 messages, one more than 16 bits can count. The delays run from 1 to 100, so the
    // later RunUntil(100) delivers them all.
    for (std::uint32_t i = 0; i < 65536; ++i)
        Manager().PostMessage(a, 1 + i % 100, 1, 0, 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(WriteTestSave([](CSaveWriter& w) { return SaveThreadManager(w) == kSaveOk; }, bytes));
    // The heap grows in steps of 1024, and 64 of them make exactly 65536. The refused save leaves
    // it at that size.
    EXPECT_EQ(Manager().GetCapacity(), 65536u);

    // Emptied again, the grown heap saves with the largest capacity that the
    // chunk can say, which still holds what is queued.
    RunUntil(100);
    Manager().PostMessage(a, 50, 1, 0, 0);
    bytes = SaveBytes([](CSaveWriter& w) { return SaveThreadManager(w) == kSaveOk; });
    // The capacity at offset 2 also has 16 bits. Cut off, 65536 would become 0, less than the one
    // queued message, so the largest value is written instead and comes back as the capacity on
    // loading.
    EXPECT_EQ(LoadLE16(&bytes[Chunk(bytes, kSaveTypeThreadManager).offset + 2]), 0xFFFF);
    CTestSaveLoad load(bytes);
    ASSERT_EQ(LoadThreadManager(load.Modules()), kLoadOk);
    EXPECT_EQ(Manager().GetCapacity(), 0xFFFFu);
    EXPECT_EQ(Manager().GetCount(), 1u);
}

TEST_F(CoreSaveTest, ABadSourcesChunkIsRefusedAndTheSourcesStay) {
    CTickSource* source100 = GetTickSource(100, 0);
    source100->Subscribe(NewTestObject(1), 1, 0, 0);
    // Adds an aligned source, so that both tables have an entry in use.
    GetTickSource(30, 1);
    const std::vector<std::uint8_t> good =
        SaveBytes([](CSaveWriter& w) { return SaveTickSources(w) == kSaveOk; });
    // The tables start right after the 4-byte tag: first 2001 aligned entries, then 2001 free
    // ones, each a 32-bit id at the index of its period.
    const std::size_t table = GetTestSaveDataOffset(good) + 4;
    const std::size_t free100 = table + 4 * (2001 + 100);
    const std::size_t aligned30 = table + 4 * 30;
    const std::uint32_t id100 = LoadLE32(&good[free100]);
    const std::uint32_t id30 = LoadLE32(&good[aligned30]);
    // Ids of 0 would mean that the offsets above point at empty entries, and the cases below would
    // then spoil nothing.
    ASSERT_NE(id100, 0u);
    ASSERT_NE(id30, 0u);
    const TChunk firstSource = Chunk(good, kSaveTypeTickSource, 0);

    struct TCase {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        // Tells a moved source from a doubled one. With the old entry emptied, the id stands once
        // but in the wrong place; with 0 here, it stands in both entries.
        std::size_t clear; // an entry to empty, 0 for none
    };
    // The entry at free100 + 4 is the one for period 101, so a source of period 100 doesn't belong
    // there. Id 99 was given to no object in this small save.
    const TCase cases[] = {
        {"a source in the entry of another period", free100 + 4, id100, free100},
        {"a free source in the aligned table", table + 4 * 100, id100, free100},
        {"a source in two entries", free100 + 4, id100, 0},
        {"an id that is no source", free100, 99, 0},
        {"a subscription marker of 2", firstSource.offset + 20, 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        // The marker has only 16 bits; a 32-bit write would also change the two bytes after it.
        if (c.at == firstSource.offset + 20)
            StoreLE16(&bytes[c.at], static_cast<std::uint16_t>(c.value));
        else
            StoreLE32(&bytes[c.at], c.value);
        if (c.clear)
            StoreLE32(&bytes[c.clear], 0);
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadTickSources(load.Modules()), kLoadFailed);
        // Sources that the refused load had already restored are passed on to be discarded. The
        // checks below then show that neither the refusal nor this cleanup touched the live source
        // or its subscriber.
        DiscardStrayTickSources(load.GetRestoredObjects(kSaveTypeTickSource));
        EXPECT_EQ(GetTickSource(100, 0), source100);
        EXPECT_EQ(source100->GetSubscriberCount(), 1u);
    }
    // Cut after ten entries.
    CTestSaveLoad cut(SaveBytes([](CSaveWriter& w) {
        WriteSaveU32(w, MakeChunkTag("comm"));
        for (int i = 0; i < 10; ++i)
            WriteSaveU32(w, 0);
        return true;
    }));
    EXPECT_EQ(LoadTickSources(cut.Modules()), kLoadFailed);
    EXPECT_EQ(GetTickSource(100, 0), source100);
}

TEST_F(CoreSaveTest, ABadClockChunkIsRefusedAndTheClockStays) {
    ASSERT_EQ(CreateGameClock(), 0);
    CGameClock* clock = GetGameClock();
    const std::vector<std::uint8_t> good =
        SaveBytes([](CSaveWriter& w) { return SaveGameClock(w) == kSaveOk; });
    const TChunk chunk = Chunk(good, kSaveTypeGameClock);
    // The step must be below 480, so 480 is the first value refused. 0xFFFFFFFF would be -1 if
    // read as signed and would slip past a check for the upper limit alone.
    for (std::uint32_t step : {480u, 0xFFFFFFFFu}) {
        std::vector<std::uint8_t> bytes = good;
        StoreLE32(&bytes[chunk.offset + 8], step);
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadGameClock(load.Modules()), kLoadFailed);
        EXPECT_EQ(GetGameClock(), clock);
    }
    std::vector<std::uint8_t> bytes = good;
    // The largest step allowed, written to the same offset. It loads and replaces the clock, which
    // shows that the refusals above were due to the value and not to the patching.
    StoreLE32(&bytes[chunk.offset + 8], 479);
    CTestSaveLoad load(bytes);
    EXPECT_EQ(LoadGameClock(load.Modules()), kLoadOk);
    EXPECT_NE(GetGameClock(), clock);
    EXPECT_EQ(GetGameClock()->GetStep(), 479u);
}

} // namespace
