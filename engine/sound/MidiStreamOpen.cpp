/*
 * Builds a player from a path: the file is loaded and deleted, and Setup follows even when it did
 * not open.
 */
#include "engine/sound/MidiStream.h"

#include "engine/files/Vfs.h"

CMidiStream::CMidiStream(const char* path, TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask) {
    TError error = nullptr;
    CFile* file = path ? VfsOpen(path, FILEMODE_READ, &error) : nullptr;
    if (!file) {
        m_nStatus = MIDI_STATUS_READFAIL;
    } else {
        Load(file);
        delete file;
    }
    Setup(pfnNotify, dwUser, nMask);
}
