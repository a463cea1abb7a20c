// Re-running switchsim under sandbox-run.
#include "sandbox.h"
#include "locate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace switchsim {

// Hands the process over to sandbox-run with execv, passing this program's own path and the
// original arguments after it, so a successful start never returns. Once inside, the name of PID 1
// tells the new process where it runs, and the library's working directory is made there. The
// three steps share no state in memory.
bool enter_sandbox(char **argv, const State &state, const std::string &library, std::string *error)
{
    std::string run = sandbox_run();
    if (run.empty()) {
        *error = "sandbox-run is neither beside this program nor installed with it (use --no-sandbox)";
        return false;
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        *error = std::string("cannot find this program: ") + strerror(errno);
        return false;
    }
    // readlink() adds no terminator, which is why one of the 4096 bytes was kept free.
    self[n] = '\0';
    std::string flash = state.flash_dir();
    std::string dir = state.dir();
    std::string lib = library;
    // The list holds bare pointers into run, flash, dir, lib and self, so none of them may change
    // before execv().
    std::vector<char *> args = {run.data(), const_cast<char *>("--mnt"), flash.data(),
                                const_cast<char *>("--"), self, const_cast<char *>("--inside-sandbox")};
    for (char **a = argv + 1; *a != nullptr; ++a)
        args.push_back(*a);
    // Inside, the working directory is "/": the paths given go in absolute (the last one wins).
    for (std::string *path : {&dir, &lib})
        args.push_back(const_cast<char *>(path == &dir ? "--state" : "--library")), args.push_back(path->data());
    args.push_back(nullptr);
    execv(run.c_str(), args.data());
    *error = std::string("cannot start the sandbox ") + run + ": " + strerror(errno) +
             " (build the target sandbox, or use --no-sandbox)";
    return false;
}

bool in_sandbox()
{
    FILE *f = fopen("/proc/1/comm", "r");
    if (f == nullptr)
        return false;
    char comm[32] = {};
    // The kernel ends comm with a newline, so the compared name carries one too.
    bool inside = fgets(comm, sizeof comm, f) != nullptr && strcmp(comm, "sandbox-init\n") == 0;
    fclose(f);
    return inside;
}

void prepare_target()
{
    // A directory that exists already makes mkdir() fail and stays as it is.
    mkdir("/tmp/conf_tmp", 0755);
}

} // namespace switchsim
