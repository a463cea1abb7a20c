// The user's files through the directories held open: see userfiles.h.
#include "userfiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text.h"

namespace switchsim::userfiles {
namespace {

// Opens the user's files from two held directory descriptors, so that names keep their meaning
// when the process's own root and working directory change. hand_over opens the two and passes
// their numbers on as text; take_over stores them in g_cwd and g_root and has to run before a file
// is opened. base_of picks the one a name starts from. refuse_reads_of records a single file,
// which read and open_to_read check for after opening.
int g_cwd = -1;
int g_root = -1;
struct stat g_refused = {}; // st_ino 0: none

bool fail(std::string *error, const std::string &what)
{
    *error = what + ": " + strerror(errno);
    return false;
}

bool is_directory(int fd)
{
    struct stat st{};
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory a name starts from and the name relative to it.
int base_of(const std::string &name, std::string *relative)
{
    // "//etc/x" becomes "etc/x" from g_root. The slashes must go, because openat ignores its
    // directory for an absolute name; "/" alone becomes ".".
    size_t start = name.find_first_not_of('/');
    if (start == 0) {
        *relative = name;
        return g_cwd;
    }
    *relative = start == std::string::npos ? "." : name.substr(start);
    return g_root;
}

int open_user(const std::string &name, int flags, std::string *error)
{
    if (name.empty()) {
        *error = "no file name";
        return -1;
    }
    std::string relative;
    int base = base_of(name, &relative);
    int fd = openat(base, relative.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        fail(error, name);
    return fd;
}

// The open file is the one that reads must not take; *error says so.
bool refused(int fd, const std::string &name, std::string *error)
{
    struct stat st{};
    // Compares device and inode of the open descriptor, so another spelling, a link or a hard link
    // to the file is recognised too.
    if (g_refused.st_ino == 0 || fstat(fd, &st) != 0 || st.st_dev != g_refused.st_dev || st.st_ino != g_refused.st_ino)
        return false;
    *error = name + ": it is the transcript being recorded";
    return true;
}

} // namespace

bool hand_over(std::string *option, std::string *error)
{
    // Opened without O_CLOEXEC, since the descriptors must survive the exec; take_over sets the
    // flag later.
    int cwd = open(".", O_PATH | O_DIRECTORY);
    if (cwd < 0)
        return fail(error, "the working directory");
    int root = open("/", O_PATH | O_DIRECTORY);
    if (root < 0)
        return fail(error, "/");
    *option = std::to_string(cwd) + "," + std::to_string(root);
    return true;
}

bool take_over(const std::string &option, std::string *error)
{
    for (int fd : {g_cwd, g_root}) // a replay of --check takes over again
        if (fd >= 0)
            close(fd);
    if (option.empty()) {
        g_cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        g_root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    } else {
        char *comma = nullptr;
        // For "3,4" comma stops at the ',' and the root is 4. Without a comma the root is -1,
        // which is_directory turns down.
        g_cwd = static_cast<int>(strtol(option.c_str(), &comma, 10));
        g_root = *comma == ',' ? static_cast<int>(strtol(comma + 1, nullptr, 10)) : -1;
    }
    if (!is_directory(g_cwd) || !is_directory(g_root)) {
        *error = "cannot find the directory switchsim was started in";
        return false;
    }
    // Programs that the library starts get neither.
    fcntl(g_cwd, F_SETFD, FD_CLOEXEC);
    fcntl(g_root, F_SETFD, FD_CLOEXEC);
    return true;
}

bool read(const std::string &name, std::string *text, std::string *error)
{
    int fd = open_user(name, O_RDONLY, error);
    if (fd < 0)
        return false;
    if (refused(fd, name, error)) {
        close(fd);
        return false;
    }
    text->clear();
    bool ok = read_up_to(fd, kMaxSize, text);
    // close may change errno, which fail() prints below.
    int saved = errno;
    close(fd);
    errno = saved;
    if (!ok)
        return fail(error, name);
    if (text->size() > kMaxSize) {
        *error = name + ": larger than " + std::to_string(kMaxSize >> 20) + " MiB";
        return false;
    }
    return true;
}

int open_to_read(const std::string &name, std::string *error)
{
    // O_NONBLOCK stays set on the descriptor that the caller gets.
    int fd = open_user(name, O_RDONLY | O_NONBLOCK, error);
    if (fd >= 0 && refused(fd, name, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

int open_parent(const std::string &name, std::string *leaf, std::string *error)
{
    std::string relative;
    int base = base_of(name, &relative);
    size_t slash = relative.rfind('/');
    *leaf = relative.substr(slash == std::string::npos ? 0 : slash + 1);
    if (*leaf == "" || *leaf == "." || *leaf == "..") {
        *error = name.empty() ? "no file name" : name + ": not the name of a file";
        return -1;
    }
    // "/etc/x.cfg" gives "etc/" and "x.cfg"; a bare "x.cfg" gives ".". A name ending in '/' has an
    // empty leaf and was refused above.
    std::string dir = slash == std::string::npos ? "." : relative.substr(0, slash + 1);
    // Not O_PATH as for the base directories: Recorder::finish calls fsync on this descriptor,
    // which O_PATH does not allow.
    int fd = openat(base, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(error, name);
    return fd;
}

void refuse_reads_of(const struct stat &file) { g_refused = file; }

} // namespace switchsim::userfiles
