// quorpack: makes pack archives and "LZSS" streams, and lists and extracts
// them through the engine's own readers.
//
//   quorpack create ARCHIVE FOLDER            pack every file below FOLDER
//   quorpack list ARCHIVE                     member names and sizes
//   quorpack extract ARCHIVE MEMBER OUTFILE   one member to a file
//   quorpack wrap INFILE OUTFILE [BLOCKSIZE [CODETYPE]]
//                                             compress into an "LZSS" stream
//                                             (default 4096 bytes, type 0xC5)
//   quorpack unwrap INFILE OUTFILE            the contents of an "LZSS" stream
#include "engine/files/LzssFile.h"
#include "engine/files/PackFS.h"
#include "tools/common/ToolInput.h"
#include "tools/pack/PackWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using packwriter::Bytes;
namespace fs = std::filesystem;

// A read-only file over bytes in memory.
class CBufferFile : public CFile {
public:
    // There is no separate open step: the bytes are moved in and the base class's open state is
    // set here.
    explicit CBufferFile(Bytes data) : m_data(std::move(data)) {
        m_bOpen = true;
        m_dwOpenMode = FILEMODE_READONLY;
    }
    // Copies what is left from the current position and reports a short read as ERR_FILE_EOF while
    // still delivering the bytes it got. With 10 bytes, position 8 and a count of 4 it copies 2,
    // sets done to 2 and returns ERR_FILE_EOF.
    TError Read(void* buffer, DWORD count, DWORD* done) override {
        std::size_t n = 0;
        // Seek can leave the position past the end; this test keeps the subtraction below from
        // wrapping round to a huge count.
        if (m_pos < m_data.size()) {
            n = std::min<std::size_t>(count, m_data.size() - m_pos);
            std::memcpy(buffer, m_data.data() + m_pos, n);
        }
        m_pos += n;
        if (done != nullptr)
            *done = static_cast<DWORD>(n);
        return n == count ? nullptr : ERR_FILE_EOF;
    }
    TError Write(const void*, DWORD, DWORD* done) override {
        if (done != nullptr)
            *done = 0;
        return ERR_FILE_ACCESSDENIED;
    }
    // Moves the position relative to the current one, the end or, for other origins, the start. A
    // target before the start is refused and leaves the position as it was; one past the end is
    // accepted, and a later non-empty Read there yields 0 bytes and ERR_FILE_EOF.
    TError Seek(LONG offset, int origin) override {
        const std::int64_t base = origin == FILESEEK_CURRENT ? static_cast<std::int64_t>(m_pos)
                                  : origin == FILESEEK_END   ? static_cast<std::int64_t>(m_data.size())
                                                             : 0;
        // With 10 bytes, offset -4 from the end gives position 6, while -11 gives -1 and is
        // refused.
        if (base + offset < 0)
            return ERR_FILE_SEEKFAIL;
        m_pos = static_cast<std::size_t>(base + offset);
        return nullptr;
    }
    DWORD GetSize() override { return static_cast<DWORD>(m_data.size()); }
    DWORD Tell() override { return static_cast<DWORD>(m_pos); }

private:
    Bytes m_data;
    std::size_t m_pos = 0;
};

// Returns the exit status 1, so that a command can report and leave in one statement; wrong usage
// gives 2 instead.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quorpack: %s\n", message.c_str());
    return 1;
}

int Write(const std::string& path, const Bytes& data) {
    std::string error;
    return tool::WriteFile(path, data, &error) ? 0 : Fail(error);
}

