// What the fuzz targets share: a file over the input bytes, files served from
// memory through the file system's entry points, a program folder started once
// per process, and the clean-up of the logs that would otherwise grow with
// every input.
#pragma once

#include "engine/files/File.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every target defines this; libFuzzer calls it, and so does the replay
// program of the test build.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A file in a byte vector: reads, writes, seeks and truncates like a disk
// file, so that writers (block files, compressed streams) work on it too.
class CFuzzFile : public CFile {
public:
    explicit CFuzzFile(std::vector<BYTE> bytes);
    CFuzzFile(const std::uint8_t* data, std::size_t size);

    TError Read(void* buffer, DWORD count, DWORD* done) override;
    TError Write(const void* buffer, DWORD count, DWORD* done) override;
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;
    TError Flush() override;
    TError Truncate() override;

    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
    std::size_t m_pos = 0;
};

// Reads a file to its end in pieces of `piece` bytes (never trusting its
// size for one big buffer). Returns the bytes read, at most `limit`.
std::size_t FuzzReadAll(CFile* file, std::size_t piece = 4096, std::size_t limit = 64u << 20);

// The starter content folder (QUOR_FUZZ_CONTENT in the environment, else the
// one the build writes), ending in a separator.
std::string FuzzContentDir();

// Starts the library's file system once per process on a program folder: the
// starter content when `starterContent` is set, else a fresh empty folder
// (with quor.ini and MAPS\maps.ini) that is removed at exit. A missing data
// file is reported to a handler that returns. Later calls do nothing.
void FuzzStartFileSystem(bool starterContent);
// The program folder of FuzzStartFileSystem, ending in a separator.
std::string FuzzProgramDir();

// A scratch folder of this process under the system's temporary folder,
// named after `name` and made on the first call; the same folder after that.
std::string FuzzScratchDir(const char* name);

// Serves `path` (compared without regard to case or slash kind) from the
// given bytes through VfsOpen and VfsExists, in front of the file system. Each
// open gets a fresh writable copy. Served again, the bytes are replaced.
void FuzzServeFile(const char* path, const std::uint8_t* data, std::size_t size);
// Forgets every served file.
void FuzzForgetServedFiles();

// Empties the logs that grow with every input: the headless message boxes and
// the definition loaders' debug text.
void FuzzClearLogs();

class CFileService;

// Walks a file service as a file dialog and a loader would: lists every folder
// from the root down to `maxDepth` levels, and for each member tests that it
// exists, asks its size, opens it and reads it whole. A listing of one folder
// that reports more than `maxPerListing` names has not ended: that aborts the
// run (the caller passes a bound that a listing of the input can never reach).
// The walk stops quietly after `budget` names in all (a damaged tree may hold
// a folder inside itself). Returns the number of names reported.
std::size_t FuzzWalkService(CFileService* service, std::size_t maxPerListing, int maxDepth = 8,
                            std::size_t budget = 20000);

// Stops the run with a message: a fault the sanitizers cannot see (an endless
// listing, a result that breaks a promise of the interface).
[[noreturn]] void FuzzFail(const char* what);
