/*
 * Turns a game into one save file and back. When writing, callers append module data and register
 * objects by address; LayOutChunks then appends the object chunks to the same buffer, so the
 * module data must be complete before it runs, and WriteSaveFile joins header, directory and data.
 * When reading, the layout is checked before any record is used, and Restore makes an object the
 * first time its id is asked for, recursing through a cursor when that object refers to others.
 * Two file-level pointers name the current writer and reader.
 */
#include "game/session/SavedGame.h"

#include "compat/DataPath.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "gamedata/Versions.h"
#include "game/objects/core/SaveTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Sizes and offsets are stored in 32 bits, so a file may not pass 4294967295 bytes.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();
// The most records whose directory still ends inside a 4 GB file.
constexpr std::uint64_t kMaxChunkCount = (kMaxFileSize - kSaveHeaderSize) / kSaveChunkRecordSize;

CSavedGameWriter* g_currentWriter = nullptr;
CSavedGameReader* g_currentReader = nullptr;

// The container copies the bytes of these two types itself, without asking the save type table.
bool IsRawBlockType(std::uint16_t type) {
    return type == kSaveTypeRawBlock || type == kSaveTypePoolBlock;
}

// Copies text into a fixed header field, cut so that the field keeps its
// terminating zero.
void CopyField(char* field, std::size_t size, const std::string& text) {
    // Zeroing the whole field first keeps stray memory out of the file behind a short text.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A field read from a file may have no terminating zero, so the scan stops at the field's size.
std::string FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// ---- Files ----

// Makes the folder that holds the file: for a path under the SAVE root the
// program's Save folder (and a folder below it), else the path's own folder,
// one level. A folder that cannot be made shows as the open error.
void MakeFolderOf(const std::string& fileName) {
    const std::size_t last = fileName.find_last_of("\\/");
    if (last == std::string::npos || last == 0)
        return;
    const std::string folder = fileName.substr(0, last);
    const std::size_t first = folder.find_first_of("\\/");
    // For "SAVE\slot1.wsv" the folder is "SAVE" and first is npos, so the whole of it is compared;
    // the program's Save folder is made and the work is done. For "SAVE\a\b.wsv" the path "SAVE\a"
    // is still made below.
    if (EqualNoCase(std::string_view(folder).substr(0, first), "SAVE")) {
        const char* program = GetProgramDirectory();
        if (program && *program) {
            std::string save = program;
            if (!IsPathSeparator(save.back()))
                save += '\\';
            CreateDirectoryPath((save + "Save").c_str());
        }
        if (first == std::string::npos)
            return;
    }
    CreateDirectoryPath(folder.c_str());
}

// Null means that all bytes went out. A write that reports no error but a smaller count is turned
// into an error, so a cut file cannot pass for a whole one. Length 0 returns early because a
// CSaveBuffer that never took a byte has null data.
TError WriteAll(CFile& file, const std::uint8_t* bytes, std::size_t length) {
    DWORD done = 0;
    if (length == 0)
        return nullptr;
    TError error = file.Write(bytes, static_cast<DWORD>(length), &done);
    if (!error && done != length)
        error = ERR_FILE_WRITEFAIL;
    return error;
}

// The counterpart of WriteAll: a read that ends early without an error of its own becomes
// ERR_FILE_EOF.
TError ReadAll(CFile& file, std::uint8_t* bytes, std::size_t length) {
    DWORD done = 0;
    if (length == 0)
        return nullptr;
    TError error = file.Read(bytes, static_cast<DWORD>(length), &done);
    if (!error && done != length)
        error = ERR_FILE_EOF;
    return error;
}

} // namespace

// ---- Header ----

