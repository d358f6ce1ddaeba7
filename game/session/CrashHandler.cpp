/*
 * Builds a crash report as text in one fixed global buffer and writes it, with a bitmap of the
 * current frame, to paths worked out beforehand. Signals, missing files and thrown game errors all
 * arrive at CrashFilter, which lets the user carry on after a game error or hands over to
 * ReportCrash, which ends the process. The parts of the report append through ReportPrintf, whose
 * own formatter needs neither heap nor stdio. InitCrashHandler has to run first, since it fills
 * the paths and installs the handlers, and a later change of the configuration needs
 * UpdateCrashSettings.
 */
#include "game/session/CrashHandler.h"

#include "compat/FileSystem.h"
#include "compat/MessageBox.h"
#include "compat/Process.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/files/Vfs.h"
#include "game/session/GameConfig.h"
#include "game/session/ProgramState.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/TerrainSets.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kPathSize = 512;
constexpr char kSeparator[] = "------------------------------------------------------------\r\n";
constexpr char kErrorCaption[] = "QUOR Error";
// WriteCodeBytes prints these as two fixed rows of 16, so a larger value alone adds no row.
constexpr std::size_t kCodeBytes = 32;
constexpr std::size_t kStackBytes = 1024;
// Also sizes the static row buffer in SaveErrorScreenshot, which holds one row of this many pixels
// at 4 bytes each.
constexpr int kMaxFrameSide = 8192;

// Lives in static storage, paths included, so that a report can be made without asking the heap
// for memory.
struct TCrashHandlerState {
    char log[kCrashLogSize] = {};
    // Only a cache: SyncLogLength derives it again from the terminating zero before it is used.
    std::size_t length = 0;
    // The pointer is stored, not the text, so a string given to SetCrashContext must stay alive as
    // long as it is the context.
    const char* context = "QuorMain";
    DWORD folderNumber = 0;
    // Once true, UpdateCrashSettings stops taking the number from the run's start time.
    bool folderNumberSet = false;
    char logsFolder[kPathSize] = {}; // host path of LOGS, ending in '/'
    char runFolder[kPathSize] = {};  // LOGS/%X/ with DIFLOGFOLDER, else LOGS/
    char errorLog[kPathSize] = {};
    char errorBitmap[kPathSize] = {};
    char systemLog[kPathSize] = {};
    char diskPath[kPathSize] = {};
    char version[64] = {};
    char description[64] = {};
    bool separateFolder = false;
    // Set when a signal arrives and cleared again only by InitCrashHandler or DoneCrashHandler.
    // While it is set there is no message box and no call of displayShutdown.
    bool inSignal = false;
    TCrashFrameSource frameSource = nullptr;
    void (*displayShutdown)() = nullptr;
    TSystemInfoValues values;
};

TCrashHandlerState g_crashState;

// --- the formatter: printf's subset, into a fixed buffer, signal-safe ---

struct TSink {
    char* out;
    std::size_t size;
    std::size_t length;
    void Put(char c) {
        // Keeps the last byte for the terminating zero and silently drops what does not fit: a
        // size of 8 takes 7 characters, a size of 0 or 1 none.
        if (length + 1 < size)
            out[length++] = c;
    }
};

void PutPadded(TSink& sink, const char* text, std::size_t n, int width, bool left, char pad) {
    // Computed before the sign is split off, so the sign counts towards the width: "-5" with width
    // 4 and pad '0' has a fill of 2 and gives "-005".
    int fill = width > int(n) ? width - int(n) : 0;
    if (!left && pad == '0' && n && (text[0] == '-')) {
        sink.Put('-');
        ++text;
        --n;
    }
    // This loop uses up fill, so the blanks after the text appear only for left-aligned output.
    // Those are blanks even when the '0' flag was given.
    if (!left)
        for (; fill > 0; --fill)
            sink.Put(pad);
    for (std::size_t i = 0; i < n; ++i)
        sink.Put(text[i]);
    for (; fill > 0; --fill)
        sink.Put(' ');
}

// Writes the digits without a terminating zero and returns their count. The remainders come out
// lowest digit first, hence the reversal, and the do loop makes 0 yield one digit. A 64-bit value
// has at most 20 decimal digits, so 24 places are enough for the bases 10 and 16 used here.
std::size_t NumberText(char* digits, std::uint64_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    std::size_t n = 0;
    do {
        reversed[n++] = set[value % base];
        value /= base;
    } while (value);
    for (std::size_t i = 0; i < n; ++i)
        digits[i] = reversed[n - 1 - i];
    return n;
}

