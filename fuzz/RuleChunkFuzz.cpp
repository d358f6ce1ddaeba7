// The scenario script's chunk of a saved game ('rule'): the bytes are a save
// whose first module chunk is read as the conversation references, the two
// variable tables and the actions, events and rules it names (nodes, rules
// and conversations restored from their own chunks). A refused chunk leaves the registry
// empty; a taken one saves, loads into an empty registry and saves again to
// the same bytes.
#include "engine/core/ItemList.h"
#include "fuzz/FuzzSupport.h"
#include "game/session/Conversation.h"
#include "game/session/ScenarioRules.h"
#include "tests/support/TestSave.h"

#include <vector>

namespace {

bool RegistryEmpty() {
    return GetScriptRules()->GetCount() == 0 && GetScriptActions()->GetCount() == 0 &&
           GetScriptEvents()->GetCount() == 0 && GetConversationCount() == 0;
}

std::vector<std::uint8_t> SaveScript() {
    std::vector<std::uint8_t> bytes;
    if (!WriteTestSave([](CSaveWriter& w) { return SaveRules(w) == kSaveOk; }, bytes))
        FuzzFail("a loaded script cannot be saved");
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitRules();
    InstallConversations();
    ClearRules();
    ClearScriptVariables();
    {
        CTestSaveLoad load(std::vector<std::uint8_t>(data, data + size));
        if (load.IsOpen()) {
            const int result = LoadRulesChunk(load.Modules());
            if (result != kLoadOk) {
                if (!RegistryEmpty())
                    FuzzFail("a refused chunk left part of the script behind");
            } else {
                const std::vector<std::uint8_t> saved = SaveScript();
                ClearRules();
                ClearScriptVariables();
                CTestSaveLoad again(saved);
                if (!again.IsOpen() || LoadRulesChunk(again.Modules()) != kLoadOk || SaveScript() != saved)
                    FuzzFail("a saved script does not load back to the same bytes");
            }
        }
    }
    ClearRules();
    return 0;
}
