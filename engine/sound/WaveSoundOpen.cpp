/*
 * Opens a sound by path: the file from the virtual file system becomes the object's own, then
 * Parse decides whether the load succeeds.
 */
#include "engine/sound/WaveSound.h"

#include "engine/core/Object.h"
#include "engine/files/Vfs.h"

#include <cstring>

namespace {
const char kMsgNotFound[] = "Fail to create CWaveSound object,file not found -  %s\n";
// Open mode: read, others may read.
constexpr DWORD kWaveOpenMode = FILEMODE_READ | FILEMODE_SHAREREAD;
} // namespace

int CWaveSound::Load(const char* path, DWORD dwBufferSize, int bLoadWhole, DWORD dwStart, DWORD dwLength) {
    Reset();
    m_pszLoadError = nullptr;
    TError error = nullptr;
    CFile* file = path ? VfsOpen(path, kWaveOpenMode, &error) : nullptr;
    if (!file) {
        DebugPrintf(kMsgNotFound, path ? path : "");
        // Static text, so the pointer outlives this call.
        m_pszLoadError = kMsgNotFound;
        return 0;
    }
    std::strncpy(m_szName, path, sizeof m_szName - 1);
    // strncpy adds no terminator when the path has 255 or more characters; a 300-character path
    // keeps its first 255.
    m_szName[sizeof m_szName - 1] = '\0';
    m_pFile = file;
    m_bOwnsFile = true;
    m_bLoaded = Parse(dwBufferSize, bLoadWhole, dwStart, dwLength);
    return m_bLoaded ? 1 : 0;
}

