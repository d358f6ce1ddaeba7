/*
 * Loads PCM wave files and renders them either from a buffer holding all the chosen data or from a
 * ring fed piece by piece. Load and LoadFromFile both go through Parse, which checks the header,
 * finds the data chunk, fixes the range to play and fills the buffer. For a stream, Refill then
 * writes at m_dwWrite and Render consumes at m_dwRead, with m_dwFill counting the bytes between
 * them. Neither takes a lock here, so the caller has to keep them from running at the same time.
 */
#include "engine/sound/WaveSound.h"

#include "engine/core/Object.h"
#include "engine/files/Vfs.h"

#include <algorithm>
#include <cstring>

namespace {

// m_pszLoadError points straight at these strings, so they need static storage. kMsgNotFound is
// stored there with its %s unfilled.
const char kMsgReadFail[] = "Fail to read from file\n";
const char kMsgBadWave[] = "Bad wave file format!\n";
const char kMsgBadFormat[] = "Bad file format!\n";
const char kMsgInvalidHeader[] = "Invalid header!\n";
const char kMsgFileOp[] = "File operation failed!\n";
const char kMsgBadOffset[] = "Invalid file offset!\n";
const char kMsgIoError[] = "I/O error!\n";
const char kMsgNotFound[] = "Fail to create CWaveSound object,file not found -  %s\n";

// Format tag of plain PCM samples.
constexpr std::uint16_t kWaveFormatPcm = 1;

// Open mode: read, others may read.
constexpr DWORD kWaveOpenMode = FILEMODE_READ | FILEMODE_SHAREREAD;

std::uint16_t U16(const std::uint8_t* p) {
    // Wave files are little-endian: the bytes 0x44 0xAC give 0xAC44, which is 44100.
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Reads exactly `count` bytes at `position`.
bool ReadExact(CFile* file, DWORD position, void* buffer, DWORD count) {
    DWORD done = 0;
    // ReadAt reports success with a null error, and a short read counts as a failure too.
    return file->ReadAt(buffer, position, count, &done) == nullptr && done == count;
}

} // namespace

CWaveSound::CWaveSound() = default;

CWaveSound::~CWaveSound() {
    Reset();
}

// Returns the object to its unloaded state and deletes the file only if it is owned. The error
// text and the name are left alone, so a message set by Fail outlives the reset.
void CWaveSound::Reset() {
    FreeBuffer();
    if (m_bOwnsFile)
        delete m_pFile;
    m_pFile = nullptr;
    m_bOwnsFile = false;
    m_bLoaded = false;
    m_bWhole = false;
    m_bReleased = false;
    m_dwBufferSize = 0;
    m_dwDataStart = 0;
    m_dwDataLength = 0;
    m_dwFilePos = 0;
    m_nFormat = SAMPLEFORMAT_NONE;
}

// Reset may delete the file and frees the buffer, so Parse has to return right after calling this.
bool CWaveSound::Fail(const char* message) {
    DebugPrintf("%s", message);
    m_pszLoadError = message;
    Reset();
    return false;
}

int CWaveSound::Load(const char* path, DWORD dwBufferSize, int bLoadWhole, DWORD dwStart, DWORD dwLength) {
    Reset();
    m_pszLoadError = nullptr;
    TError error = nullptr;
    CFile* file = path ? VfsOpen(path, kWaveOpenMode, &error) : nullptr;
    if (!file) {
        DebugPrintf(kMsgNotFound, path ? path : "");
        m_pszLoadError = kMsgNotFound;
        return 0;
    }
    std::strncpy(m_szName, path, sizeof m_szName - 1);
    // strncpy writes no terminator when the path fills the field; a longer path is cut.
    m_szName[sizeof m_szName - 1] = '\0';
    m_pFile = file;
    m_bOwnsFile = true;
    m_bLoaded = Parse(dwBufferSize, bLoadWhole, dwStart, dwLength);
    return m_bLoaded ? 1 : 0;
}

// An owned file is deleted even when parsing fails, so the caller must not use it afterwards. A
// file that is not owned has to outlive the sound, because Refill goes on reading from it.
int CWaveSound::LoadFromFile(CFile* pFile, bool bOwnsFile, DWORD dwBufferSize, int bLoadWhole, DWORD dwStart,
                             DWORD dwLength) {
    Reset();
    m_pszLoadError = nullptr;
    m_szName[0] = '\0';
    if (!pFile)
        return 0;
    m_pFile = pFile;
    m_bOwnsFile = bOwnsFile;
    m_bLoaded = Parse(dwBufferSize, bLoadWhole, dwStart, dwLength);
    return m_bLoaded ? 1 : 0;
}

bool CWaveSound::Parse(DWORD dwBufferSize, int bLoadWhole, DWORD dwStart, DWORD dwLength) {
    // Covers the 12-byte RIFF header, the 8-byte fmt chunk header and the 16 bytes of basic format
    // fields, which are then read at fixed offsets.
    std::uint8_t head[36];
    if (m_pFile->Seek(0, FILESEEK_BEGIN) != nullptr || !ReadExact(m_pFile, 0, head, sizeof head))
        return Fail(kMsgReadFail);
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVEfmt ", 8) != 0)
        return Fail(kMsgBadWave);

    // Only plain PCM samples play; encoded ones (a-law, mu-law, ADPCM, float
    // and the rest) would be taken for PCM bytes and heard as noise.
    if (U16(head + 20) != kWaveFormatPcm)
        return Fail(kMsgBadFormat);
    TSampleFormat format = 0;
    // Rates near a standard one are accepted, but only the class is kept: 22000 Hz is treated just
    // like 22050 Hz.
    const std::uint32_t rate = U32(head + 24);
    if (rate >= 10000 && rate <= 12000)
        format |= 0;
    else if (rate >= 21000 && rate <= 23000)
        format |= 4;
    else if (rate >= 43000 && rate <= 45000)
        format |= 8;
    else
        return Fail(kMsgBadFormat);
    const std::uint16_t bits = U16(head + 34);
    if (bits == 16)
        format |= SAMPLEFORMAT_16BIT;
    else if (bits != 8)
        return Fail(kMsgBadFormat);
    const std::uint16_t channels = U16(head + 22);
    if (channels == 2)
        format |= SAMPLEFORMAT_STEREO;
    else if (channels != 1)
        return Fail(kMsgBadFormat);
    m_nFormat = format;
    const DWORD frameBytes = BytesPerFrameOf(format);

    // Chunks after the fmt chunk, walked by absolute position against the
    // file's size so that no length read from the file can run past its end.
    const std::uint64_t fileSize = m_pFile->GetSize();
    const std::uint32_t fmtLength = U32(head + 16);
    if (fmtLength < 16)
        return Fail(kMsgBadWave);
    // A fmt chunk may be longer than 16 bytes: with 18, the next chunk starts at 38. The 64-bit
    // position cannot wrap when a large chunk length is added.
    std::uint64_t pos = 20 + std::uint64_t(fmtLength);
    std::uint32_t dataLength = 0;
    for (;;) {
        std::uint8_t chunk[8];
        if (pos + 8 > fileSize || !ReadExact(m_pFile, DWORD(pos), chunk, sizeof chunk))
            return Fail(kMsgFileOp);
        pos += 8;
        const std::uint32_t length = U32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (fileSize < pos + length)
                return Fail(kMsgInvalidHeader);
            dataLength = length;
            break;
        }
        pos += length;
    }

