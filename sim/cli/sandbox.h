// Running the simulator inside the project's sandbox, so that the library's file and process
// services work on the sandbox's /tmp, /mnt, /var/run and stand-in programs.
#ifndef SWITCHSIM_SANDBOX_H
#define SWITCHSIM_SANDBOX_H

#include <string>

#include "state.h"

namespace switchsim {

// Starts this program again inside the sandbox with the state's flash directory as /mnt and
// the given (absolute) library; returns only when that is impossible (false, with the reason).
bool enter_sandbox(char **argv, const State &state, const std::string &library, std::string *error);

// True when this process runs inside the project's sandbox (its init is PID 1), whatever
// options it was given.
bool in_sandbox();

// Inside the sandbox: what the switch's start-up leaves in place for the library (the debug
// bundle's working directory /tmp/conf_tmp).
void prepare_target();

} // namespace switchsim

#endif
