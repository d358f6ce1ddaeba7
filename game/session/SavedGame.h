// Saved games (.wsv): one file of a fixed 478-byte header, a directory of
// 18-byte chunk records and one data area. The data area starts with one
// tagged chunk per game module, written and read in a fixed order (the module
// table of SavedGameModules.h), followed by the chunks of the objects that the
// module chunks and other object chunks refer to, in directory order.
//
// Objects are referred to in saved data by a 32-bit id that the writer hands
// out per object (1, 2, 3 ... in the order they are first registered, so the
// same game always gives the same bytes; 0 is "none"). On load an id is turned
// back into an object on first use, made again by the save type of its chunk,
// so references between objects, cyclic ones included, resolve.
//
// Header (little-endian; every byte not listed is 0):
//   0 u32 magic 'tsav' (the bytes "vast")    4 u32 version (GetSaveGameVersion)
//   8 char[256] title                         264 char[64] terrain-set name
//   328 char[64] map file name                392 u16 map size in cells
//   394 char[64] campaign name                458 u32 directory offset (478)
//   462 u32 chunk count C                     466 u32 data offset (478 + 18 C)
//   470 u32 data size                         474 u32 campaign flag
// Chunk record: u32 id, u16 save type, u32 size, u32 offset from the start of
// the data area, u32 0.
#pragma once

#include "engine/core/ByteOrder.h"
#include "engine/core/Errors.h"
#include "game/objects/core/SessionServices.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFile;
class TNetSession;

constexpr std::uint32_t kSaveMagic = 0x74736176; // 'tsav'
constexpr std::size_t kSaveHeaderSize = 478;
constexpr std::size_t kSaveChunkRecordSize = 18;
constexpr std::size_t kSaveTitleSize = 256;
constexpr std::size_t kSaveNameSize = 64; // terrain set, map file and campaign names
// Buffers grow in steps of this many bytes.
constexpr std::size_t kSaveBufferStep = 131072;
// Raw memory blocks, written and made again by the container itself: type 2
// blocks come from the C library (freed with std::free), type 3 blocks from
// the process-wide pointer pool (freed with FreeMemory).
constexpr std::uint16_t kSaveTypeRawBlock = 2;
constexpr std::uint16_t kSaveTypePoolBlock = 3;
// References nest when restoring one object restores those it refers to; a
// save that nests deeper than this is refused instead of exhausting the stack.
constexpr int kMaxRestoreDepth = 256;

// Results of the saved-game functions; 0 is success.
enum ESavedGameResult : std::uint32_t {
    kSavedGameOk = 0,
    kSavedGameBadVersion = 0x12001001, // the header's version is not GetSaveGameVersion()
    kSavedGameBadMagic = 0x12001002,   // the header does not start with 'tsav'
    // The header or the directory do not describe the file: a short header,
    // a directory or data area outside the file, a data offset other than
    // 478 + 18 x count, a chunk outside the data area, an id 0 or one used twice.
    kSavedGameBadLayout = 0x12001003,
    // A module chunk or an object chunk was refused while loading, a chunk
    // was left unread, or a record was never taken by its owner.
    kSavedGameBadChunk = 0x12001004,
    // SaveGame found no game running and wrote nothing. Saving on request
    // treats it as a failure; an automatic save may ignore it.
    kSavedGameNoGame = 0x12001005,
    kSavedGameOutOfMemory = 0x12001006,
    kSavedGameFileError = 0x12001007, // the file error is kept by the writer or reader
    // The game cannot be written in the format: a module or object refused,
    // an object of an unknown save type, a name longer than its header field,
    // a file past 4 GB.
    kSavedGameNotWritable = 0x12001008,
};

// The header as it stands in the file. The texts are kept as their bytes.
struct tagSaveHeader {
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    char title[kSaveTitleSize] = {};
    char terrainSet[kSaveNameSize] = {};
    char mapFile[kSaveNameSize] = {};
    std::uint16_t mapSize = 0;
    char campaignName[kSaveNameSize] = {};
    std::uint32_t directoryOffset = 0;
    std::uint32_t chunkCount = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t campaign = 0;
};

void StoreSaveHeader(const tagSaveHeader& header, std::uint8_t* out);
tagSaveHeader LoadSaveHeader(const std::uint8_t* in);

// What the game session gives a save: the header's session fields, what
// decides whether saving is allowed, and the lock-step session whose chunk
// ('ntev') the save holds.
struct TSavedGameSession {
    std::string terrainSet;
    std::string mapFile;
    std::uint16_t mapSize = 0;
    std::string campaignName; // empty outside a campaign
    std::uint32_t campaign = 0;
    bool networkGame = false;
    bool saveBlocked = false; // the game state forbids saving
    TNetSession* netSession = nullptr;
};

