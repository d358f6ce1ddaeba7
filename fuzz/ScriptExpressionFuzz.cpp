// The expression language of scenario scripts: the bytes (cut at their first
// zero) are a map's expression parameter, evaluated as it stands and with its
// line ends made statements, without a world (every kingdom unused). The
// evaluation must end, keep the variable tables well formed and leave no
// token behind.
#include "fuzz/FuzzSupport.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitRules();
    ClearScriptVariables();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string expression = text.substr(0, text.find('\0'));

    EvaluateExpression(expression.c_str(), nullptr);
    std::vector<char> statements(expression.size() + 1);
    CopyTextAsStatements(statements.data(), statements.size(), expression.c_str());
    EvaluateExpression(statements.data(), nullptr);
    GetScriptValue(expression.c_str(), nullptr);
    SetScriptValue(expression.c_str(), 1, nullptr);

    for (const TScriptVariable* table : {GetGlobalVariables(), GetHashVariables()}) {
        bool freeSeen = false;
        for (std::size_t i = 0; i < kScriptVariableCount; ++i) {
            if (!std::memchr(table[i].name, '\0', kScriptNameSize))
                FuzzFail("a variable name lost its end");
            if (table[i].name[0] == '\0')
                freeSeen = true;
            else if (freeSeen)
                FuzzFail("a variable was recorded past a free record");
        }
    }
    if (CNamedPool* pool = GetRuleNodePool(); pool && pool->GetBytesInUse() != 0)
        FuzzFail("tokens were left in the pool");
    return 0;
}
