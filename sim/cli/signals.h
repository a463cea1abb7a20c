// Signals of the simulator: Ctrl-C (and Ctrl-\, which acts as it) interrupts the running
// command, SIGTERM and SIGHUP end the simulator once the command is over, and the terminal's
// suspend key never stops it.
#ifndef SWITCHSIM_SIGNALS_H
#define SWITCHSIM_SIGNALS_H

#include <csignal>

namespace switchsim::signals {

// SIGINT, SIGQUIT, SIGTERM and SIGHUP: the signals that interrupt or end the simulator.
sigset_t marked_set();

// From the first line of main: SIGINT, SIGQUIT, SIGTERM and SIGHUP are held back (blocked)
// until install(), so that one sent while the simulator sets up waits for its handler;
// SIGTSTP is ignored from then on, in the programs it starts as well.
void hold();
// Lets the held signals act as they would have (before the start hands over to the sandbox,
// which passes them on).
void release();

// SIGINT, SIGQUIT, SIGTERM and SIGHUP only set a mark, then the held ones come in. The mark
// also wakes wait_readable(), without the race of a signal that comes just before a blocking
// read. The terminal's modes of now are what an ending cut short gives back (CommandScope).
void install();

// Waits until the descriptor can be read; false when a mark is set instead (at once if it is
// set already).
bool wait_readable(int fd);

// Ctrl-C since the last clear(), or an ending signal (which clear() keeps).
bool interrupted();
void clear();
// The signal that asks the simulator to end (SIGTERM, SIGHUP), 0 when none came.
int ending();

// The span of one command. The library waits with sleep(); once the command is interrupted,
// a short interval timer cuts every such sleep short, so that its bounded waits run out at
// once and it takes its own failure path instead of keeping the user waiting. Asked to end,
// the simulator gives the command a quarter of a second for that, then ends at once with the
// terminal's modes restored (a command can wait on a program that never ends).
class CommandScope {
public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;
};

} // namespace switchsim::signals

#endif