// Returns the number of characters stored, not the number the full text would need as snprintf
// does. ReportPrintf relies on this when it adds the result to the log length.
std::size_t FormatText(char* out, std::size_t size, const char* format, va_list args) {
    TSink sink{out, size, 0};
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        for (; *p == '-' || *p == '0'; ++p) {
            if (*p == '-')
                left = true;
            else
                pad = '0';
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            width = width * 10 + (*p - '0');
        // -1 means that none was given. Only %s looks at the precision; the number formats parse
        // it and ignore it.
        int precision = -1;
        if (*p == '.') {
            precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                precision = precision * 10 + (*p - '0');
        }
        int longs = 0;
        bool sized = false;
        // An 'h' is skipped without effect, because a short argument is promoted to int when
        // passed through the ellipsis.
        for (; *p == 'l' || *p == 'h' || *p == 'z'; ++p) {
            if (*p == 'l')
                ++longs;
            else if (*p == 'z')
                sized = true;
        }
        char digits[32];
        switch (*p) {
        case 'd':
        case 'i': {
            // va_arg must name the type the caller passed; reading another width would also shift
            // the arguments that follow.
            std::int64_t v = sized        ? std::int64_t(va_arg(args, std::ptrdiff_t))
                             : longs >= 2 ? std::int64_t(va_arg(args, long long))
                             : longs == 1 ? std::int64_t(va_arg(args, long))
                                          : std::int64_t(va_arg(args, int));
            std::size_t n = 0;
            // Negating as unsigned also works for the lowest 64-bit value, whose magnitude 2^63
            // does not fit in a signed one.
            std::uint64_t magnitude = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
            if (v < 0)
                digits[n++] = '-';
            n += NumberText(digits + n, magnitude, 10, false);
            PutPadded(sink, digits, n, width, left, pad);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            std::uint64_t v = sized        ? std::uint64_t(va_arg(args, std::size_t))
                              : longs >= 2 ? std::uint64_t(va_arg(args, unsigned long long))
                              : longs == 1 ? std::uint64_t(va_arg(args, unsigned long))
                                           : std::uint64_t(va_arg(args, unsigned));
            const std::size_t n = NumberText(digits, v, *p == 'u' ? 10 : 16, *p == 'X');
            PutPadded(sink, digits, n, width, left, pad);
            break;
        }
        case 'p': {
            const auto v = std::uint64_t(reinterpret_cast<std::uintptr_t>(va_arg(args, void*)));
            digits[0] = '0';
            digits[1] = 'x';
            const std::size_t n = 2 + NumberText(digits + 2, v, 16, false);
            PutPadded(sink, digits, n, width, left, ' ');
            break;
        }
        case 'c': {
            const char c = char(va_arg(args, int));
            PutPadded(sink, &c, 1, width, left, ' ');
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s)
                s = "(null)";
            std::size_t n = 0;
            // Without a precision the text runs to its zero; with one it also stops there, so
            // "%.3s" of "abcdef" gives "abc".
            while (s[n] && (precision < 0 || n < std::size_t(precision)))
                ++n;
            PutPadded(sink, s, n, width, left, ' ');
            break;
        }
        case '%':
            sink.Put('%');
            break;
        case 0:
            // The format's zero has been reached; stepping back lets the loop's ++p land on it
            // again instead of running past the end.
            --p; // a lone '%' at the end
            break;
        default:
            // An unknown conversion is printed as '%' and its letter, without its flags and width,
            // and takes no argument.
            sink.Put('%');
            sink.Put(*p);
            break;
        }
    }
    // Put never lets length pass size - 1, so the zero fits. With a size of 0 nothing may be
    // written at all.
    if (size)
        out[sink.length] = 0;
    return sink.length;
}

// The attribute makes the compiler check the arguments against the format as it does for printf.
void FormatInto(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void FormatInto(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatText(out, size, format, args);
    va_end(args);
}

void LogText(const char* text) {
    // Going through "%s" keeps a '%' inside the text from being read as a conversion.
    ReportPrintf("%s", text);
}

const char* YesNo(int value) {
    return value ? "Yes" : "No";
}

// --- game errors ---

bool IsGameErrorCode(DWORD code) {
    return code == kErrorFileNotFound || code == kErrorBadAiScript || code == kErrorCreatingGame;
}

// Reads the first parameter as a pointer to text, as RaiseGameError and HandleThrownGameError
// store it. Call it only for the game codes: in an access violation the same slot says whether it
// was a read or a write.
const char* DetailOf(const TExceptionRecord& record) {
    if (record.NumberParameters < 1 || !record.ExceptionInformation[0])
        return "";
    return reinterpret_cast<const char*>(std::uintptr_t(record.ExceptionInformation[0]));
}

void MakeLogFolders() {
    TCrashHandlerState& s = g_crashState;
    // The outer folder comes first, because the run folder lies inside it.
    MakeFolderForCrash(s.logsFolder);
    if (s.separateFolder)
        MakeFolderForCrash(s.runFolder);
}

// Never returns. The folders must exist before the two files are created in them, and the
// screenshot is tried before the report, so a missing picture does not hold up the text.
[[noreturn]] void ReportCrash(TExceptionPointers* pointers, const char* contextName) {
    TCrashHandlerState& s = g_crashState;
    MakeLogFolders();
    // Taken before displayShutdown, after which the frame may no longer be there.
    SaveErrorScreenshot();
    // Skipped in a signal, where the interrupted code may have left the display in the middle of
    // an operation.
    if (!s.inSignal && s.displayShutdown)
        s.displayShutdown();
    // Drops the message box text that CrashFilter put in the buffer when the user chose Cancel.
    ResetLog();
    WriteExceptionInfo(pointers, contextName);
    // The person at the terminal learns that the program ended and where
    // the report lies.
    static char line[kPathSize + 96];
    if (WriteLogFile(s.errorLog))
        FormatInto(line, sizeof line, "quor: the program crashed; its report is in %s\n", s.errorLog);
    else
        FormatInto(line, sizeof line, "quor: the program crashed; its report could not be written to %s\n",
                   s.errorLog);
    WriteStandardError(line);
    ExitProcessNow(-1);
}

void OnCrashSignal(TExceptionPointers* pointers) {
    // Must be set before the filter runs. With it set CrashFilter cannot take its game error
    // branch, so this call ends the process.
    g_crashState.inSignal = true;
    CrashFilter(pointers, g_crashState.context);
}

// Returns to the caller when the user chooses to carry on, so the code that missed the file goes
// on without it.
void OnMissingFile(const char* fileName) {
    RaiseGameError(kErrorFileNotFound, fileName);
}

// --- the report's parts ---

void WriteBytesLine(const unsigned char* bytes, std::size_t count, std::size_t readable) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i < readable)
            ReportPrintf("%02x ", bytes[i]);
        else
            LogText("?? ");
    }
}

