// For suites whose programs must not run on the machine: this execve takes the C library's
// place in the test binary (the library finds the executable's symbols first). In the child
// that calls it, it records what was to run and how the child was set up, in memory shared
// with the test, and ends with exec_stub::g_status instead of running anything.
//
// Include it in one source file of a binary; call exec_stub::begin() before the library runs
// anything.
#ifndef TESTS_EXEC_STUB_H
#define TESTS_EXEC_STUB_H

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace exec_stub {

struct Exec {
    char path[128];
    char args[4][128]; // argv[0] to argv[3], cut to fit
    int argc;
    uint64_t blocked;  // bit s - 1 for signal s (1 to 64) blocked in the child
    uint64_t ignored;  // ... set to SIG_IGN
    int openAbove2;    // open descriptors from 3 to 1023
    int ready;         // set once the rest is written
};

struct Record {
    int count;
    Exec execs[16];
};

inline Record *g_record = nullptr; // shared with every child; null: execve runs for real
inline int g_status = 0;           // the exit status of a stubbed program

// Maps the record (once) and empties it.
inline void begin()
{
    if (g_record == nullptr) {
        void *m = mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        g_record = m == MAP_FAILED ? nullptr : static_cast<Record *>(m);
    }
    if (g_record != nullptr)
        memset(g_record, 0, sizeof(Record));
    g_status = 0;
}

inline int count() { return __atomic_load_n(&g_record->count, __ATOMIC_SEQ_CST); }

// Waits until n programs are recorded whole: a background start records after its caller
// has returned. False when they are not within ten seconds.
inline bool wait_for(int n)
{
    for (int i = 0; i < 10000; ++i) {
        bool all = count() >= n;
        for (int k = 0; all && k < n; ++k)
            all = __atomic_load_n(&g_record->execs[k].ready, __ATOMIC_SEQ_CST) != 0;
        if (all)
            return true;
        timespec ms{0, 1000 * 1000};
        nanosleep(&ms, nullptr);
    }
    return false;
}

inline void copy(char *to, size_t size, const char *from)
{
    size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = '\0';
}

// The child's own state, read as the program would have found it.
inline void describe(Exec &e)
{
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    for (int sig = 1; sig <= 64 && sig < NSIG; ++sig) {
        struct sigaction sa;
        if (sigismember(&mask, sig) == 1)
            e.blocked |= uint64_t{1} << (sig - 1);
        if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN)
            e.ignored |= uint64_t{1} << (sig - 1);
    }
    for (int fd = 3; fd < 1024; ++fd)
        e.openAbove2 += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
}

} // namespace exec_stub

extern "C" int execve(const char *path, char *const argv[], char *const envp[])
{
    exec_stub::Record *r = exec_stub::g_record;
    if (r == nullptr)
        return static_cast<int>(syscall(SYS_execve, path, argv, envp));
    int i = __atomic_fetch_add(&r->count, 1, __ATOMIC_SEQ_CST);
    if (i < 16) {
        exec_stub::Exec &e = r->execs[i];
        exec_stub::copy(e.path, sizeof e.path, path);
        for (; argv[e.argc] != nullptr; ++e.argc)
            if (e.argc < 4)
                exec_stub::copy(e.args[e.argc], sizeof e.args[e.argc], argv[e.argc]);
        exec_stub::describe(e);
        __atomic_store_n(&e.ready, 1, __ATOMIC_SEQ_CST);
    }
    _exit(exec_stub::g_status);
}

#endif
