/*
 * Builds pack archives and LZSS streams completely in memory, appending through a ByteWriter to
 * the caller's byte vector. Both formats hold offsets that are known only later, so zeros are
 * written first and patched once the data's place is fixed. Archive members pass through name
 * normalising, sorting and a duplicate check before the directory is encoded, each step relying on
 * the one before. Both builders report failure by false and a message, and the output vector is
 * meaningful only when they return true.
 */
#include "tools/pack/PackWriter.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/Lzss.h"

#include <algorithm>

namespace packwriter {

namespace {

// Compares bytes as unsigned. Where char is signed, a byte such as 0xE9 would otherwise count as
// -23 and sort before 'A' instead of after 'Z'.
bool LessBytes(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

const char kMagic[18] = {'V', 'A', 'D', 'E', 'R', 'O', ' ',  'P',  'a',
                         'c', 'k', 'F', 'i', 'l', 'e', '\n', 0x1A, 0};

} // namespace

// Changes only '/' and the letters a to z, whatever the locale; other bytes stay as they are. A
// name made of separators alone comes out empty, which BuildPackArchive refuses.
std::string NormaliseName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '/')
            c = '\\';
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        // Tested after the conversion, so a leading '/' is dropped too. Separators further in are
        // kept, even doubled ones.
        if (c == '\\' && out.empty())
            continue;
        out.push_back(c);
    }
    return out;
}

bool BuildPackArchive(std::vector<TMember> members, Bytes* archive, std::string* error, bool storeCount) {
    for (TMember& m : members) {
        m.name = NormaliseName(m.name);
        // The limit also lets the length and the shared prefix each fit the single byte written
        // below.
        if (m.name.empty() || m.name.size() > 127) {
            *error = "member name must have 1 to 127 characters: " + m.name;
            return false;
        }
    }
    // Must follow the normalising, which can change the order. Sorting also puts equal names side
    // by side for the duplicate check and brings shared prefixes together.
    std::sort(members.begin(), members.end(),
              [](const TMember& a, const TMember& b) { return LessBytes(a.name, b.name); });
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (members[i].name == members[i - 1].name) {
            *error = "duplicate member name: " + members[i].name;
            return false;
        }
    }
    Bytes dir;
    ByteWriter dirOut(dir);
    std::vector<std::size_t> payloadAt;
    const std::string* prev = nullptr;
    for (const TMember& m : members) {
        // Counts the leading bytes shared with the previous name. After MAPS\A.INI, the name
        // MAPS\AB.INI is stored as length 11, prefix 6 and the five bytes B.INI.
        std::size_t p = 0;
        if (prev != nullptr)
            while (p < prev->size() && p < m.name.size() && (*prev)[p] == m.name[p])
                ++p;
        dirOut.U8(static_cast<std::uint8_t>(m.name.size()));
        dirOut.U8(static_cast<std::uint8_t>(p));
        dirOut.Raw(m.name.data() + p, m.name.size() - p);
        // Remembers where this entry's offset field lies; the value depends on the size of the
        // finished directory.
        payloadAt.push_back(dir.size());
        dirOut.U32(0);
        dirOut.U32(static_cast<std::uint32_t>(m.data.size()));
        prev = &m.name;
    }
    // The 40 header bytes are 32 for the padded mark and two 32-bit numbers. The sum is 64-bit, so
    // the limit test sees the true size and the 32-bit casts below cannot cut anything off.
    std::uint64_t total = 40 + dir.size();
    for (const TMember& m : members)
        total += m.data.size();
    if (total > 0xFFFFFFFFull) {
        *error = "archive would exceed 4 GB";
        return false;
    }
    archive->clear();
    ByteWriter out(*archive);
    out.Raw(kMagic, 18);
    out.Zeros(32 - 18);
    out.U32(storeCount ? static_cast<std::uint32_t>(members.size()) : 0);
    out.U32(static_cast<std::uint32_t>(dir.size()));
    const std::size_t dirAt = out.Size();
    out.Raw(dir.data(), dir.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The size of the output so far is this member's offset, so it must be patched in before
        // the data is appended.
        out.PatchU32(dirAt + payloadAt[i], static_cast<std::uint32_t>(out.Size()));
        out.Raw(members[i].data.data(), members[i].data.size());
    }
    return true;
}

bool BuildLzssStream(const Bytes& data, std::uint32_t blockSize, std::uint16_t codeType, Bytes* stream,
                     std::string* error) {
    if (blockSize == 0) {
        *error = "block size must not be 0";
        return false;
    }
    if (!LzssIsValidCodeType(codeType)) {
        *error = "unknown code type";
        return false;
    }
    if (data.size() > 0xFFFFFFFFull) {
        *error = "data exceeds 4 GB";
        return false;
    }
    const std::uint32_t total = static_cast<std::uint32_t>(data.size());
    // Rounds up without the overflow that adding blockSize first could cause: 10000 bytes in
    // blocks of 4096 give 9999 / 4096 + 1 = 3. Empty data still gets one block, of length 0.
    const std::uint32_t blocks = total == 0 ? 1 : (total - 1) / blockSize + 1;
    stream->clear();
    ByteWriter out(*stream);
    out.Raw("LZSS", 4);
    out.U32(total);
    out.U32(blockSize);
    out.U16(codeType);
    const std::size_t tableAt = out.Size();
    out.Zeros(4ull * blocks);
    // Leaves room for output larger than the input: a block size of 4096 gives 4096 + 512 + 2 =
    // 4610 bytes.
    Bytes packed(static_cast<std::size_t>(blockSize) + blockSize / 8 + 2);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        if (stream->size() > 0xFFFFFFFFull) {
            *error = "stream would exceed 4 GB";
            return false;
        }
        out.PatchU32(tableAt + 4ull * b, static_cast<std::uint32_t>(stream->size()));
        const std::uint64_t start = static_cast<std::uint64_t>(b) * blockSize;
        const std::uint32_t length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(blockSize, total - start));
        const std::uint8_t* src = data.data() + start;
        // Passed in as the buffer's capacity and used afterwards as the packed length, so it is
        // set afresh for each block.
        std::uint32_t size = static_cast<std::uint32_t>(packed.size());
        TError err = LzssCompress(src, length, packed.data(), &size, codeType);
        // Packed bytes are used only when strictly shorter, so a stored block as long as its plain
        // data is a raw one. A compressor error also falls back to raw.
        if (err == nullptr && size < length)
            out.Raw(packed.data(), size);
        else
            out.Raw(src, length);
    }
    return true;
}

} // namespace packwriter
