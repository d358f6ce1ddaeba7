/*
 * Reads and writes whole files and parses numbers for command-line tools. Each public function
 * returns false on failure and puts a message for the user in error, naming the path or the value
 * at fault. On success error is not touched, so callers must go by the return value.
 */
#include "tools/common/ToolInput.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool {

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

// The old content of out is dropped first, and a read that fails midway clears it again, so a
// failure leaves no partial data behind.
bool ReadFile(const std::string& path, Bytes* out, std::string* error) {
    out->clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *error = Quoted(path) + (errno == ENOENT ? " does not exist"
                                                 : " cannot be read: " + std::string(std::strerror(errno)));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = Quoted(path) + " is a folder, not a file";
        return false;
    }
    // Opening a pipe for reading could wait for a writer without end, so anything but a regular
    // file is refused before the open.
    if (!S_ISREG(info.st_mode)) {
        *error = Quoted(path) + " is not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = Quoted(path) + " cannot be read: " + std::strerror(errno);
        return false;
    }
    std::uint8_t buffer[65536];
    for (;;) {
        // A read may bring fewer bytes than asked for; only 0 means the end of the file. One
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = Quoted(path) + " cannot be read: " + std::strerror(errno);
            ::close(fd);
            out->clear();
            return false;
        }
        if (n == 0)
            break;
        out->insert(out->end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

// The data goes to a ".partial" file beside the target and is renamed over it when complete. Until
// then an existing target keeps its old content, and a failed write removes the partial file.
bool WriteFile(const std::string& path, const Bytes& data, std::string* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = Quoted(path) + " is a folder; give the name of a file to write";
        return false;
    }
    const std::string temporary = path + ".partial";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = Quoted(path) + " cannot be written: " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    // A write may take only part of the data, so done moves on by what was taken and the rest is
    // offered again.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = Quoted(path) + " cannot be written: " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some write errors show up only at close, so it is checked before the rename. The message is
    // built before unlink, which could change errno.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = Quoted(path) + " cannot be written: " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Takes an optional sign, then decimal digits or hex digits after 0x: "-0x10" is -16, and "010" is
// 10, not octal. The value is written only on success.
bool ParseInteger(const std::string& text, const char* what, std::int64_t min, std::int64_t max,
                  std::int64_t* value, std::string* error) {
    const std::string range =
        " (a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ")";
    const char* begin = text.c_str();
    const bool negative = *begin == '-';
    const char* digits = negative || *begin == '+' ? begin + 1 : begin;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const char* first = hex ? digits + 2 : digits;
    // Nothing after the sign or the 0x is not a number. Checking each character also keeps out the
    // leading spaces that strtoll would accept.
    bool valid = *first != 0;
    for (const char* p = first; valid && *p != 0; ++p)
        valid = hex ? std::isxdigit(static_cast<unsigned char>(*p)) != 0 : (*p >= '0' && *p <= '9');
    if (!valid) {
        *error = std::string(what) + " \"" + text + "\" is not a number" + range;
        return false;
    }
    // strtoll reports overflow through errno but does not clear it, so an old ERANGE would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(begin, &end, hex ? 16 : 10);
    if (errno == ERANGE || *end != 0 || parsed < min || parsed > max) {
        *error = std::string(what) + " " + text + " is out of range" + range;
        return false;
    }
    *value = parsed;
    return true;
}

bool ParseDecimal(const std::string& text, const char* what, double min, double max, double* value,
                  std::string* error) {
    char bounds[96];
    std::snprintf(bounds, sizeof bounds, " (a number from %g to %g)", min, max);
    errno = 0;
    char* end = nullptr;
    const double parsed = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // strtod by itself would accept leading spaces, "inf" and "nan", and would stop quietly at the
    // "x" of "1.5x"; all of these are refused here. A number too large for a double, such as
    // 1e999, is also reported as not a number.
    if (text.empty() || end == nullptr || *end != 0 || errno == ERANGE || !std::isfinite(parsed) ||
        std::isspace(static_cast<unsigned char>(text[0]))) {
        *error = std::string(what) + " \"" + text + "\" is not a number" + bounds;
        return false;
    }
    if (parsed < min || parsed > max) {
        *error = std::string(what) + " " + text + " is out of range" + bounds;
        return false;
    }
    *value = parsed;
    return true;
}

} // namespace tool
