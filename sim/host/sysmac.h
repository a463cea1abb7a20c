// The system MAC address (sal_sys_macAddr_get): the board's "ethaddr", which the
// manufacturing MAC command sets, read back as six bytes.
#ifndef SIMHOST_SYSMAC_H
#define SIMHOST_SYSMAC_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace simhost {

// Writes the board's "ethaddr" (as sal_sys_bdinfoVar_set does, so it is logged there too).
void set_system_mac(std::string_view text);
size_t system_mac_calls();            // calls of sal_sys_macAddr_get
void fail_system_mac(uint32_t code);  // sal_sys_macAddr_get answers code; 0 clears

void sysmac_reset();

} // namespace simhost

#endif
