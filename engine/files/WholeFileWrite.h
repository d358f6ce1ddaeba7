// Writing a file whole or not at all, through the file system: the file is
// written under a temporary name beside its own, brought to the disk, and
// then put in the place of the old file in one step. A reader, or the next
// start after the program was killed at any moment, finds the old file or
// the new one, never one half written.
#pragma once

#include "engine/core/Errors.h"
#include "engine/files/File.h"

#include <cstddef>
#include <functional>
#include <string>

// What a whole-file write adds to the name of its temporary file.
constexpr char kWriteTemporarySuffix[] = ".tmp";

// Writes the file `path` whole through `write` (which gets the open file and
// answers its error) under `path` + kWriteTemporarySuffix, flushes it to the
// disk and replaces `path` with it in one step. A write that fails leaves
// the old file as it was and removes the temporary file; a temporary file
// that an interrupted write left is written over. When the system refused a
// step, `reason` (when given) gets its words for why.
TError VfsWriteReplacing(const char* path, const std::function<TError(CFile*)>& write, std::string* reason);
// The same for `size` bytes held in memory.
TError VfsWriteWhole(const char* path, const void* bytes, std::size_t size, std::string* reason = nullptr);
// Removes from the folder `directory` (a path ending in a separator) the
// temporary files of writes that were cut short: names ending in
// kWriteTemporarySuffix, and the numbered ones (".tmp0" ...) of earlier
// versions. Returns how many went.
int VfsRemoveWriteLeftovers(const char* directory);
