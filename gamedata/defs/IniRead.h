// Small readers over one section record of an ini file, shared by the
// definition loaders. A section is read through its own record, so that two
// sections of the same name are each read with their own keys.
#pragma once

#include <cstddef>
#include <cstdint>

class CHashIni;
struct tagSection;

// The value of the first key of `section` named `key` (ignoring case), or null.
const char* SectionValue(const CHashIni* ini, const tagSection* section, const char* key);
// Copies at most `limit` characters of the value into `out` (of `limit` + 1
// characters); an absent key gives the empty text. Returns true when present.
bool SectionText(const CHashIni* ini, const tagSection* section, const char* key, char* out,
                 std::size_t limit);
// The first number of the value, or `fallback` when the key is absent.
std::int32_t SectionInt(const CHashIni* ini, const tagSection* section, const char* key,
                        std::int32_t fallback);
// Copies at most `limit` characters of `text` (null for none) and a NUL.
void CopyText(char* out, const char* text, std::size_t limit);
