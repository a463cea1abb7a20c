// Device identity: the default SNMP engine identifier, the own-address check and the
// spanning-tree topology-change trap.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "custom/host.h"
#include "custom/sal.h"
#include "sal/identity.h"

#ifndef CUSTOM_ENTERPRISE_NUMBER
#error "CUSTOM_ENTERPRISE_NUMBER must be set by the build"
#endif

namespace {

// The maker's private enterprise number; an engine identifier in the RFC 3411 form
// marks its enterprise field with bit 31.
constexpr uint32_t kEnterpriseField = uint32_t{CUSTOM_ENTERPRISE_NUMBER} | 0x80000000u;
static_assert(uint32_t{CUSTOM_ENTERPRISE_NUMBER} < 0x80000000u, "enterprise number takes 31 bits");

constexpr size_t kMacTextSize = 128;

// Spanning-tree port states by number.
constexpr char kStpStateNames[][11] = {"Disabled", "Blocking", "Learning", "Forwarding"};

// The number every port-status trap text starts with.
constexpr int kStpTrapNumber = 257;

} // namespace

CUSTOM_API uint32_t sal_snmp_kvdefaultEngineId_get(char *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    uint8_t mac[6] = {};
    uint32_t rc = sal_sys_macAddr_get(mac);
    if (rc != CUSTOM_OK)
        return rc;
    char text[kMacTextSize] = {};
    rc = sys_util_mac2Str(mac, text);
    if (rc != CUSTOM_OK)
        return rc;
    char digits[13];
    if (!custom::identity::mac_text_digits({text, strnlen(text, sizeof text)}, digits))
        return CUSTOM_E_FAIL;
    snprintf(out, SNMP_ENGINE_ID_SIZE, "%08X03%s", kEnterpriseField, digits);
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_sys_mac_check(const char *mac)
{
    // The text is read from a 128-byte copy; a longer one is refused, not cut.
    char text[kMacTextSize] = {};
    if (mac == nullptr || strnlen(mac, sizeof text) == sizeof text)
        return CUSTOM_E_FAIL;
    memcpy(text, mac, strlen(mac) + 1);

    uint8_t given[6] = {};
    uint8_t sys[6] = {};
    uint32_t rc = sys_util_str2Mac(text, given);
    if (rc != CUSTOM_OK)
        return rc;
    rc = sal_sys_macAddr_get(sys);
    if (rc != CUSTOM_OK)
        return rc;
    return custom::identity::in_own_block(given, sys, sys_logic_port_num_ret()) ? CUSTOM_E_FAIL : CUSTOM_OK;
}

CUSTOM_API uint32_t sal_custom_snmp_stpTopChg_trap(uint32_t lport, int32_t state)
{
    // A state without a name sends nothing.
    if (state < 0 || static_cast<size_t>(state) >= std::size(kStpStateNames))
        return CUSTOM_OK;
    uint32_t enabled = 0;
    uint32_t rc = sal_snmp_enable_get(&enabled);
    if (rc != CUSTOM_OK)
        return rc;
    if (enabled == 0)
        return CUSTOM_OK;

    const char *port = sys_port_lPortStr_ret(lport);
    char trap[256] = {};
    snprintf(trap, sizeof trap, "%d STP-W-PORTSTATUS: %s:STP-Status-%s", kStpTrapNumber,
             port != nullptr ? port : "", kStpStateNames[state]);
    // The trap is a notification: a failed send does not fail the state change.
    (void)sal_snmp_systemTrap_send(trap);
    return CUSTOM_OK;
}
