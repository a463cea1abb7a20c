// The host services that the fuzzed library sources call. The text services hand over
// whatever the fuzzer put in host_text; the rest answer plainly or must not be reached.
#include <cstdlib>
#include <cstring>

#include "custom/host.h"
#include "custom/sal.h"
#include "host_stubs.h"

namespace fuzz {
std::string host_text;
}

namespace {

// Copies the fuzzer's text into a host-owned buffer of `size` bytes, cut to fit.
void hand_over(char *out, size_t size)
{
    size_t n = fuzz::host_text.size() < size - 1 ? fuzz::host_text.size() : size - 1;
    memcpy(out, fuzz::host_text.data(), n);
    out[n] = '\0';
}

[[noreturn]] void not_reached() { abort(); }

} // namespace

extern "C" {

uint32_t sal_sys_currentTimeStr_get(char text[80])
{
    hand_over(text, 80);
    return 0;
}

uint32_t sys_util_mac2Str(const uint8_t *, char *text)
{
    hand_over(text, 128); // the library's buffer for the MAC text
    return 0;
}

uint32_t sal_sys_macAddr_get(uint8_t mac[6])
{
    static const uint8_t kMac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
    memcpy(mac, kMac, sizeof kMac);
    return 0;
}

uint32_t sys_util_str2Mac(const char *, uint8_t *) { not_reached(); }
uint32_t sys_logic_port_num_ret(void) { return 56; }
const char *sys_port_lPortStr_ret(uint32_t) { not_reached(); }
uint32_t sal_snmp_enable_get(uint32_t *) { not_reached(); }
uint32_t sal_snmp_systemTrap_send(const char *) { not_reached(); }
uint32_t sal_apc_enable_set(uint32_t) { not_reached(); }
uint32_t sal_log_target_set(uint32_t, const sal_log_target_t *) { not_reached(); }
uint32_t sal_log_config_create(void) { not_reached(); }
uint32_t sal_log_daemon_restart(uint32_t) { not_reached(); }
uint32_t sal_log_file_clear(uint32_t) { not_reached(); }

} // extern "C"
