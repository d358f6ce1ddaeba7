// The command-line tools' handling of what a person gives them: files of the
// host read and written whole, and numbers parsed strictly. Every failure
// comes back as a sentence that names the file or the argument, for the tool
// to print before it exits with a non-zero status; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole regular file. Refuses a folder, a missing or unreadable file
// and anything that is not a regular file, with `error` saying which.
bool ReadFile(const std::string& path, Bytes* out, std::string* error);

// Writes `data` as the whole file at `path`, through a temporary file in the
// same folder that is renamed over it only when every byte is written, so a
// failed write leaves any earlier file as it was.
bool WriteFile(const std::string& path, const Bytes& data, std::string* error);

// Parses a whole integer argument: decimal, or hexadecimal after 0x. Refuses
// an empty text, trailing characters, and values outside min..max, with
// `error` naming the argument (`what`) and the range.
bool ParseInteger(const std::string& text, const char* what, std::int64_t min, std::int64_t max,
                  std::int64_t* value, std::string* error);

// The same for a decimal number with an optional fraction.
bool ParseDecimal(const std::string& text, const char* what, double min, double max, double* value,
                  std::string* error);

} // namespace tool