// Opens a file of the host as the engine's mount does: an "LZSS" stream is
// unwrapped first.
CFile* OpenSource(const char* path, std::string* error) {
    Bytes data;
    if (!tool::ReadFile(path, &data, error))
        return nullptr;
    // This has to be worked out before the next statement moves the bytes away. The size test
    // keeps the comparison inside files shorter than four bytes.
    const bool wrapped = data.size() >= 4 && std::memcmp(data.data(), "LZSS", 4) == 0;
    CFile* file = new CBufferFile(std::move(data));
    if (wrapped) {
        // From here on the failure paths delete lzss alone, relying on the true argument to hand
        // it the inner file.
        CLzssFile* lzss = new CLzssFile(file, true);
        // The message takes its reason from lzss, so it is put together before the delete.
        if (!lzss->IsOpen()) {
            *error = std::string("\"") + path + "\" is a damaged LZSS stream (" + lzss->GetOpenError() + ")";
            delete lzss;
            return nullptr;
        }
        DWORD block = 0;
        // Checks the blocks at once, so that damage is reported here with its block number rather
        // than in the middle of a later read.
        if (TError err = lzss->CheckBlocks(&block)) {
            // The last block may be shorter than the rest. For 10000 bytes in blocks of 4096,
            // block index 2 starts at 8192 and its length is min(4096, 1808) = 1808; the message
            // counts from one and says block 3 of 3. The 64-bit product cannot overflow.
            const std::uint64_t start = std::uint64_t(block) * lzss->GetBlockSize();
            const std::uint64_t length =
                std::min<std::uint64_t>(lzss->GetBlockSize(), lzss->GetSize() - start);
            *error = std::string("\"") + path + "\" is a damaged LZSS stream: block " +
                     std::to_string(block + 1) + " of " + std::to_string(lzss->GetBlockCount()) +
                     " does not decode to its " + std::to_string(length) + " bytes (" + err + ")";
            delete lzss;
            return nullptr;
        }
        file = lzss;
    }
    return file;
}

// Opens the host file through OpenSource, so a pack inside an LZSS stream is taken as well as a
// plain one. Returns null with a message on failure.
std::unique_ptr<CPackFS> OpenPack(const char* path, std::string* error) {
    CFile* file = OpenSource(path, error);
    if (file == nullptr)
        return nullptr;
    // Taken before the pointer is passed to pack->Open, after which this function no longer
    // touches the file.
    const DWORD size = file->GetSize();
    auto pack = std::make_unique<CPackFS>();
    TError err = pack->Open(file);
    // Sorts failures into two messages. ERR_UNKNOWN, ERR_FILE_EOF or any error on a file too short
    // to hold a header means it is not a pack; other errors mean a pack that is damaged.
    if (err == ERR_UNKNOWN || err == ERR_FILE_EOF || (err != nullptr && size < PACK_HEADERSIZE)) {
        *error = std::string("\"") + path + "\" is not a pack archive (it does not start with a pack header)";
        return nullptr;
    }
    if (err != nullptr) {
        *error = std::string("\"") + path + "\" is a damaged pack archive (" + err + ")";
        return nullptr;
    }
    return pack;
}

// Reads the whole folder into memory and builds the archive there. The output is written last, so
// a failure in listing, reading or building leaves an existing archive untouched.
int Create(const char* archive, const char* folder) {
    std::vector<packwriter::TMember> members;
    std::error_code ec;
    const fs::path root(folder);
    if (!fs::is_directory(root, ec))
        return Fail(std::string("\"") + folder +
                    "\" is not a folder; give the folder whose files go into the archive");
    // The loop also stops when stepping to the next entry fails. The check of `ec` after it keeps
    // a half-listed folder from being packed as if it were complete.
    for (fs::recursive_directory_iterator it(root, ec), end; it != end && !ec; it.increment(ec)) {
        // Folders are not stored themselves, they only show in the names of their files, so an
        // empty one leaves no trace in the archive.
        if (!it->is_regular_file())
            continue;
        packwriter::TMember m;
        // Names are relative to the given folder: FOLDER/maps/a.ini becomes maps/a.ini here and
        // MAPS\A.INI in BuildPackArchive. Two files whose names differ only in the case of ASCII
        // letters therefore collide and make the command fail.
        m.name = fs::relative(it->path(), root).generic_string();
        std::string error;
        if (!tool::ReadFile(it->path().string(), &m.data, &error))
            return Fail(error);
        members.push_back(std::move(m));
    }
    if (ec)
        return Fail("cannot list " + root.string() + ": " + ec.message());
    Bytes bytes;
    std::string error;
    if (!packwriter::BuildPackArchive(std::move(members), &bytes, &error))
        return Fail(error);
    return Write(archive, bytes);
}

int List(const char* archive) {
    std::string error;
    auto pack = OpenPack(archive, &error);
    if (pack == nullptr)
        return Fail(error);
    char name[PACK_MAXNAME + 1];
    // A null name asks for the first entry; after that each name found is the key to the next.
    bool more = pack->GetDirectory()->NextName(nullptr, name);
    while (more) {
        TError err = nullptr;
        const DWORD size = pack->GetFileSize(name, &err);
        std::printf("%10u  %s\n", static_cast<unsigned>(size), name);
        // The same buffer is the previous name and the result, so the size lookup and the printing
        // must come before this call.
        more = pack->GetDirectory()->NextName(name, name);
    }
    return 0;
}

