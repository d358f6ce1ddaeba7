// The media a map carries as whole files in its folder USER\: images
// (.bmp), MIDI songs (.mid) and sounds (.wav). What the media dialogs do
// with them, without windows: list a medium's files, check a file before it
// is imported, copy files into and out of the map and compare each copy
// with its source, delete them and keep the document's references and
// picture flags in step.
#pragma once

#include "compat/WinTypes.h"

#include <string>
#include <vector>

class CQuorEditDoc;

enum EMediaKind : int { MEDIA_IMAGES, MEDIA_MIDI, MEDIA_SOUNDS, MEDIA_KIND_COUNT };

// The longest map path of a media file: the narrowest field that keeps one
// is the 64-byte file field of a sound record (one byte ends the text).
constexpr std::size_t kMaxMediaPathChars = 63;

struct TMediaKind {
    const char* extension;
    UINT templateId;
    UINT listId;
    UINT selectTitleId;
    UINT filterId;
    UINT refusalId; // the second line of a refusal (the first is IDS_MEDIA_NOT_READ)
    UINT warningId; // the first of the two lines of the warning question; 0 for none
    UINT removalId;
};
const TMediaKind& GetMediaKind(int kind);

// Strings the media dialogs share.
constexpr UINT IDS_MEDIA_NOT_READ = 10168;
constexpr UINT IDS_MEDIA_WARNING_END = 10156;
constexpr UINT IDS_MEDIA_REPLACE_HINT = 10175;
constexpr UINT IDS_MEDIA_IN_MAP = 10176;
constexpr UINT IDS_MEDIA_PATH_TOO_LONG = 10630;
constexpr UINT IDS_MEDIA_COPY_FAILED = 10631;
constexpr UINT IDS_MEDIA_EXPORT_FAILED = 10632;

// "USER\" + base name + the medium's extension.
std::string MediaMapPath(int kind, const std::string& baseName);
// The base names (no folder, no extension) of the medium's files in the
// map's USER\ folder, in the order the map lists them.
std::vector<std::string> ListMapMedia(int kind);
// The base name and the extension (with its dot; empty for none) of the
// last component of a disk or map path.
void SplitMediaPath(const std::string& path, std::string& baseName, std::string& extension);
// Whether the map's USER\ folder holds the file, ignoring case.
bool IsMediaInMap(const std::string& fileName);

enum EMediaVerdict : int { MEDIA_ACCEPT, MEDIA_ASK, MEDIA_REFUSE };
// The check of a file before it is imported: images must be bitmaps (16
// bits a pixel accepted, other depths asked about), MIDI songs must read as
// songs, sounds must read (not 22,050 Hz 16-bit sounds are asked about).
int CheckMediaFile(int kind, const std::string& path);

// Copies the disk file into the map as USER\ + `fileName` and reads the
// copy back: false with `error` when the copy fails or differs from the
// source (a copy that is not whole is deleted unless it replaced a file).
bool CopyMediaIntoMap(const std::string& source, const std::string& fileName, bool replacing,
                      std::string& error);
// Copies the map's file to a disk file and reads it back: false with
// `error` when the copy fails or differs (the incomplete disk file is
// deleted).
bool CopyMediaOutOfMap(const std::string& mapPath, const std::string& target, std::string& error);
// Deletes the map's file; false when it could not be deleted.
bool DeleteMapMedia(const std::string& mapPath);
// Writes the document's map file through; false when that fails.
bool FlushDocumentMap(CQuorEditDoc& doc);
// The document's picture flags after an image file named `fileName` came
// into the map (present) or left it.
void NoteMapPicture(CQuorEditDoc& doc, const std::string& fileName, bool present);
// The picture flags from the files the map holds.
void RecomputeMapPictures(CQuorEditDoc& doc);

// The entry each medium's dialog selected when it last closed, and the one
// of the MIDI list dialog, for the rest of the run.
int& MediaDialogSelection(int kind);
int& MidiListSelection();
void ResetMediaSelections();