void WriteCodeBytes(const TExceptionContext& c) {
    LogText("CS:RIP:\r\n");
    unsigned char code[kCodeBytes] = {};
    // The instruction pointer may itself be the cause of the crash, so the bytes are copied by a
    // checked read that reports how many it got.
    const std::size_t readable = ReadMemorySafely(c.rip, code, sizeof code);
    WriteBytesLine(code, 16, readable);
    LogText("\r\n");
    WriteBytesLine(code + 16, 16, readable > 16 ? readable - 16 : 0);
    LogText("\r\n\r\n");
}

// The casts to unsigned long long match %llx whatever type the context uses for its 64-bit fields.
void WriteRegisters(const TExceptionContext& c) {
    LogText("Registers:\r\n");
    ReportPrintf("RAX=%016llx CS=%04x RIP=%016llx EFLAGS=%08llx\r\n", (unsigned long long)c.rax, c.cs,
                 (unsigned long long)c.rip, (unsigned long long)c.eflags);
    ReportPrintf("RBX=%016llx SS=%04x RSP=%016llx RBP=%016llx\r\n", (unsigned long long)c.rbx, c.ss,
                 (unsigned long long)c.rsp, (unsigned long long)c.rbp);
    ReportPrintf("RCX=%016llx DS=%04x RSI=%016llx FS=%04x\r\n", (unsigned long long)c.rcx, c.ds,
                 (unsigned long long)c.rsi, c.fs);
    ReportPrintf("RDX=%016llx ES=%04x RDI=%016llx GS=%04x\r\n", (unsigned long long)c.rdx, c.es,
                 (unsigned long long)c.rdi, c.gs);
    ReportPrintf("R8 =%016llx R9 =%016llx R10=%016llx R11=%016llx\r\n", (unsigned long long)c.r8,
                 (unsigned long long)c.r9, (unsigned long long)c.r10, (unsigned long long)c.r11);
    ReportPrintf("R12=%016llx R13=%016llx R14=%016llx R15=%016llx\r\n\r\n", (unsigned long long)c.r12,
                 (unsigned long long)c.r13, (unsigned long long)c.r14, (unsigned long long)c.r15);
}

// Dumps up to 1024 bytes upwards from the stack pointer, 16 to a row, as hex and then as
// characters.
void WriteStack(const TExceptionContext& c) {
    LogText("Stack:\r\n");
    std::size_t wanted = kStackBytes;
    // If both bounds stay zero, the range test below fails and the full 1024 bytes are tried.
    std::uint64_t low = 0, high = 0;
    GetMainStackBounds(&low, &high);
    // Not beyond the top of the stack when the stack pointer lies in the
    // main thread's stack.
    if (c.rsp >= low && c.rsp < high && high - c.rsp < wanted)
        wanted = std::size_t(high - c.rsp);
    for (std::size_t at = 0; at < wanted; at += 16) {
        unsigned char line[16] = {};
        // The last row may be short: 40 bytes below the top give rows of 16, 16 and 8.
        const std::size_t n = wanted - at < 16 ? wanted - at : 16;
        // A row is printed whole or not at all; the first one that cannot be read in full ends the
        // dump.
        if (ReadMemorySafely(c.rsp + at, line, n) != n) {
            LogText("Error dumping stack!!!.\r\n");
            break;
        }
        ReportPrintf("%016llx: ", (unsigned long long)(c.rsp + at));
        for (std::size_t i = 0; i < n; ++i)
            ReportPrintf("%02x ", line[i]);
        // Control characters become dots. A zero byte would otherwise end the log text early,
        // since SyncLogLength takes the first zero as its end.
        for (std::size_t i = 0; i < n; ++i)
            ReportPrintf("%c", line[i] < 0x20 ? '.' : char(line[i]));
        LogText("\r\n");
    }
    LogText("\r\n");
}

void OnModule(void*, const TModuleInfo& module) {
    ReportPrintf("%s, loaded at 0x%08llx, size %lld bytes\r\n", module.path, (unsigned long long)module.base,
                 (long long)module.fileSize);
}

const char* LayoutName(int id) {
    switch (id) {
    case 1:
        return "Horizontal";
    case 2:
        return "Left";
    case 3:
        return "Right";
    default:
        return "unknown";
    }
}

const char* RendererName(const TProgramState& p) {
    // The order decides: a device terminal is named first, and "Window" is what remains for a
    // terminal that is neither device nor memory.
    if (p.deviceTerminal)
        return "DirectDraw";
    if (p.memoryTerminal)
        return "Memory";
    return p.terminal ? "Window" : "none";
}

