// File helpers of the system functions.
#include "sal/files.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace custom::files {
namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    // remove() deletes a directory only when it is empty, so this relies on the walk visiting
    // contents first.
    remove(path);
    return 0; // what cannot be removed stays; the rest still goes
}

} // namespace

bool format(char *out, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out, size, fmt, ap);
    va_end(ap);
    // vsnprintf returns the full length without the terminator: with size 8, 7 characters fit and
    // 8 are already cut.
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool join(Path out, const char *dir, const char *name)
{
    return format(out, PATH_LEN, "%s/%s", dir, name);
}

void copy_field(char *field, size_t size, std::string_view s)
{
    memset(field, 0, size);
    // An empty view may hold a null pointer, which memcpy must not get. Eight characters for an
    // 8-byte field copy 7, leaving the last zero.
    if (!s.empty())
        memcpy(field, s.data(), s.size() < size ? s.size() : size - 1);
}

bool thread_name(Path out, const char *prefix)
{
    return format(out, PATH_LEN, "%s%ld", prefix, static_cast<long>(syscall(SYS_gettid)));
}

bool exists(const char *path)
{
    struct stat st;
    // stat follows links, so a link whose target is gone counts as not existing.
    return stat(path, &st) == 0;
}

bool is_real_dir(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_new(const char *path, std::string_view text)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close is evaluated first, so the descriptor is released even after a short write.
    return close(fd) == 0 && ok;
}

int create_scratch(const char *path)
{
    // ENOENT only means there was nothing to remove; other failures, such as a directory at path,
    // end here.
    if (unlink(path) != 0 && errno != ENOENT)
        return -1;
    return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void remove_tree(const char *path)
{
    // FTW_DEPTH hands over contents before their directory; 16 limits the directories held open at
    // once.
    nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

} // namespace custom::files
