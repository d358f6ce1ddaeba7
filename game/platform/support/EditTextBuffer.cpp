/*
 * Keeps one global text buffer whose pointer and capacity are set and cleared together.
 */
#include "game/platform/support/EditTextBuffer.h"

#include "game/platform/support/SupportMemory.h"

namespace {

struct TEditTextBuffer {
    char* text = nullptr;
    std::uint32_t capacity = 0;
};

TEditTextBuffer g_editText;

} // namespace

void InitEditTextBuffer() {
    // The result goes to a local first, so a failed resize does not lose the old buffer. After a
    // success, pointers obtained earlier may be stale.
    void* block = g_editText.text ? SupportRealloc(g_editText.text, kEditTextBufferSize)
                                  : SupportAlloc(kEditTextBufferSize);
    if (!block)
        return;
    g_editText.text = static_cast<char*>(block);
    g_editText.capacity = kEditTextBufferSize;
    g_editText.text[0] = '\0';
}

void DoneEditTextBuffer() {
    SupportFree(g_editText.text);
    g_editText.text = nullptr;
    g_editText.capacity = 0;
}

char* GetEditTextBuffer() {
    return g_editText.text;
}

std::uint32_t GetEditTextBufferSize() {
    return g_editText.capacity;
}
