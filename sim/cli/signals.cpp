// Signal marks of the simulator; see signals.h.
#include "signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace switchsim::signals {
namespace {

volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_inCommand = 0;
int g_wake[2] = {-1, -1}; // a byte in it: a mark is set

constexpr long kCutShortUs = 10000;

void cut_waits_short()
{
    itimerval every{{0, kCutShortUs}, {0, kCutShortUs}};
    setitimer(ITIMER_REAL, &every, nullptr);
}

void on_signal(int sig)
{
    int saved = errno;
    g_interrupted = 1;
    if (sig != SIGINT)
        g_ending = sig;
    if (g_inCommand != 0)
        cut_waits_short();
    if (g_wake[1] >= 0 && write(g_wake[1], "", 1) < 0) {
        // full: a mark is waiting already
    }
    errno = saved;
}

void drain()
{
    char buf[64];
    while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void on_alarm(int) {}

void handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

} // namespace

void install()
{
    if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        handle(sig, on_signal, 0);
    // The timer only cuts sleeps short: every other call goes on.
    handle(SIGALRM, on_alarm, SA_RESTART);
    handle(SIGTSTP, SIG_IGN, 0);
}

bool wait_readable(int fd)
{
    for (;;) {
        if (g_interrupted != 0)
            return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (n < 0 && errno != EINTR)
            return true; // let the read report the fault
        if (n > 0 && fds[1].revents != 0)
            return false;
        if (n > 0 && fds[0].revents != 0)
            return true;
    }
}

bool interrupted() { return g_interrupted != 0; }

void clear()
{
    if (g_ending != 0)
        return;
    g_interrupted = 0;
    drain();
}

int ending() { return g_ending; }

// Scopes nest: the lines of "copy FILE running-config" are commands inside a command.
CommandScope::CommandScope()
{
    g_inCommand = g_inCommand + 1;
    if (g_interrupted != 0)
        cut_waits_short();
}

CommandScope::~CommandScope()
{
    g_inCommand = g_inCommand - 1;
    if (g_inCommand != 0)
        return;
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
}

} // namespace switchsim::signals
