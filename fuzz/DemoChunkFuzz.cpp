// Chunk 'demo' of saved games: the bytes are read as the chunk into an idle
// demo module. A refused chunk must leave the module as it was; a taken one
// must save, load into a fresh module and save again to the same bytes.
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SessionServices.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"

#include <vector>

namespace {

std::vector<std::uint8_t> Save() {
    CByteSaveWriter writer;
    if (SaveDemoState(writer) != kSaveOk)
        FuzzFail("the demo state cannot be saved");
    return writer.out;
}

void Reset() {
    TakeDownDemoState();
    InitDemoState();
    InitStartSettings();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reset();
    const std::vector<std::uint8_t> before = Save();
    CByteSaveReader reader(data, size);
    if (LoadDemoState(reader) != kLoadOk) {
        if (Save() != before)
            FuzzFail("a refused chunk changed the demo state");
        Reset();
        return 0;
    }
    if (GetDemoState().length > size)
        FuzzFail("the buffer is longer than the chunk");
    const std::vector<std::uint8_t> first = Save();
    Reset();
    CByteSaveReader again(first.data(), first.size());
    if (LoadDemoState(again) != kLoadOk)
        FuzzFail("a saved chunk was refused");
    if (Save() != first)
        FuzzFail("the chunk did not save back to the same bytes");
    Reset();
    return 0;
}
