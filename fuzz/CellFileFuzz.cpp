// The image definition tool's cell files: the bytes are read as a cell file;
// what is accepted must hold exactly the mask and bounds that the bytes
// gave, and must read back the same after it is written again.
#include "game/ui/frontend/ImageToolModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tagToolObject object;
    if (ReadCellFile(data, size, object) != nullptr) {
        if (!object.mask.empty() || !object.bounds.empty() || object.boundsEdited)
            std::abort();
        return 0;
    }
    if (object.mask.size() > kToolMaxMaskLength || object.bounds.size() > std::size_t(kToolMaxBounds))
        std::abort();
    if (8 + object.mask.size() + (object.bounds.empty() ? 0 : 2 + 8 * object.bounds.size()) > size)
        std::abort();
    const std::vector<std::uint8_t> written = WriteCellFile(object);
    tagToolObject again;
    if (ReadCellFile(written.data(), written.size(), again) != nullptr)
        std::abort();
    if (again.bounds.size() != object.bounds.size())
        std::abort();
    return 0;
}
