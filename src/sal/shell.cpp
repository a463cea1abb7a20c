// Running other programs for the system functions.
#include "sal/shell.h"

#include "sal/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h> // environ (a GNU extension that g++ enables)

namespace custom::shell {
namespace {

// waitpid that survives interruption by a signal handler of the host.
int wait_for(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Points the child's stream `stream` at `to`, as run_args takes it.
int redirect(posix_spawn_file_actions_t &actions, int to, int stream)
{
    if (to == DISCARD)
        return posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_WRONLY, 0);
    if (to >= 0)
        return posix_spawn_file_actions_adddup2(&actions, to, stream);
    return 0;
}

char *const *as_argv(const char *const argv[])
{
    // posix_spawn takes char *const[] for historical reasons; it never writes to them.
    return const_cast<char *const *>(argv);
}

} // namespace

void run(const char *line)
{
    int status = system(line);
    (void)status;
}

void run_all(TextList lines)
{
    for (const char *line : lines)
        run(line);
}

int run_args(const char *const argv[], int out, int err)
{
    if (argv == nullptr || argv[0] == nullptr)
        return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    int rc = redirect(actions, out, STDOUT_FILENO);
    if (rc == 0)
        rc = redirect(actions, err, STDERR_FILENO);
    pid_t pid = -1;
    if (rc == 0)
        rc = posix_spawnp(&pid, argv[0], &actions, nullptr, as_argv(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    return wait_for(pid);
}

FILE *run_to_scratch(const char *const argv[], const char *scratch, int *status, int err)
{
    int fd = files::create_scratch(scratch);
    if (fd < 0)
        return nullptr;
    int rc = run_args(argv, fd, err);
    if (status != nullptr)
        *status = rc;
    FILE *f = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "r") : nullptr;
    if (f == nullptr)
        close(fd);
    return f;
}

void close_scratch(FILE *f, const char *scratch)
{
    fclose(f);
    unlink(scratch);
}

int start_args(const char *const argv[])
{
    if (argv == nullptr || argv[0] == nullptr)
        return -1;
    pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The intermediate child only launches the program and ends at once; the program
        // is then reparented to init, which reaps it.
        pid_t grandchild = -1;
        int rc = posix_spawnp(&grandchild, argv[0], nullptr, nullptr, as_argv(argv), environ);
        _exit(rc == 0 ? 0 : 127);
    }
    return wait_for(child) == 0 ? 0 : -1;
}

bool pid_name(char *buf, size_t size, const char *prefix)
{
    int n = snprintf(buf, size, "%s%d", prefix, static_cast<int>(getpid()));
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool ps_has(const char *scratch_prefix, const char *text, const char *skip)
{
    char scratch[64];
    char line[96];
    if (!pid_name(scratch, sizeof scratch, scratch_prefix))
        return false;
    snprintf(line, sizeof line, "ps > %s", scratch);
    run(line);

    FILE *f = fopen(scratch, "r");
    if (f == nullptr)
        return false;
    bool found = false;
    char piece[256];
    while (!found) {
        memset(piece, 0, sizeof piece);
        if (fgets(piece, sizeof piece, f) == nullptr)
            break;
        if (skip != nullptr && strstr(piece, skip) != nullptr)
            continue;
        found = strstr(piece, text) != nullptr;
    }
    fclose(f);
    remove(scratch);
    return found;
}

} // namespace custom::shell
