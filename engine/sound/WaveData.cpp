/*
 * Manages a wave sound's sample buffer and its choice of mix routines. The buffer can be released
 * to save memory and acquired again, which allocates it zeroed and refills it, while
 * SelectConverters caches the three routines for a format pair and ConverterFor hands one out.
 */
#include "engine/sound/WaveData.h"

#include <cstring>
#include <new>

namespace {
// Bytes past the last frame that the rate-raising routines may read.
constexpr DWORD kBufferPadding = 8;
} // namespace

CWaveData::CWaveData() = default;

CWaveData::~CWaveData() {
    FreeBuffer();
}

bool CWaveData::IsLoaded() const {
    return m_bLoaded;
}

TSampleFormat CWaveData::GetFormat() const {
    return m_nFormat;
}

DWORD CWaveData::GetBufferSize() const {
    return m_dwBufferSize;
}

int CWaveData::ReleaseBuffer() {
    if (m_bReleased)
        return SOUND_BUFFER_RELEASED;
    FreeBuffer();
    m_bReleased = true;
    return 0;
}

int CWaveData::AcquireBuffer() {
    if (!m_bReleased)
        return SOUND_BUFFER_NOT_RELEASED;
    // On failure m_bReleased stays true, so the call can be tried again later.
    if (!AllocBuffer())
        return SOUND_BUFFER_RELEASED;
    m_bReleased = false;
    Refill();
    return 0;
}

std::int16_t CWaveData::GetUserValue() const {
    return m_nUserValue;
}

void CWaveData::SetUserValue(std::int16_t nValue) {
    m_nUserValue = nValue;
}

bool CWaveData::AllocBuffer() {
    FreeBuffer();
    m_pBuffer = new (std::nothrow) std::uint8_t[std::size_t(m_dwBufferSize) + kBufferPadding];
    if (!m_pBuffer)
        return false;
    // Zeroing covers the padding too, so a routine that reads one frame past the end blends
    // towards zero instead of stray memory.
    std::memset(m_pBuffer, 0, std::size_t(m_dwBufferSize) + kBufferPadding);
    m_dwRead = m_dwWrite = m_dwFill = 0;
    return true;
}

void CWaveData::FreeBuffer() {
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_dwRead = m_dwWrite = m_dwFill = 0;
}

void CWaveData::SelectConverters(TSampleFormat targetFormat) {
    // Table lookups are skipped while both formats match the last call.
    if (m_nFormat == m_nLastSourceFormat && targetFormat == m_nLastTargetFormat)
        return;
    ChooseConverters(targetFormat, m_nFormat, &m_pfnAdd, &m_pfnStore, &m_pfnDirect);
    m_nLastSourceFormat = m_nFormat;
    m_nLastTargetFormat = targetFormat;
}

// Returns what the last SelectConverters chose, so that call comes first; an unknown kind gives
// null.
TMixRoutine CWaveData::ConverterFor(int nMixKind) const {
    switch (nMixKind) {
    case MIXKIND_ADD:
        return m_pfnAdd;
    case MIXKIND_STORE:
        return m_pfnStore;
    case MIXKIND_DIRECT:
        return m_pfnDirect;
    default:
        return nullptr;
    }
}