// Rounds up, so 1 byte counts as 1 megabyte and 1048577 bytes as 2; only 0 gives 0.
int Megabytes(std::uint64_t bytes) {
    return int((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// "Sat Dec 12 12:48:34 2026"
void StampText(char* out, std::size_t size, DWORD stamp) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    TLocalDateTime t;
    // A zero stamp means that no time is known and is not shown as the start of 1970. The month is
    // checked because it becomes an index into kMonths.
    if (!stamp || !ToLocalDateTime(std::int64_t(stamp), t) || t.month < 1 || t.month > 12) {
        FormatInto(out, size, "unknown");
        return;
    }
    FormatInto(out, size, "%s %s %2d %02d:%02d:%02d %d", kDays[t.weekday], kMonths[t.month - 1], t.day,
               t.hour, t.minute, t.second, t.year);
}

// Cuts a path longer than 511 characters, so the copy always ends in a zero within its buffer.
void CopyPath(char* out, const std::string& text) {
    const std::size_t n = text.size() < kPathSize - 1 ? text.size() : kPathSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The folder that holds the logs as a host path: LOGSDIR (a data path, the
// program folder by default), ending in '/'.
std::string HostLogsBase() {
    std::string base = GetGameConfig().logsDir;
    if (base.empty()) {
        const char* program = GetProgramDirectory();
        base = program && *program ? program : FsGetCurrentDirectory();
    }
    std::string host = FsResolvePath(base.c_str());
    // With no resolvable folder the logs go below the current directory.
    if (host.empty())
        return std::string("./");
    // UpdateCrashSettings appends names directly to this path, so the slash has to be there.
    if (host.back() != '/')
        host.push_back('/');
    return host;
}

} // namespace

// --- the log buffer ---

namespace {

// Text may also be appended from outside (LogPrintf through the report
// cursor); every writer leaves a terminating zero, so the length is where it
// stands.
std::size_t SyncLogLength() {
    TCrashHandlerState& s = g_crashState;
    // The search stops at the last byte even when no zero is found, so the length never exceeds
    // the buffer size minus one.
    s.length = strnlen(s.log, sizeof s.log - 1);
    return s.length;
}

} // namespace

// Appends at the current end of the log. What does not fit is cut off without notice, and once the
// buffer is full further calls do nothing.
void ReportPrintf(const char* format, ...) {
    TCrashHandlerState& s = g_crashState;
    SyncLogLength();
    if (s.length + 1 >= sizeof s.log)
        return;
    va_list args;
    va_start(args, format);
    s.length += FormatText(s.log + s.length, sizeof s.log - s.length, format, args);
    va_end(args);
}

void ResetLog() {
    g_crashState.length = 0;
    // This zero is what really empties the log, because the length is measured again from the
    // text.
    g_crashState.log[0] = 0;
}

const char* GetLogText() {
    return g_crashState.log;
}

std::size_t GetLogLength() {
    return SyncLogLength();
}

// A writer outside starts here, must stay below GetLogEnd and must leave a terminating zero; the
// next ReportPrintf goes on from that zero.
char* GetLogCursor() {
    return g_crashState.log + SyncLogLength();
}

char* GetLogEnd() {
    return g_crashState.log + sizeof g_crashState.log;
}

bool WriteLogFile(const char* path) {
    const int file = CreateFileForCrash(path);
    if (file < 0)
        return false;
    // The outcome of the write is passed on, so that FinishFileForCrash is called for an opened
    // file even when writing failed.
    const bool written = WriteFileForCrash(file, g_crashState.log, SyncLogLength());
    return FinishFileForCrash(file, path, written);
}

// --- the filter ---

const char* GetExceptionName(const TExceptionRecord& record) {
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "Access violation";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "Datatype misalignment";
    case EXCEPTION_IN_PAGE_ERROR:
        return "In page error";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "Illegal instruction";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        return "Noncontinuable exception";
    case EXCEPTION_INVALID_DISPOSITION:
        return "Invalid disposition";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return "Array bounds exceeded";
    case EXCEPTION_FLT_DENORMAL_OPERAND:
        return "Float denormal operand";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return "Float divide by zero";
    case EXCEPTION_FLT_INEXACT_RESULT:
        return "Float inexact result";
    case EXCEPTION_FLT_INVALID_OPERATION:
        return "Float invalid operation";
    case EXCEPTION_FLT_OVERFLOW:
        return "Float overflow";
    case EXCEPTION_FLT_STACK_CHECK:
        return "Float stack check";
    case EXCEPTION_FLT_UNDERFLOW:
        return "Float underflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "Integer divide by zero";
    case EXCEPTION_INT_OVERFLOW:
        return "Integer overflow";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "Privilege instruction";
    case EXCEPTION_STACK_OVERFLOW:
        return "Stack overflow";
    case kErrorFileNotFound:
        return "File not found";
    case kErrorBadAiScript:
        return "Bad AI Script";
    case kErrorCreatingGame:
        return "Error creating game";
    default:
        return "Unknown exception";
    }
}

void WriteExceptionRemarks(const TExceptionRecord& record) {
    switch (record.ExceptionCode) {
    case kErrorFileNotFound:
        ReportPrintf("File name - %s\r\n", DetailOf(record));
        return;
    case kErrorBadAiScript:
        ReportPrintf("%s\r\n", DetailOf(record));
        return;
    case EXCEPTION_ACCESS_VIOLATION:
        // The first parameter is nonzero for a write and the second is the address: 1 and 0x10
        // print "Write to location 00000010". With fewer than two parameters the remark is "none".
        if (record.NumberParameters >= 2) {
            ReportPrintf("%s location %08llx\r\n", record.ExceptionInformation[0] ? "Write to" : "Read from",
                         (unsigned long long)record.ExceptionInformation[1]);
            return;
        }
        break;
    default:
        break;
    }
    LogText("none\r\n");
}

// Returns only for a game error outside a signal whose message box was not cancelled. In every
// other case, a null pointers argument included, ReportCrash ends the process.
int CrashFilter(TExceptionPointers* pointers, const char* contextName) {
    TCrashHandlerState& s = g_crashState;
    MakeLogFolders();
    ResetLog();
    const TExceptionRecord* record = pointers ? pointers->ExceptionRecord : nullptr;
    // Only the three game codes are game errors, and only outside a signal:
    // a fault never passes for one.
    if (record && !s.inSignal && IsGameErrorCode(record->ExceptionCode)) {
        // The log buffer serves as the text of the message box: the error's name, then its detail.
        ReportPrintf("%s\r\n", GetExceptionName(*record));
        WriteExceptionRemarks(*record);
        // Anything but Cancel carries on. The flag then tells the caller whether the error is
        // dealt with by unwinding (kCrashHandled) or execution resumes where it was raised
        // (kCrashContinue).
        if (MessageBox(nullptr, s.log, kErrorCaption, MB_OKCANCEL | MB_ICONERROR) != IDCANCEL)
            return (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE) ? kCrashHandled : kCrashContinue;
    }
    ReportCrash(pointers, contextName);
}

// Writes the whole report into the log: system, error, processor state, then modules. It only
// appends, so the caller resets the log first.
void WriteExceptionInfo(TExceptionPointers* pointers, const char* contextName) {
    WriteSystemInfo(1);
    LogText(kSeparator);
    LogText("-- Exception Information\r\n");
    LogText(kSeparator);
    // Default objects are used for a missing record or context, so the lines below need no null
    // checks. Game errors arrive this way, without a context.
    const TExceptionRecord empty;
    const TExceptionRecord& record =
        pointers && pointers->ExceptionRecord ? *pointers->ExceptionRecord : empty;
    const TExceptionContext none;
    const TExceptionContext& context = pointers && pointers->ContextRecord ? *pointers->ContextRecord : none;

    char module[256];
    if (!record.ExceptionAddress || !FindModuleName(record.ExceptionAddress, module, sizeof module))
        FormatInto(module, sizeof module, "Unknown");
    ReportPrintf("Module:\t\t%s\r\n", module);
    ReportPrintf("Address:\t%04x:%016llx\r\n", context.cs, (unsigned long long)record.ExceptionAddress);
    ReportPrintf("Error:\t\t%s", GetExceptionName(record));
    // Only the label is written here; WriteExceptionRemarks completes the line and ends it.
    LogText("\r\nRemarks:\t");
    WriteExceptionRemarks(record);
    ReportPrintf("Context:\t%s\r\n\r\n", contextName && *contextName ? contextName : "none");
    // The code bytes, registers and stack all start from the saved registers, so they are left out
    // when there are none.
    if (context.valid) {
        WriteCodeBytes(context);
        WriteRegisters(context);
        WriteStack(context);
    }
    DumpModules();
    LogText(kSeparator);
}

void DumpModules() {
    LogText("Modules:\r\n");
    ForEachModule(OnModule, nullptr);
}

// A nonzero full adds the processor speed. The crash report asks for it; WriteSystemLog does not.
void WriteSystemInfo(int full) {
    TCrashHandlerState& s = g_crashState;
    const TProgramState& p = GetProgramState();
    const TGameConfig& config = GetGameConfig();
    LogText(kSeparator);
    LogText("-- System Information\r\n");
    LogText(kSeparator);

    TLocalDateTime now;
    if (ToLocalDateTime(GetSecondsNow(), now))
        ReportPrintf("Date:\t\t%d/%d/%d %02d:%02d:%02d\r\n", now.month, now.day, now.year, now.hour,
                     now.minute, now.second);
    else
        LogText("Date:\t\tunknown\r\n");
    char stamp[64];
    StampText(stamp, sizeof stamp, p.buildStamp);
    ReportPrintf("Time Stamp:\t%08X (%s)\r\n", p.buildStamp, stamp);
    ReportPrintf("Quor Version:\t%s\r\n\r\n", s.version);

    TMachineFacts facts;
    GetMachineFacts(facts);
    // The signature holds the model in bits 4 to 7 and the family in bits 8 to 11, so 0x543 is
    // family 5, model 4.
    const std::uint32_t family = (p.cpu.signature >> 8) & 0xF;
    const std::uint32_t model = (p.cpu.signature >> 4) & 0xF;
    // Family 4 is shown as 486; family 5 and above all as 586.
    ReportPrintf("Processor:\t%d, count: %d\r\n", family >= 5 ? 586 : int(family * 100 + 86),
                 int(facts.processors));
    ReportPrintf("CPU Descr.:\t%s %s\r\n", GetCpuVendorName(), GetCpuDescription());
    const bool timeStampCounter = (p.cpu.features & 0x10) != 0;
    if (full && timeStampCounter) {
        // A speed of 0 means that none could be found, and the line is left out.
        if (const int mhz = MeasureCpuSpeed())
            ReportPrintf("CPU Speed:\t%d MHz\r\n", mhz);
    }
    ReportPrintf("CPU Info:\tVendor: %s, Family: %02x, Model: %02x\r\n", p.cpu.vendor, family, model);
    ReportPrintf("MMX Present:\t%s\r\n\r\n", YesNo((p.cpu.features >> 23) & 1));

    int major = 0, minor = 0, patch = 0;
    {
        // Splits the release text into three numbers: "5.15.0-91" gives 5, 15 and 0 and stops at
        // the dash. Parts that are absent stay 0, and the limit of 100000 keeps a long run of
        // digits from overflowing an int.
        const char* r = facts.release;
        int* parts[] = {&major, &minor, &patch};
        for (int* part : parts) {
            for (; *r >= '0' && *r <= '9' && *part < 100000; ++r)
                *part = *part * 10 + (*r - '0');
            if (*r == '.')
                ++r;
        }
    }
    ReportPrintf("Oper. System:\t%s\r\n", facts.systemName[0] ? facts.systemName : "unknown");
    ReportPrintf("Version Info:\t%d.%02d.%04d %s\r\n\r\n", major, minor, patch, facts.version);

    // The used share in percent: 8000 in all with 2000 free gives 75. Free memory is capped at the
    // total so the unsigned difference cannot wrap, and a total of 0 gives 0 instead of a division
    // by zero.
    const int memoryInUse =
        facts.physicalMemory
            ? int((facts.physicalMemory -
                   (facts.freeMemory < facts.physicalMemory ? facts.freeMemory : facts.physicalMemory)) *
                  100 / facts.physicalMemory)
            : 0;
    ReportPrintf("Phys. Memory:\t%d MBytes\r\n", Megabytes(facts.physicalMemory));
    ReportPrintf("Memory In Use:\t%d %%\r\n", memoryInUse);
    ReportPrintf("Max Swap File:\t%d MBytes\r\n", Megabytes(facts.totalSwap));
    ReportPrintf("Free Swap File:\t%d MBytes\r\n", Megabytes(facts.freeSwap));
    ReportPrintf("Disk Free:\t%d MBytes\r\n\r\n", Megabytes(GetDiskFreeBytes(s.diskPath)));

    ReportPrintf("Video Renderer:\t%s\r\n", RendererName(p));
    ReportPrintf("HW Cursors:\t%s\r\n", YesNo(config.hardwareCursor));
    if (p.deviceTerminal)
        ReportPrintf("Video Buffer:\t%s\r\n", config.bufferInVideoMemory ? "Video Memory" : "System Memory");
    // A null audio name means that sound is off; a null device name alone prints as empty.
    if (s.values.audio) {
        ReportPrintf("Audio:\t\t%s\r\n", s.values.audio);
        ReportPrintf("Audio Device:\t%s\r\n", s.values.audioDevice ? s.values.audioDevice : "");
    } else {
        LogText("Audio:\t\toff\r\n");
    }
    LogText("\r\n");
    ReportPrintf("In Game:\t%s\r\n", YesNo(s.values.inGame));
    ReportPrintf("Layout:\t\t%s\r\n", LayoutName(config.layoutId));
    ReportPrintf("RLE First:\t%s\r\n", YesNo(config.rleFirst));
    // Shown as on only when both settings are on.
    ReportPrintf("Weather:\t%s\r\n", YesNo(config.weather && config.weatherOn));
    ReportPrintf("Day/Night:\t%s\r\n", YesNo(config.dayNight));
    ReportPrintf("Scroll Speed:\t%d\r\n", int(config.scrollSpeed));
    // The lighting the terrain is drawn with: the host's setting.
    ReportPrintf("Light Map:\t%d\r\n", GetTerrainLighting());
}

// Writes the frame as an uncompressed BMP, one row at a time. Returns false when there is no
// usable frame, its format is not handled or the file cannot be completed.
bool SaveErrorScreenshot() {
    TCrashHandlerState& s = g_crashState;
    TCrashFrame frame;
    // The order matters: the source is called only when one is set, and bits is looked at only
    // after it has filled the frame.
    if (!s.frameSource || !s.frameSource(frame) || !frame.bits)
        return false;
    // Besides rejecting empty frames, this keeps each row within the static buffer below.
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxFrameSide || frame.height > kMaxFrameSide)
        return false;
    if (frame.bitsPerPixel != 16 && frame.bitsPerPixel != 24 && frame.bitsPerPixel != 32)
        return false;
    const std::size_t rowBytes = std::size_t(frame.width) * std::size_t(frame.bitsPerPixel / 8);
    // The stride is the distance between rows in memory. It may be wider than a row, but a
    // narrower or negative one is refused.
    if (frame.stride < 0 || std::size_t(frame.stride) < rowBytes)
        return false;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and are
    // stored as 16.
    const std::size_t paddedRow = (rowBytes + 3) & ~std::size_t(3);
    const bool bitfields = frame.bitsPerPixel == 16;
    // 16-bit pictures carry three 4-byte colour masks after the two headers, so their pixels start
    // at byte 66 instead of 54.
    const std::size_t headerSize = 14 + 40 + (bitfields ? 12 : 0);
    const std::uint64_t imageSize = std::uint64_t(paddedRow) * std::uint64_t(frame.height);

    BYTE header[14 + 40 + 12] = {};
    header[0] = 'B';
    header[1] = 'M';
    StoreLE32(header + 2, DWORD(headerSize + imageSize));
    StoreLE32(header + 10, DWORD(headerSize));
    StoreLE32(header + 14, 40);
    StoreLE32(header + 18, DWORD(frame.width));
    StoreLE32(header + 22, DWORD(frame.height)); // rows bottom up
    StoreLE16(header + 26, 1);
    StoreLE16(header + 28, WORD(frame.bitsPerPixel));
    // Compression 3 says that colour masks follow; 0 is plain RGB.
    StoreLE32(header + 30, bitfields ? 3 : 0);
    StoreLE32(header + 34, DWORD(imageSize));
    if (bitfields) {
        // Red and green differ between the 5-6-5 and 5-5-5 layouts; blue is the low five bits in
        // both.
        StoreLE32(header + 54, frame.is565 ? 0xF800 : 0x7C00);
        StoreLE32(header + 58, frame.is565 ? 0x07E0 : 0x03E0);
        StoreLE32(header + 62, 0x001F);
    }
    const int file = CreateFileForCrash(s.errorBitmap);
    if (file < 0)
        return false;
    bool ok = WriteFileForCrash(file, header, headerSize);
    // Static because 32772 bytes are a lot for the stack that is left after a crash.
    static BYTE row[kMaxFrameSide * 4 + 4];
    const auto* bits = static_cast<const BYTE*>(frame.bits);
    // The positive height in the header means bottom row first, so the frame is walked from its
    // last row up. The first failed write ends the loop.
    for (int y = frame.height - 1; ok && y >= 0; --y) {
        const auto at = std::uint64_t(
            reinterpret_cast<std::uintptr_t>(bits + std::size_t(y) * std::size_t(frame.stride)));
        // Clears the padding bytes and whatever the read below leaves unfilled from the previous
        // row.
        std::memset(row, 0, paddedRow);
        // A frame whose memory went bad leaves the rest of the picture black.
        ReadMemorySafely(at, row, rowBytes);
        ok = WriteFileForCrash(file, row, paddedRow);
    }
    return FinishFileForCrash(file, s.errorBitmap, ok);
}

// Uses the same buffer as the crash report, so text already in the log is lost. The file goes to
// the LOGS folder itself even when runs have their own folder.
void WriteSystemLog() {
    TCrashHandlerState& s = g_crashState;
    MakeFolderForCrash(s.logsFolder);
    ResetLog();
    WriteSystemInfo(0);
    WriteLogFile(s.systemLog);
}

// Comes back only if the user carries on. The record holds just a pointer to the detail, which is
// enough because it is used only during this call; null becomes an empty text.
void RaiseGameError(DWORD code, const char* detail) {
    TExceptionRecord record;
    record.ExceptionCode = code;
    record.NumberParameters = 1;
    record.ExceptionInformation[0] = std::uint64_t(reinterpret_cast<std::uintptr_t>(detail ? detail : ""));
    TExceptionPointers pointers{&record, nullptr};
    CrashFilter(&pointers, g_crashState.context);
}

int HandleThrownGameError(const CFatalError& error, const char* contextName) {
    TExceptionRecord record;
    record.ExceptionCode = error.GetCode();
    // The throw has already left the place of the error, so it cannot be resumed there. When
    // CrashFilter returns, the result is therefore kCrashHandled.
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.NumberParameters = 1;
    record.ExceptionInformation[0] =
        std::uint64_t(reinterpret_cast<std::uintptr_t>(error.GetArgument().c_str()));
    TExceptionPointers pointers{&record, nullptr};
    return CrashFilter(&pointers, contextName);
}

// --- processor ---

const char* GetCpuVendorName() {
    const char* vendor = GetProgramState().cpu.vendor;
    if (std::strcmp(vendor, "AuthenticAMD") == 0)
        return "AMD";
    if (std::strcmp(vendor, "CyrixInstead") == 0)
        return "Cyrix";
    if (std::strcmp(vendor, "GenuineIntel") == 0)
        return "Intel";
    return "Unknown processor";
}

// Some names are composed in the shared description buffer, which the next such call overwrites;
// the others are constant texts from the tables. An unknown vendor gives an empty text.
const char* GetCpuDescription() {
    struct TModelName {
        std::uint32_t key;
        const char* name;
    };
    static const TModelName kAmd[] = {
        {0x400, "486 or 5X86"},    {0x500, "K5 (Model 0)"},
        {0x510, "K5 (Model 1)"},   {0x520, "K5 (Model 2)"},
        {0x530, "K5 (Model 3)"},   {0x560, "K6 (Model 6)"},
        {0x570, "K6 (Model 7)"},   {0x580, "K6-2 (Model 8)"},
        {0x590, "K6-3 (Model 9)"}, {0x600, "K7 (Model 0) Engineering sample"},
        {0x610, "K7 (Model 1)"},
    };
    static const TModelName kCyrix[] = {
        {0x440, "MediaGX (Model 4)"},
        {0x520, "6x86 (L) (Model 5)"},
        {0x540, "MediaGX MMX Enhaced (Model 4)"},
        {0x600, "M II (Model 0)"},
    };
    TCrashHandlerState& s = g_crashState;
    const TCpuInfo& cpu = GetProgramState().cpu;
    // Keeps family and model and drops the stepping in the low four bits: 0x58C becomes 0x580,
    // "K6-2 (Model 8)".
    const std::uint32_t key = cpu.signature & 0xFF0;
    const std::uint32_t family = (cpu.signature >> 8) & 0xF;
    const int model = int((cpu.signature >> 4) & 0xF);
    const char* vendor = GetCpuVendorName();
    const TModelName* table = nullptr;
    std::size_t count = 0;
    // Compares with the short names GetCpuVendorName returns, so the texts in both functions must
    // stay the same.
    if (std::strcmp(vendor, "AMD") == 0) {
        table = kAmd;
        count = sizeof kAmd / sizeof kAmd[0];
    } else if (std::strcmp(vendor, "Cyrix") == 0) {
        table = kCyrix;
        count = sizeof kCyrix / sizeof kCyrix[0];
    } else if (std::strcmp(vendor, "Intel") == 0) {
        // The order decides: 0x610 is recognised first, then feature bit 25, then the family.
        // Signature 0x673 gives "Pentium III (Model 7)" with that bit and "Pentium II (Model 7)"
        // without it.
        if (key == 0x610)
            FormatInto(s.description, sizeof s.description, "Pentium Pro");
        else if (cpu.features & (1u << 25))
            FormatInto(s.description, sizeof s.description, "Pentium III (Model %d)", model);
        else if (family == 5)
            FormatInto(s.description, sizeof s.description, "Pentium (Model %d)", model);
        else if (family == 6)
            FormatInto(s.description, sizeof s.description, "Pentium II (Model %d)", model);
        else
            FormatInto(s.description, sizeof s.description, "unknown family and model");
        return s.description;
    } else {
        return "";
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].key == key)
            return table[i].name;
    }
    return "unknown family and model";
}

