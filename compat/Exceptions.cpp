/*
 * Turns fatal signals into exception records, passes them to one callback and then ends the
 * process. InstallCrashHandler gathers in g_crash what is hard to obtain after a fault (stack
 * bounds, time offset, a pipe, a separate stack) and hooks the signals last. OnCrashSignal claims
 * the report for one thread, builds the record and the registers, and calls the callback. The
 * callback can use the helpers here, which work with stack buffers and direct system calls. Crash
 * files go through create, write and finish, in that order, with the same path given at both ends.
 */
#include "compat/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// The position in this list is also the index into g_crash.previous, so installing and removing
// must walk it in the same order.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Room for the handler's own frames; sanitizer builds need more than the
// system's minimum.
constexpr std::size_t kCrashStackSize = 256 * 1024;
// Read permission changes only at page boundaries, so a piece that does not cross a multiple of
// 4096 is either readable as a whole or not at all.
constexpr std::size_t kProbeChunk = 4096;

// Everything the handler and the signal-safe services read, prepared once.
struct TCrashState {
    // May be null; a fault then ends the process without a report.
    TCrashHandler handler = nullptr;
    bool installed = false;
    struct sigaction previous[kSignalCount] = {};
    void* stackMemory = nullptr;
    stack_t previousStack = {};
    int probe[2] = {-1, -1}; // a pipe that tells readable memory from unreadable
    // Zero means the bounds are unknown, which also turns off the stack overflow check in
    // ExceptionCodeOf.
    std::uint64_t stackLow = 0, stackHigh = 0;
    long utcOffset = 0; // seconds east of UTC
    // Zero means unknown; GetMachineFacts then asks the system itself.
    unsigned processors = 0;
    // The thread that is reporting, or 0 when none is. Thread ids are never 0, so the value can
    // serve as both flag and owner.
    std::atomic<long> handlingThread{0};
};

TCrashState g_crash;

// Asks the kernel directly, which works inside a signal handler and gives a plain number that fits
// the atomic.
long CurrentThreadId() {
    return long(syscall(SYS_gettid));
}

