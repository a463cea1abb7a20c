// "switchsim --check FILE...": transcripts replayed, several at once, each on a factory switch
// of its own (a scratch state directory) or, one after the other, on the switch of --state;
// one line per file and, for several files, a summary.
//
// The process that the user started only waits and passes signals on. Below it a supervisor
// runs the replays, each in a process of its own (inside its own sandbox when there is one),
// and removes their scratch state. When the user's process ends, by any signal, SIGKILL
// included, the kernel signals the supervisor (PR_SET_PDEATHSIG), which kills every replay,
// waits until the last process of each is gone (it is their subreaper) and then removes the
// scratch state: nothing is left behind.
#ifndef SWITCHSIM_CHECK_H
#define SWITCHSIM_CHECK_H

#include <string>
#include <vector>

namespace switchsim {

struct CheckRun {
    std::vector<std::string> files;
    unsigned jobs = 1;                // replays at once
    std::string stateDir;             // the user's switch; empty: a scratch one for each file
    std::vector<std::string> options; // switchsim options of every replay
};

// Runs switchsim with these arguments (argv[0] first) and answers its exit status; the
// replays call it, each in a process of its own, with "--replay FILE --state DIR ...".
using StartFn = int (*)(const std::vector<std::string> &args);

// Status: 0 every transcript as recorded, 1 a difference, 2 a transcript not replayed (its
// file or header refused, or the replay did not run to its end), 128 + n after signal n.
int check_transcripts(const CheckRun &run, StartFn start);

} // namespace switchsim

#endif
