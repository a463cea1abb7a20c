// SNMP enable switch and system-trap recording.
#include "records.h"
#include "simhost.h"
#include "snmp.h"

namespace simhost {
namespace {

// A fail code of 0 means no injected fault; any other value is returned to the caller as it is.
struct Snmp {
    bool enabled = true;
    size_t enableCalls = 0;
    uint32_t failEnable = 0;
    uint32_t failTrap = 0;
    Records<SnmpTrap> traps;
};

Snmp &snmp()
{
    static Snmp s;
    return s;
}

} // namespace

void set_snmp_enabled(bool enabled) { snmp().enabled = enabled; }
size_t snmp_enable_calls() { return snmp().enableCalls; }
void fail_snmp_enable(uint32_t code) { snmp().failEnable = code; }
void fail_snmp_trap(uint32_t code) { snmp().failTrap = code; }
const std::vector<SnmpTrap> &snmp_traps() { return snmp().traps.entries(); }
void clear_snmp_traps() { snmp().traps.clear(); }
// Also drops recorded traps, the call count and injected faults.
void snmp_reset() { snmp() = Snmp{}; }

} // namespace simhost

using namespace simhost;

extern "C" uint32_t sal_snmp_enable_get(uint32_t *enabled)
{
    Snmp &s = snmp();
    // Counted before the checks, so failed calls are included.
    ++s.enableCalls;
    // An injected fault wins over the null check and leaves *enabled unwritten.
    if (s.failEnable != 0)
        return s.failEnable;
    if (enabled == nullptr)
        return E_INVALID;
    *enabled = s.enabled ? 1 : 0;
    return 0;
}

extern "C" uint32_t sal_snmp_systemTrap_send(const char *text)
{
    Snmp &s = snmp();
    if (text == nullptr)
        return E_INVALID;
    // A trap refused by an injected fault is still recorded, together with its code; a null text
    // is not.
    s.traps.add({text, s.failTrap});
    return s.failTrap;
}
