/*
 * Collects the bytes in a scratch vector, first from getrandom and, if that comes up short, from
 * the device file. The caller's buffer is written only once all the bytes are there, so a failure
 * leaves it untouched.
 */
#include "compat/SystemRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>
#include <vector>

bool GetSystemRandom(void* out, std::size_t size) {
    if (!out)
        return false;
    std::vector<unsigned char> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(bytes.data() + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (got < size) {
        // A kernel without the call: the device.
        std::FILE* device = std::fopen("/dev/urandom", "rb");
        if (!device)
            return false;
        // Starts again at the front, over any bytes getrandom gave.
        got = std::fread(bytes.data(), 1, size, device);
        std::fclose(device);
        if (got != size)
            return false;
    }
    std::memcpy(out, bytes.data(), size);
    return true;
}
