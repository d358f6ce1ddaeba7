// Byte and text routines the engine uses in place of the C library's.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>

void MemFill(void* dest, int byte, std::size_t n);
// Forward copy: an overlapping destination above the source repeats the
// source's first bytes, as a byte-by-byte forward copy would.
void MemCopy(void* dest, const void* src, std::size_t n);
// Overlap-safe copy.
void MemMove(void* dest, const void* src, std::size_t n);
// Unsigned byte comparison: -1, 0 or 1.
int MemCompare(const void* a, const void* b, std::size_t n);
void MemSwap(void* a, void* b, std::size_t n);

std::size_t StrLength(const char* s);
char* StrCopy(char* dest, const char* src);
char* StrAppend(char* dest, const char* src);
// Copies at most n characters; writes the NUL only when fewer than n were copied.
char* StrCopyN(char* dest, const char* src, std::size_t n);
// Signed character comparison: -1, 0 or 1.
int StrCompare(const char* a, const char* b);
// As StrCompare with A-Z folded to lower case.
int StrCompareNoCase(const char* a, const char* b);
// The first n characters, folded to lower case.
int StrCompareNoCaseN(const char* a, const char* b, std::size_t n);
// Upper-cases the letters in place.
char* StrUpper(char* s);
// Address of the last occurrence of c, or null.
char* StrFindLastChar(const char* s, int c);

// a x b / c with a 64-bit intermediate product; 0 when c is 0.
std::int32_t MulDivLong(std::int32_t a, std::int32_t b, std::int32_t c);
// Gain for a level in hundredths of a decibel: 4096 is unit gain; below -7224
// gives 0, above 2408 gives 0xFFFF, otherwise floor(4096 x 10^(x / 2000)).
WORD DecibelToGain(std::int16_t level);
