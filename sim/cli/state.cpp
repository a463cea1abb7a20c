// State directory: its path, saved configuration, store file, flash directory, lock. Its
// files are read and replaced whole as statefile.h says.
#include "state.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "statefile.h"
#include "text.h"

namespace switchsim {
namespace {

constexpr size_t kStartupLimit = 1 << 20; // far above any running configuration
constexpr size_t kStoreLimit = 1 << 16;   // the store is a few KiB; more is damage
constexpr int kMaxDamagedCopies = 999;

// The files replaced whole (write_atomically), whose temporaries a killed write leaves.
constexpr const char *kReplacedWhole[] = {"startup-config", "store", "history"};

// Makes each prefix of the path in turn: "/a/b" gives mkdir "/a", then "/a/b". The search starts
// at index 1 so that the leading slash does not yield an empty part.
bool make_dirs(const std::string &path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string absolute(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

std::string failure(const std::string &path)
{
    return path + ": " + strerror(errno);
}

// The parent of a path without symbolic links ("/" is its own).
std::string parent_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The absolute path with its symbolic links, "." and ".." resolved as far as it exists, word
// by word as creating it will take them: each part that exists through realpath.
bool resolve(const std::string &path, std::string *resolved, std::string *error)
{
    // Invariant: at is absolute and free of links as far as it exists, which is what lets ".." be
    // taken by cutting off the last word. With /x a link to /y/z, "/x/.." becomes /y, not "/".
    std::string at("/");
    for (size_t start = 0; start < path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string word = path.substr(start, end - start);
        start = end + 1;
        if (word.empty() || word == ".")
            continue;
        if (word == "..") {
            at = parent_of(at);
            continue;
        }
        at += (at == "/" ? "" : "/") + word;
        struct stat st;
        // A part that does not exist yet is kept as written, and the words after it are appended.
        // lstat does see a dangling link, which then fails in realpath and is refused.
        if (lstat(at.c_str(), &st) != 0)
            continue;
        char real[PATH_MAX];
        if (realpath(at.c_str(), real) == nullptr) {
            *error = "state directory " + path + ": cannot resolve " + failure(at);
            return false;
        }
        at = std::string(real);
    }
    *resolved = std::move(at);
    return true;
}

// The names are gathered before any is removed, so the caller's deletions do not disturb readdir.
// closedir closes the descriptor handed to fdopendir, hence the dup: the caller goes on using dfd.
std::vector<std::string> entries(int dfd)
{
    std::vector<std::string> names;
    int copy = dup(dfd);
    DIR *d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (d == nullptr) {
        if (copy >= 0)
            close(copy);
        return names;
    }
    while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

// Everything below the open directory, without following symbolic links: a link is removed
// as a link, and a directory is entered only through O_NOFOLLOW.
bool empty_directory(int dfd, const std::string &path, std::string *error)
{
    for (const std::string &name : entries(dfd)) {
        std::string inner = path;
        inner.append("/").append(name);
        struct stat st;
        if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            *error = failure(inner);
            return false;
        }
        int flags = 0;
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                *error = failure(inner);
                return false;
            }
            // Depth first, since AT_REMOVEDIR works only on an empty directory. Each level of
            // nesting keeps one descriptor open, and a failure further down has already set
            // *error.
            bool emptied = empty_directory(sub, inner, error);
            close(sub);
            if (!emptied)
                return false;
            flags = AT_REMOVEDIR;
        }
        if (unlinkat(dfd, name.c_str(), flags) != 0) {
            *error = failure(inner);
            return false;
        }
    }
    return true;
}

std::string link_target(const std::string &path)
{
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

// A hard link store.damaged.N to the file, with the first N not taken.
bool keep_copy(const std::string &path, std::string *copy, std::string *error)
{
    // link fails with EEXIST on a taken name, so no earlier copy is overwritten: with .1 and .2
    // present the result is store.damaged.3. The link stays good as a copy because
    // write_atomically renames a new file over the store instead of writing into the old one.
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        std::string name = path + ".damaged." + std::to_string(n);
        if (link(path.c_str(), name.c_str()) == 0) {
            *copy = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *error = "cannot keep a copy of the damaged " + failure(path);
    return false;
}

} // namespace

std::string default_state_dir()
{
    const char *xdg = getenv("XDG_STATE_HOME");
    // A relative or empty XDG_STATE_HOME is passed over for HOME. Without HOME the path starts
    // with ".", which State::open makes absolute.
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/switchsim";
    const char *home = getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state/switchsim";
}

bool under_target_path(const std::string &path)
{
    // /run is listed as well because /var/run is a link to it on many Linux systems, and resolve
    // returns the link's target.
    for (const char *top : {"/tmp", "/mnt", "/var/run", "/run"}) {
        size_t n = strlen(top);
        // Matches whole words only: "/tmp" and "/tmp/x" are inside, "/tmpfiles" is not. Links and
        // ".." are not seen here, so the path must already be resolved.
        if (path.compare(0, n, top) == 0 && (path.size() == n || path[n] == '/'))
            return true;
    }
    return false;
}

bool State::open(const std::string &dir, std::string *error)
{
    dir_ = absolute(dir);
    // Without this, "/s/" would differ from its resolved form "/s" and the message below would
    // show both. A lone "/" is kept.
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    std::string resolved;
    if (!resolve(dir_, &resolved, error))
        return false;
    if (under_target_path(resolved)) {
        *error = "state directory " + dir_ + (resolved != dir_ ? " (" + resolved + ")" : "") +
                 " lies under a path that the sandbox replaces";
        return false;
    }
    if (!make_dirs(dir_) || !make_dirs(flash_dir())) {
        *error = "cannot create " + flash_dir() + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool State::lock(std::string *error)
{
    std::string path = dir_ + "/lock";
    // Not close-on-exec: the lock must outlive the exec into the sandbox's launcher, which
    // lives as long as the simulator inside.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *error = "cannot lock the state directory: " + failure(path);
        return false;
    }
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_SETLK returns at once instead of waiting. On success fd must stay open: closing any
    // descriptor of this file in this process would drop the lock.
    if (fcntl(fd, F_SETLK, &fl) == 0) {
        // The pid in the file is for people; the lock holds without it.
        (void)(ftruncate(fd, 0) == 0 && write_all(fd, std::to_string(getpid()) + "\n"));
        for (const char *name : kReplacedWhole) // no one else writes here now
            remove_temporaries(dir_, name);
        return true;
    }
    // Either code means that another process holds a conflicting lock; POSIX allows both. Anything
    // else is a real failure.
    if (errno != EAGAIN && errno != EACCES) {
        *error = "cannot lock the state directory: " + failure(path);
        close(fd);
        return false;
    }
    std::string holder = "another switchsim";
    fl.l_type = F_WRLCK;
    // F_GETLK overwrites fl with the lock in the way, or sets F_UNLCK if the holder has gone
    // since; then the general wording stays.
    if (fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK && fl.l_pid > 0)
        holder = "switchsim pid " + std::to_string(fl.l_pid);
    close(fd);
    *error = "state directory " + dir_ + " is in use by " + holder + "; give another one with --state";
    return false;
}

Found State::read_startup_config(std::string *text, std::string *error) const
{
    Found f = read_regular(startup_file(), kStartupLimit, text, error);
    if (f == Found::File && text->size() > kStartupLimit) {
        *error = startup_file() + " is larger than 1 MiB: not a saved configuration";
        return Found::Refused;
    }
    return f;
}

bool State::write_startup_config(const std::string &text, std::string *error) const
{
    return write_atomically(dir_, "startup-config", text, error);
}

bool State::has_store() const
{
    struct stat st;
    // lstat, so a directory or a link, even a dangling one, counts as a store here; load_store is
    // what refuses it.
    return lstat(store_file().c_str(), &st) == 0;
}

Found State::load_store(simhost::StoreRestore *what, std::string *copy, std::string *error) const
{
    std::string image;
    Found f = read_regular(store_file(), kStoreLimit, &image, error);
    if (f != Found::File)
        return f;
    *what = simhost::store_restore(image);
    // The copy must exist before the next save_store renames a new image over the damaged file. If
    // it cannot be made, the result is Refused although the restore has already run.
    if (what->damaged && !keep_copy(store_file(), copy, error))
        return Found::Refused;
    return Found::File;
}

bool State::save_store() const
{
    std::string error;
    // False can also mean that the new store is in place but its directory could not be synced.
    return write_atomically(dir_, "store", simhost::store_image(), &error);
}

bool State::wipe(std::string *error) const
{
    std::string flash = flash_dir();
    struct stat st;
    if (lstat(flash.c_str(), &st) != 0) {
        *error = failure(flash);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        *error = flash + " is a symbolic link (to " + link_target(flash) +
                 "): factory reset does not follow it out of the state directory; nothing was reset";
        return false;
    }
    // Opened before the first unlink, so that a flash that cannot be entered stops the reset while
    // everything is still there. O_NOFOLLOW covers a link put in place after the lstat.
    int dfd = ::open(flash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) {
        *error = failure(flash) + "; nothing was reset";
        return false;
    }
    bool ok = true;
    for (const std::string &f : {store_file(), startup_file()}) {
        // A file already missing is as good as removed. After the first failure nothing more is
        // deleted, but what went before stays gone.
        if (ok && unlink(f.c_str()) != 0 && errno != ENOENT) {
            *error = failure(f);
            ok = false;
        }
    }
    // The flash directory itself stays, as do the lock and the store.damaged.N copies beside it.
    ok = ok && empty_directory(dfd, flash, error);
    close(dfd);
    return ok;
}

} // namespace switchsim
