/*
 * Gives the fuzz targets files held in memory, a file system started once per process, and a walk
 * that lists and reads whatever a file service offers. Paths handed to FuzzServeFile are answered
 * from memory by two functions hooked into the VFS entry points, and other paths go on to the
 * entry points saved before. The served files, the saved entry points and the temporary program
 * folder live in one shared state. Served files stay until FuzzForgetServedFiles, while the hooks
 * stay for the rest of the process.
 */
#include "fuzz/FuzzSupport.h"

#include "compat/MessageBox.h"
#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "engine/files/FileService.h"
#include "engine/files/Vfs.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DefsDebug.h"
#include "QuorTestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

CFuzzFile::CFuzzFile(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {
    m_bOpen = true;
    m_dwOpenMode = FILEMODE_RW_SHAREREAD;
}

// Copies the input, so the file does not depend on the caller's bytes afterwards.
CFuzzFile::CFuzzFile(const std::uint8_t* data, std::size_t size)
    : CFuzzFile(std::vector<BYTE>(data, data + size)) {}

// A short read hands over what is left and still returns ERR_FILE_EOF: with 10 bytes, position 8
// and count 4, done becomes 2. A count of 0 succeeds even at the end.
TError CFuzzFile::Read(void* buffer, DWORD count, DWORD* done) {
    DWORD n = 0;
    if (m_pos < m_bytes.size()) {
        const std::size_t left = m_bytes.size() - m_pos;
        n = static_cast<DWORD>(count < left ? count : left);
        if (n != 0) {
            std::memcpy(buffer, m_bytes.data() + m_pos, n);
        }
    }
    m_pos += n;
    if (done != nullptr) {
        *done = n;
    }
    return n == count ? nullptr : ERR_FILE_EOF;
}

TError CFuzzFile::Write(const void* buffer, DWORD count, DWORD* done) {
    if (done != nullptr) {
        *done = 0;
    }
    // A file of this kind stays below 256 MB: a damaged writer fails here
    // instead of taking all memory.
    if (m_pos + count > (256u << 20)) {
        return ERR_FILE_WRITEFAIL;
    }
    // Only a write past the end grows the file; were the position already beyond it, the gap would
    // be filled with zeros.
    if (m_pos + count > m_bytes.size()) {
        m_bytes.resize(m_pos + count);
    }
    if (count != 0) {
        std::memcpy(m_bytes.data() + m_pos, buffer, count);
    }
    m_pos += count;
    if (done != nullptr) {
        *done = count;
    }
    return nullptr;
}

// The target goes to a local first, so a refused seek leaves the position where it was.
TError CFuzzFile::Seek(LONG offset, int origin) {
    DWORD target = 0;
    if (!SeekTarget(static_cast<DWORD>(m_pos), static_cast<DWORD>(m_bytes.size()), offset, origin, &target)) {
        return ERR_FILE_SEEKFAIL;
    }
    m_pos = target;
    return nullptr;
}

DWORD CFuzzFile::GetSize() {
    return static_cast<DWORD>(m_bytes.size());
}

DWORD CFuzzFile::Tell() {
    return static_cast<DWORD>(m_pos);
}

TError CFuzzFile::Flush() {
    return nullptr;
}

// Cuts the file at the current position and never lengthens it.
TError CFuzzFile::Truncate() {
    if (m_pos < m_bytes.size()) {
        m_bytes.resize(m_pos);
    }
    return nullptr;
}

// Bytes are counted before the error is checked, because a short read returns both. The limit is
// tested between reads, so the total can pass it by less than one piece: pieces of 100 with a
// limit of 250 may give 300.
std::size_t FuzzReadAll(CFile* file, std::size_t piece, std::size_t limit) {
    std::vector<BYTE> buffer(piece);
    std::size_t total = 0;
    while (total < limit) {
        DWORD done = 0;
        TError err = file->Read(buffer.data(), static_cast<DWORD>(piece), &done);
        total += done;
        if (err != nullptr || done == 0) {
            break;
        }
    }
    return total;
}

namespace {

struct TFuzzState {
    bool started = false;
    std::string programDir;
    std::filesystem::path ownFolder; // removed at exit
    std::map<std::string, std::vector<BYTE>> served;
    TVfsEntryPoints next = {};
    bool hooked = false;

    // ownFolder is set only for a folder made here, so the starter content is never removed. The
    // error_code form keeps a failed removal from throwing out of the destructor.
    ~TFuzzState() {
        if (!ownFolder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(ownFolder, ec);
        }
    }
};

TFuzzState& State() {
    static TFuzzState state;
    return state;
}

// Makes spellings of one path equal: "maps/a.ini" and "MAPS\A.INI" share a key. Only ASCII letters
// are folded, and "." or ".." parts stay as they are.
std::string Key(const char* path) {
    std::string key;
    for (const char* p = path; *p != 0; ++p) {
        const char c = *p == '/' ? '\\' : *p;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}

// Each open returns a new file with its own copy of the bytes, so writes to it do not change what
// the next open sees. The mode is not looked at for served files.
CFile* ServedOpen(const char* path, DWORD mode, TError* error) {
    TFuzzState& s = State();
    if (path != nullptr) {
        auto it = s.served.find(Key(path));
        if (it != s.served.end()) {
            if (error != nullptr) {
                *error = nullptr;
            }
            return new CFuzzFile(it->second);
        }
    }
    return s.next.pfnOpen(path, mode, error);
}

int ServedExists(const char* path) {
    TFuzzState& s = State();
    if (path != nullptr && s.served.count(Key(path)) != 0) {
        return 1;
    }
    return s.next.pfnExists(path);
}

void IgnoreMissingFile(const char*) {}

void WriteText(const std::filesystem::path& path, const char* text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

// The environment variable wins over the built-in folder unless it is unset or empty.
std::string FuzzContentDir() {
    const char* env = std::getenv("QUOR_FUZZ_CONTENT");
    std::string dir = env != nullptr && *env != 0 ? env : QUOR_FUZZ_CONTENT_DIR;
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// The name counts only on the first call; later calls return the same folder whatever they pass.
std::string FuzzScratchDir(const char* name) {
    static std::string folder;
    if (folder.empty()) {
        std::random_device random;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          (std::string("quor-fuzz-") + name + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
        folder = dir.string();
    }
    return folder;
}

// Only the first call has an effect, so a later one cannot switch between the starter content and
// the empty folder.
void FuzzStartFileSystem(bool starterContent) {
    TFuzzState& s = State();
    if (s.started) {
        return;
    }
    s.started = true;
    if (starterContent) {
        s.programDir = FuzzContentDir();
    } else {
        std::random_device random;
        // Random numbers in the name keep processes that run side by side out of each other's
        // folder.
        s.ownFolder = std::filesystem::temp_directory_path() /
                      ("quor-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(s.ownFolder);
        WriteText(s.ownFolder / "quor.ini", "[ROOTS]\r\n");
        WriteText(s.ownFolder / "MAPS" / "maps.ini", "[MAPS]\r\n");
        s.programDir = s.ownFolder.string() + "/";
    }
    SetProgramDirectoryOverride(s.programDir.c_str());
    SetMissingFileHandler(IgnoreMissingFile);
    if (QuorInitFileSystem() != nullptr) {
        std::fprintf(stderr, "fuzz: the file system does not start on %s\n", s.programDir.c_str());
        std::abort();
    }
}

std::string FuzzProgramDir() {
    return State().programDir;
}

void FuzzServeFile(const char* path, const std::uint8_t* data, std::size_t size) {
    TFuzzState& s = State();
    // The entry points are saved just once. Saving them again would store the hooks as their own
    // successors, and a path that is not served would then recurse without end.
    if (!s.hooked) {
        s.next = GetVfsEntryPoints();
        GetVfsEntryPoints().pfnOpen = ServedOpen;
        GetVfsEntryPoints().pfnExists = ServedExists;
        s.hooked = true;
    }
    s.served[Key(path)] = std::vector<BYTE>(data, data + size);
}

// The hooks stay in place and, finding nothing served, pass each call on.
void FuzzForgetServedFiles() {
    State().served.clear();
}

void FuzzClearLogs() {
    ClearHeadlessMessageBoxLog();
    ClearDefsDebugLog();
}

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

namespace {

struct TWalk {
    CFileService* service;
    std::size_t maxPerListing;
    int maxDepth;
    std::size_t budget;
    std::size_t reported = 0;
};

// Collects a folder's names and closes the listing before opening files or entering subfolders, so
// no search stays open during the recursion. The reported count is shared by all levels.
void WalkFolder(TWalk& walk, const std::string& folder, int depth) {
    CFileService* service = walk.service;
    std::vector<std::pair<std::string, bool>> names;
    TFindRecord record;
    TError err = service->FindFirst(&record, folder.c_str());
    std::size_t listed = 0;
    while (err == nullptr) {
        if (++listed > walk.maxPerListing) {
            FuzzFail("a listing does not end");
        }
        ++walk.reported;
        if (record.pszName != nullptr) {
            names.emplace_back(record.pszName, (record.dwAttributes & FILEATTR_DIRECTORY) != 0);
        }
        err = service->FindNext(&record);
    }
    if (record.pData != nullptr) {
        service->FindClose(&record);
    }
    for (const auto& [name, isFolder] : names) {
        // The budget is checked between entries, not during a listing, so the count can overshoot.
        // With a budget of 100 and 90 reported, a folder of 50 brings it to 140; its entries are
        // then skipped and the outer levels stop too.
        if (walk.reported > walk.budget) {
            return;
        }
        const std::string path = folder.empty() ? name : folder + "\\" + name;
        service->Exists(path.c_str());
        if (isFolder) {
            // The root has depth 0, so a maxDepth of 2 lists folders up to two levels below it.
            if (depth < walk.maxDepth) {
                WalkFolder(walk, path, depth + 1);
            }
            continue;
        }
        TError sizeError = nullptr;
        service->GetFileSize(path.c_str(), &sizeError);
        TError openError = nullptr;
        CFile* file = service->Open(path.c_str(), FILEMODE_READONLY, &openError);
        if (file != nullptr) {
            FuzzReadAll(file);
            // Tries seeks from the end and from the current position. Results are ignored, as the
            // file may be empty or refuse them.
            file->Seek(0, FILESEEK_END);
            file->Seek(-1, FILESEEK_CURRENT);
            BYTE last = 0;
            file->Read(&last, 1, nullptr);
            delete file;
        }
    }
}

} // namespace

// Starts at the root, named by an empty path, and returns the number of entries listed, folders
// included.
std::size_t FuzzWalkService(CFileService* service, std::size_t maxPerListing, int maxDepth,
                            std::size_t budget) {
    TWalk walk{service, maxPerListing, maxDepth, budget};
    WalkFolder(walk, "", 0);
    return walk.reported;
}
