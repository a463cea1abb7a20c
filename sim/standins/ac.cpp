// Stand-in for the access-point controller daemon.
//
// Records its command line, goes to the background, writes /var/run/ac.pid and becomes
// ready (what "wum ac" asks) after ac.ready_delay_ms, or dies then instead when
// ac.die_before_ready exists. Ends on SIGTERM, ac.term_delay_ms later. The options are
// recorded but not checked: the controller takes its command line as it comes.
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

#include "standin.h"

namespace {

constexpr const char *kTool = "ac";
constexpr const char *kPidFile = "/var/run/ac.pid";
const std::string kReadyMark = std::string(standin::kStateDir) + "/ac.ready";

// Logged before the mark is written: whoever sees the controller ready finds the event.
void become_ready()
{
    standin::log_event(kTool, "ready", {});
    standin::write_pid_file(kReadyMark);
}

void leave(int code)
{
    standin::remove_own_pid_file(kReadyMark);
    standin::remove_own_pid_file(kPidFile);
    standin::log_event(kTool, "exit", {std::to_string(code)});
    exit(code);
}

long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char **argv)
{
    standin::begin(kTool);
    const long delay = standin::setting_number(kTool, "ready_delay_ms", 0);
    std::string unused;
    const bool die = standin::setting(kTool, "die_before_ready", &unused);
    const long term_delay = standin::setting_number(kTool, "term_delay_ms", 0);

    standin::block_signals();
    bool ready = false;
    standin::daemonise([&] {
        standin::log_start(kTool, argc, argv);
        standin::write_pid_file(kPidFile);
        if (delay <= 0 && !die) {
            become_ready();
            ready = true;
        }
    });

    const long ready_at = now_ms() + delay;
    for (;;) {
        int sig;
        if (ready) {
            sig = standin::wait_signal(-1);
        } else {
            long left = ready_at - now_ms();
            sig = left > 0 ? standin::wait_signal(left) : 0;
        }
        if (sig == 0) {
            if (die)
                leave(1);
            become_ready();
            ready = true;
            continue;
        }
        standin::log_event(kTool, "signal", {standin::signal_name(sig)});
        if (sig == SIGTERM || sig == SIGINT) {
            if (term_delay > 0)
                usleep(static_cast<useconds_t>(term_delay) * 1000);
            leave(0);
        }
    }
}