int MeasureCpuSpeed() {
    return GetProcessorMHz();
}

int GetPhysicalMemoryMB() {
    TMachineFacts facts;
    GetMachineFacts(facts);
    return Megabytes(facts.physicalMemory);
}

// --- settings ---

void SetCrashFrameSource(TCrashFrameSource source) {
    g_crashState.frameSource = source;
}

void SetCrashDisplayShutdown(void (*shutdown)()) {
    g_crashState.displayShutdown = shutdown;
}

TCrashFrameSource GetCrashFrameSource() {
    return g_crashState.frameSource;
}

TCrashDisplayShutdown GetCrashDisplayShutdown() {
    return g_crashState.displayShutdown;
}

// Gives out the live values, not a copy: what the caller stores here is read when the next report
// is written.
TSystemInfoValues& GetSystemInfoValues() {
    return g_crashState.values;
}

void SetCrashContext(const char* contextName) {
    g_crashState.context = contextName;
}

const char* GetCrashContext() {
    return g_crashState.context;
}

DWORD GetLogFolderNumber() {
    return g_crashState.folderNumber;
}

// Fixes the number for good, so later updates keep it, and rebuilds the paths that contain it.
void SetLogFolderNumber(DWORD number) {
    g_crashState.folderNumber = number;
    g_crashState.folderNumberSet = true;
    UpdateCrashSettings();
}

