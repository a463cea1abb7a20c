// Stand-in for the firmware's waiting daemons: polld and the migration and
// access-point-manager timers. Goes to the background, writes /var/run/<name>.pid,
// records every signal it receives (polld's SIGUSR1 wake-ups included) and ends on
// SIGTERM.
#include <string>

#include "standin.h"

int main(int argc, char **argv)
{
    standin::begin(TOOL_NAME);
    const std::string pid_file = std::string("/var/run/") + TOOL_NAME + ".pid";
    standin::block_signals();
    standin::daemonise([&] {
        standin::log_start(TOOL_NAME, argc, argv);
        standin::write_pid_file(pid_file);
    });
    standin::serve_until_terminated(TOOL_NAME, pid_file);
}
