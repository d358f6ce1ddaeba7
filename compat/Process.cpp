/*
 * Gives the program its process-level services on Linux, from file-based locks and CPUID registers
 * to termination signals, thread priority and child programs. They mostly stand alone, but
 * FolderLockName builds a name for CreateNamedLock, whose handle must go back to ReleaseNamedLock.
 * Little state outlives a call: one process-wide flag that the signal handler sets and
 * TakeTerminationRequest clears, and one priority record per thread.
 */
#include "compat/Process.h"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// A variable that is set but empty counts as unset. Programs exclude each other only when they
// arrive at the same directory.
std::string LockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

struct TNamedLock {
    int fd;
};

} // namespace

void* CreateNamedLock(const char* name, bool* alreadyHeld) {
    if (alreadyHeld)
        *alreadyHeld = false;
    if (!name || !*name)
        return nullptr;
    // The user id keeps users apart in a shared directory: the name "game" for user 1000 under
    // /tmp gives /tmp/game-1000.lock.
    std::string path = LockDirectory() + "/" + name + "-" + std::to_string(getuid()) + ".lock";
    // The lock belongs to the open file, so a child program that inherited the descriptor could
    // keep it after this process ended; O_CLOEXEC prevents that.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // An advisory lock on an open file of its own: a second open of the same
    // file conflicts with it even inside this process, and the system lets
    // go of it when the process ends in any way.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        if (alreadyHeld)
            *alreadyHeld = held;
        return nullptr;
    }
    return new TNamedLock{fd};
}

void ReleaseNamedLock(void* lock) {
    auto* l = static_cast<TNamedLock*>(lock);
    if (!l)
        return;
    // The lock file stays on disk; only a lock on it counts, so a leftover file blocks nobody.
    flock(l->fd, LOCK_UN);
    close(l->fd);
    delete l;
}

std::string FolderLockName(const char* name, const std::string& folder) {
    std::string path = folder;
    if (char* real = realpath(folder.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // Matters when realpath failed and the folder is used as given; a lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // FNV-1a over the path's bytes.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : path) {
        // Without the cast a byte above 0x7F could be sign-extended and change the hash's upper
        // bits.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(name ? name : "") + "-" + digest;
}

TCpuRegisters ReadCpuRegisters() {
    TCpuRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return r;
    r.available = true;
    r.maxFunction = a;
    // In the order EBX, EDX, ECX the twelve bytes read as the vendor's text.
    r.vendor[0] = b;
    r.vendor[1] = d;
    r.vendor[2] = c;
    if (r.maxFunction >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
        r.signature = a;
        r.features = d;
    }
    if (r.maxFunction >= 2 && __get_cpuid(2, &a, &b, &c, &d)) {
        r.cache[0] = a;
        r.cache[1] = b;
        r.cache[2] = c;
        r.cache[3] = d;
    }
#endif
    return r;
}

DWORD GetProgramFileTime() {
    struct stat st {};
    if (stat("/proc/self/exe", &st) != 0)
        return 0;
    return DWORD(st.st_mtime);
}

std::string GetEnvironmentText(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? value : "";
}

namespace {
volatile std::sig_atomic_t g_terminationRequested = 0;

extern "C" void OnTerminationSignal(int) {
    g_terminationRequested = 1;
}
} // namespace

void InstallTerminationFlag() {
    // Zeroed flags leave SA_RESTART off, so a signal can break off a blocking call with EINTR; the
    // loops below that write, sleep and wait go on after it.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeTerminationRequest() {
    if (!g_terminationRequested)
        return false;
    g_terminationRequested = 0;
    return true;
}

void WriteStandardError(const char* text) {
    if (!text)
        return;
    std::size_t left = 0;
    while (text[left])
        ++left;
    while (left > 0) {
        const ssize_t written = ::write(2, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= std::size_t(written);
    }
}

namespace {

constexpr int kIdleNiceValue = 19;

struct TIdlePriority {
    bool lowered = false;
    int saved = 0;
};

thread_local TIdlePriority t_idlePriority;

// Linux keeps a nice value per thread, and PRIO_PROCESS with a thread id reaches just that one.
id_t CurrentThreadId() {
    return static_cast<id_t>(::syscall(SYS_gettid));
}

// The system lets this thread go back to `nice` once it is lower.
bool CanReturnTo(int nice) {
    if (::geteuid() == 0)
        return true;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    // The limit is stored as 20 minus the lowest nice value allowed: 20 permits a return to 0,
    // while 10 permits only 10 and above.
    return limit.rlim_cur == RLIM_INFINITY || 20 - static_cast<long>(limit.rlim_cur) <= nice;
}

} // namespace

int GetThreadNiceValue() {
    // -1 is a valid nice value, so only errno tells a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, CurrentThreadId());
    return errno == 0 ? nice : 0;
}

bool SetThreadIdlePriority(bool idle) {
    TIdlePriority& state = t_idlePriority;
    // A second idle call must stop here, or it would save 19 as the value to return to.
    if (idle == state.lowered)
        return true;
    if (!idle) {
        if (::setpriority(PRIO_PROCESS, CurrentThreadId(), state.saved) != 0)
            return false;
        state.lowered = false;
        return true;
    }
    const int current = GetThreadNiceValue();
    if (!CanReturnTo(current) || ::setpriority(PRIO_PROCESS, CurrentThreadId(), kIdleNiceValue) != 0)
        return false;
    state.saved = current;
    state.lowered = true;
    return true;
}

void SleepMilliseconds(DWORD ms) {
    struct timespec t {};
    t.tv_sec = time_t(ms / 1000);
    t.tv_nsec = long(ms % 1000) * 1000000L;
    // nanosleep leaves the remaining time in t, so an interrupted sleep does not start over.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

extern char** environ;

int RunProgramAndWait(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tools' chatter stays out of the game's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
