// Process-level services of the game's start-up: a named lock that only one
// running program can hold, the processor's identification, the program
// file's time stamp, and the environment.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Takes the lock of `name`, shared by every process of this user. Returns a
// non-null handle when this process now holds it; null with *alreadyHeld set
// when another holder exists (in this process too), null with it clear when
// the lock cannot be made at all.
void* CreateNamedLock(const char* name, bool* alreadyHeld);
// Lets go of the lock; null is ignored.
void ReleaseNamedLock(void* lock);
// The name of a lock that only programs started from the same folder share:
// `name`, a dash and a digest of the folder's real path (links resolved), so
// that two copies of a program in different folders never count as one.
std::string FolderLockName(const char* name, const std::string& folder);

// The raw identification registers of the processor: the maximum standard
// function, the vendor registers (EBX, EDX, ECX of function 0), the signature
// and feature registers of function 1 (EAX, EDX), and the four registers of
// function 2. `available` is false (everything 0) where the processor has no
// such instruction.
struct TCpuRegisters {
    bool available = false;
    std::uint32_t maxFunction = 0;
    std::uint32_t vendor[3] = {};
    std::uint32_t signature = 0;
    std::uint32_t features = 0;
    std::uint32_t cache[4] = {};
};
TCpuRegisters ReadCpuRegisters();

// The modification time of the running program file in seconds since 1970
// (its link time), 0 when unknown.
DWORD GetProgramFileTime();

// The value of an environment setting, or "" when it is not set.
std::string GetEnvironmentText(const char* name);

// Makes SIGINT and SIGTERM set a flag instead of ending the process (the
// handler does nothing else), replacing any handler installed before, so
// that the program's loop ends the program in order.
void InstallTerminationFlag();
// True once such a signal arrived; TakeTerminationRequest also clears it.
bool TakeTerminationRequest();

// Writes the text to standard error at once, unbuffered; safe inside a
// signal handler.
void WriteStandardError(const char* text);

// The calling thread's priority while the program is inactive: lowered to
// the system's lowest (idle) one, and back to what it was before. It is
// lowered only when it can be raised back (the system's limit on raising a
// priority, or the program's rights, allow it), so that an activated program
// never stays slow; false when the priority stays as it is.
bool SetThreadIdlePriority(bool idle);
// The calling thread's nice value: -20 (highest) to 19 (lowest).
int GetThreadNiceValue();

// Lets the calling thread sleep.
void SleepMilliseconds(DWORD ms);

// Runs a program found on the search path with `arguments` (the first is the
// program's name) and waits for it. Its exit code, or -1 when it could not be
// started or did not end normally.
int RunProgramAndWait(const std::vector<std::string>& arguments);
