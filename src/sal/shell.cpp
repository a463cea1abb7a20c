// Process helpers shared by the access-point services.
#include "sal/shell.h"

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

int run_args(const char *const argv[], const char *out_path)
{
    if (argv == nullptr || argv[0] == nullptr)
        return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    int rc = 0;
    if (out_path != nullptr)
        rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path,
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (rc == 0)
        rc = posix_spawnp(&pid, argv[0], &actions, nullptr, as_argv(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    return wait_for(pid);
}

int run_args_fd(const char *const argv[], int out_fd, int err_fd)
{
    if (argv == nullptr || argv[0] == nullptr || out_fd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    int rc = posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    if (rc == 0 && err_fd >= 0)
        rc = posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    pid_t pid = -1;
    if (rc == 0)
        rc = posix_spawnp(&pid, argv[0], &actions, nullptr, as_argv(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    return wait_for(pid);
}

int create_scratch(const char *path)
{
    if (unlink(path) != 0 && errno != ENOENT)
        return -1;
    return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

bool exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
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
