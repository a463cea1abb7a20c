// Bringing the simulated switch up and down as its host does: at the start the factory-default
// hooks, then the saved configuration through the library's handlers; at the end, a word on
// what was never written.
#ifndef SWITCHSIM_BOOT_H
#define SWITCHSIM_BOOT_H

#include <string>

#include "library.h"
#include "session.h"
#include "state.h"

namespace switchsim {

// The library's factory-default hooks on the factory store, as the host calls them at boot.
void factory_defaults(const Library &library);

// How the start went: the switch is up, or up with lines of its configuration that failed
// (the exit status says so at the end), or it could not start.
enum class Start { Up, UpWithFailedLines, Stopped };

// The start: the factory-default hooks, then STATE/startup-config applied in configuration
// mode (each line that fails or prints reported with its line number on standard error) or,
// with --keep-store, the store file's records replayed. Stopped with *error saying why.
Start boot(Session &s, const State &state, std::string *error);

// The running configuration as the one the next start brings back (after the start, after
// a factory reset, which leaves nothing written).
void take_as_saved(Session &s);

// The end of a session at the terminal: says once when the running configuration holds
// changes that were never written, since they are lost now. Scripts are not told: what
// they change is theirs to write or to drop.
void shut_down(const Session &s);

} // namespace switchsim

#endif