// False in a network game or while the game state forbids saving.
bool CanSaveGame(const TSavedGameSession& session);

// ---- Writing ----

// A growing byte buffer: a buffer of length n has room for n rounded up to a
// multiple of kSaveBufferStep; an append that does not fit takes a new block
// of (new length / kSaveBufferStep + 1) steps from the C library, copies the
// old contents and frees the old block.
class CSaveBuffer {
public:
    CSaveBuffer() = default;
    ~CSaveBuffer();
    CSaveBuffer(const CSaveBuffer&) = delete;
    CSaveBuffer& operator=(const CSaveBuffer&) = delete;

    // False, keeping what the buffer held, when memory is short or the
    // buffer would pass 4 GB (what the format's sizes hold).
    bool Append(const void* source, std::size_t length);
    std::uint8_t* Data() { return m_data; }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The save being written: the data area and the directory. While it exists it
// is the current writer (GetCurrentSavedGameWriter).
class CSavedGameWriter final : public CSaveWriter {
public:
    // `fileName` is a path of the file system ("SAVE\\slot1.wsv"); the title
    // is cut to 255 bytes.
    CSavedGameWriter(const char* fileName, const char* title);
    ~CSavedGameWriter() override;

    void WriteSaveField(const void* source, std::size_t length) override;
    // Registers an object once; ids go 1, 2, 3 ... Null gives 0. Raw blocks
    // (types 2 and 3) need their size: register them with AddSaveBlock.
    std::uint32_t AddSaveChunk(const void* object, std::uint16_t saveType) override;
    bool IsRegistering() const override { return true; }
    // Registers a raw memory block of `size` bytes (save type 2 or 3).
    std::uint32_t AddSaveBlock(const void* block, std::uint16_t saveType, std::uint32_t size);

    // Appends the chunk of every registered object not yet laid out, in
    // directory order, objects registered meanwhile included, and sets each
    // record's offset and size.
    ESavedGameResult LayOutChunks();

    // The first failure met (allocation, an object that cannot be written),
    // kSavedGameOk while there is none.
    ESavedGameResult GetError() const { return m_error; }
    TError GetFileError() const { return m_fileError; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetTitle() const { return m_title; }
    std::size_t GetChunkCount() const { return m_objects.size(); }
    const CSaveBuffer& GetData() const { return m_data; }
    const CSaveBuffer& GetDirectory() const { return m_directory; }
    void SetFileError(TError error) { m_fileError = error; }

private:
    std::uint32_t AddRecord(const void* object, std::uint16_t saveType, std::uint32_t size);
    void Fail(ESavedGameResult error);

    std::string m_fileName;
    std::string m_title;
    CSaveBuffer m_data;
    CSaveBuffer m_directory;                    // the records as stored
    std::vector<const void*> m_objects;         // the object of each record
    std::map<const void*, std::uint32_t> m_ids; // looked up by address, never walked
    std::size_t m_laidOut = 0;
    ESavedGameResult m_error = kSavedGameOk;
    TError m_fileError = nullptr;
};

CSavedGameWriter* GetCurrentSavedGameWriter();

// Writes the file: lays out the object chunks, fills the header (the writer's
// title, the session's names, map size and campaign flag), makes the folder
// that holds the file (the program's Save folder for a path under SAVE), and
// writes header, directory and data area. The file is written under a
// temporary name and takes the real name only when it is whole, so a failed
// save leaves no partial file and keeps an earlier save of that name. A
// name longer than its header field gives kSavedGameNotWritable.
ESavedGameResult WriteSaveFile(CSavedGameWriter& writer, const TSavedGameSession& session);
// Why a save failed, in the player's words: for a file that could not be
// written the system's own ("No space left on device" ...) as the last
// WriteSaveFile met them; empty for kSavedGameOk.
std::string DescribeSaveFailure(std::uint32_t result);

// ---- Reading ----

class CSavedGameReader;

// A read cursor over one chunk (or over the module area) of a save being
// loaded. It never reads past its end.
class CSavedGameCursor final : public CSaveReader {
public:
    CSavedGameCursor(CSavedGameReader& owner, const std::uint8_t* data, std::size_t size);

    bool ReadSaveField(void* destination, std::size_t length) override;
    bool Failed() const override { return m_reader.Failed(); }
    std::uint16_t GetSavedType(std::uint32_t id) override;
    void* GetSavedObject(std::uint32_t id) override;
    void* GetSavedObjectRef(std::uint32_t id) override;
    bool IsRemapping() const override { return true; }

