// Stand-in for the access-point agent daemon.
//
// Takes --cert_dir DIR, --dlog N and --ac_exec_file FILE (anything else is refused
// with status 2), records its command line and the content of the ac_exec file, goes to
// the background and waits for signals; SIGTERM ends it, "killall -9 wtp" kills it.
#include <cstdio>
#include <cstring>
#include <string>

#include "standin.h"

namespace {

constexpr const char *kTool = "wtp";

bool known_option(const char *arg)
{
    for (const char *opt : {"--cert_dir", "--dlog", "--ac_exec_file"})
        if (strcmp(arg, opt) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    standin::begin(kTool);
    const char *ac_exec = nullptr;
    for (int i = 1; i < argc; i += 2) {
        if (!known_option(argv[i]) || i + 1 >= argc) {
            fprintf(stderr, "wtp: bad option '%s'\n", argv[i]);
            standin::log_event(kTool, "refused", {argv[i]});
            return 2;
        }
        if (strcmp(argv[i], "--ac_exec_file") == 0)
            ac_exec = argv[i + 1];
    }

    standin::block_signals();
    standin::daemonise([&] {
        standin::log_start(kTool, argc, argv);
        std::string line;
        if (ac_exec != nullptr && standin::read_file(ac_exec, &line))
            standin::log_event(kTool, "ac_exec", {line});
        else if (ac_exec != nullptr)
            standin::log_event(kTool, "ac_exec_missing", {ac_exec});
    });
    standin::serve_until_terminated(kTool, "");
}