// The exception code of a signal, from the signal's own detail code.
DWORD ExceptionCodeOf(int signal, const siginfo_t* info, const TExceptionContext& context) {
    // Without details the code is 0, which matches none of the detail codes below, so each signal
    // falls to its general answer.
    const int code = info ? info->si_code : 0;
    switch (signal) {
    case SIGSEGV: {
        // A fault in the guard below the main stack is the stack running out.
        (void)context;
        const std::uint64_t address =
            info ? std::uint64_t(reinterpret_cast<std::uintptr_t>(info->si_addr)) : 0;
        // Addresses up to 65536 bytes below the stack count as overflow. With stackLow
        // 0x7ffc00000000, a fault at 0x7ffbffff0000 is an overflow, while one byte lower,
        // 0x7ffbfffeffff, is an access violation.
        if (g_crash.stackLow && address < g_crash.stackLow && address + 65536 >= g_crash.stackLow)
            return EXCEPTION_STACK_OVERFLOW;
        return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
        return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                        : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        // Despite its name SIGFPE also reports integer faults, such as an integer division by
        // zero, so integer and floating-point codes are both told apart here.
        switch (code) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        // Takes invalid operations and also a SIGFPE sent by a program, which has no arithmetic
        // detail.
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    // SIGABRT is the one signal of kSignals without a case of its own.
    default:
        return EXCEPTION_ABORT;
    }
}

// Copies the registers the kernel saved at the fault. When there is no saved state, or on another
// processor type, `c` keeps its zeros and `valid` stays false, which callers must check before
// using rip. The fields ss, ds and es are not filled.
void ReadContext(const void* raw, TExceptionContext& c) {
#if defined(__x86_64__)
    if (!raw)
        return;
    const auto* uc = static_cast<const ucontext_t*>(raw);
    const greg_t* g = uc->uc_mcontext.gregs;
    c.valid = true;
    c.rax = std::uint64_t(g[REG_RAX]);
    c.rbx = std::uint64_t(g[REG_RBX]);
    c.rcx = std::uint64_t(g[REG_RCX]);
    c.rdx = std::uint64_t(g[REG_RDX]);
    c.rsi = std::uint64_t(g[REG_RSI]);
    c.rdi = std::uint64_t(g[REG_RDI]);
    c.rbp = std::uint64_t(g[REG_RBP]);
    c.rsp = std::uint64_t(g[REG_RSP]);
    c.r8 = std::uint64_t(g[REG_R8]);
    c.r9 = std::uint64_t(g[REG_R9]);
    c.r10 = std::uint64_t(g[REG_R10]);
    c.r11 = std::uint64_t(g[REG_R11]);
    c.r12 = std::uint64_t(g[REG_R12]);
    c.r13 = std::uint64_t(g[REG_R13]);
    c.r14 = std::uint64_t(g[REG_R14]);
    c.r15 = std::uint64_t(g[REG_R15]);
    c.rip = std::uint64_t(g[REG_RIP]);
    c.eflags = std::uint64_t(g[REG_EFL]);
    // CS, GS and FS share one slot, 16 bits each from the bottom.
    const std::uint64_t segments = std::uint64_t(g[REG_CSGSFS]);
    // For example 0x000300020033 splits into cs 0x33, gs 2 and fs 3.
    c.cs = WORD(segments & 0xFFFF);
    c.gs = WORD((segments >> 16) & 0xFFFF);
    c.fs = WORD((segments >> 32) & 0xFFFF);
#else
    (void)raw;
    (void)c;
#endif
}

// Tells a write from a read by the processor's error code: 6 has bit 1 set and is a write, 4 has
// not and is a read. When the code is unavailable the answer is false, so the fault is reported as
// a read.
bool IsWriteFault(const void* raw) {
#if defined(__x86_64__)
    if (!raw)
        return false;
    // Bit 1 of the page-fault error code: the access was a write.
    return (static_cast<const ucontext_t*>(raw)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)raw;
    return false;
#endif
}

// Runs on the alternate stack when a signal of kSignals arrives. The first thread to get here owns
// the report until the process ends; handlingThread is not given back. The function must not
// return, because that would run the faulting instruction again.
extern "C" void OnCrashSignal(int signal, siginfo_t* info, void* raw) {
    const long self = CurrentThreadId();
    long expected = 0;
    // On failure the exchange stores the current owner in `expected`, which is how the test below
    // tells a nested fault from one of another thread.
    if (!g_crash.handlingThread.compare_exchange_strong(expected, self)) {
        // A fault inside the report itself ends at once; a fault of another
        // thread waits for the report under way to end the process.
        if (expected == self)
            ExitProcessNow(-1);
        // pause() returns after a handled signal, so the wait has to loop.
        for (;;)
            pause();
    }
    TExceptionContext context;
    ReadContext(raw, context);
    TExceptionRecord record;
    record.ExceptionCode = ExceptionCodeOf(signal, info, context);
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = context.valid ? context.rip : 0;
    // A signal sent by a program (kill, raise) carries no fault address.
    if ((signal == SIGSEGV || signal == SIGBUS) && info && info->si_code > 0) {
        // A positive si_code means the kernel raised the signal, so si_addr is a real address.
        // Otherwise NumberParameters stays 0 and the handler must not read the information array.
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = IsWriteFault(raw) ? 1 : 0;
        record.ExceptionInformation[1] =
            info ? std::uint64_t(reinterpret_cast<std::uintptr_t>(info->si_addr)) : 0;
    }
    // The record and the context live in this stack frame, so the handler must not keep the
    // pointers.
    TExceptionPointers pointers{&record, &context};
    if (g_crash.handler)
        g_crash.handler(&pointers);
    ExitProcessNow(-1);
}

// Reads a whole file of /proc a chunk at a time and hands each line (without
// its end) to `line`; lines longer than the buffer are cut.
template <typename TLine> void ForEachLine(const char* path, TLine line) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Fixed buffers on the stack avoid allocation, which could deadlock or fail after a crash.
    // `text` is reused for the next line, so the callback may use its pointer only during the
    // call.
    char chunk[4096];
    char text[1024];
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before data came; nothing is lost by trying again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                text[length] = 0;
                line(text, length);
                length = 0;
            } else if (length + 1 < sizeof text) {
                // One byte stays free for the final zero, so at most 1023 characters are kept; the
                // rest of a longer line is skipped up to its newline.
                text[length++] = chunk[i];
            }
        }
    }
    // The last line may lack a newline and would otherwise be lost.
    if (length) {
        text[length] = 0;
        line(text, length);
    }
    close(fd);
}

// Reads hex digits and leaves `p` on the first character that is not one. For "7f3a-" it returns
// 0x7f3a with `p` on the dash; with no digit at all it returns 0 and `p` does not move.
std::uint64_t ParseHex(const char*& p) {
    std::uint64_t v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + std::uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + std::uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + std::uint64_t(c - 'A' + 10);
        else
            return v;
    }
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
struct TMapping {
    // The range is [start, end): `end` is the first address behind the mapping.
    std::uint64_t start = 0, end = 0, offset = 0;
    const char* path = nullptr; // null for an anonymous mapping
};

