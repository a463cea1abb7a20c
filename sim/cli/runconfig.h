// The running configuration as the switch's host writes it from the library's save tables.
#ifndef SWITCHSIM_RUNCONFIG_H
#define SWITCHSIM_RUNCONFIG_H

#include <cstdint>
#include <string>

#include "library.h"

namespace switchsim {

// The global section, one "interface NAME" section per port whose writers wrote a line (told
// by g_cmdIsDiff), the line section, then "end". False when a writer failed: *text then
// holds what came before, *code the writer's result.
bool write_running_config(const Library &library, std::string *text, uint32_t *code);

} // namespace switchsim

#endif
