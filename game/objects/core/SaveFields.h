// Typed fields of save chunks: little-endian through the byte-order layer,
// moved through the save registry's WriteSaveField and ReadSaveField.
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/objects/core/SessionServices.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

// A text as its u32 length (its zero included) and its bytes; a null text is
// length 0.
inline void WriteSaveLengthText(CSaveWriter& writer, const char* text) {
    if (!text) {
        WriteSaveU32(writer, 0);
        return;
    }
    const std::size_t length = std::strlen(text) + 1;
    WriteSaveU32(writer, static_cast<std::uint32_t>(length));
    writer.WriteSaveField(text, length);
}

// Reads a text written by WriteSaveLengthText into `text` (empty for length
// 0, which stands for a null text). False for a text longer than
// `maxLength` bytes, one whose only zero is not its last byte, or a chunk
// cut short.
inline bool ReadSaveLengthText(CSaveReader& reader, std::uint32_t maxLength, std::vector<char>& text) {
    const std::uint32_t length = ReadSaveU32(reader);
    if (reader.Failed() || length > maxLength)
        return false;
    text.assign(length, '\0');
    if (length == 0)
        return true;
    return reader.ReadSaveField(text.data(), length) &&
           std::memchr(text.data(), '\0', length) == text.data() + length - 1;
}
