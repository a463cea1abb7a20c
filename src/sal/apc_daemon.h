// Start, stop and running tests of the two daemons, for the role switch and its callers.
#ifndef CUSTOM_SAL_APC_DAEMON_H
#define CUSTOM_SAL_APC_DAEMON_H

#include <cstdint>

namespace custom::apc {

// 1 when the controller shows in the process list (agent lines included), else 0.
uint32_t _sal_ac_is_running(void);
// 1 starts, 0 stops the agent; 19 for 2 or more, else 0.
uint32_t _sal_wtp_enable_set(uint32_t on);
// 1 starts, 0 stops the controller; 19 for 2 or more; -1 when it vanished before it was
// ready or a wait reached its bound; else 0.
uint32_t _sal_ac_enable_set(uint32_t on);

} // namespace custom::apc

#endif