// Splits a line in place, without copying. "7f10a000-7f10c000 r-xp 00001000 08:01 99 /lib/a.so"
// gives start 0x7f10a000, end 0x7f10c000, offset 0x1000 and a path pointing into `line`, so
// `m.path` lives no longer than that buffer. False means the dash was missing and `m` is only
// partly set.
bool ParseMapping(const char* line, TMapping& m) {
    const char* p = line;
    m.start = ParseHex(p);
    if (*p++ != '-')
        return false;
    m.end = ParseHex(p);
    for (int field = 0; field < 2; ++field) { // perms, then the offset
        while (*p == ' ')
            ++p;
        if (field == 1)
            m.offset = ParseHex(p);
        else
            while (*p && *p != ' ')
                ++p;
    }
    for (int field = 0; field < 2; ++field) { // device, inode
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    // Names such as [heap] or [stack] do not begin with a slash and count as no file.
    m.path = *p == '/' ? p : nullptr;
    return true;
}

// The size of an ELF file, or -1 when the path is no ELF file.
std::int64_t ElfFileSize(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives 0, not -1, so ForEachModule still lists it with an
    // unknown size.
    if (fd < 0)
        return 0;
    unsigned char head[4] = {};
    const bool elf =
        read(fd, head, 4) == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    struct stat st {};
    const std::int64_t size = fstat(fd, &st) == 0 ? std::int64_t(st.st_size) : 0;
    close(fd);
    return elf ? size : -1;
}

// Cuts the text to fit and ends it with a zero: "abcdef" into 4 bytes becomes "abc". A null `from`
// gives an empty text, and a size of 0 writes nothing.
void CopyText(char* to, std::size_t size, const char* from) {
    if (!size)
        return;
    std::size_t i = 0;
    for (; from && from[i] && i + 1 < size; ++i)
        to[i] = from[i];
    to[i] = 0;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    // Moves day 0 to 0000-03-01. With years that begin in March the leap day comes last and does
    // not disturb the month arithmetic.
    z += 719468;
    // An era is 400 years or 146097 days. Division truncates toward zero, so negative days are
    // shifted first to round down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The year within the era, 0 to 399, corrected for leap days. For 1970-01-01, z is 719468, the
    // era 4, doe 135080 and yoe 369, which makes y 1969.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March hold 153 days. Continuing the example, doy 306 gives mp 10, day 1 and
    // month 1; January and February belong to the next calendar year, so the year becomes 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

// Stores the offset in force now, which is then applied to whatever moment is converted. Time zone
// lookup may take locks, so it is done at installation rather than after a fault. If it fails the
// earlier offset stays.
void TakeUtcOffset() {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local))
        g_crash.utcOffset = local.tm_gmtoff;
}

} // namespace

