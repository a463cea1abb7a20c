// Where switchsim's parts are: beside its own executable, as the build tree or an
// installation lays them out, so that a built, installed or moved switchsim finds them.
#ifndef SWITCHSIM_LOCATE_H
#define SWITCHSIM_LOCATE_H

#include <string>

namespace switchsim {

// libcustom as built beside this switchsim, or as installed with it.
std::string default_library();

// The sandbox launcher, likewise; empty when neither exists.
std::string sandbox_run();

} // namespace switchsim

#endif
