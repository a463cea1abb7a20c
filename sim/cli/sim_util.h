// Helpers shared by the "sim ..." commands.
#ifndef SWITCHSIM_SIM_UTIL_H
#define SWITCHSIM_SIM_UTIL_H

#include <cinttypes>
#include <cstdlib>
#include <string>

#include "custom/host.h"
#include "session.h"
#include "simhost.h"

namespace switchsim::sim {

inline uint32_t number(const std::string &word) { return static_cast<uint32_t>(strtoul(word.c_str(), nullptr, 10)); }

// An exported service of the library and its name, which labels the lines of its result.
template <typename Fn> struct Service {
    const char *name;
    Fn call;
};

// The service by name; its call is null, after telling the user so, when this build of the
// library lacks it.
template <typename Fn> Service<Fn> service(const Call &c, const char *name)
{
    Fn fn = c.session.library().function<Fn>(name);
    if (fn == nullptr)
        c.session.fail("%s is not available in this build of libcustom.", name);
    return {name, fn};
}

// Prints "name: result 0 (Success)" for a service whose codes answer a question (a lock is
// held, an address is the switch's own); true, since the call itself was made.
inline bool answer(const Call &c, const char *name, uint32_t rc)
{
    if (rc == static_cast<uint32_t>(CUSTOM_E_FAIL))
        c.session.print("%s: result -1 (%s)\n", name, sys_errStr_ret(rc));
    else
        c.session.print("%s: result %" PRIu32 " (%s)\n", name, rc, sys_errStr_ret(rc));
    return true;
}

// The same for any other service: a result other than 0 fails the line (the exit status of
// a script), though what the call changed is still shown.
inline bool result(const Call &c, const char *name, uint32_t rc)
{
    if (rc != 0)
        c.session.service_failed();
    return answer(c, name, rc);
}

inline bool port_of(const Call &c, const std::string &name, uint32_t *lport)
{
    return simhost::port_from_name(name, lport) || c.session.fail("Unknown port \"%s\".", name.c_str());
}

inline uint32_t ip_type(const std::string &word) { return word == "mld" ? 1 : 0; }

// The host's snooping settings and router ports of a VLAN.
void show_mcast_vlan(const Call &c, uint32_t vid, uint32_t type);

} // namespace switchsim::sim

#endif
