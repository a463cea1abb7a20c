/* Preloaded into switchsim by its fault tests: faults that a machine does not give on
 * demand. Each acts only while its variable is set.
 *   SHIM_DIR_FSYNC_ERRNO=N  fsync of a directory fails with errno N
 *   SHIM_KILL_AT_FSYNC=1    fsync of a file kills the process: a write cut short
 *   SHIM_TMP_ROOM=BYTES     statvfs of /tmp reports that much room left */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

int fsync(int fd)
{
    const char *fault = getenv("SHIM_DIR_FSYNC_ERRNO");
    struct stat st;
    if (fstat(fd, &st) != 0)
        return (int)syscall(SYS_fsync, fd);
    if (S_ISDIR(st.st_mode) && fault != NULL) {
        errno = atoi(fault);
        return -1;
    }
    if (S_ISREG(st.st_mode) && getenv("SHIM_KILL_AT_FSYNC") != NULL)
        kill(getpid(), SIGKILL);
    return (int)syscall(SYS_fsync, fd);
}

static void limit_room(const char *path, struct statvfs *buf)
{
    const char *room = getenv("SHIM_TMP_ROOM");
    if (room != NULL && strcmp(path, "/tmp") == 0 && buf->f_frsize != 0)
        buf->f_bavail = strtoull(room, NULL, 10) / buf->f_frsize;
}

int statvfs(const char *path, struct statvfs *buf)
{
    int (*real)(const char *, struct statvfs *) = (int (*)(const char *, struct statvfs *))dlsym(RTLD_NEXT, "statvfs");
    int rc = real(path, buf);
    if (rc == 0)
        limit_room(path, buf);
    return rc;
}
