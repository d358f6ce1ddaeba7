// What the image definition tool edits: the sections of a draw-definition
// file (objects) with their key lines, and each object's cell file beside
// its image (the image's path with ".dat" for ".bmp"): a mask of one byte
// per 32 x 32 cell of its mask area and one bound rectangle per frame.
//
// Objects form a chain sorted by name (letter case ignored; a new object
// goes after those of an equal name). Lines are "key = value" texts of at
// most 255 characters. A file whose lines or section names do not fit is
// refused whole rather than cut, so that a save never loses its text.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr std::size_t kToolTextSize = 256;
// The cell mask's length is kept in 16 bits.
constexpr std::size_t kToolMaxMaskLength = 0xFFFF;
// Frames in a row or a column of an image, and bound rectangles in all.
constexpr int kToolMaxGrid = 256;
constexpr int kToolMaxBounds = 0x7FFF;
constexpr int kToolDelayRows = 50;

// A rectangle of four i16, edges inclusive.
struct tagToolRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = -1;
    std::int16_t bottom = -1;
};

struct tagToolLine {
    char text[kToolTextSize] = {};
    tagToolLine* next = nullptr;
};

struct tagToolObject {
    char name[kToolTextSize] = {};
    tagToolLine* firstLine = nullptr;
    std::vector<std::uint8_t> mask; // its size is the mask length
    tagToolRect maskArea;           // (0, 0, -1, -1): no area
    std::uint8_t boundsEdited = 0;
    std::vector<tagToolRect> bounds; // frame-relative, row by row
    tagToolObject* next = nullptr;
};

// Refusals of the cell-file reader.
extern const char ERR_CELL_TRUNCATED[];
extern const char ERR_CELL_BADAREA[];
extern const char ERR_CELL_MASKTOOLARGE[];
extern const char ERR_CELL_BADCOUNT[];
// Refusals of the definition file.
extern const char ERR_TOOL_LINETOOLONG[];
extern const char ERR_TOOL_NOFILE[];

// The chain of objects, owned.
class CToolObjects {
public:
    CToolObjects() = default;
    CToolObjects(const CToolObjects&) = delete;
    CToolObjects& operator=(const CToolObjects&) = delete;
    ~CToolObjects();

    void Clear();
    // A new object at its sorted place; null for a name that does not fit.
    tagToolObject* Add(const char* name);
    // Takes the object out of the chain and frees it with its lines.
    void Remove(tagToolObject* object);
    // Moves an object to the sorted place of its (new) name.
    void Resort(tagToolObject* object);
    tagToolObject* First() const { return m_first; }
    int Count() const { return m_count; }
    tagToolObject* At(int index) const;
    int IndexOf(const tagToolObject* object) const;

private:
    void Link(tagToolObject* object);
    void Unlink(tagToolObject* object);

    tagToolObject* m_first = nullptr;
    int m_count = 0;
};

// Lines of an object. AppendLine answers null for a text that does not fit.
tagToolLine* AppendLine(tagToolObject& object, const char* text);
void RemoveLine(tagToolObject& object, tagToolLine* line);
int LineCount(const tagToolObject& object);
tagToolLine* LineAt(const tagToolObject& object, int index);
int LineIndex(const tagToolObject& object, const tagToolLine* line);
// Whether the line begins with `key` (letter case ignored).
bool LineBeginsWith(const char* line, const char* key);
// The first line that begins with `key`, null when none.
tagToolLine* FindLine(const tagToolObject& object, const char* key);
// The text after the line's "=", blanks skipped ("" without one).
const char* LineValue(const char* line);
// Replaces a line's text; false (the line unchanged) when it does not fit.
bool SetLineText(tagToolLine& line, const char* text);

// The numbers of a comma list (at most `max`); stops at the first text that
// is no number.
std::vector<std::int32_t> ParseNumberList(const char* text, std::size_t max);
// A "key = x, y, w, h" value as the rectangle (x, y)-(x + w - 1, y + h - 1);
// false without four numbers.
bool ParseRectLine(const char* line, tagToolRect& rect);

// A total spread over n entries as a comma list: q = total / n and r =
// total mod n; r entries of q + 1 and n - r of q, the more frequent value
// in runs of (larger count / smaller count) entries, each run followed by one
// entry of the other value. "" for a total of 0 or n = 0.
std::string SpreadTotal(std::uint32_t total, std::uint32_t n);
// Each entry of the list as entry x newTotal / oldTotal.
std::string RescaleList(const char* list, std::uint32_t oldTotal, std::uint32_t newTotal);

// The cell file of an image value: "IMAGES\" + the value, its ".bmp"
// replaced by ".dat" (or ".dat" appended without one).
std::string CellFilePath(const char* imageValue);
// Reads a cell file into the object's mask area, mask and bounds. Every size
// is checked against the bytes that are there; a refused file leaves the
// object's mask and bounds empty.
TError ReadCellFile(const std::uint8_t* data, std::size_t size, tagToolObject& object);
// Whether the object needs its cell file: a non-zero mask byte, or edited
// bounds.
bool NeedsCellFile(const tagToolObject& object);
// The cell file's bytes: the mask area (8 zero bytes with an all-zero mask)
// and the mask, then the bound count and the bound rectangles (a count of 0
// when the bounds are not edited, so that every reader finds the count).
std::vector<std::uint8_t> WriteCellFile(const tagToolObject& object);

// Reads a whole data file (at most 16 MB); false when it does not open.
bool ReadToolFile(const char* path, std::vector<std::uint8_t>& bytes);
// Writes a data file whole; false when it cannot be written.
bool WriteToolFile(const char* path, const std::uint8_t* data, std::size_t size);

// Loads the definition file into `objects` (emptied first), each object's
// cell file with it. ERR_TOOL_NOFILE when the file does not load,
// ERR_TOOL_LINETOOLONG (and no objects) when a line or name does not fit.
TError LoadToolObjects(const char* iniPath, CToolObjects& objects);
// The file's text as the tool writes it: "[name]" CR LF, each line CR LF and
// an empty line after each object.
std::string ToolObjectsText(const CToolObjects& objects);
// The backup's path: "DATA\Backup\Images%02d%02d%02d%02d%02d%02d.ini" of the
// given local time (year since 1900, month from 0); when that file exists, a
// number is added ("...-2.ini", "...-3.ini" ...) so that no backup is
// replaced.
std::string BackupPath(const std::tm& time);

enum class EToolSaveResult { Saved, NoFile, BackupFailed, WriteFailed };
// Saves: the current file is copied to a new backup (nothing else is written
// when that fails), then the file is written anew and each object's cell
// file written or, when not needed, deleted. `backup` gets the backup's path.
EToolSaveResult SaveToolObjects(const char* iniPath, const CToolObjects& objects, const std::tm& time,
                                std::string* backup);