void StoreSaveHeader(const tagSaveHeader& header, std::uint8_t* out) {
    // The fields are stored one by one because the file has no padding. directoryOffset lies at
    // 458, which is not a multiple of 4, so a plain copy of the struct would normally move it and
    // all fields after it.
    std::memset(out, 0, kSaveHeaderSize);
    StoreLE32(out + 0, header.magic);
    StoreLE32(out + 4, header.version);
    std::memcpy(out + 8, header.title, kSaveTitleSize);
    std::memcpy(out + 264, header.terrainSet, kSaveNameSize);
    std::memcpy(out + 328, header.mapFile, kSaveNameSize);
    StoreLE16(out + 392, header.mapSize);
    std::memcpy(out + 394, header.campaignName, kSaveNameSize);
    StoreLE32(out + 458, header.directoryOffset);
    StoreLE32(out + 462, header.chunkCount);
    StoreLE32(out + 466, header.dataOffset);
    StoreLE32(out + 470, header.dataSize);
    StoreLE32(out + 474, header.campaign);
}

// Takes the bytes as they are and needs kSaveHeaderSize of them. Testing the values is up to the
// caller, and the texts may lack their terminating zero.
tagSaveHeader LoadSaveHeader(const std::uint8_t* in) {
    tagSaveHeader header;
    header.magic = LoadLE32(in + 0);
    header.version = LoadLE32(in + 4);
    std::memcpy(header.title, in + 8, kSaveTitleSize);
    std::memcpy(header.terrainSet, in + 264, kSaveNameSize);
    std::memcpy(header.mapFile, in + 328, kSaveNameSize);
    header.mapSize = LoadLE16(in + 392);
    std::memcpy(header.campaignName, in + 394, kSaveNameSize);
    header.directoryOffset = LoadLE32(in + 458);
    header.chunkCount = LoadLE32(in + 462);
    header.dataOffset = LoadLE32(in + 466);
    header.dataSize = LoadLE32(in + 470);
    header.campaign = LoadLE32(in + 474);
    return header;
}

bool CanSaveGame(const TSavedGameSession& session) {
    return !session.networkGame && !session.saveBlocked;
}

// ---- Buffer ----

CSaveBuffer::~CSaveBuffer() {
    std::free(m_data);
}

bool CSaveBuffer::Append(const void* source, std::size_t length) {
    if (length == 0)
        return true;
    // Compared by subtraction so that a huge length cannot wrap the sum; m_size stays at or below
    // kMaxFileSize.
    if (length > kMaxFileSize - m_size)
        return false;
    const std::size_t size = m_size + length;
    if (size > m_capacity) {
        // A size of 100 gives 131072 bytes. A size of exactly 131072 gives two steps, 262144.
        const std::size_t capacity = (size / kSaveBufferStep + 1) * kSaveBufferStep;
        auto* grown = static_cast<std::uint8_t*>(std::malloc(capacity));
        if (!grown)
            return false;
        if (m_size)
            std::memcpy(grown, m_data, m_size);
        // Pointers taken from Data() before this append are dead from here on, and source must not
        // point into the old block, since it is read below.
        std::free(m_data);
        m_data = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_size, source, length);
    m_size = size;
    return true;
}

// ---- Writer ----

CSavedGameWriter::CSavedGameWriter(const char* fileName, const char* title)
    : m_fileName(fileName ? fileName : ""), m_title(title ? title : "") {
    if (m_title.size() >= kSaveTitleSize)
        m_title.resize(kSaveTitleSize - 1);
    g_currentWriter = this;
}

CSavedGameWriter::~CSavedGameWriter() {
    // A writer made later takes over the slot, and the older one must then leave it alone when it
    // goes.
    if (g_currentWriter == this)
        g_currentWriter = nullptr;
}

// Keeps the first cause. LayOutChunks relies on this: when a save function runs out of memory it
// also counts as not written, and the second call here must not replace the out-of-memory result.
void CSavedGameWriter::Fail(ESavedGameResult error) {
    if (m_error == kSavedGameOk)
        m_error = error;
}

