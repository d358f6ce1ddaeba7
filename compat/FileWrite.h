// Whole-file writes on host paths, and the system's words for why a file
// call failed.
#pragma once

#include <cstddef>
#include <string>

// The system's own words for the reason of the last failed file call on this
// thread ("No space left on device" ...); empty when none failed since
// FsClearLastError.
std::string FsGetLastErrorText();
void FsClearLastError();

// Writes `size` bytes as the whole file `path`, whole or not at all: into
// `path` + ".tmp" beside it, brought to the disk, then moved over `path` in
// one step. A failure leaves `path` as it was and removes the temporary
// file; `reason` (when given) gets the system's words for it.
bool FsWriteWholeFile(const char* path, const void* data, std::size_t size, std::string* reason = nullptr);
