// Input scripts of the program's test option: parsed whole. A parsed script
// holds no more steps than lines, every count, coordinate and key lies in its
// range, and a refused script names the line of its fault.
#include "fuzz/FuzzSupport.h"
#include "game/session/InputScript.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TScriptStep> steps;
    std::string error;
    const bool parsed = ParseInputScript(text, steps, error);
    if (!parsed && error.compare(0, 5, "line ") != 0)
        FuzzFail("a refused script did not name its line");
    const std::size_t lines = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    if (steps.size() > lines || steps.size() > kScriptStepLimit)
        FuzzFail("more steps than lines");
    for (const TScriptStep& step : steps) {
        switch (step.kind) {
        case EScriptStep::Move:
        case EScriptStep::Press:
        case EScriptStep::Release:
        case EScriptStep::Click:
            if (step.a < 0 || step.a > 4095 || step.b < 0 || step.b > 4095)
                FuzzFail("a coordinate out of range");
            break;
        case EScriptStep::KeyDown:
        case EScriptStep::KeyUp:
        case EScriptStep::Key:
            if (step.a < 1 || step.a > 255)
                FuzzFail("a key out of range");
            break;
        case EScriptStep::WaitFrames:
        case EScriptStep::WaitMs:
        case EScriptStep::WaitTicks:
        case EScriptStep::WaitGameMs:
            if (step.a < 0 || step.a > 10000000)
                FuzzFail("a count out of range");
            break;
        default:
            break;
        }
    }
    return 0;
}