// Points into the state, so the text changes with the next UpdateCrashSettings. The same holds for
// the other path getters.
const char* GetErrorLogPath() {
    return g_crashState.errorLog;
}

const char* GetErrorBitmapPath() {
    return g_crashState.errorBitmap;
}

const char* GetSystemLogPath() {
    return g_crashState.systemLog;
}

const char* GetLogsFolderPath() {
    return g_crashState.logsFolder;
}

const char* GetRunLogFolderPath() {
    return g_crashState.runFolder;
}

bool HasSeparateLogFolder() {
    return g_crashState.separateFolder;
}

// Works out every path ahead of time, since this uses std::string and looks at the disk, which a
// crash handler should not depend on. Call it again after the log settings change, or reports go
// to the old place.
void UpdateCrashSettings() {
    TCrashHandlerState& s = g_crashState;
    const TGameConfig& config = GetGameConfig();
    if (!s.folderNumberSet)
        s.folderNumber = DWORD(std::uint64_t(config.runStartTime));
    s.separateFolder = config.separateLogFolder != 0;
    const std::string base = HostLogsBase();
    // The LOGS folder in whatever case it already has on disk.
    std::string logs = FsResolvePath((base + "LOGS").c_str());
    // When the path cannot be resolved the plain name is used, and MakeLogFolders creates it
    // later.
    if (logs.empty())
        logs = base + "LOGS";
    logs += '/';
    CopyPath(s.logsFolder, logs);
    std::string run = logs;
    // With folder number 0x1A2B the report becomes LOGS/1A2B/error.log; without a separate folder
    // it is LOGS/error.log.
    if (s.separateFolder) {
        char number[16];
        FormatInto(number, sizeof number, "%X", s.folderNumber);
        run += number;
        run += '/';
    }
    CopyPath(s.runFolder, run);
    CopyPath(s.errorLog, run + "error.log");
    CopyPath(s.errorBitmap, run + "error.bmp");
    CopyPath(s.systemLog, logs + "Quor.log");
    CopyPath(s.diskPath, base);
    FormatInto(s.version, sizeof s.version, "%s", GetQuorVersionStr());
}

void InitCrashHandler() {
    // The paths are filled before the handlers are installed, so a crash right afterwards already
    // knows where to write.
    UpdateCrashSettings();
    g_crashState.inSignal = false;
    InstallCrashHandler(OnCrashSignal);
    SetMissingFileHandler(OnMissingFile);
}

void DoneCrashHandler() {
    // Both handlers go before the state is cleared, so neither can run with empty paths. The frame
    // source, the shutdown call and the context are reset too and must be set again after a new
    // InitCrashHandler.
    RemoveCrashHandler();
    SetMissingFileHandler(nullptr);
    g_crashState = TCrashHandlerState{};
}