// After a failure further fields are dropped, so code that writes many fields need not test each
// one; the error comes out through GetError or LayOutChunks.
void CSavedGameWriter::WriteSaveField(const void* source, std::size_t length) {
    if (m_error != kSavedGameOk || length == 0)
        return;
    // Append refuses this length too, but its plain false could not be told from short memory.
    if (length > kMaxFileSize - m_data.Size())
        Fail(kSavedGameNotWritable);
    else if (!m_data.Append(source, length))
        Fail(kSavedGameOutOfMemory);
}

std::uint32_t CSavedGameWriter::AddRecord(const void* object, std::uint16_t saveType, std::uint32_t size) {
    if (!object)
        return 0;
    // An object already known keeps its first id, type and size, and the new arguments are
    // ignored. The lookup comes before the error test, so known ids are still answered after a
    // failure.
    const auto found = m_ids.find(object);
    if (found != m_ids.end())
        return found->second;
    if (m_error != kSavedGameOk)
        return 0;
    // The limit is (4294967295 - 478) / 18 = 238609267 records, so the id below fits its 32 bits.
    if (m_objects.size() >= kMaxChunkCount) {
        Fail(kSavedGameNotWritable);
        return 0;
    }
    // The id is the record's index plus one: id 3 has index 2, and its record starts at byte 36 of
    // the directory.
    const auto id = static_cast<std::uint32_t>(m_objects.size() + 1);
    std::uint8_t record[kSaveChunkRecordSize];
    StoreLE32(record + 0, id);
    StoreLE16(record + 4, saveType);
    StoreLE32(record + 6, size); // a raw block's size; every other chunk's is set when laid out
    StoreLE32(record + 10, 0);
    StoreLE32(record + 14, 0);
    try {
        // Room is made before the record is stored, so the push_back at the end cannot throw.
        // Otherwise the directory could hold a record without an object, and LayOutChunks indexes
        // both with the same number.
        if (m_objects.size() == m_objects.capacity())
            m_objects.reserve(std::max<std::size_t>(64, 2 * m_objects.capacity()));
        m_ids.emplace(object, id);
    } catch (const std::bad_alloc&) {
        Fail(kSavedGameOutOfMemory);
        return 0;
    }
    if (!m_directory.Append(record, sizeof record)) {
        Fail(kSavedGameOutOfMemory);
        return 0;
    }
    m_objects.push_back(object);
    return id;
}

std::uint32_t CSavedGameWriter::AddSaveChunk(const void* object, std::uint16_t saveType) {
    // A block that is already registered passes, as AddRecord then just returns its id and needs
    // no size.
    if (object && IsRawBlockType(saveType) && !m_ids.count(object)) {
        // A raw block is written by its size, which only AddSaveBlock has.
        Fail(kSavedGameNotWritable);
        return 0;
    }
    return AddRecord(object, saveType, 0);
}

std::uint32_t CSavedGameWriter::AddSaveBlock(const void* block, std::uint16_t saveType, std::uint32_t size) {
    // Other types are written by their own save functions and not by a size given here, so a block
    // under such a type is refused.
    if (block && !IsRawBlockType(saveType)) {
        Fail(kSavedGameNotWritable);
        return 0;
    }
    return AddRecord(block, saveType, size);
}