    // Whole frames only, so that a ring never holds a part of a frame.
    dataLength -= dataLength % frameBytes;
    dwStart -= dwStart % frameBytes;
    DWORD length = std::min<DWORD>(dwLength, dataLength);
    // Rejects a data chunk without a single whole frame as well, since a start of 0 is then
    // already at its end.
    if (dwStart >= dataLength)
        return Fail(kMsgBadOffset);
    // Added in 64 bits so that a huge dwLength, meaning everything that is left, cannot wrap. Data
    // of 1000, start 600 and length 800 give 400.
    if (std::uint64_t(dwStart) + length > dataLength)
        length = dataLength - dwStart;
    length -= length % frameBytes;
    m_dwDataStart = DWORD(pos) + dwStart;
    m_bWhole = bLoadWhole != 0;
    if (m_bWhole) {
        // A sound loaded whole plays what its buffer holds.
        length = std::min(length, dwBufferSize - dwBufferSize % frameBytes);
        m_dwBufferSize = length;
    } else {
        // The ring holds a whole number of 4-frame groups, so that no group
        // of the rate-lowering routines straddles its end.
        const DWORD group = 4 * frameBytes;
        // With 4-byte frames a group is 16 bytes, so a request for 1000 becomes 992. The ring has
        // at least one group even if the data is shorter; Refill then repeats the data to fill it.
        m_dwBufferSize = std::min(length, dwBufferSize);
        m_dwBufferSize = std::max(group, m_dwBufferSize - m_dwBufferSize % group);
    }
    m_dwDataLength = length;
    if (!AllocBuffer())
        return Fail(kMsgIoError);
    m_bReleased = false;
    m_dwFilePos = m_dwDataStart;
    if (m_bWhole) {
        if (!ReadWhole())
            return Fail(kMsgIoError);
    } else {
        Refill();
    }
    return true;
}

