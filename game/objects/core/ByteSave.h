// Save readers and writers over plain bytes, for a chunk handled on its own
// rather than inside a saved game: read straight from a buffer with no other
// chunks to refer to, or written field after field into a vector. Fuzzing
// and seed writing use them.
#pragma once

#include "game/objects/core/SessionServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads fields from `size` bytes at `data` (not owned). No id names a saved
// object or type; `remapping` is what the reader answers to IsRemapping.
class CByteSaveReader final : public CSaveReader {
public:
    CByteSaveReader(const std::uint8_t* data, std::size_t size, bool remapping = false);

    bool ReadSaveField(void* destination, std::size_t length) override;
    bool Failed() const override { return m_failed; }
    std::uint16_t GetSavedType(std::uint32_t) override { return 0; }
    void* GetSavedObject(std::uint32_t) override { return nullptr; }
    void* GetSavedObjectRef(std::uint32_t) override { return nullptr; }
    bool IsRemapping() const override { return m_remapping; }

    // The bytes read so far, and those left.
    std::size_t Pos() const { return m_pos; }
    std::size_t Remaining() const { return m_failed ? 0 : m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
    bool m_remapping;
};

// Appends every field to `out`; registers no chunk (every id written is 0).
class CByteSaveWriter final : public CSaveWriter {
public:
    void WriteSaveField(const void* source, std::size_t length) override;
    std::uint32_t AddSaveChunk(const void*, std::uint16_t) override { return 0; }
    bool IsRegistering() const override { return false; }

    std::vector<std::uint8_t> out;
};
