/*
 * Does the file work behind the media dialogs without opening windows. A table with one row per
 * medium supplies extensions and resource ids, and the other functions take a kind and look up its
 * row. Library calls report success as a null error, and a copy counts only after both files have
 * been read back and compared. Work on the map is bracketed by
 * QuorEnableFirstLevelFileOperations(1) and (0), so a return placed between the two would leave
 * the setting on. The remembered dialog selections live here as statics.
 */
#include "mapeditor/dialogs/MediaImport.h"

#include "gamedata/ExportedFiles.h"
#include "gamedata/ExportedSound.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <array>
#include <strings.h>

namespace {

// The rows must stand in the order of EMediaKind, which indexes them, and the values in the order
// of TMediaKind's fields.
constexpr std::array<TMediaKind, MEDIA_KIND_COUNT> kKinds = {{
    {kBitmapExtension, 301, 1481, 10061, 10135, 10165, 10154, 10249},
    {kMidiExtension, 302, 1480, 10062, 10137, 10167, 0, 10251},
    {kSoundExtension, 252, 1464, 10060, 10136, 10166, 10155, 10250},
}};

// Reads a whole file through the library; false when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<BYTE>& bytes) {
    const DWORD size = ZykvGetFileSize(path.c_str());
    // This value stands for a failed size query, so it must be caught before it is used as a
    // buffer size.
    if (size == 0xFFFFFFFFu)
        return false;
    bytes.assign(size, 0);
    DWORD read = 0;
    // A read that reports no error but delivers fewer bytes than asked also counts as a failure.
    if (ZykvReadFromFile(path.c_str(), bytes.data(), size, read) != nullptr || read != size)
        return false;
    return true;
}

// The copy is whole when both files read and hold the same bytes.
bool SameFiles(const std::string& a, const std::string& b) {
    std::vector<BYTE> first;
    std::vector<BYTE> second;
    return ReadWhole(a, first) && ReadWhole(b, second) && first == second;
}

std::string Describe(TError error) {
    // Called only for copies that are not whole. A null error then means that the copy call
    // succeeded and the comparison failed, and null must not reach the string constructor.
    return error != nullptr ? std::string(error) : std::string("the copy differs from its source");
}

} // namespace

const TMediaKind& GetMediaKind(int kind) {
    // A kind outside the table, such as -1 or 3, falls back to the images row instead of reading
    // past the array.
    return kKinds[kind >= 0 && kind < MEDIA_KIND_COUNT ? kind : 0];
}

std::string MediaMapPath(int kind, const std::string& baseName) {
    return std::string(kUserFolder) + baseName + GetMediaKind(kind).extension;
}

// Both slash styles end a folder, and only the last dot counts: "a\b.old.bmp" gives "b.old" and
// ".bmp". A name whose only dot comes first, such as ".bmp", is all base name with no extension,
// so the import refuses it.
void SplitMediaPath(const std::string& path, std::string& baseName, std::string& extension) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        baseName = name;
        extension.clear();
        return;
    }
    baseName = name.substr(0, dot);
    extension = name.substr(dot);
}

std::vector<std::string> ListMapMedia(int kind) {
    std::vector<std::string> files;
    FindFilesInMap(GetMediaKind(kind).extension, kUserFolder, files);
    std::vector<std::string> names;
    for (const std::string& file : files) {
        std::string base;
        std::string extension;
        // Drops folder and extension together, leaving the form that MediaMapPath takes.
        SplitMediaPath(file, base, extension);
        names.push_back(base);
    }
    return names;
}

bool IsMediaInMap(const std::string& fileName) {
    QuorEnableFirstLevelFileOperations(1);
    const bool found = QuorIsFileInDir(kUserFolder, fileName.c_str()) != 0;
    QuorEnableFirstLevelFileOperations(0);
    return found;
}