    // The u32 at the cursor without consuming it; false when fewer than four
    // bytes are left.
    bool PeekU32(std::uint32_t* value) const;
    // The unread bytes.
    const std::uint8_t* Position() const { return m_reader.Cursor(); }
    std::size_t Remaining() const { return m_reader.Remaining(); }
    bool Skip(std::size_t length) { return m_reader.Skip(length); }
    CSavedGameReader& GetOwner() const { return m_owner; }

private:
    CSavedGameReader& m_owner;
    ByteReader m_reader;
};

// A save opened for loading. The constructor opens and reads the file
// (ReadSaveFile); on success the reader is the current one
// (GetCurrentSavedGameReader) while it exists. Objects are restored on first
// use of their id and belong to whoever asked for them as their owner; the
// reader frees only its buffers.
class CSavedGameReader {
public:
    explicit CSavedGameReader(const char* fileName);
    ~CSavedGameReader();
    CSavedGameReader(const CSavedGameReader&) = delete;
    CSavedGameReader& operator=(const CSavedGameReader&) = delete;

    // Reads the header, the directory and the data area of an open file. A
    // version other than GetSaveGameVersion() gives kSavedGameBadVersion, then
    // a magic other than 'tsav' kSavedGameBadMagic; a header or directory
    // that does not describe the file kSavedGameBadLayout; a read error
    // kSavedGameFileError. Nothing is kept on failure.
    ESavedGameResult ReadSaveFile(CFile& file);

    bool IsOpen() const { return m_result == kSavedGameOk; }
    ESavedGameResult GetResult() const { return m_result; }
    TError GetFileError() const { return m_fileError; }
    const tagSaveHeader& GetHeader() const { return m_header; }

    // The cursor over the module area: from the start of the data area to the
    // first object chunk. Made anew on every call.
    CSavedGameCursor& Modules();

    // The object restored for an id: null for id 0, an unknown id, a chunk
    // that cannot be restored, and (for `owner`) a second request for a record
    // of a single owner. Restores the chunk on first use.
    void* GetSavedObject(std::uint32_t id, bool owner = true);
    // The save type of the record of an id, 0 for id 0 or an unknown id.
    std::uint16_t GetSavedType(std::uint32_t id) const;

    // The objects of a save type restored so far, in directory order (game
    // objects as their CTimedObject address); with `unownedOnly` only those
    // that no owner has taken.
    std::vector<void*> GetRestoredObjects(std::uint16_t saveType, bool unownedOnly = false) const;
    // The records of a single owner that were restored but never handed to
    // one (a scheduled message that only an object refers to).
    std::size_t GetUnownedCount() const;
    // Frees the restored records of a single owner that no owner took, and
    // forgets every restored object (after a failed load has taken the world
    // down).
    void FreeUnowned();

    // The cursor that Modules() made last, null before.
    CSavedGameCursor* GetModuleCursor() const { return m_modules.get(); }
    // LoadGame runs once per reader.
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded() { m_loaded = true; }

private:
    enum class EState { Fresh, Restored, HandedOut, Failed };
    struct TRecord {
        std::uint32_t id;
        std::uint16_t type;
        std::uint32_t size;
        std::uint32_t offset;
        void* object;
        EState state;
    };

    void Close();
    ESavedGameResult Read(CFile& file);
    static constexpr std::size_t kNoRecord = ~std::size_t{0};
    // The index of the record of an id, kNoRecord for none.
    std::size_t Find(std::uint32_t id) const;
    void* Restore(TRecord& record, bool owner);
    void* MakeRawBlock(const TRecord& record);
    static void FreeRawBlock(std::uint16_t type, void* block);

    ESavedGameResult m_result = kSavedGameFileError;
    TError m_fileError = nullptr;
    tagSaveHeader m_header;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_moduleSize = 0; // the module area: data offsets 0 to this
    std::vector<TRecord> m_records;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_byId; // (id, record index), sorted by id
    std::unique_ptr<CSavedGameCursor> m_modules;
    int m_depth = 0;
    bool m_loaded = false;
};

CSavedGameReader* GetCurrentSavedGameReader();

// Opens the file, reads its header and closes it. kSavedGameFileError for a
// file that does not open or is shorter than a header, kSavedGameBadMagic
// when it does not start with 'tsav'; else the title (up to its zero, at most
// 255 bytes) and kSavedGameOk. For the list of the load dialog.
ESavedGameResult ReadSaveGameTitle(const char* fileName, std::string& title);
