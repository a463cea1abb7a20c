// The paths below come from the build, relative to the directory of the switchsim executable.
#include "locate.h"

#include <unistd.h>

namespace switchsim {

namespace {

std::string own_dir()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// The first of the two that exists beside this program, else "".
std::string found(const char *built, const char *installed)
{
    std::string dir = own_dir();
    for (const char *relative : {built, installed}) {
        std::string path = dir + "/" + relative;
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return "";
}

} // namespace

std::string default_library()
{
    std::string path = found(BUILT_LIBRARY, INSTALLED_LIBRARY);
    // None there: dlopen's error then names the installed place.
    return path.empty() ? own_dir() + "/" + INSTALLED_LIBRARY : path;
}

std::string sandbox_run()
{
    return found(BUILT_SANDBOX_RUN, INSTALLED_SANDBOX_RUN);
}

} // namespace switchsim
