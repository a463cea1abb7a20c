// SNMP: the agent's enable switch and the system traps it was asked to send.
#ifndef SIMHOST_SNMP_H
#define SIMHOST_SNMP_H

#include <cstdint>
#include <string>
#include <vector>

namespace simhost {

struct SnmpTrap {
    std::string text;
    uint32_t result;   // what sal_snmp_systemTrap_send answered
};

void set_snmp_enabled(bool enabled);           // factory state: enabled
size_t snmp_enable_calls();                    // calls of sal_snmp_enable_get
void fail_snmp_enable(uint32_t code);          // sal_snmp_enable_get answers code; 0 clears
void fail_snmp_trap(uint32_t code);            // sal_snmp_systemTrap_send answers code; 0 clears
const std::vector<SnmpTrap> &snmp_traps();     // every send, failed ones too
void clear_snmp_traps();

void snmp_reset();

} // namespace simhost

#endif
