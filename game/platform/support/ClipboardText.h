// Plain text to and from the system clipboard, for the game's edit control.
#pragma once

#include <cstddef>

// Puts a copy of the text on the clipboard; 1 on success, 0 on any failure.
int CopyTextToClipboard(const char* text);

// Copies the clipboard's text into the buffer, at most size - 1 characters and
// a terminating zero; the buffer is emptied first. 1 when text was copied, 0
// when the clipboard could not be opened, held no text or could not be read,
// or when there is no room even for the terminating zero.
int GetClipboardText(char* buffer, std::size_t size);