int CheckMediaFile(int kind, const std::string& path) {
    switch (kind) {
    case MEDIA_IMAGES: {
        const int bitmap = GetBitmapKind(path);
        return bitmap == 0 ? MEDIA_REFUSE : bitmap == 2 ? MEDIA_ACCEPT : MEDIA_ASK;
    }
    case MEDIA_MIDI:
        return QuorCheckMidi(path.c_str()) == 0 ? MEDIA_REFUSE : MEDIA_ACCEPT;
    default: {
        // Starts at the value that means refusal, so a check that sets nothing refuses the file.
        std::int16_t sound = 3;
        float seconds = 0;
        QuorSoundCheck(path.c_str(), sound, seconds);
        return sound == 3 ? MEDIA_REFUSE : sound == 0 ? MEDIA_ASK : MEDIA_ACCEPT;
    }
    }
}

bool CopyMediaIntoMap(const std::string& source, const std::string& fileName, bool replacing,
                      std::string& error) {
    const std::string target = std::string(kUserFolder) + fileName;
    QuorEnableFirstLevelFileOperations(1);
    const TError copied = QuorCopyFile(target.c_str(), source.c_str());
    // Success of the call alone is not enough: a target one byte short makes this false even with
    // a null error.
    const bool whole = copied == nullptr && SameFiles(source, target);
    // A failed replacement is left in place because its name is still in the dialog's list; a new
    // name has no entry yet, so its remains can go.
    if (!whole && !replacing)
        QuorDeleteFile(target.c_str());
    QuorEnableFirstLevelFileOperations(0);
    if (!whole)
        error = Describe(copied);
    return whole;
}

bool CopyMediaOutOfMap(const std::string& mapPath, const std::string& target, std::string& error) {
    QuorEnableFirstLevelFileOperations(1);
    const TError copied = QuorCopyFile(target.c_str(), mapPath.c_str());
    const bool whole = copied == nullptr && SameFiles(mapPath, target);
    // Unlike the import, a failed export deletes its target whether or not a file of that name was
    // there before.
    if (!whole)
        QuorDeleteFile(target.c_str());
    QuorEnableFirstLevelFileOperations(0);
    if (!whole)
        error = Describe(copied);
    return whole;
}

bool DeleteMapMedia(const std::string& mapPath) {
    QuorEnableFirstLevelFileOperations(1);
    const bool deleted = QuorDeleteFile(mapPath.c_str()) == nullptr;
    QuorEnableFirstLevelFileOperations(0);
    return deleted;
}

bool FlushDocumentMap(CQuorEditDoc& doc) {
    // The open map file takes precedence over the temporary one; with neither, the result is
    // false, as for a failed write.
    tagMapHandle* map = doc.GetOpenMapFile() != nullptr ? doc.GetOpenMapFile() : doc.GetTempMapFile();
    return map != nullptr && FlushMapFile(map) == nullptr;
}

// Names are compared without case, and any other picture leaves both flags untouched.
void NoteMapPicture(CQuorEditDoc& doc, const std::string& fileName, bool present) {
    if (strcasecmp(fileName.c_str(), kMinimapImageName) == 0)
        doc.m_hasMinimapImage = present;
    else if (strcasecmp(fileName.c_str(), kMapTitleImageName) == 0)
        doc.m_hasTitleImage = present;
}

void RecomputeMapPictures(CQuorEditDoc& doc) {
    doc.m_hasMinimapImage = IsMediaInMap(kMinimapImageName);
    doc.m_hasTitleImage = IsMediaInMap(kMapTitleImageName);
}

// Returns a reference into the static array, so callers assign through it. Entries start at 0, the
// first item.
int& MediaDialogSelection(int kind) {
    static std::array<int, MEDIA_KIND_COUNT> selections{};
    return selections[kind >= 0 && kind < MEDIA_KIND_COUNT ? kind : 0];
}

int& MidiListSelection() {
    static int selection = 0;
    return selection;
}

void ResetMediaSelections() {
    for (int kind = 0; kind < MEDIA_KIND_COUNT; ++kind)
        MediaDialogSelection(kind) = 0;
    MidiListSelection() = 0;
}
