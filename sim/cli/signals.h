// Signals of the simulator: Ctrl-C interrupts the running command, SIGTERM and SIGHUP end the
// simulator once the command is over, and the terminal's suspend key never stops it.
#ifndef SWITCHSIM_SIGNALS_H
#define SWITCHSIM_SIGNALS_H

namespace switchsim::signals {

// SIGINT, SIGTERM and SIGHUP only set a mark; SIGTSTP is ignored. The mark also wakes
// wait_readable(), without the race of a signal that comes just before a blocking read.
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
// once and it takes its own failure path instead of keeping the user waiting.
class CommandScope {
public:
    CommandScope();
    ~CommandScope();
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;
};

} // namespace switchsim::signals

#endif
