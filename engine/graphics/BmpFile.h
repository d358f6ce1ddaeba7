// Reading and writing Windows device-independent bitmap files (.bmp) into and
// from CBitmap and CPalette: 8-bit files with their colour table, 16-bit files
// (5-5-5, or 5-5-5 and 5-6-5 given by bit fields) and 24-bit files, stored last
// row first or first row first. Run-length files are not read. A 5-6-5 bitmap
// is written with its bit fields, so that any reader shows its true colours.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <string>

class CBitmap;
class CFile;

// Size of the file header and of the information header this writer uses.
constexpr DWORD BMP_FILEHEADER_SIZE = 14;
constexpr DWORD BMP_INFOHEADER_SIZE = 40;

// Reads a bitmap from `file` at its current position. With `headerOnly` set,
// the bitmap gets its size and kind but neither palette nor pixels. On failure
// returns null and stores the error in `*error` (when given); nothing is left
// allocated.
CBitmap* ReadBmp(CFile* file, TError* error, BOOL headerOnly);
// Writes `bitmap` to `file`. A non-zero `convert` first turns a 5-5-5 bitmap
// into 5-6-5.
TError WriteBmp(CFile* file, CBitmap* bitmap, BOOL convert);
// The same by path through the virtual file system.
CBitmap* ReadBmpFile(const char* path, TError* error, BOOL headerOnly);
TError WriteBmpFile(const char* path, CBitmap* bitmap, BOOL convert);
// The same for a picture of its own on the disk (a screenshot, an exported
// frame): the file is written beside its place and takes it in one step once
// it is whole, so a write that fails or is cut short leaves the old picture.
// When the system refused a step, `reason` (when given) gets its words.
TError WriteBmpFileWhole(const char* path, CBitmap* bitmap, BOOL convert, std::string* reason = nullptr);
