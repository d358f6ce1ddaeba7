/*
 * Writes objects into a save held in memory and restores them from its bytes through the
 * operations of their save types. The bytes are a header (record count, data size), a table of
 * records, then the data: first what the modules callback wrote, then one chunk per record.
 * Writing gives an object its id when it is first referenced and leaves its chunk to Finish.
 * Loading checks the whole table up front and makes an object when its id is first asked for. The
 * other functions find or alter chunks in the bytes, or make small saves for tests.
 */
#include "tests/support/TestSave.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/TimedObject.h"
#include "game/objects/object/VisualObject.h"

#include <algorithm>
#include <cstring>

namespace {

// References nest when restoring one object restores those it refers to; a
// save that nests deeper than this is refused instead of exhausting the stack.
constexpr int kMaxRestoreDepth = 256;

} // namespace

// ---- Writing ----

CTestSaveWriter::CTestSaveWriter(bool registering) : m_registering(registering) {}

void CTestSaveWriter::WriteSaveField(const void* source, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    m_data.insert(m_data.end(), bytes, bytes + length);
}

// Gives an object the same id each time, and 0 for null. The id exists before the chunk is
// written, so objects can refer to each other in a circle. Objects are told apart by address, so
// callers must pass the same base class pointer for the same object.
std::uint32_t CTestSaveWriter::AddSaveChunk(const void* object, std::uint16_t saveType) {
    if (!object)
        return 0;
    auto found = m_ids.find(object);
    if (found != m_ids.end())
        return found->second;
    const std::uint32_t id = m_nextId++;
    m_ids.emplace(object, id);
    // Without registering, the id is still handed out but no record is made, so a load of this
    // save finds no object for it.
    if (m_registering)
        m_records.push_back({id, saveType, object, 0, 0});
    return id;
}

bool CTestSaveWriter::Finish(std::vector<std::uint8_t>& out) {
    // Saving a chunk may register more objects: the count is read anew.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const TSaveTypeOps* ops = FindSaveType(m_records[i].type);
        if (!ops || !ops->save)
            return false;
        // Offsets count from the start of the data, module part included: after a module part of 4
        // bytes the first chunk has offset 4.
        const std::size_t offset = m_data.size();
        if (!ops->save(m_records[i].object, *this))
            return false;
        // Indexed again after the save call, since saving may add records and move the vector's
        // storage; a reference held across it could dangle.
        m_records[i].offset = static_cast<std::uint32_t>(offset);
        m_records[i].size = static_cast<std::uint32_t>(m_data.size() - offset);
    }
    ByteWriter w(out);
    out.clear();
    w.U32(static_cast<std::uint32_t>(m_records.size()));
    w.U32(static_cast<std::uint32_t>(m_data.size()));
    for (const TRecord& record : m_records) {
        w.U32(record.id);
        w.U16(record.type);
        w.U32(record.size);
        w.U32(record.offset);
        // A word that the readers skip. It brings the record to 18 bytes (4 + 2 + 4 + 4 + 4),
        // which kTestSaveRecordSize must match.
        w.U32(0);
    }
    w.Raw(m_data.data(), m_data.size());
    return true;
}

bool WriteTestSave(const std::function<bool(CSaveWriter&)>& modules, std::vector<std::uint8_t>& out,
                   bool registering) {
    CTestSaveWriter writer(registering);
    // On failure here or in a chunk's save, the caller's bytes are not replaced.
    if (!modules(writer))
        return false;
    return writer.Finish(out);
}

// ---- Loading ----

class CTestSaveLoad::CCursor final : public CSaveReader {
public:
    CCursor(CTestSaveLoad& load, const std::uint8_t* data, std::size_t size)
        : m_load(load), m_reader(data, size) {}

    // A failed read clears the whole destination, so a load that checks for failure only later
    // works on zeros and not on uninitialised memory.
    bool ReadSaveField(void* destination, std::size_t length) override {
        if (m_reader.Bytes(destination, length))
            return true;
        if (length)
            std::memset(destination, 0, length);
        return false;
    }
    bool Failed() const override { return m_reader.Failed(); }
    std::uint16_t GetSavedType(std::uint32_t id) override { return m_load.TypeOf(id); }
    // This call claims the object as its owner, the one below only refers to it; Restore treats
    // the two differently for unique types.
    void* GetSavedObject(std::uint32_t id) override { return m_load.Restore(id, true); }
    void* GetSavedObjectRef(std::uint32_t id) override { return m_load.Restore(id, false); }
    bool IsRemapping() const override { return m_load.m_remapping; }

private:
    CTestSaveLoad& m_load;
    ByteReader m_reader;
};