ESavedGameResult CSavedGameWriter::LayOutChunks() {
    // Writing a chunk may register more objects: the count is read anew.
    for (; m_error == kSavedGameOk && m_laidOut < m_objects.size(); ++m_laidOut) {
        const std::size_t at = m_laidOut * kSaveChunkRecordSize;
        const std::uint16_t type = LoadLE16(m_directory.Data() + at + 4);
        const void* object = m_objects[m_laidOut];
        const std::size_t offset = m_data.Size();
        if (IsRawBlockType(type)) {
            // The block's bytes are read now and not when it was registered, so it must still
            // exist with at least the registered size.
            WriteSaveField(object, LoadLE32(m_directory.Data() + at + 6));
        } else {
            const TSaveTypeOps* ops = FindSaveType(type);
            bool written = false;
            try {
                // An unknown type, a type without a save function and a refusal by that function
                // all leave written false.
                written = ops && ops->save && ops->save(object, *this);
            } catch (const std::bad_alloc&) {
                Fail(kSavedGameOutOfMemory);
            }
            if (!written)
                Fail(kSavedGameNotWritable);
        }
        if (m_error != kSavedGameOk)
            break;
        // The directory may have grown (and moved) meanwhile.
        std::uint8_t* record = m_directory.Data() + at;
        // The chunk is whatever the data area gained since offset was taken. Both values fit 32
        // bits because CSaveBuffer stops at kMaxFileSize.
        StoreLE32(record + 6, static_cast<std::uint32_t>(m_data.Size() - offset));
        StoreLE32(record + 10, static_cast<std::uint32_t>(offset));
    }
    return m_error;
}

CSavedGameWriter* GetCurrentSavedGameWriter() {
    return g_currentWriter;
}

namespace {

// The system's words for the last save file that could not be written.
std::string g_lastWriteReason;

} // namespace

// Takes a plain number, and any value without a case of its own gets the default words.
std::string DescribeSaveFailure(std::uint32_t result) {
    switch (result) {
    case kSavedGameOk:
        return "";
    case kSavedGameFileError:
        // The words last until the next WriteSaveFile, which clears them at its start.
        return g_lastWriteReason.empty() ? "the file could not be written" : g_lastWriteReason;
    case kSavedGameOutOfMemory:
        return "not enough memory";
    case kSavedGameNoGame:
        return "no game to save";
    default:
        return "the game cannot be written in a saved game";
    }
}

// Whatever can refuse the game is tested before MakeFolderOf, so a refused save makes no folder
// and no file.
ESavedGameResult WriteSaveFile(CSavedGameWriter& writer, const TSavedGameSession& session) {
    g_lastWriteReason.clear();
    // CopyField would silently cut a name of 64 bytes or more, and the save would then name
    // another map, terrain set or campaign.
    for (const std::string* name : {&session.terrainSet, &session.mapFile, &session.campaignName})
        if (name->size() >= kSaveNameSize)
            return kSavedGameNotWritable;
    // This also returns an error left from the time the module data was written, since
    // LayOutChunks reports the writer's first failure.
    if (const ESavedGameResult laid = writer.LayOutChunks(); laid != kSavedGameOk)
        return laid;

    // Taken after the layout, which can add chunks. Three chunks put the data area at 478 + 18 * 3
    // = 532.
    const std::uint64_t count = writer.GetChunkCount();
    const std::uint64_t dataOffset = kSaveHeaderSize + kSaveChunkRecordSize * count;
    const std::uint64_t dataSize = writer.GetData().Size();
    // Summed in 64 bits: the directory and the data can each fit 32 bits while the whole file does
    // not.
    if (dataOffset + dataSize > kMaxFileSize)
        return kSavedGameNotWritable;

    tagSaveHeader header;
    header.magic = kSaveMagic;
    header.version = GetSaveGameVersion();
    CopyField(header.title, sizeof header.title, writer.GetTitle());
    CopyField(header.terrainSet, sizeof header.terrainSet, session.terrainSet);
    CopyField(header.mapFile, sizeof header.mapFile, session.mapFile);
    header.mapSize = session.mapSize;
    CopyField(header.campaignName, sizeof header.campaignName, session.campaignName);
    header.directoryOffset = kSaveHeaderSize;
    header.chunkCount = static_cast<std::uint32_t>(count);
    header.dataOffset = static_cast<std::uint32_t>(dataOffset);
    header.dataSize = static_cast<std::uint32_t>(dataSize);
    header.campaign = session.campaign;
    std::uint8_t head[kSaveHeaderSize];
    StoreSaveHeader(header, head);

    const std::string& fileName = writer.GetFileName();
    MakeFolderOf(fileName);
    // Written whole beside the old save and put in its place in one step:
    // killed at any moment, the folder holds the old save or the new one.
    const TError error = VfsWriteReplacing(
        fileName.c_str(),
        [&](CFile* file) {
            // The order must match the offsets stored in the header. After an error the later
            // parts are skipped and the error goes back to VfsWriteReplacing.
            TError written = WriteAll(*file, head, sizeof head);
            if (!written)
                written = WriteAll(*file, writer.GetDirectory().Data(), writer.GetDirectory().Size());
            if (!written)
                written = WriteAll(*file, writer.GetData().Data(), writer.GetData().Size());
            return written;
        },
        &g_lastWriteReason);
    if (error) {
        writer.SetFileError(error);
        return kSavedGameFileError;
    }
    return kSavedGameOk;
}

