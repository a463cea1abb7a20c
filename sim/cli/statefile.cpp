// Files of the state directory: see statefile.h.
#include "statefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text.h"

namespace switchsim {
namespace {

constexpr char kUnique[] = "XXXXXX"; // filled in by mkostemp

std::string failure(const std::string &path)
{
    return path + ": " + strerror(errno);
}

const char *kind_of(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFLNK: return "a symbolic link";
    case S_IFIFO: return "a FIFO";
    case S_IFDIR: return "a directory";
    case S_IFSOCK: return "a socket";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    default: return "not a regular file";
    }
}

std::string refusal(const std::string &path, mode_t mode)
{
    return path + " is " + kind_of(mode) + ", not a regular file; move it away";
}

mode_t file_mode()
{
    // umask can be read only by setting it, so it is set and put straight back. A mask of 022
    // gives 0644, where mkostemp alone would leave the file at 0600.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A temporary's name without its unique part.
std::string temporary_prefix(const std::string &name)
{
    return "." + name + ".";
}

bool is_temporary_of(const char *entry, const std::string &name)
{
    std::string prefix = temporary_prefix(name);
    // The exact length keeps other dot files out: ".store.Ab12Cd" has 7 + 6 characters and
    // matches, ".store.bak" does not.
    return strncmp(entry, prefix.c_str(), prefix.size()) == 0 &&
           strlen(entry) == prefix.size() + strlen(kUnique);
}

bool sync_directory(const std::string &dir)
{
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    bool ok = fsync(dfd) == 0;
    // The caller prints errno, so the close must not replace the one from fsync.
    int saved = errno;
    close(dfd);
    errno = saved;
    return ok;
}

} // namespace

// Returns a descriptor that the caller must close, with *found set to File, or else -1. The lstat
// first keeps a device or FIFO from being opened at all; O_NONBLOCK covers a FIFO that takes the
// name in between.
int open_regular(const std::string &path, int flags, Found *found, std::string *error)
{
    *found = Found::Refused;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && (flags & O_CREAT) == 0) {
            *found = Found::Missing;
            return -1;
        }
        if (errno != ENOENT) {
            *error = failure(path);
            return -1;
        }
    } else if (!S_ISREG(st.st_mode)) {
        *error = refusal(path, st.st_mode);
        return -1;
    }
    // Checked again on the open file: the name may have changed since.
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = failure(path);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = refusal(path, st.st_mode);
        close(fd);
        return -1;
    }
    *found = Found::File;
    return fd;
}

Found read_regular(const std::string &path, size_t limit, std::string *bytes, std::string *error)
{
    Found found = Found::Refused;
    int fd = open_regular(path, O_RDONLY, &found, error);
    if (fd < 0)
        return found;
    bytes->clear();
    bool ok = read_up_to(fd, limit, bytes);
    if (!ok)
        *error = failure(path);
    close(fd);
    return ok ? Found::File : Found::Refused;
}

bool write_atomically(const std::string &dir, const std::string &name, std::string_view bytes, std::string *error)
{
    // The temporary sits in the same directory because rename works only within one file system.
    // mkostemp then writes the chosen name into temp itself.
    std::string temp = dir + "/" + temporary_prefix(name) + kUnique;
    std::string path = dir + "/" + name;
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = failure(temp);
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = fchmod(fd, file_mode()) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
    // close stands first in the expression so that it runs even after a failure.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = failure(path);
        unlink(temp.c_str());
        return false;
    }
    // The new file is already in place here; false means only that the rename may not survive a
    // crash.
    if (!sync_directory(dir)) {
        *error = path + ": the directory could not be synced: " + strerror(errno);
        return false;
    }
    return true;
}

// Needs the state lock held, as in State::lock: the temporary of a write in progress looks the
// same and would be removed.
void remove_temporaries(const std::string &dir, const std::string &name)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (dirent *e = readdir(d))
        if (is_temporary_of(e->d_name, name))
            unlinkat(dirfd(d), e->d_name, 0); // a link goes as a link; a directory stays
    closedir(d);
}

} // namespace switchsim
