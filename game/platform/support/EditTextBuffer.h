// The process-wide text buffer of the game's edit control.
#pragma once

#include <cstdint>

constexpr std::uint32_t kEditTextBufferSize = 1024;

// Makes the buffer 1024 bytes long and empties it; when memory is short the
// buffer stays as it was.
void InitEditTextBuffer();
// Frees the buffer.
void DoneEditTextBuffer();

// The buffer, or null before InitEditTextBuffer.
char* GetEditTextBuffer();
// Its capacity in bytes, 0 when there is none.
std::uint32_t GetEditTextBufferSize();
