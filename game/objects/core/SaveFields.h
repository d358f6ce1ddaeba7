// Typed fields of save chunks: little-endian through the byte-order layer,
// moved through the save registry's WriteSaveField and ReadSaveField.
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/objects/core/SessionServices.h"

#include <cstdint>

// A four-letter chunk tag as the saves hold it: the letters' multi-character
// value, stored little-endian, so the file shows them reversed ('thrd' is the
// bytes "drht").
constexpr std::uint32_t MakeChunkTag(const char (&letters)[5]) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[3]));
}

inline void WriteSaveU8(CSaveWriter& writer, std::uint8_t value) {
    writer.WriteSaveField(&value, 1);
}
inline void WriteSaveU16(CSaveWriter& writer, std::uint16_t value) {
    std::uint8_t bytes[2];
    StoreLE16(bytes, value);
    writer.WriteSaveField(bytes, sizeof bytes);
}
inline void WriteSaveU32(CSaveWriter& writer, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreLE32(bytes, value);
    writer.WriteSaveField(bytes, sizeof bytes);
}

// Each read answers 0 once the reader has failed; test Failed() after a
// record.
inline std::uint8_t ReadSaveU8(CSaveReader& reader) {
    std::uint8_t value = 0;
    reader.ReadSaveField(&value, 1);
    return value;
}
inline std::uint16_t ReadSaveU16(CSaveReader& reader) {
    std::uint8_t bytes[2];
    reader.ReadSaveField(bytes, sizeof bytes);
    return LoadLE16(bytes);
}
inline std::uint32_t ReadSaveU32(CSaveReader& reader) {
    std::uint8_t bytes[4];
    reader.ReadSaveField(bytes, sizeof bytes);
    return LoadLE32(bytes);
}