CTestSaveLoad::CTestSaveLoad(std::vector<std::uint8_t> bytes, bool remapping)
    : m_bytes(std::move(bytes)), m_remapping(remapping) {
    ByteReader r(m_bytes.data(), m_bytes.size());
    const std::uint32_t count = r.U32();
    const std::uint32_t dataSize = r.U32();
    // Dividing the remaining bytes, instead of multiplying the count, cannot overflow and bounds
    // the loop before it starts.
    bool ok = r.Ok() && count <= r.Remaining() / kTestSaveRecordSize;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        TRecord record{};
        record.id = r.U32();
        record.type = r.U16();
        record.size = r.U32();
        record.offset = r.U32();
        r.U32();
        record.state = EState::Fresh;
        // An id of 0 or one seen before refuses the whole save. The index stored is the place that
        // the push below fills.
        ok = record.id != 0 && m_byId.emplace(record.id, m_records.size()).second;
        m_records.push_back(record);
    }
    ok = ok && r.Ok() && r.Remaining() == dataSize;
    // The offset is checked first so that the subtraction cannot wrap: with 100 bytes of data,
    // offset 90 and size 20 fail because only 10 are left.
    for (const TRecord& record : m_records)
        ok = ok && record.offset <= dataSize && record.size <= dataSize - record.offset;
    if (ok) {
        m_data = r.Cursor();
        m_dataSize = dataSize;
    } else {
        // A refused save keeps no records, so TypeOf answers 0 and Restore null for every id.
        m_records.clear();
        m_byId.clear();
    }
    m_open = ok;
    m_modules = std::make_unique<CCursor>(*this, m_data, m_dataSize);
}

CTestSaveLoad::~CTestSaveLoad() = default;

CSaveReader& CTestSaveLoad::Modules() {
    return *m_modules;
}

std::size_t CTestSaveLoad::GetRestoredCount() const {
    std::size_t count = 0;
    for (const TRecord& record : m_records)
        if (record.state == EState::Restored || record.state == EState::HandedOut)
            ++count;
    return count;
}

std::vector<void*> CTestSaveLoad::GetRestoredObjects(std::uint16_t saveType) const {
    std::vector<void*> objects;
    for (const TRecord& record : m_records)
        if (record.type == saveType &&
            (record.state == EState::Restored || record.state == EState::HandedOut))
            objects.push_back(record.object);
    return objects;
}

std::uint16_t CTestSaveLoad::TypeOf(std::uint32_t id) const {
    auto found = m_byId.find(id);
    return found == m_byId.end() ? 0 : m_records[found->second].type;
}

// Makes the object of a record on the first request and answers later ones from the record's
// state. An object of a unique type goes to one owner: a second owner gets null, while plain
// references still get the object. Other types give the same pointer to everyone who asks.
void* CTestSaveLoad::Restore(std::uint32_t id, bool owner) {
    auto found = m_byId.find(id);
    if (id == 0 || found == m_byId.end())
        return nullptr;
    // The reference stays valid through nested restores, because m_records does not change after
    // the constructor.
    TRecord& record = m_records[found->second];
    const TSaveTypeOps* ops = FindSaveType(record.type);
    const bool unique = ops && ops->unique;
    switch (record.state) {
    case EState::Failed:
        return nullptr;
    case EState::HandedOut:
        return owner ? nullptr : record.object;
    case EState::Restored:
        if (unique && owner)
            record.state = EState::HandedOut;
        return record.object;
    case EState::Fresh:
        break;
    }
    if (!m_remapping || !ops || !(ops->make || ops->makeByKind || ops->makeBySize || ops->makeFromChunk) ||
        m_depth >= kMaxRestoreDepth) {
        // A refusal lasts: later requests for this id get null too, even from a lower depth.
        record.state = EState::Failed;
        return nullptr;
    }
    // Bounded to this chunk, so a load that reads too far fails and does not run into the next
    // object's data.
    CCursor cursor(*this, m_data + record.offset, record.size);
    ++m_depth;
    void* object = nullptr;
    if (ops->makeByKind) {
        // The chunk starts with the object's kind word, which its load reads
        // again.
        if (record.size >= 2)
            object = ops->makeByKind(LoadLE16(m_data + record.offset));
    } else if (ops->makeBySize) {
        // The chunk starts with the object's size, which its load reads
        // again.
        if (record.size >= 4)
            object = ops->makeBySize(LoadLE32(m_data + record.offset));
    } else if (ops->makeFromChunk) {
        // The chunk's first fields make the object; its load reads on.
        object = ops->makeFromChunk(cursor);
    } else {
        object = ops->make();
    }
    if (!object) {
        --m_depth;
        record.state = EState::Failed;
        return nullptr;
    }
    // Stored before its chunk is read, so that its own data can refer back
    // to it.
    record.object = object;
    // The state is set before the load as well, so that for a unique object already claimed, an
    // owner request from its own data gets null but a reference gets the pointer.
    record.state = unique && owner ? EState::HandedOut : EState::Restored;
    const bool loaded = ops->load(object, cursor);
    --m_depth;
    if (!loaded) {
        // The type disposes of the object it could not load, and the cleared pointer with the
        // Failed state keeps later calls from returning it.
        ops->discard(object);
        record.object = nullptr;
        record.state = EState::Failed;
        return nullptr;
    }
    return object;
}