// Holds the whole member in memory and writes the output only after a full read.
int Extract(const char* archive, const char* member, const char* out) {
    std::string error;
    auto pack = OpenPack(archive, &error);
    if (pack == nullptr)
        return Fail(error);
    TError err = nullptr;
    // Declared after `pack`, so it is destroyed first, while the archive it was opened from still
    // exists.
    std::unique_ptr<CFile> file(pack->Open(member, FILEMODE_READONLY, &err));
    if (file == nullptr)
        return Fail(std::string("the archive has no member \"") + member + "\"");
    Bytes data(file->GetSize());
    // An empty member has nothing to read and extracts to an empty file.
    if (!data.empty()) {
        DWORD done = 0;
        err = file->Read(data.data(), static_cast<DWORD>(data.size()), &done);
        // Both the error and the byte count are checked, so a partly read member is never written
        // out.
        if (err != nullptr || done != data.size())
            return Fail(std::string("cannot read member: ") + (err != nullptr ? err : "short"));
    }
    return Write(out, data);
}

// main has already limited both numbers to their ranges; BuildLzssStream still refuses a code type
// it does not know.
int Wrap(const char* in, const char* out, std::uint32_t blockSize, std::uint16_t codeType) {
    Bytes data;
    std::string error;
    if (!tool::ReadFile(in, &data, &error))
        return Fail(error);
    Bytes stream;
    if (!packwriter::BuildLzssStream(data, blockSize, codeType, &stream, &error))
        return Fail(error);
    return Write(out, stream);
}

int Unwrap(const char* in, const char* out) {
    std::string error;
    std::unique_ptr<CFile> file(OpenSource(in, &error));
    if (file == nullptr)
        return Fail(error);
    // OpenSource hands back a plain buffer for input without the LZSS mark. The class ID tells the
    // two apart, so such input is refused instead of being copied unchanged.
    if (file->GetClassID() != CLASSID_CLzssFile)
        return Fail(std::string("\"") + in + "\" is not an LZSS stream (it does not start with \"LZSS\")");
    Bytes data(file->GetSize());
    DWORD done = 0;
    TError err = file->Read(data.data(), static_cast<DWORD>(data.size()), &done);
    if (err != nullptr || done != data.size())
        return Fail(std::string("damaged stream: ") + (err != nullptr ? err : "short"));
    return Write(out, data);
}

// Returns 2 so that main can return the call directly; the help option prints to stdout, ignores
// this value and returns 0.
int Usage(std::FILE* to = stderr) {
    std::fprintf(to, "usage: quorpack create ARCHIVE FOLDER\n"
                     "       quorpack list ARCHIVE\n"
                     "       quorpack extract ARCHIVE MEMBER OUTFILE\n"
                     "       quorpack wrap INFILE OUTFILE [BLOCKSIZE [CODETYPE]]\n"
                     "       quorpack unwrap INFILE OUTFILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    // Each command needs at least one argument of its own, so fewer than three entries can only be
    // a usage error.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "create" && argc == 4)
        return Create(argv[2], argv[3]);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "extract" && argc == 5)
        return Extract(argv[2], argv[3], argv[4]);
    // The optional arguments are positional: a code type can be given only after a block size.
    if (command == "wrap" && argc >= 4 && argc <= 6) {
        std::int64_t blockSize = 4096;
        std::int64_t codeType = 0xC5;
        std::string error;
        // The bounds given to ParseInteger are what let the casts further down keep the values
        // unchanged.
        if (argc >= 5 &&
            !tool::ParseInteger(argv[4], "the block size", 1, LZSS_MAXBLOCKSIZE, &blockSize, &error))
            return Fail(error);
        if (argc >= 6 && !tool::ParseInteger(argv[5], "the code type", 0, 0xFFFF, &codeType, &error))
            return Fail(error);
        return Wrap(argv[2], argv[3], static_cast<std::uint32_t>(blockSize),
                    static_cast<std::uint16_t>(codeType));
    }
    if (command == "unwrap" && argc == 4)
        return Unwrap(argv[2], argv[3]);
    // Reached when no branch above matched, either because the name is unknown or because its
    // argument count is wrong. "quorpack list a b" gets the second message.
    if (command != "create" && command != "list" && command != "extract" && command != "wrap" &&
        command != "unwrap")
        std::fprintf(stderr, "quorpack: unknown command \"%s\"\n", command.c_str());
    else
        std::fprintf(stderr, "quorpack: wrong number of arguments for \"%s\"\n", command.c_str());
    return Usage();
}
