#include "game/ai/CompiledAiScript.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/files/Lzss.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/AiScriptCompiler.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/Timer.h"

#include <cstdint>

namespace {

// One packed bit never gives more than one byte: a match of 1 + 12 + 4 bits
// copies at most 17 bytes.
constexpr std::uint64_t kMaxUnpackedPerPackedByte = 8;

} // namespace

TError CompileAiScript(const char* name, BYTE** container, DWORD* length) {
    if (!container || !length)
        return ERR_BADPARAMS;
    *container = nullptr;
    *length = 0;
    if (!name || !name[0])
        return nullptr;

    AiRuleSet ruleSet;
    std::uint64_t stamp = 0;
    ReadTimer(&stamp);
    TError error = nullptr;
    try {
        error = ParseScriptFile(&ruleSet, name, true);
    } catch (...) {
        // Script errors are fatal; the time is logged all the same.
        DebugLogPrintf("Compiled %s for %uµs\n", name, unsigned(ElapsedMicroseconds(stamp)));
        throw;
    }
    DebugLogPrintf("Compiled %s for %uµs\n", name, unsigned(ElapsedMicroseconds(stamp)));
    if (error)
        return error;

    ReadTimer(&stamp);
    TAiSaveBuffer serialised;
    error = ruleSet.Save(&serialised);
    DebugLogPrintf("Saved %s for %uµs\n", name, unsigned(ElapsedMicroseconds(stamp)));
    if (error) {
        FreeMemory(serialised.data);
        return error;
    }

    DebugLogPrintf("Compiled size: %u\n", unsigned(serialised.size));
    DWORD capacity = serialised.size / 2;
    auto* out = static_cast<BYTE*>(GetPtrPool().Alloc(std::size_t(capacity) + 4));
    if (!out) {
        FreeMemory(serialised.data);
        return ERR_ALLOCFAIL;
    }
    StoreLE32(out, serialised.size);
    ReadTimer(&stamp);
    error = LzssCompress(serialised.data, serialised.size, out + 4, &capacity, kAiScriptPackMethod);
    FreeMemory(serialised.data);
    if (error) {
        FreeMemory(out);
        return error;
    }
    DebugLogPrintf("Compressed to %u for %uµs\n", unsigned(capacity), unsigned(ElapsedMicroseconds(stamp)));
    *container = out;
    *length = capacity + 4;
    return nullptr;
}

TError LoadCompiledAiScript(AiRuleSet* ruleSet, const BYTE* container, DWORD length) {
    if (!ruleSet || !container)
        return ERR_BADPARAMS;
    if (length < 4)
        return ERR_INVALIDFORMAT;
    const DWORD unpacked = LoadLE32(container);
    // The serialised form is at least the tag and the rule count, and the
    // packed bytes cannot stand for more than the packer can express.
    if (unpacked < 8 || unpacked > std::uint64_t(length - 4) * kMaxUnpackedPerPackedByte)
        return ERR_INVALIDFORMAT;
    auto* buffer = static_cast<BYTE*>(GetPtrPool().Alloc(unpacked));
    if (!buffer)
        return ERR_ALLOCFAIL;
    DWORD size = unpacked;
    TError error = LzssDecompress(container + 4, length - 4, buffer, &size, kAiScriptPackMethod);
    if (!error && size != unpacked)
        error = ERR_INVALIDFORMAT;
    if (!error) {
        // Load into a fresh set so that a bad form leaves the player's set alone.
        AiRuleSet loaded;
        TAiLoadCursor cursor;
        cursor.pos = buffer;
        cursor.end = buffer + unpacked;
        error = loaded.Load(&cursor);
        if (!error && cursor.pos != cursor.end)
            error = ERR_INVALIDFORMAT;
        if (!error)
            ruleSet->Swap(loaded);
    }
    FreeMemory(buffer);
    return error;
}
