// "LZSS" compressed streams: opened as the mount opens them, read through in
// pieces, read at scattered positions, then changed (a few bytes written
// inside, the end moved), flushed, and opened and read again from what the
// stream wrote.
#include "engine/files/LzssFile.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

namespace {

// Reads at most 4 MB of the stream: a stream may claim up to 4 GB.
constexpr std::size_t kReadLimit = 4u << 20;
// Writes go to streams of the block sizes the tools make (up to 1 MB): each
// write compresses a whole block again.
constexpr DWORD kWriteBlockLimit = 1u << 20;

void ReadAround(CLzssFile& stream) {
    const DWORD total = stream.GetSize();
    BYTE buffer[64];
    for (DWORD at : {total / 2, total - (total > 3 ? 3 : total), total, total + 10, 0u}) {
        stream.Seek(static_cast<LONG>(at), FILESEEK_BEGIN);
        DWORD done = 0;
        stream.Read(buffer, sizeof buffer, &done);
        stream.Read(buffer, 1, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzFile inner(data, size);
    std::vector<BYTE> written;
    {
        CLzssFile stream(&inner, false);
        if (!stream.IsOpen()) {
            return 0;
        }
        // The blocks check whole exactly when the stream reads whole.
        const bool whole = stream.CheckBlocks() == nullptr;
        if (stream.GetSize() <= kReadLimit) {
            std::vector<BYTE> all(stream.GetSize());
            DWORD done = 0;
            const bool read =
                stream.ReadAt(all.data(), 0, stream.GetSize(), &done) == nullptr && done == all.size();
            if (read != whole) {
                FuzzFail("the block check and a whole read disagree");
            }
        }
        FuzzReadAll(&stream, 4096, kReadLimit);
        ReadAround(stream);
        if (stream.GetBlockSize() > kWriteBlockLimit) {
            return 0;
        }
        const DWORD total = stream.GetSize();
        const BYTE bytes[5] = {1, 2, 3, 4, 5};
        DWORD done = 0;
        stream.Seek(static_cast<LONG>(total / 3), FILESEEK_BEGIN);
        stream.Write(bytes, sizeof bytes, &done);
        if (total < kReadLimit) {
            stream.Seek(0, FILESEEK_END);
            stream.Write(bytes, sizeof bytes, &done);
        }
        stream.Seek(static_cast<LONG>(total / 2), FILESEEK_BEGIN);
        stream.Truncate();
        if (stream.Flush() != nullptr) {
            return 0;
        }
    }
    CLzssFile again(&inner, false);
    if (again.IsOpen()) {
        FuzzReadAll(&again, 4096, kReadLimit);
    }
    return 0;
}
