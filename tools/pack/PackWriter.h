// Writers for the archive formats the engine only reads: pack archives (a
// sorted, front-coded directory of upper-case names with backslashes) and
// "LZSS" compressed streams. The pack tool and the tests share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packwriter {

using Bytes = std::vector<std::uint8_t>;

struct TMember {
    std::string name; // any case, '/' or '\' between components
    Bytes data;
};

// The stored form of a member name: letters upper-cased, '/' turned into '\',
// leading separators dropped.
std::string NormaliseName(const std::string& name);

// Builds a whole pack archive: the 40-byte header (with the entry count, or 0
// when `storeCount` is false), the directory, then the members' data in
// directory order. Fails (false, with a message) on an empty, too long (over
// 127 characters) or duplicate name, or an archive past 4 GB.
bool BuildPackArchive(std::vector<TMember> members, Bytes* archive, std::string* error,
                      bool storeCount = true);

// Wraps `data` in an "LZSS" stream of `blockSize`-byte blocks compressed with
// `codeType`; a block that does not shrink is stored raw.
bool BuildLzssStream(const Bytes& data, std::uint32_t blockSize, std::uint16_t codeType, Bytes* stream,
                     std::string* error);

} // namespace packwriter