// ---- Cursor ----

CSavedGameCursor::CSavedGameCursor(CSavedGameReader& owner, const std::uint8_t* data, std::size_t size)
    : m_owner(owner), m_reader(data, size) {}

bool CSavedGameCursor::ReadSaveField(void* destination, std::size_t length) {
    if (m_reader.Bytes(destination, length))
        return true;
    // A field that cannot be read becomes zeros, so a caller that tests for failure later does not
    // work with leftover memory.
    if (length)
        std::memset(destination, 0, length);
    return false;
}

std::uint16_t CSavedGameCursor::GetSavedType(std::uint32_t id) {
    return m_owner.GetSavedType(id);
}

// Asks as the owner: with a single-owner record the first call takes the object and a second one
// gets null.
void* CSavedGameCursor::GetSavedObject(std::uint32_t id) {
    return m_owner.GetSavedObject(id, true);
}

// Asks without taking the object, so it also works after an owner has it and does not use up the
// owner's turn.
void* CSavedGameCursor::GetSavedObjectRef(std::uint32_t id) {
    return m_owner.GetSavedObject(id, false);
}

bool CSavedGameCursor::PeekU32(std::uint32_t* value) const {
    if (!m_reader.Has(4))
        return false;
    *value = LoadLE32(m_reader.Cursor());
    return true;
}

// ---- Reader ----

CSavedGameReader::CSavedGameReader(const char* fileName) {
    TError error = nullptr;
    CFile* file = fileName ? VfsOpen(fileName, FILEMODE_READONLY, &error) : nullptr;
    // A file that comes with an error is not read, but it still has to be deleted here.
    if (file && error) {
        delete file;
        file = nullptr;
    }
    if (!file) {
        // An open that gave no reason still leaves a non-null file error.
        m_fileError = error ? error : ERR_FILE_FILENOTFOUND;
        m_result = kSavedGameFileError;
        return;
    }
    // The directory and the data area are copied into memory, so the file can be closed before the
    // first object is restored.
    ReadSaveFile(*file);
    delete file;
}

CSavedGameReader::~CSavedGameReader() {
    if (g_currentReader == this)
        g_currentReader = nullptr;
}

// Drops the records without discarding the objects made from them. m_result is left for
// ReadSaveFile to set.
void CSavedGameReader::Close() {
    m_header = tagSaveHeader();
    m_data.reset();
    m_moduleSize = 0;
    m_records.clear();
    m_byId.clear();
    m_modules.reset();
    m_fileError = nullptr;
    if (g_currentReader == this)
        g_currentReader = nullptr;
}

ESavedGameResult CSavedGameReader::ReadSaveFile(CFile& file) {
    Close();
    try {
        m_result = Read(file);
    } catch (const std::bad_alloc&) {
        m_result = kSavedGameOutOfMemory;
    }
    if (m_result != kSavedGameOk) {
        // Close clears the file error, which the caller still needs to learn why the read failed.
        const TError fileError = m_fileError;
        Close();
        m_fileError = fileError;
        return m_result;
    }
    g_currentReader = this;
    return m_result;
}

