/*
 * Exchanges plain text with the Windows clipboard through global memory blocks, closing the
 * clipboard on every path that opened it.
 */
#include "game/platform/support/ClipboardText.h"

#include "compat/Clipboard.h"

#include <cstring>

int CopyTextToClipboard(const char* text) {
    if (!text)
        return 0;
    std::size_t length = std::strlen(text);
    // SetClipboardData requires movable memory, which is why the block must be locked to get an
    // address.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1);
    if (!block)
        return 0;
    char* data = static_cast<char*>(GlobalLock(block));
    if (!data) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(data, text, length + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return 0;
    }
    // Once SetClipboardData succeeds the system owns the block, so it is freed only on the failure
    // paths.
    if (!EmptyClipboard() || !SetClipboardData(CF_TEXT, block)) {
        GlobalFree(block);
        CloseClipboard();
        return 0;
    }
    CloseClipboard();
    return 1;
}

int GetClipboardText(char* buffer, std::size_t size) {
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    if (!OpenClipboard(nullptr))
        return 0;
    int copied = 0;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text) {
        // The block need not hold a terminating zero: never read past it.
        std::size_t blockSize = GlobalSize(data);
        const void* end = std::memchr(text, '\0', blockSize);
        std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : blockSize;
        // One byte is reserved for the terminator: "hello" into a buffer of 4 becomes "hel".
        // Truncated text still counts as copied.
        if (length > size - 1)
            length = size - 1;
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        GlobalUnlock(data);
        copied = 1;
    }
    CloseClipboard();
    return copied;
}
