// The system MAC address, read from the board-information store.
#include <cstring>
#include <string>

#include "board.h"
#include "sysmac.h"

namespace simhost {
namespace {

struct SysMac {
    size_t calls = 0;
    uint32_t fail = 0;
};

SysMac &sysmac()
{
    static SysMac s;
    return s;
}

} // namespace

void set_system_mac(std::string_view text)
{
    // A string_view need not end in a null byte, so the call gets a terminated copy.
    sal_sys_bdinfoVar_set("ethaddr", std::string(text).c_str());
}

size_t system_mac_calls() { return sysmac().calls; }
void fail_system_mac(uint32_t code) { sysmac().fail = code; }
// Clears the count and the forced answer; the board's "ethaddr" stays as it is.
void sysmac_reset() { sysmac() = SysMac{}; }

} // namespace simhost

using namespace simhost;

extern "C" uint32_t sal_sys_macAddr_get(uint8_t mac[6])
{
    SysMac &s = sysmac();
    // Counted before any check, so failed calls count too.
    ++s.calls;
    if (s.fail != 0)
        return s.fail;
    std::array<uint8_t, 6> bytes{};
    auto text = board_info("ethaddr");
    if (mac == nullptr || !text || !parse_mac(*text, bytes))
        return E_INVALID;
    // Reached only once the text has parsed: a failed call leaves the caller's buffer untouched.
    memcpy(mac, bytes.data(), bytes.size());
    return 0;
}