// The fill count stays 0 if the read fails, which is what makes a later Refill try again.
bool CWaveSound::ReadWhole() {
    m_dwRead = m_dwWrite = m_dwFill = 0;
    if (m_dwDataLength > 0 && !ReadExact(m_pFile, m_dwDataStart, m_pBuffer, m_dwDataLength))
        return false;
    m_dwFill = m_dwDataLength;
    m_dwFilePos = m_dwDataStart + m_dwDataLength;
    return true;
}

DWORD CWaveSound::GetLength() const {
    if (m_nFormat == SAMPLEFORMAT_NONE)
        return 0;
    return m_dwDataLength / BytesPerFrameOf(m_nFormat);
}

bool CWaveSound::IsWhole() const {
    return m_bWhole;
}

void CWaveSound::Refill() {
    // The buffer test lets Parse prime the ring before m_bLoaded is set.
    if (!m_bLoaded && !m_pBuffer)
        return;
    if (!m_pFile || !m_pBuffer || m_dwDataLength == 0)
        return;
    if (m_bWhole) {
        // A buffer taken again after a release is read anew.
        if (m_dwFill == 0)
            ReadWhole();
        return;
    }
    // At most one chunk is read per call, and no more than the free room, so unread bytes are not
    // overwritten.
    DWORD want = std::min(m_dwBufferSize - m_dwFill, m_dwRefillChunk);
    want -= want % BytesPerFrameOf(m_nFormat);
    const DWORD dataEnd = m_dwDataStart + m_dwDataLength;
    while (want > 0) {
        if (m_dwFilePos >= dataEnd)
            m_dwFilePos = m_dwDataStart; // the stream goes on from the start of the data
        // Each read stops at the end of the data or of the ring, whichever is nearer. With 300
        // bytes wanted, 100 left in the data and 250 to the ring's end, it reads 100, then 150
        // from the start of the data, then 50 at the start of the ring.
        const DWORD span = std::min({want, dataEnd - m_dwFilePos, m_dwBufferSize - m_dwWrite});
        // A failed read moves no position, so the next call tries the same part again.
        if (!ReadExact(m_pFile, m_dwFilePos, m_pBuffer + m_dwWrite, span))
            return;
        m_dwWrite = (m_dwWrite + span) % m_dwBufferSize;
        m_dwFill += span;
        m_dwFilePos += span;
        want -= span;
    }
}

void CWaveSound::Rewind() {
    if (!m_pBuffer)
        return;
    if (m_bWhole) {
        m_dwRead = 0;
        return;
    }
    // What is buffered belongs to the old position, so the ring is emptied and filled from the
    // start of the data.
    m_dwRead = m_dwWrite = m_dwFill = 0;
    m_dwFilePos = m_dwDataStart;
    if (m_pFile)
        m_pFile->Seek(LONG(m_dwDataStart), FILESEEK_BEGIN);
    Refill();
}

