// The texts that a game object owns (its owner name, display name and
// ambient sound name): a copy of its own, null when unset.
#pragma once

// A copy of `text`; null for a null or empty text, or when memory is short.
char* CopyObjectText(const char* text);
// Frees a text made by CopyObjectText and sets the pointer to null.
void FreeObjectText(char*& text);
