// Start-sync messages as another player sends them: the bytes are read as the
// head and as each of the three message types. A refused message leaves its
// record untouched; a taken one keeps its names terminated within their
// fields, and encodes to bytes that decode again to the same fields. The
// handler without a shell takes nothing, and the host's and the client's
// tables do not change.
#include "fuzz/FuzzSupport.h"
#include "game/session/ClientSync.h"

#include <cstring>

namespace {

template <std::size_t N> bool Terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitClientSync();
    const TClientSyncState before = GetClientSyncState();

    TSyncHead head;
    head.type = 0x7777;
    if (!LoadSyncHead(data, size, &head) && head.type != 0x7777)
        FuzzFail("a refused head changed its record");

    TSyncMapCheck map;
    map.revision = 0x7777;
    if (DecodeSyncMapCheck(data, size, &map)) {
        if (size != kSyncMapCheckSize || !Terminated(map.terrainSet) || !Terminated(map.mapName))
            FuzzFail("a map check was taken with a wrong size or an unterminated name");
        BYTE bytes[kSyncMapCheckSize];
        EncodeSyncMapCheck(map, bytes);
        TSyncMapCheck again;
        // The bytes after a name's terminator are not kept.
        if (!DecodeSyncMapCheck(bytes, sizeof bytes, &again) || again.head.sender != map.head.sender ||
            again.prepared != map.prepared || std::strcmp(again.terrainSet, map.terrainSet) != 0 ||
            std::strcmp(again.mapName, map.mapName) != 0 || again.revision != map.revision ||
            again.gameDataValue != map.gameDataValue)
            FuzzFail("a map check does not decode back as it was encoded");
    } else if (map.revision != 0x7777) {
        FuzzFail("a refused map check changed its record");
    }

    TSyncScriptCheck script;
    script.checksum = 0x7777;
    if (DecodeSyncScriptCheck(data, size, &script)) {
        if (size != kSyncScriptCheckSize || script.slot >= kSyncSlots || !Terminated(script.scriptName))
            FuzzFail("a script check was taken with a wrong size, slot or an unterminated name");
        BYTE bytes[kSyncScriptCheckSize];
        EncodeSyncScriptCheck(script, bytes);
        TSyncScriptCheck again;
        if (!DecodeSyncScriptCheck(bytes, sizeof bytes, &again) || again.head.sender != script.head.sender ||
            again.checksum != script.checksum || again.slot != script.slot ||
            std::strcmp(again.scriptName, script.scriptName) != 0)
            FuzzFail("a script check does not decode back as it was encoded");
    } else if (script.checksum != 0x7777) {
        FuzzFail("a refused script check changed its record");
    }

    TSyncAnswer answer;
    answer.result = 0x7777;
    if (DecodeSyncAnswer(data, size, &answer)) {
        if (size != kSyncAnswerSize || (answer.slot >= kSyncSlots && answer.slot != kSyncMapSlot))
            FuzzFail("an answer was taken with a wrong size or slot");
        BYTE bytes[kSyncAnswerSize];
        EncodeSyncAnswer(answer, bytes);
        TSyncAnswer again;
        if (!DecodeSyncAnswer(bytes, sizeof bytes, &again) || again.result != answer.result ||
            again.slot != answer.slot || again.head.sender != answer.head.sender)
            FuzzFail("an answer does not decode back as it was encoded");
    } else if (answer.result != 0x7777) {
        FuzzFail("a refused answer changed its record");
    }

    // Without a shell nothing is taken, from any sender the input names.
    const WORD sender = size >= 8 ? static_cast<WORD>(data[6] | (data[7] << 8)) : 0;
    if (HandleSyncMessage(nullptr, sender, data, size) == ESyncHandled::kTaken)
        FuzzFail("a message was taken without a shell");
    if (std::memcmp(&GetClientSyncState(), &before, sizeof before) != 0)
        FuzzFail("the start-sync tables changed");
    return 0;
}
