// Script nodes as a map or a saved game holds them: the first two bytes are
// the node's kind, the rest its map tail. A node that reads its tail is saved,
// loaded into a fresh node of its kind and saved again to the same bytes; the
// same rest is also loaded as a saved node's chunk, and a node that takes it
// saves what it read back to the same bytes.
#include "engine/core/ByteOrder.h"
#include "fuzz/FuzzSupport.h"
#include "game/session/ScriptNodes.h"
#include "gamedata/mapfile/MapFile.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

class CBytesWriter final : public CSaveWriter {
public:
    void WriteSaveField(const void* source, std::size_t length) override {
        const auto* b = static_cast<const std::uint8_t*>(source);
        bytes.insert(bytes.end(), b, b + length);
    }
    std::uint32_t AddSaveChunk(const void*, std::uint16_t) override { return 0; }
    bool IsRegistering() const override { return false; }
    std::vector<std::uint8_t> bytes;
};

class CBytesReader final : public CSaveReader {
public:
    CBytesReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool ReadSaveField(void* destination, std::size_t length) override {
        if (m_failed || length > m_size - m_pos) {
            m_failed = true;
            std::memset(destination, 0, length);
            return false;
        }
        std::memcpy(destination, m_data + m_pos, length);
        m_pos += length;
        return true;
    }
    bool Failed() const override { return m_failed; }
    std::uint16_t GetSavedType(std::uint32_t) override { return 0; }
    void* GetSavedObject(std::uint32_t) override { return nullptr; }
    void* GetSavedObjectRef(std::uint32_t) override { return nullptr; }
    bool IsRemapping() const override { return false; }
    std::size_t Used() const { return m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

std::unique_ptr<CWScriptNode> Make(std::uint16_t kind) {
    return std::unique_ptr<CWScriptNode>(kind >= kFirstEventKind ? CreateEvent(kind) : CreateAction(kind));
}

std::vector<std::uint8_t> Saved(const CWScriptNode& node) {
    CBytesWriter writer;
    if (node.Save(writer) != 0)
        FuzzFail("a node refused to save");
    return writer.bytes;
}

// Loads a saved chunk into a fresh node and checks that it saves the same.
void CheckReload(std::uint16_t kind, const std::vector<std::uint8_t>& saved) {
    auto again = Make(kind);
    CBytesReader reader(saved.data(), saved.size());
    if (again->Load(reader) != 0)
        FuzzFail("a saved node cannot be loaded");
    if (reader.Used() != saved.size())
        FuzzFail("a saved node was not read to its end");
    if (Saved(*again) != saved)
        FuzzFail("a node does not save again what it loaded");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // Kinds 0-27 and 1000-1007, chosen by the first word.
    const std::uint16_t word = LoadLE16(data);
    const std::uint16_t kind =
        static_cast<std::uint16_t>(word & 0x8000 ? kFirstEventKind + word % 8 : word % (kLastActionKind + 1));
    const std::uint8_t* rest = data + 2;
    const std::size_t restSize = size - 2;

    // The rest as a map tail.
    if (restSize <= 0xFFFF) {
        auto node = Make(kind);
        std::vector<std::uint8_t> tail(rest, rest + restSize);
        tagActionEeventData record{};
        std::memcpy(record.name, "fuzzed node", 12);
        record.kind = kind;
        record.length = static_cast<WORD>(tail.size());
        record.data = tail.data();
        if (node->Read(record) == 1)
            CheckReload(kind, Saved(*node));
    }

    // The rest as a saved chunk after the kind word.
    std::vector<std::uint8_t> chunk(2 + restSize);
    StoreLE16(chunk.data(), kind);
    std::memcpy(chunk.data() + 2, rest, restSize);
    auto loaded = Make(kind);
    CBytesReader reader(chunk.data(), chunk.size());
    if (loaded->Load(reader) == 0) {
        const std::vector<std::uint8_t> saved = Saved(*loaded);
        CheckReload(kind, saved);
    }
    ClearScriptNodeState();
    return 0;
}