ESavedGameResult CSavedGameReader::Read(CFile& file) {
    const std::uint64_t fileSize = file.GetSize();
    std::uint8_t head[kSaveHeaderSize];
    if (fileSize < kSaveHeaderSize)
        return kSavedGameBadLayout;
    // The file may be handed in at any position, hence the seek. The later reads simply follow on
    // from the header.
    if ((m_fileError = file.Seek(0, FILESEEK_BEGIN)) || (m_fileError = ReadAll(file, head, sizeof head)))
        return kSavedGameFileError;
    m_header = LoadSaveHeader(head);
    // The version is tested before the magic.
    if (m_header.version != GetSaveGameVersion())
        return kSavedGameBadVersion;
    if (m_header.magic != kSaveMagic)
        return kSavedGameBadMagic;

    // The directory follows the header and the data area the directory, both
    // inside the file.
    const std::uint64_t count = m_header.chunkCount;
    // The order of the tests keeps the arithmetic in range: count is bounded before it is used in
    // the offset, and once dataOffset matches, it cannot pass fileSize, so the last subtraction
    // does not wrap. A file of 1000 bytes has room for (1000 - 478) / 18 = 29 records, which leave
    // no data at all.
    if (m_header.directoryOffset != kSaveHeaderSize ||
        count > (fileSize - kSaveHeaderSize) / kSaveChunkRecordSize ||
        m_header.dataOffset != kSaveHeaderSize + kSaveChunkRecordSize * count ||
        m_header.dataSize > fileSize - m_header.dataOffset)
        return kSavedGameBadLayout;

    const std::size_t directorySize = static_cast<std::size_t>(kSaveChunkRecordSize * count);
    std::unique_ptr<std::uint8_t[]> directory(new (std::nothrow) std::uint8_t[directorySize + 1]);
    // The extra byte avoids a request for zero bytes, and std::size_t{1} makes the sum as wide as
    // std::size_t instead of 32 bits.
    m_data.reset(new (std::nothrow) std::uint8_t[m_header.dataSize + std::size_t{1}]);
    if (!directory || !m_data)
        return kSavedGameOutOfMemory;
    if ((m_fileError = ReadAll(file, directory.get(), directorySize)) ||
        (m_fileError = ReadAll(file, m_data.get(), m_header.dataSize)))
        return kSavedGameFileError;

    // Every chunk lies inside the data area; ids are non-zero and used once.
    // The module area ends where the first object chunk begins.
    m_records.reserve(count);
    m_byId.reserve(count);
    // Starts as the whole data area and shrinks to the lowest chunk offset. With 500 bytes of data
    // and chunks at 120 and 300 it ends as 120; without records all 500 bytes belong to the
    // modules.
    m_moduleSize = m_header.dataSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* stored = directory.get() + std::size_t{i} * kSaveChunkRecordSize;
        TRecord record{};
        record.id = LoadLE32(stored + 0);
        record.type = LoadLE16(stored + 4);
        record.size = LoadLE32(stored + 6);
        record.offset = LoadLE32(stored + 10);
        record.object = nullptr;
        record.state = EState::Fresh;
        // The offset is tested first so that the subtraction cannot wrap. An empty chunk right at
        // the end of the data is accepted.
        if (record.id == 0 || record.offset > m_header.dataSize ||
            record.size > m_header.dataSize - record.offset)
            return kSavedGameBadLayout;
        m_moduleSize = std::min(m_moduleSize, record.offset);
        m_byId.emplace_back(record.id, i);
        m_records.push_back(record);
    }
    // Sorting brings equal ids side by side for the test below, and Find needs the order for its
    // binary search.
    std::sort(m_byId.begin(), m_byId.end());
    for (std::size_t i = 1; i < m_byId.size(); ++i)
        if (m_byId[i].first == m_byId[i - 1].first)
            return kSavedGameBadLayout;
    return kSavedGameOk;
}

