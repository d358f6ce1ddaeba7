// A save registry for tests that really writes and reads a byte stream, laid
// out as the game's saves are (without their file header):
//
//   u32 directory count N, u32 data size D;
//   N directory records of 18 bytes: u32 id, u16 save type, u32 size,
//     u32 offset into the data area, u32 0;
//   D bytes of data: the module chunks in the order they were written, then
//     the chunk of each registered object in directory order.
//
// Ids are 1, 2, 3 ... in the order in which objects are first registered, so
// the same state always gives the same bytes. Objects are written and made
// again through the object core's table of save types (SaveTypes.h).
//
// Round trip of a module chunk:
//
//   std::vector<std::uint8_t> bytes;
//   ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveGameClock(w) == kSaveOk; }, bytes));
//   ... tear the state down ...
//   CTestSaveLoad load(bytes);
//   ASSERT_EQ(LoadGameClock(load.Modules()), kLoadOk);
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/objects/core/SessionServices.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CWVisualObject;

constexpr std::size_t kTestSaveHeaderSize = 8;
constexpr std::size_t kTestSaveRecordSize = 18;

class CTestSaveWriter final : public CSaveWriter {
public:
    explicit CTestSaveWriter(bool registering = true);

    void WriteSaveField(const void* source, std::size_t length) override;
    std::uint32_t AddSaveChunk(const void* object, std::uint16_t saveType) override;
    bool IsRegistering() const override { return m_registering; }

    // Lays out the chunk of every registered object (objects registered
    // meanwhile included) and gives the whole stream. False when an object's
    // type is unknown or its chunk cannot be written.
    bool Finish(std::vector<std::uint8_t>& out);

    std::size_t GetChunkCount() const { return m_records.size(); }

private:
    struct TRecord {
        std::uint32_t id;
        std::uint16_t type;
        const void* object;
        std::uint32_t size;
        std::uint32_t offset;
    };

    bool m_registering;
    std::vector<std::uint8_t> m_data;
    std::vector<TRecord> m_records;
    std::map<const void*, std::uint32_t> m_ids; // looked up by address, never walked
    std::uint32_t m_nextId = 1;
};

// Writes the module chunks through `modules` (which answers false when one
// refuses), then the object chunks; false when anything refused.
bool WriteTestSave(const std::function<bool(CSaveWriter&)>& modules, std::vector<std::uint8_t>& out,
                   bool registering = true);

// A save being loaded. Objects are restored on first use of their id and
// belong to whoever asked for them; the load never frees what it handed out.
class CTestSaveLoad {
public:
    explicit CTestSaveLoad(std::vector<std::uint8_t> bytes, bool remapping = true);
    ~CTestSaveLoad();
    CTestSaveLoad(const CTestSaveLoad&) = delete;
    CTestSaveLoad& operator=(const CTestSaveLoad&) = delete;

    // True when the directory is well formed: every chunk inside the data
    // area, every id non-zero and used once.
    bool IsOpen() const { return m_open; }
    // The cursor at the start of the data area (where the module chunks are).
    CSaveReader& Modules();
    // How many objects have been restored so far.
    std::size_t GetRestoredCount() const;
    // The objects of a save type restored so far, in directory order.
    std::vector<void*> GetRestoredObjects(std::uint16_t saveType) const;

private:
    class CCursor;
    friend class CCursor;

    enum class EState { Fresh, Restored, HandedOut, Failed };
    struct TRecord {
        std::uint32_t id;
        std::uint16_t type;
        std::uint32_t size;
        std::uint32_t offset;
        void* object;
        EState state;
    };

    // `owner`: the caller takes the object (a record with a single owner
    // is handed out once); otherwise it only refers to it.
    void* Restore(std::uint32_t id, bool owner);
    std::uint16_t TypeOf(std::uint32_t id) const;

    std::vector<std::uint8_t> m_bytes;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_dataSize = 0;
    bool m_open = false;
    bool m_remapping;
    std::vector<TRecord> m_records;
    std::map<std::uint32_t, std::size_t> m_byId;
    std::unique_ptr<CCursor> m_modules;
    int m_depth = 0;
};

// The chunk of the n-th directory record of a save type in a stream written by
// CTestSaveWriter: its offset in the stream and its size. False when there is
// none. For tests that spoil a chunk.
bool FindTestSaveChunk(const std::vector<std::uint8_t>& bytes, std::uint16_t saveType, std::size_t n,
                       std::size_t* offset, std::size_t* size);
// The n-th chunk of a save type whose record ends with `tail` (its index in
// `n`, its offset and size); false when none does.
bool FindTestSaveChunkEndingWith(const std::vector<std::uint8_t>& bytes, std::uint16_t saveType,
                                 const std::vector<std::uint8_t>& tail, std::size_t& n, std::size_t& offset,
                                 std::size_t& size);
// Sets the size of the n-th directory record of a save type.
void SetTestSaveChunkSize(std::vector<std::uint8_t>& bytes, std::uint16_t saveType, std::size_t n,
                          std::uint32_t size);
// The offset in the stream where the data area (the first module chunk) starts.
std::size_t GetTestSaveDataOffset(const std::vector<std::uint8_t>& bytes);

// A save holding one game object (its id, then its chunk), and the object
// read back from such a save (null when refused).
std::vector<std::uint8_t> SaveTestObject(CWVisualObject* object);
CWVisualObject* LoadTestObject(CTestSaveLoad& load);

// Saves whose module chunk of one object is spoilt in the usual ways: the
// chunk's tag with an object id the save does not hold, another module's tag,
// and the tag followed by two bytes.
struct TBadModuleChunks {
    std::vector<std::uint8_t> unknownId;
    std::vector<std::uint8_t> otherTag;
    std::vector<std::uint8_t> shortChunk;
};
TBadModuleChunks MakeBadModuleChunks(std::uint32_t tag, std::uint32_t otherTag);
