// Compiled AI rule sets: the container a player receives from the host
// (packed, behind its length) loaded into a rule set, and the bare serialised
// form loaded as a saved game loads it. What loads is saved, loaded again and
// saved again: both saves must give the same bytes.
#include "engine/core/Pools.h"
#include "fuzz/FuzzSupport.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/CompiledAiScript.h"

#include <cstring>

namespace {

void RoundTrip(const AiRuleSet& rules) {
    TAiSaveBuffer first;
    if (rules.Save(&first) != nullptr) {
        FreeMemory(first.data);
        return;
    }
    AiRuleSet again;
    TAiLoadCursor cursor{first.data, first.data + first.size};
    if (again.Load(&cursor) != nullptr || cursor.pos != cursor.end) {
        FuzzFail("a saved rule set does not load back");
    }
    TAiSaveBuffer second;
    if (again.Save(&second) == nullptr &&
        (second.size != first.size || std::memcmp(first.data, second.data, first.size) != 0)) {
        FuzzFail("a rule set saves differently after loading");
    }
    FreeMemory(first.data);
    FreeMemory(second.data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        AiRuleSet rules;
        if (LoadCompiledAiScript(&rules, data, static_cast<DWORD>(size)) == nullptr) {
            RoundTrip(rules);
        }
    }
    {
        AiRuleSet rules;
        TAiLoadCursor cursor{data, data + size};
        if (rules.Load(&cursor) == nullptr) {
            if (cursor.pos < data || cursor.pos > data + size) {
                FuzzFail("the load cursor left the data");
            }
            RoundTrip(rules);
        }
    }
    return 0;
}
