/*
 * Makes and frees heap copies of texts with new[] and delete[], so a text freed here must come
 * from CopyObjectText.
 */
#include "game/objects/object/ObjectText.h"

#include <cstring>
#include <new>

char* CopyObjectText(const char* text) {
    if (!text || !*text)
        return nullptr;
    const std::size_t length = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[length];
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void FreeObjectText(char*& text) {
    delete[] text;
    text = nullptr;
}
