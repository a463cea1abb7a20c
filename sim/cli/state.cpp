// State directory: store file, saved configuration, flash directory.
#include "state.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "simhost.h"

namespace switchsim {
namespace {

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

int remove_entry(const char *path, const struct stat *, int, struct FTW *walk)
{
    return walk->level == 0 ? 0 : remove(path); // keep the flash directory itself
}

std::string absolute(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

} // namespace

std::string default_state_dir()
{
    const char *xdg = getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/switchsim";
    const char *home = getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state/switchsim";
}

bool under_target_path(const std::string &path)
{
    for (const char *top : {"/tmp", "/mnt", "/var/run", "/run"}) {
        size_t n = strlen(top);
        if (path.compare(0, n, top) == 0 && (path.size() == n || path[n] == '/'))
            return true;
    }
    return false;
}

bool State::open(const std::string &dir, std::string *error)
{
    dir_ = absolute(dir);
    while (dir_.size() > 1 && dir_.back() == '/')
        dir_.pop_back();
    if (under_target_path(dir_)) {
        *error = "state directory " + dir_ + " lies under a path that the sandbox replaces";
        return false;
    }
    if (!make_dirs(dir_) || !make_dirs(flash_dir())) {
        *error = "cannot create " + flash_dir() + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool State::has_store() const
{
    return access(store_file().c_str(), F_OK) == 0;
}

bool State::load_store() const
{
    return simhost::store_load(store_file());
}

bool State::save_store() const
{
    std::string fresh = store_file() + ".new";
    return simhost::store_save(fresh) && rename(fresh.c_str(), store_file().c_str()) == 0;
}

bool State::wipe(std::string *error) const
{
    for (const std::string &f : {store_file(), startup_file()}) {
        if (unlink(f.c_str()) != 0 && errno != ENOENT) {
            *error = f + ": " + strerror(errno);
            return false;
        }
    }
    if (nftw(flash_dir().c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
        *error = flash_dir() + ": " + strerror(errno);
        return false;
    }
    return true;
}

} // namespace switchsim
