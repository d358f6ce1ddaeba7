// The map editor's reading of a map's scenario: action and event records,
// rule records and the "conv" section. The first byte picks what the rest is:
// 0 a node record (a kind word, then its data), 1 a rule record (a name
// count word, then its data), 2 a "conv" section. Taken records pack back to
// their own bytes and read again; a taken section is written, read again and
// written again to the same bytes.
#include "engine/core/ByteOrder.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"
#include "mapeditor/model/ScenarioLists.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    FuzzStartFileSystem(false);
}

// The section's bytes; empty when it cannot be read.
std::vector<BYTE> SectionBytes(tagMapHandle* map, const char* name) {
    std::vector<BYTE> bytes;
    if (OpenTmpFile(map, name, 0) != nullptr)
        return bytes;
    bytes.resize(GetTmpFileSize());
    if (!bytes.empty() && ReadTmpFile(map, bytes.data(), DWORD(bytes.size())) != nullptr)
        bytes.clear();
    CloseTmpFile(map);
    return bytes;
}

// Writes the node or rule alone into a section; its packed data.
std::vector<BYTE> WriteAlone(tagMapHandle* map, const CAEObj* node, const CRule* rule) {
    CScratchBuffer scratch;
    if (OpenTmpFile(map, "actions", 1) != nullptr)
        std::abort();
    const int written = rule ? rule->Write(map, nullptr, scratch) : node->Write(map, nullptr, scratch);
    CloseTmpFile(map);
    if (!written)
        std::abort(); // whatever was read fits its record again
    const std::vector<BYTE> section = SectionBytes(map, "actions");
    if (section.size() < kScriptRecordHeadSize)
        std::abort();
    return std::vector<BYTE>(section.begin() + kScriptRecordHeadSize, section.end());
}

CAEObj* MakeNode(WORD kind) {
    return kind < kFirstEventKind ? static_cast<CAEObj*>(CAction::Create(kind))
                                  : static_cast<CAEObj*>(CEvent::Create(kind));
}

void Record(tagMapHandle* map, bool rule, WORD kind, std::vector<BYTE> data) {
    tagActionEeventData record{};
    std::memcpy(record.name, "fuzzed", 6);
    record.kind = kind;
    record.length = WORD(data.size());
    record.data = data.empty() ? nullptr : data.data();
    if (rule) {
        CRule read;
        if (!read.Read(record))
            return;
        if (WriteAlone(map, nullptr, &read) != data)
            std::abort();
        return;
    }
    std::unique_ptr<CAEObj> node(MakeNode(kind));
    if (!node || !node->Read(record))
        return;
    if (WriteAlone(map, node.get(), nullptr) != data)
        std::abort();
    // Without its first listed object (or any other reference to it), the
    // node still writes a record that reads again.
    if (CAEObjSelector* objects = node->GetObjects())
        if (!objects->objects.empty())
            node->OnObjectDeleted(objects->objects.front());
    if (CAEArea* area = node->GetArea(1))
        node->OnObjectDeleted(area->objectNumber);
    std::vector<BYTE> packed = WriteAlone(map, node.get(), nullptr);
    tagActionEeventData again = record;
    again.length = WORD(packed.size());
    again.data = packed.empty() ? nullptr : packed.data();
    std::unique_ptr<CAEObj> copy(MakeNode(kind));
    if (!copy->Read(again) || WriteAlone(map, copy.get(), nullptr) != packed)
        std::abort();
}

void Conversations(tagMapHandle* map, const std::vector<BYTE>& section) {
    if (OpenTmpFile(map, "conv", 1) != nullptr)
        std::abort();
    if (!section.empty())
        WriteTmpFile(map, section.data(), DWORD(section.size()));
    CloseTmpFile(map);
    map->convSize = DWORD(section.size());
    CScenarioLists lists;
    if (!lists.LoadConversations(map))
        return;
    if (!lists.conversations.empty() && !lists.conversations[0]->phrases.empty())
        lists.conversations[0]->RemovePhrase(lists.conversations[0]->phrases[0].get());
    lists.ForgetMediaFile("USER\\a.bmp");
    lists.OnObjectDeleted(1);
    if (!lists.SaveConversations(map))
        std::abort();
    const std::vector<BYTE> first = SectionBytes(map, "conv");
    CScenarioLists again;
    if (!again.LoadConversations(map) || !again.SaveConversations(map))
        std::abort();
    if (SectionBytes(map, "conv") != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start();
    if (size < 1)
        return 0;
    ResetMapFileState();
    tagMapHandle* map = CreateMemoryMapFile("fuzzed");
    if (!map)
        return 0;
    const int mode = data[0] % 3;
    if (mode == 2) {
        Conversations(map, std::vector<BYTE>(data + 1, data + size));
    } else if (size >= 3 && size - 3 <= 0xFFFF) {
        Record(map, mode == 1, LoadLE16(data + 1), std::vector<BYTE>(data + 3, data + size));
    }
    CloseMapFile(map);
    ResetMapFileState();
    return 0;
}