// Finds the chunk number n, from 0, among those of one type. The offset given counts from the
// start of bytes, not of the data. When there is no such chunk, offset and size keep their values.
bool FindTestSaveChunk(const std::vector<std::uint8_t>& bytes, std::uint16_t saveType, std::size_t n,
                       std::size_t* offset, std::size_t* size) {
    ByteReader r(bytes.data(), bytes.size());
    const std::uint32_t count = r.U32();
    r.U32();
    const std::size_t dataOffset = GetTestSaveDataOffset(bytes);
    for (std::uint32_t i = 0; r.Ok() && i < count; ++i) {
        r.U32();
        const std::uint16_t type = r.U16();
        const std::uint32_t chunkSize = r.U32();
        const std::uint32_t chunkOffset = r.U32();
        r.U32();
        // n goes down only on a record of the right type: with n = 1 the first match is passed
        // over and the second returned.
        if (r.Ok() && type == saveType && n-- == 0) {
            *offset = dataOffset + chunkOffset;
            *size = chunkSize;
            return true;
        }
    }
    return false;
}

bool FindTestSaveChunkEndingWith(const std::vector<std::uint8_t>& bytes, std::uint16_t saveType,
                                 const std::vector<std::uint8_t>& tail, std::size_t& n, std::size_t& offset,
                                 std::size_t& size) {
    // The caller gets the number, offset and size of the matching chunk; without a match, n ends
    // as the number of chunks of this type. The size test comes first so that the tail's start
    // cannot fall before the chunk.
    for (n = 0; FindTestSaveChunk(bytes, saveType, n, &offset, &size); ++n)
        if (size >= tail.size() &&
            std::equal(tail.begin(), tail.end(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + size - tail.size())))
            return true;
    return false;
}

// Changes only the size in the table; the chunk's bytes and the data size in the header stay, so a
// test can make the two disagree. Nothing happens when no chunk matches.
void SetTestSaveChunkSize(std::vector<std::uint8_t>& bytes, std::uint16_t saveType, std::size_t n,
                          std::uint32_t size) {
    if (bytes.size() < kTestSaveHeaderSize)
        return;
    const std::uint32_t count = LoadLE32(bytes.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kTestSaveHeaderSize + std::size_t(i) * kTestSaveRecordSize;
        if (at + kTestSaveRecordSize > bytes.size())
            return;
        std::uint8_t* entry = bytes.data() + at;
        // Within a record the id is at 0, the type at 4, the size at 6 and the offset at 10.
        if (LoadLE16(entry + 4) == saveType && n-- == 0) {
            StoreLE32(entry + 6, size);
            return;
        }
    }
}

std::size_t GetTestSaveDataOffset(const std::vector<std::uint8_t>& bytes) {
    ByteReader r(bytes.data(), bytes.size());
    const std::uint32_t count = r.U32();
    // Three records, for example, put the data at 8 + 3 * 18 = 62.
    return kTestSaveHeaderSize + static_cast<std::size_t>(count) * kTestSaveRecordSize;
}

TBadModuleChunks MakeBadModuleChunks(std::uint32_t tag, std::uint32_t otherTag) {
    TBadModuleChunks bad;
    // None of the three callbacks registers an object, so the record tables are empty and the id
    // 77 refers to nothing.
    WriteTestSave(
        [tag](CSaveWriter& w) {
            WriteSaveU32(w, tag);
            WriteSaveU32(w, 77);
            return true;
        },
        bad.unknownId);
    WriteTestSave(
        [otherTag](CSaveWriter& w) {
            WriteSaveU32(w, otherTag);
            return true;
        },
        bad.otherTag);
    // Only two bytes follow the tag, too few for a four-byte read.
    WriteTestSave(
        [tag](CSaveWriter& w) {
            WriteSaveU32(w, tag);
            WriteSaveU16(w, 1);
            return true;
        },
        bad.shortChunk);
    return bad;
}

std::vector<std::uint8_t> SaveTestObject(CWVisualObject* object) {
    std::vector<std::uint8_t> bytes;
    WriteTestSave(
        [object](CSaveWriter& w) {
            // The pointer travels as void*, so it is cast to the same base that LoadTestObject
            // casts back from. The id is all that the module part holds.
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(object), kSaveTypeGameObject));
            return true;
        },
        bytes);
    return bytes;
}

CWVisualObject* LoadTestObject(CTestSaveLoad& load) {
    // Has to be the first read from Modules(), because the id stands at the start of the data.
    const std::uint32_t id = ReadSaveU32(load.Modules());
    auto* object = static_cast<CTimedObject*>(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject));
    return object ? static_cast<CWVisualObject*>(object) : nullptr;
}