// A second call first undoes the previous installation, so the saved actions remain those from
// before the first one. It fails only when the crash stack cannot be set up; unknown stack bounds
// or a missing pipe merely weaken the services that use them.
bool InstallCrashHandler(TCrashHandler handler) {
    if (g_crash.installed)
        RemoveCrashHandler();
    g_crash.handler = handler;
    g_crash.handlingThread = 0;
    TakeUtcOffset();
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    g_crash.processors = processors > 0 ? unsigned(processors) : 0;

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
            g_crash.stackLow = std::uint64_t(reinterpret_cast<std::uintptr_t>(low));
            g_crash.stackHigh = g_crash.stackLow + size;
        }
        pthread_attr_destroy(&attributes);
    }

    // Nonblocking, so that a full or empty pipe returns an error instead of hanging the crash
    // report.
    if (pipe2(g_crash.probe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_crash.probe[0] = g_crash.probe[1] = -1;

    // The faulting stack may be exhausted, so the handler gets memory of its own.
    void* memory = mmap(nullptr, kCrashStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kCrashStackSize;
    if (sigaltstack(&stack, &g_crash.previousStack) != 0) {
        munmap(memory, kCrashStackSize);
        return false;
    }
    g_crash.stackMemory = memory;

    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    // SA_NODEFER leaves the signal unblocked while it is handled, so a fault inside the report
    // enters OnCrashSignal again and is recognised there.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // Comes after the rest of the preparation, because a fault may use g_crash as soon as an
    // action is set.
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &g_crash.previous[i]);
    g_crash.installed = true;
    return true;
}

void RemoveCrashHandler() {
    if (g_crash.installed) {
        // The old actions return first and the stack is unmapped last; otherwise a signal in
        // between could run on memory that is gone.
        for (int i = 0; i < kSignalCount; ++i)
            sigaction(kSignals[i], &g_crash.previous[i], nullptr);
        // An alternate stack belongs to one thread, so this has to run on the thread that
        // installed the handler.
        sigaltstack(&g_crash.previousStack, nullptr);
        munmap(g_crash.stackMemory, kCrashStackSize);
        g_crash.stackMemory = nullptr;
        g_crash.installed = false;
    }
    // Outside the check above, so the pipe of an installation that failed later is closed too.
    for (int& fd : g_crash.probe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    g_crash.handler = nullptr;
}

// Sends the bytes through the pipe and reads them back, piece by piece. The pipe is shared, so it
// needs one caller at a time.
std::size_t ReadMemorySafely(std::uint64_t address, void* out, std::size_t size) {
    if (g_crash.probe[1] < 0 || !out)
        return 0;
    // The system refuses to write unreadable memory into a pipe instead of
    // faulting; the raw calls keep memory checkers out of the way, since the
    // bytes read may lie anywhere.
    auto* target = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = address + done;
        // Runs up to the next multiple of 4096. For 100 bytes at 0x1FF0 the pieces are 16 and 84
        // bytes long.
        std::size_t chunk = kProbeChunk - std::size_t(at % kProbeChunk);
        if (chunk > size - done)
            chunk = size - done;
        const long wrote =
            syscall(SYS_write, g_crash.probe[1], reinterpret_cast<const void*>(std::uintptr_t(at)), chunk);
        if (wrote <= 0)
            break;
        std::size_t back = 0;
        // The pipe must be emptied before the next piece, or old bytes would come out in front of
        // the new ones.
        while (back < std::size_t(wrote)) {
            const long got =
                syscall(SYS_read, g_crash.probe[0], target + done + back, std::size_t(wrote) - back);
            if (got <= 0)
                return done + back;
            back += std::size_t(got);
        }
        done += std::size_t(wrote);
        if (std::size_t(wrote) < chunk)
            break;
    }
    return done;
}

void GetMainStackBounds(std::uint64_t* low, std::uint64_t* high) {
    if (low)
        *low = g_crash.stackLow;
    if (high)
        *high = g_crash.stackHigh;
}

void ForEachModule(TModuleVisitor visit, void* context) {
    std::uint64_t lastBase = 0;
    bool any = false;
    ForEachLine("/proc/self/maps", [&](const char* line, std::size_t) {
        TMapping m;
        // Further parts of a file usually map at a nonzero offset, so offset 0 picks its start.
        // The comparison with lastBase keeps the bases strictly ascending.
        if (!ParseMapping(line, m) || !m.path || m.offset != 0 || (any && m.start <= lastBase))
            return;
        const std::int64_t size = ElfFileSize(m.path);
        // Mapped data files, which are not ELF, are left out.
        if (size < 0)
            return;
        any = true;
        lastBase = m.start;
        // The path points into the line buffer of ForEachLine; a visitor that wants to keep it
        // must copy it.
        visit(context, TModuleInfo{m.path, m.start, size});
    });
}

bool FindModuleName(std::uint64_t address, char* path, std::size_t size) {
    CopyText(path, size, "");
    bool found = false;
    ForEachLine("/proc/self/maps", [&](const char* line, std::size_t) {
        TMapping m;
        // ForEachLine cannot be stopped early, so after a hit the remaining lines are passed over.
        if (found || !ParseMapping(line, m) || !m.path || address < m.start || address >= m.end)
            return;
        const char* name = m.path;
        for (const char* p = m.path; *p; ++p)
            if (*p == '/')
                name = p + 1;
        CopyText(path, size, name);
        found = true;
    });
    return found;
}

namespace {

// `path` + ".tmp" into `out` without allocating; false when it does not fit.
bool CrashTemporaryName(const char* path, char* out, std::size_t size) {
    static const char kSuffix[] = ".tmp";
    std::size_t n = 0;
    for (const char* p = path; *p; ++p) {
        // Keeps a byte for the final zero: with a size of 8, "abc" fits as "abc.tmp" but "abcd"
        // does not.
        if (n + 1 >= size)
            return false;
        out[n++] = *p;
    }
    for (const char* p = kSuffix; *p; ++p) {
        if (n + 1 >= size)
            return false;
        out[n++] = *p;
    }
    out[n] = 0;
    return true;
}

} // namespace

// The temporary file lies in the same folder because rename cannot cross file systems. A leftover
// from an earlier crash is truncated.
int CreateFileForCrash(const char* path) {
    char temporary[4096];
    if (!path || !CrashTemporaryName(path, temporary, sizeof temporary))
        return -1;
    return open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Closes `file` on every path through it, so the caller must not use or close it afterwards.
bool FinishFileForCrash(int file, const char* path, bool written) {
    char temporary[4096];
    if (file < 0 || !path || !CrashTemporaryName(path, temporary, sizeof temporary)) {
        if (file >= 0)
            close(file);
        return false;
    }
    // EINVAL and EROFS mean the target does not support syncing, which does not count as a failed
    // write.
    if (written && fsync(file) != 0 && errno != EINVAL && errno != EROFS)
        written = false;
    close(file);
    // rename replaces the target in one step, so a reader finds either the old file or the
    // complete new one.
    if (written && rename(temporary, path) == 0)
        return true;
    unlink(temporary);
    return false;
}

bool WriteFileForCrash(int file, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size) {
        const long wrote = syscall(SYS_write, file, p, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        // The system may take fewer bytes than asked; the loop goes on with the rest.
        p += wrote;
        size -= std::size_t(wrote);
    }
    return true;
}

void CloseFileForCrash(int file) {
    if (file >= 0)
        close(file);
}

bool MakeFolderForCrash(const char* path) {
    if (!path || !*path)
        return false;
    if (mkdir(path, 0755) == 0)
        return true;
    // mkdir also fails when the name is taken, so a look at the entry decides whether it is a
    // folder. Missing parent folders are not created.
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool ToLocalDateTime(std::int64_t seconds, TLocalDateTime& out) {
    if (!g_crash.installed)
        TakeUtcOffset();
    const std::int64_t local = seconds + g_crash.utcOffset;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Rounds down for times before 1970: second -1 at offset 0 becomes day -1 with 86399 seconds,
    // which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days, out.year, out.month, out.day);
    // Adding 11 keeps the sum positive, since days % 7 is at least -6. Day 0 gives 4, Thursday,
    // and day -1 gives 3, Wednesday.
    out.weekday = int(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out.hour = int(rest / 3600);
    out.minute = int(rest / 60 % 60);
    out.second = int(rest % 60);
    return out.year > 0;
}

std::int64_t GetSecondsNow() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec);
}

void GetMachineFacts(TMachineFacts& out) {
    out = TMachineFacts{};
    struct utsname names {};
    if (uname(&names) == 0) {
        CopyText(out.systemName, sizeof out.systemName, names.sysname);
        CopyText(out.release, sizeof out.release, names.release);
        CopyText(out.version, sizeof out.version, names.version);
    }
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // The kernel counts memory in units of mem_unit bytes: 2097152 units of 4096 bytes are 8
        // GiB.
        const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        out.physicalMemory = std::uint64_t(info.totalram) * unit;
        out.freeMemory = (std::uint64_t(info.freeram) + std::uint64_t(info.bufferram)) * unit;
        out.totalSwap = std::uint64_t(info.totalswap) * unit;
        out.freeSwap = std::uint64_t(info.freeswap) * unit;
    }
    out.processors = g_crash.processors;
    if (!out.processors) {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        out.processors = n > 0 ? unsigned(n) : 0;
    }
}

// Uses the blocks open to ordinary users, without those reserved for root. A failed query gives 0,
// the same as a full disk.
std::uint64_t GetDiskFreeBytes(const char* path) {
    struct statfs st {};
    if (!path || statfs(path, &st) != 0)
        return 0;
    return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_bsize);
}

std::uint64_t GetPeakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return std::uint64_t(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

int GetProcessorMHz() {
    int mhz = 0;
    ForEachLine("/proc/cpuinfo", [&](const char* line, std::size_t) {
        // The first line with a nonzero figure wins; the lines of the other processors are
        // ignored.
        if (mhz || std::strncmp(line, "cpu MHz", 7) != 0)
            return;
        const char* p = line + 7;
        while (*p == ' ' || *p == '\t' || *p == ':')
            ++p;
        int v = 0;
        // Stops at the decimal point, so "2893.202" gives 2893. The limit ends the loop after at
        // most seven significant digits, before an int could overflow.
        for (; *p >= '0' && *p <= '9' && v < 1000000; ++p)
            v = v * 10 + (*p - '0');
        mhz = v;
    });
    return mhz;
}

// _exit runs no exit handlers and flushes no stdio buffers, which may be damaged or locked after a
// fault.
void ExitProcessNow(int code) {
    _exit(code);
}