std::int32_t CWaveSound::Render(TSampleFormat targetFormat, void* pDest, const void* pVolumeTable,
                                DWORD dwPosition, std::int32_t nFrames, int nMixKind) {
    if (!m_bLoaded || nFrames <= 0 || !pDest || !pVolumeTable)
        return 0;
    // A sound whose buffer was released takes it back on first use; if that fails, no frames are
    // produced.
    if (m_bReleased && AcquireBuffer() != 0)
        return 0;
    if (!m_pBuffer)
        return 0;
    SelectConverters(targetFormat);
    m_pfnCurrent = ConverterFor(nMixKind);
    if (!m_pfnCurrent)
        return 0;

    const std::uint64_t srcMul = RateMultiplierOf(m_nFormat);
    const std::uint64_t tgtMul = RateMultiplierOf(targetFormat);
    const DWORD frameBytes = BytesPerFrameOf(m_nFormat);
    const bool raising = tgtMul > srcMul;
    // Source frames that `out` output frames use.
    auto sourceFrames = [&](std::uint64_t out) {
        // Raising rounds up, so that a partly used source frame counts as consumed: at a ratio of
        // 1 to 2, 9 output frames use 5. Lowering at 2 to 1 uses 18.
        return raising ? (out * srcMul + tgtMul - 1) / tgtMul : out * srcMul / tgtMul;
    };

    void* dst = pDest;
    std::int32_t produced = 0;
    if (m_bWhole) {
        const std::uint64_t dataFrames = m_dwFill / frameBytes;
        const std::uint64_t dataOut = dataFrames * tgtMul / srcMul;
        if (dataOut == 0)
            return 0;
        std::uint64_t left = std::min<std::uint64_t>(std::uint64_t(nFrames), dataOut);
        // A whole sound is addressed by dwPosition and wraps by itself: with 1000 frames
        // available, 300 from position 900 come as 100 and then 200 from the start. A stream
        // ignores dwPosition and goes on from m_dwRead.
        std::uint64_t posOut = dwPosition % dataOut;
        std::uint64_t endSource = 0;
        while (left > 0) {
            const std::uint64_t span = std::min(left, dataOut - posOut);
            const std::uint64_t srcFrame = posOut * srcMul / tgtMul;
            dst = m_pfnCurrent(dst, m_pBuffer + srcFrame * frameBytes, pVolumeTable, std::int32_t(span));
            endSource = std::min<std::uint64_t>(dataFrames, (posOut + span) * srcMul / tgtMul);
            produced += std::int32_t(span);
            left -= span;
            posOut = (posOut + span) % dataOut;
        }
        m_dwRead = DWORD((endSource % dataFrames) * frameBytes);
        return produced;
    }

    // Streamed: only the frames between the read and write positions, wrapping at the ring's end.
    const std::uint64_t availOut = std::uint64_t(m_dwFill / frameBytes) * tgtMul / srcMul;
    std::uint64_t left = std::min<std::uint64_t>(std::uint64_t(nFrames), availOut);
    while (left > 0) {
        const std::uint64_t contiguous = std::min<DWORD>(m_dwBufferSize - m_dwRead, m_dwFill) / frameBytes;
        std::uint64_t span = std::min(left, contiguous * tgtMul / srcMul);
        // Too little source is left before the ring's end for one output frame, so the loop stops
        // rather than spin.
        if (span == 0)
            break;
        std::uint64_t used = sourceFrames(span);
        // Rounding up must not consume more than is there, or m_dwFill would wrap below zero.
        if (used > contiguous)
            used = contiguous;
        dst = m_pfnCurrent(dst, m_pBuffer + m_dwRead, pVolumeTable, std::int32_t(span));
        m_dwRead = DWORD((m_dwRead + used * frameBytes) % m_dwBufferSize);
        m_dwFill -= DWORD(used * frameBytes);
        produced += std::int32_t(span);
        left -= span;
    }
    return produced;
}
