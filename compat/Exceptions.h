// The platform's fault reports: the processor faults of the program (bad
// memory access, bad instruction, arithmetic fault, abort) arrive here as
// signals and are handed, on a stack of their own, to one crash handler as an
// exception record with the thread's registers. Beside it the few services
// such a handler may use: reading memory that may not be readable, the loaded
// modules, files written without the C library's buffers, the clock and the
// machine's figures.
//
// Everything below marked "signal-safe" allocates nothing, takes no lock and
// uses only system calls that may run inside a signal handler.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>

// Exception codes of the faults, with the values the crash report names.
constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025;
constexpr DWORD EXCEPTION_INVALID_DISPOSITION = 0xC0000026;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
// The program aborted itself (abort(), a failed assertion).
constexpr DWORD EXCEPTION_ABORT = 0x40000015;

// ExceptionFlags: execution cannot go on behind the point of the exception.
constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;

struct TExceptionRecord {
    DWORD ExceptionCode = 0;
    DWORD ExceptionFlags = 0;
    std::uint64_t ExceptionAddress = 0; // the instruction that faulted
    DWORD NumberParameters = 0;
    // Access violation: [0] 1 for a write, 0 for a read; [1] the address.
    // Game errors: [0] the address of their detail text (or 0).
    std::uint64_t ExceptionInformation[2] = {};
};

// The registers of the faulting thread (x86-64); `valid` is false where the
// platform gave none.
struct TExceptionContext {
    bool valid = false;
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    std::uint64_t rip = 0, eflags = 0;
    WORD cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;
};

struct TExceptionPointers {
    TExceptionRecord* ExceptionRecord = nullptr;
    TExceptionContext* ContextRecord = nullptr;
};

// Called on the crash stack with the fault. It must only do signal-safe work;
// when it returns, the process ends with exit code -1.
using TCrashHandler = void (*)(TExceptionPointers* pointers);

// Catches the faults SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT of every
// thread and hands each to `handler` on an alternate stack of its own (so a
// stack overflow is reported too). Also prepares what the signal-safe
// services below need: the crash stack, the memory probe, the local time
// offset and the calling thread's stack bounds. A fault inside the handler
// takes the system's default action instead of looping, and a second fault
// while one is being reported waits for that report to end the process.
// False when the handlers cannot be set.
bool InstallCrashHandler(TCrashHandler handler);
// Puts the previous actions back and lets go of the crash stack.
void RemoveCrashHandler();

// Copies up to `size` bytes from `address`, stopping at the first byte that
// cannot be read. Returns the number copied. Signal-safe (after
// InstallCrashHandler; before it, 0).
std::size_t ReadMemorySafely(std::uint64_t address, void* out, std::size_t size);

// The stack bounds [low, high) of the thread that installed the handler; 0s
// when unknown. Signal-safe.
void GetMainStackBounds(std::uint64_t* low, std::uint64_t* high);

// One program file or library mapped into the process.
struct TModuleInfo {
    const char* path;      // the file's path
    std::uint64_t base;    // the lowest address it is mapped at
    std::int64_t fileSize; // the file's size, 0 when it cannot be opened
};
using TModuleVisitor = void (*)(void* context, const TModuleInfo& module);
// Calls `visit` for each mapped program file and library (ELF files), once
// each, in ascending order of their base. Signal-safe.
void ForEachModule(TModuleVisitor visit, void* context);
// Copies into `path` the file name (without folder) of the module whose
// mapping holds `address`; false (path empty) when no file holds it.
// Signal-safe.
bool FindModuleName(std::uint64_t address, char* path, std::size_t size);

// Signal-safe file output, whole or not at all: Create opens a temporary
// file beside `path` (`path` + ".tmp", -1 when it cannot be made); Write
// writes all of `size` or fails; Finish with `written` brings the data to
// the disk and puts the file in the place of `path` in one step (true when
// it took its place), without it removes the temporary file and leaves
// `path` as it was. Close only closes (the temporary file stays).
int CreateFileForCrash(const char* path);
bool WriteFileForCrash(int file, const void* data, std::size_t size);
bool FinishFileForCrash(int file, const char* path, bool written);
void CloseFileForCrash(int file);
// Creates a folder; true when it exists afterwards. Signal-safe.
bool MakeFolderForCrash(const char* path);

// The local date and time of a moment in seconds since 1970, in the time zone
// that was in force when the handler was installed (or when the program
// asked last). Signal-safe.
struct TLocalDateTime {
    int year = 0, month = 0, day = 0, weekday = 0; // month 1-12, weekday 0 Sunday
    int hour = 0, minute = 0, second = 0;
};
bool ToLocalDateTime(std::int64_t seconds, TLocalDateTime& out);
// Seconds since 1970 now. Signal-safe.
std::int64_t GetSecondsNow();

// Figures of the machine, each 0 or empty when unknown. Signal-safe.
struct TMachineFacts {
    char systemName[65] = {}; // the kernel's name ("Linux")
    char release[65] = {};    // its release ("6.1.0-13-amd64")
    char version[65] = {};    // its build text
    std::uint64_t physicalMemory = 0, freeMemory = 0, totalSwap = 0, freeSwap = 0; // bytes
    unsigned processors = 0;
};
void GetMachineFacts(TMachineFacts& out);
// Free bytes for this user on the disk that holds `path`.
std::uint64_t GetDiskFreeBytes(const char* path);
// The processor's clock in MHz as the system measured it, 0 when unknown.
int GetProcessorMHz();
// The most memory this process has held resident so far, in bytes.
std::uint64_t GetPeakResidentBytes();

// Ends the process at once with `code`, running nothing more. Signal-safe.
[[noreturn]] void ExitProcessNow(int code);
