// The shell of the library's fixed command lines. The library runs them with system(); this
// definition takes the C library's place in switchsim (the library finds the host's symbols
// first). It is the same but for one thing: POSIX's system() ignores Ctrl-C in its caller
// while the shell runs, so a key pressed then would reach only the shell and its programs
// (and a shell that waits for a program outlives it), and the simulator could not interrupt
// the command. Here the simulator sees the key as well (signals.h).
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int system(const char *line)
{
    if (line == nullptr)
        return 1; // a shell is there
    const char *argv[] = {"sh", "-c", line, nullptr};
    pid_t pid = -1;
    // posix_spawn takes char *const[] for historical reasons; it never writes to them.
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}
