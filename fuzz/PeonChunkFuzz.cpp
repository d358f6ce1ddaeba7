// Chunk 'peon' of saved games: the bytes are read as the chunk. A refused
// chunk must leave the workers' module as it was; a taken one must save,
// load again and save again to the same bytes.
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SessionServices.h"
#include "game/units/Peon.h"

#include <vector>

namespace {

std::vector<std::uint8_t> Save() {
    CByteSaveWriter writer;
    if (SavePeons(writer) != kSaveOk)
        FuzzFail("the workers' chunk cannot be saved");
    return writer.out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ResetPeons();
    const std::vector<std::uint8_t> before = Save();
    CByteSaveReader reader(data, size);
    if (LoadPeons(reader) != kLoadOk) {
        if (Save() != before)
            FuzzFail("a refused chunk changed the workers' module");
        ResetPeons();
        return 0;
    }
    const std::vector<std::uint8_t> first = Save();
    ResetPeons();
    CByteSaveReader again(first.data(), first.size());
    if (LoadPeons(again) != kLoadOk)
        FuzzFail("a saved chunk was refused");
    if (Save() != first)
        FuzzFail("the chunk did not save back to the same bytes");
    ResetPeons();
    return 0;
}
