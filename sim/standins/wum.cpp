// Stand-in for the controller's management tool.
//
//   wum ac                  status 0 when the controller is ready, 1 before (or while
//                           held back by wum.unready_probes)
//   wum wtpflag --flag 2    prints the content of wum.wtpflag (nothing when absent)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin.h"

namespace {

constexpr const char *kTool = "wum";

// The first wum.unready_probes probes answer "not ready" whatever ac says: a controller
// that is slow to answer, counted in probes rather than time.
bool held_back()
{
    const long hold = standin::setting_number(kTool, "unready_probes", 0);
    const std::string counter = std::string(standin::kStateDir) + "/wum.probes_seen";
    std::string text;
    const long seen = standin::read_file(counter, &text) ? strtol(text.c_str(), nullptr, 10) : 0;
    standin::write_file(counter, std::to_string(seen + 1));
    return seen < hold;
}

// A controller that has ended answers no probe, even before its parent reaps it.
bool alive(long pid)
{
    std::string stat;
    if (pid <= 0 || !standin::read_file("/proc/" + std::to_string(pid) + "/stat", &stat))
        return false;
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

bool controller_ready()
{
    std::string text;
    if (!standin::read_file(std::string(standin::kStateDir) + "/ac.ready", &text))
        return false;
    return alive(strtol(text.c_str(), nullptr, 10));
}

} // namespace

int main(int argc, char **argv)
{
    standin::begin(kTool);
    standin::log_start(kTool, argc, argv);
    if (argc == 2 && strcmp(argv[1], "ac") == 0)
        return !held_back() && controller_ready() ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "wtpflag") == 0 && strcmp(argv[2], "--flag") == 0 &&
        strcmp(argv[3], "2") == 0) {
        std::string count;
        if (standin::setting(kTool, "wtpflag", &count))
            fwrite(count.data(), 1, count.size(), stdout);
        return 0;
    }
    fputs("usage: wum ac | wum wtpflag --flag 2\n", stderr);
    return 2;
}
