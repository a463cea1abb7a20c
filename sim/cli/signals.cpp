// Signal marks of the simulator; see signals.h.
#include "signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace switchsim::signals {
namespace {

volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_inCommand = 0;
volatile sig_atomic_t g_endingTicks = 0;
int g_wake[2] = {-1, -1}; // a byte in it: a mark is set
termios g_terminal{};      // the modes to give back when an ending cuts a command short
bool g_onTerminal = false;

constexpr long kCutShortUs = 10000;
constexpr int kEndingGraceTicks = 25; // of kCutShortUs: what a command gets to end by itself

constexpr int kMarked[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void cut_waits_short()
{
    itimerval every{{0, kCutShortUs}, {0, kCutShortUs}};
    setitimer(ITIMER_REAL, &every, nullptr);
}

void on_signal(int sig)
{
    int saved = errno;
    g_interrupted = 1;
    if (sig == SIGTERM || sig == SIGHUP)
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

// Past the grace of an ending, the command is left where it is: the terminal as it was found,
// the status of the signal.
void on_alarm(int)
{
    if (g_ending == 0)
        return;
    g_endingTicks = g_endingTicks + 1;
    if (g_endingTicks < kEndingGraceTicks)
        return;
    if (g_onTerminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
    _exit(128 + g_ending);
}

void handle(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

} // namespace

sigset_t marked_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kMarked)
        sigaddset(&set, sig);
    return set;
}

void hold()
{
    sigset_t set = marked_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    handle(SIGTSTP, SIG_IGN, 0);
}

void release()
{
    sigset_t set = marked_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void install()
{
    if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    g_onTerminal = tcgetattr(STDIN_FILENO, &g_terminal) == 0;
    for (int sig : kMarked)
        handle(sig, on_signal, 0);
    // The timer only cuts sleeps short: every other call goes on.
    handle(SIGALRM, on_alarm, SA_RESTART);
    handle(SIGTSTP, SIG_IGN, 0);
    release();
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
