/*
 * Moves fields between a save and plain bytes; the first read that does not fit makes all later
 * reads fail too.
 */
#include "game/objects/core/ByteSave.h"

#include <cstring>

CByteSaveReader::CByteSaveReader(const std::uint8_t* data, std::size_t size, bool remapping)
    : m_data(data), m_size(size), m_remapping(remapping) {}

bool CByteSaveReader::ReadSaveField(void* destination, std::size_t length) {
    // m_pos never passes m_size, so this subtraction cannot wrap, whereas m_pos + length could.
    if (m_failed || length > m_size - m_pos) {
        m_failed = true;
        std::memset(destination, 0, length);
        return false;
    }
    std::memcpy(destination, m_data + m_pos, length);
    m_pos += length;
    return true;
}

void CByteSaveWriter::WriteSaveField(const void* source, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    out.insert(out.end(), bytes, bytes + length);
}