CSavedGameCursor& CSavedGameReader::Modules() {
    // The cursor of an earlier call is destroyed here, so references to it must not be kept. After
    // a failed read m_data is null and the cursor is empty.
    m_modules = std::make_unique<CSavedGameCursor>(*this, m_data.get(), m_data ? m_moduleSize : 0);
    return *m_modules;
}

std::size_t CSavedGameReader::Find(std::uint32_t id) const {
    // A pair with index 0 sorts before or equal to any pair of the same id, so the search lands on
    // that id if it exists.
    const auto found = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(id, std::uint32_t{0}));
    if (id == 0 || found == m_byId.end() || found->first != id)
        return kNoRecord;
    return found->second;
}

std::uint16_t CSavedGameReader::GetSavedType(std::uint32_t id) const {
    const std::size_t index = Find(id);
    return index == kNoRecord ? 0 : m_records[index].type;
}

void* CSavedGameReader::GetSavedObject(std::uint32_t id, bool owner) {
    const std::size_t index = Find(id);
    // Restore may come back here for other ids while it holds this record by reference; that works
    // because m_records does not grow after Read.
    return index == kNoRecord ? nullptr : Restore(m_records[index], owner);
}

void* CSavedGameReader::MakeRawBlock(const TRecord& record) {
    // An empty block still gets one byte, since malloc(0) may return null and Restore would take
    // that for a failure.
    const std::size_t size = record.size ? record.size : 1;
    void* block = record.type == kSaveTypeRawBlock ? std::malloc(size) : GetPtrPool().Alloc(size);
    if (block && record.size)
        std::memcpy(block, m_data.get() + record.offset, record.size);
    return block;
}

// Must mirror the choice in MakeRawBlock: a block has to go back to the allocator it came from.
void CSavedGameReader::FreeRawBlock(std::uint16_t type, void* block) {
    if (type == kSaveTypeRawBlock)
        std::free(block);
    else
        FreeMemory(block);
}

void* CSavedGameReader::Restore(TRecord& record, bool owner) {
    const bool raw = IsRawBlockType(record.type);
    const TSaveTypeOps* ops = raw ? nullptr : FindSaveType(record.type);
    // A unique record has a single owner. Records of other types are shared, stay Restored and can
    // be asked for any number of times.
    const bool unique = raw || (ops && ops->unique);
    switch (record.state) {
    case EState::Failed:
        return nullptr;
    case EState::HandedOut:
        return owner ? nullptr : record.object;
    case EState::Restored:
        // The object was first made for a reference; now its owner takes it, and later requests as
        // owner get null.
        if (unique && owner)
            record.state = EState::HandedOut;
        return record.object;
    case EState::Fresh:
        break;
    }
    const EState taken = unique && owner ? EState::HandedOut : EState::Restored;
    if (raw) {
        record.object = MakeRawBlock(record);
        record.state = record.object ? taken : EState::Failed;
        return record.object;
    }
    // Without discard a half-loaded object could not be cleaned up, so such a type is not even
    // started. m_depth counts the restores now running, so 256 may nest and the next is refused.
    // The failure is final for the record.
    if (!ops || !ops->load || !ops->discard ||
        !(ops->make || ops->makeByKind || ops->makeBySize || ops->makeFromChunk) ||
        m_depth >= kMaxRestoreDepth) {
        record.state = EState::Failed;
        return nullptr;
    }

    const std::uint8_t* chunk = m_data.get() + record.offset;
    CSavedGameCursor cursor(*this, chunk, record.size);
    ++m_depth;
    void* object = nullptr;
    bool loaded = false;
    try {
        if (ops->makeByKind) {
            // The chunk starts with the object's kind word, which its load
            // reads again.
            if (record.size >= 2)
                object = ops->makeByKind(LoadLE16(chunk));
        } else if (ops->makeBySize) {
            // The chunk starts with the object's size, which its load reads
            // again.
            if (record.size >= 4)
                object = ops->makeBySize(LoadLE32(chunk));
        } else if (ops->makeFromChunk) {
            // The chunk's first fields make the object; its load reads on.
            object = ops->makeFromChunk(cursor);
        } else {
            object = ops->make();
        }
        if (object) {
            // Stored before its chunk is read, so that its own data can refer
            // back to it.
            record.object = object;
            // The state must change before load too. If object A loads B and B refers back to A,
            // the switch above then returns A's address; while still Fresh, A would be made a
            // second time. B cannot take a single-owner A that was asked for as owner, since it is
            // already HandedOut.
            record.state = taken;
            loaded = ops->load(object, cursor);
        }
    } catch (const std::bad_alloc&) {
        loaded = false;
    }
    // Reached after a bad_alloc as well, so the count does not creep up over failed restores.
    --m_depth;
    if (!loaded) {
        // The object may exist although its load failed or threw. Clearing the record afterwards
        // keeps later requests from getting the discarded address.
        if (object)
            ops->discard(object);
        record.object = nullptr;
        record.state = EState::Failed;
        return nullptr;
    }
    return object;
}

