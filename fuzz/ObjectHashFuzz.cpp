// The object core's saved chunks of positions and object lists: the chunk
// 'find' of the object hash and the save form of an ObjList. The first byte
// picks which; the rest is the chunk, read through a save reader that knows
// no objects (every id names nothing).
//
// 'find': a chunk refused leaves the table as it was; one taken holds every
// entry with a handle, and saving, loading and saving again gives the same
// bytes. ObjList: a list taken counts exactly the nodes it read and saves
// back to that many nodes.
#include "engine/core/ByteOrder.h"
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/world/ObjectHash.h"

#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> SaveHash() {
    CByteSaveWriter writer;
    SaveObjectHash(writer);
    return writer.out;
}

void FuzzFindChunk(const std::uint8_t* data, std::size_t size) {
    if (!InitObjectHash())
        return;
    ObjectHash_Insert(1, 2, 3); // something for a refused chunk to keep
    const std::vector<std::uint8_t> before = SaveHash();
    CByteSaveReader reader(data, size, true);
    const int result = LoadObjectHash(reader);
    const std::vector<std::uint8_t> after = SaveHash();
    if (result != kLoadOk) {
        if (after != before)
            __builtin_trap();
    } else {
        std::uint32_t withHandle = 0;
        for (std::size_t at = 8; at + 6 <= size && (at - 8) / 6 < LoadLE32(data + 4); at += 6)
            withHandle += LoadLE16(data + at + 4) != 0;
        if (GetObjectHashCount() != withHandle)
            __builtin_trap();
        CByteSaveReader again(after.data(), after.size(), true);
        if (LoadObjectHash(again) != kLoadOk || SaveHash() != after)
            __builtin_trap();
    }
    DestroyObjectHash();
}

void FuzzListForm(const std::uint8_t* data, std::size_t size) {
    ObjList list;
    CByteSaveReader reader(data, size, true);
    const int result = list.Load(reader);
    std::uint32_t nodes = 0;
    ObjList::TNode* it = nullptr;
    for (list.GetFirstNode(it); it; list.GetNextNode(it))
        ++nodes;
    if (nodes != list.GetCount() || (result == 0 && (size < 8 || nodes != LoadLE32(data + 4))))
        __builtin_trap();
    CByteSaveWriter writer;
    list.Save(writer);
    if (writer.out.size() != 8 + 6 * std::size_t{nodes})
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        FuzzListForm(data + 1, size - 1);
    else
        FuzzFindChunk(data + 1, size - 1);
    return 0;
}
