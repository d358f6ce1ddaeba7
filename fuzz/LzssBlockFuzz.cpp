// The block coder of "LZSS" streams: the first byte picks the code type (any
// value, so that unknown types are tried too), the second the output room; the
// rest is decoded. What decodes is compressed again and must decode back to
// the same bytes.
#include "engine/files/Lzss.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static const std::uint16_t kTypes[15] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xB1, 0xB2, 0xB3,
                                             0xB4, 0xB5, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
    const std::uint16_t codeType = data[0] < 240 ? kTypes[data[0] % 15] : data[0];
    // Room for 0 to 64 KB of output: a block holds at most what its file says.
    const std::uint32_t room = static_cast<std::uint32_t>(data[1]) * 257;
    const std::uint8_t* source = data + 2;
    const std::uint32_t length = static_cast<std::uint32_t>(size - 2);

    std::vector<std::uint8_t> out(room + 1);
    std::uint32_t produced = room;
    if (LzssDecompress(source, length, out.data(), &produced, codeType) != nullptr) {
        return 0;
    }
    if (produced > room) {
        FuzzFail("the decoder reports more output than it had room for");
    }
    if (produced == 0 || !LzssIsValidCodeType(codeType)) {
        return 0;
    }
    std::vector<std::uint8_t> packed(produced + produced / 8 + 2);
    std::uint32_t packedSize = static_cast<std::uint32_t>(packed.size());
    if (LzssCompress(out.data(), produced, packed.data(), &packedSize, codeType) != nullptr) {
        FuzzFail("a block does not fit into the room the stream gives it");
    }
    std::vector<std::uint8_t> back(produced);
    std::uint32_t backSize = produced;
    if (LzssDecompress(packed.data(), packedSize, back.data(), &backSize, codeType) != nullptr ||
        backSize != produced || std::memcmp(back.data(), out.data(), produced) != 0) {
        FuzzFail("a compressed block does not decode to its bytes");
    }
    return 0;
}