// An object whose load is still running is listed too, since Restore sets its state beforehand.
std::vector<void*> CSavedGameReader::GetRestoredObjects(std::uint16_t saveType, bool unownedOnly) const {
    std::vector<void*> objects;
    for (const TRecord& record : m_records)
        if (record.type == saveType && record.object &&
            (record.state == EState::Restored || (record.state == EState::HandedOut && !unownedOnly)))
            objects.push_back(record.object);
    return objects;
}

std::size_t CSavedGameReader::GetUnownedCount() const {
    std::size_t count = 0;
    for (const TRecord& record : m_records) {
        if (record.state != EState::Restored)
            continue;
        const TSaveTypeOps* ops = IsRawBlockType(record.type) ? nullptr : FindSaveType(record.type);
        // Restored is the normal final state of a shared object, so it counts as unowned just for
        // raw blocks and unique types.
        if (IsRawBlockType(record.type) || (ops && ops->unique))
            ++count;
    }
    return count;
}

void CSavedGameReader::FreeUnowned() {
    for (TRecord& record : m_records) {
        // HandedOut objects are left to their owners, and shared ones are forgotten without being
        // discarded.
        if (record.state == EState::Restored && record.object) {
            if (IsRawBlockType(record.type)) {
                FreeRawBlock(record.type, record.object);
            } else if (const TSaveTypeOps* ops = FindSaveType(record.type); ops && ops->unique) {
                ops->discard(record.object);
            }
        }
        record.object = nullptr;
        // Set on untouched records as well, so from here on the reader returns null for any id.
        record.state = EState::Failed;
    }
}

CSavedGameReader* GetCurrentSavedGameReader() {
    return g_currentReader;
}

// The version is not tested, so a save of another version still gives its title. The current
// reader is not changed, and title keeps its old value on failure.
ESavedGameResult ReadSaveGameTitle(const char* fileName, std::string& title) {
    TError error = nullptr;
    std::unique_ptr<CFile> file(fileName ? VfsOpen(fileName, FILEMODE_READONLY, &error) : nullptr);
    if (!file || error)
        return kSavedGameFileError;
    std::uint8_t head[kSaveHeaderSize];
    // The size is tested first, so a short file is refused without a read; a non-null error from
    // ReadAll counts as true.
    if (file->GetSize() < kSaveHeaderSize || ReadAll(*file, head, sizeof head))
        return kSavedGameFileError;
    const tagSaveHeader header = LoadSaveHeader(head);
    if (header.magic != kSaveMagic)
        return kSavedGameBadMagic;
    title = FieldText(header.title, sizeof header.title);
    return kSavedGameOk;
}
