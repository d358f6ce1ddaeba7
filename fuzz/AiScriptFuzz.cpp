// AI scripts (.ais): compiled as the game compiles a computer player's script
// (top level, with its includes), the rule set saved and loaded back, and the
// script compiled into the container that the host sends to the players.
// Before the first zero byte the input is the script; after it, the text of
// every file the script includes.
#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "fuzz/FuzzSupport.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/AiScriptCompiler.h"
#include "game/ai/AiScriptSource.h"
#include "game/ai/CompiledAiScript.h"
#include "game/platform/support/DebugLog.h"
#include "gamedata/defs/ClassNames.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The script by its own name; any other name gets the include text.
class CFuzzScripts : public CAiScriptSource {
public:
    std::string script;
    std::string include;

    TError ReadFile(const char* path, CAiArray<char>* text) override {
        const char* name = std::strrchr(path, '\\');
        name = name != nullptr ? name + 1 : path;
        const std::string& bytes = std::strcmp(name, "fuzz.ais") == 0 ? script : include;
        text->Free();
        if (!text->Resize(static_cast<DWORD>(bytes.size()))) {
            return ERR_ALLOCFAIL;
        }
        if (!bytes.empty()) {
            std::memcpy(text->Data(), bytes.data(), bytes.size());
        }
        return nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        ResetClassNames();
    }
    CDebugLogCapture log;
    CFuzzScripts scripts;
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t split =
        static_cast<std::size_t>(std::find(data, data + size, static_cast<std::uint8_t>(0)) - data);
    scripts.script.assign(text, split);
    if (split < size) {
        scripts.include.assign(text + split + 1, size - split - 1);
    }
    SetAiScriptSource(&scripts);
    try {
        AiRuleSet rules;
        if (ParseScriptFile(&rules, "fuzz.ais", true) == nullptr) {
            TAiSaveBuffer saved;
            if (rules.Save(&saved) == nullptr) {
                AiRuleSet loaded;
                TAiLoadCursor cursor{saved.data, saved.data + saved.size};
                if (loaded.Load(&cursor) != nullptr) {
                    FuzzFail("a compiled rule set does not load back");
                }
            }
            FreeMemory(saved.data);
        }
        BYTE* container = nullptr;
        DWORD length = 0;
        if (CompileAiScript("fuzz.ais", &container, &length) == nullptr && container != nullptr) {
            AiRuleSet player;
            if (LoadCompiledAiScript(&player, container, length) != nullptr) {
                FuzzFail("a compiled script does not load into a player's rule set");
            }
            FreeMemory(container);
        }
    } catch (const CFatalError&) {
        // A script error: the compiler reports it and stops, as the game does.
    }
    SetAiScriptSource(nullptr);
    return 0;
}
