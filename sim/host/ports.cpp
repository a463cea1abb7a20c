// Ports, port names, error texts, conversions and the host globals.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices.h"
#include "host_records.h"
#include "records.h"
#include "simhost.h"

extern "C" {
uint32_t g_selLpm[CUSTOM_LPM_WORDS];
uint32_t g_cmdIsDiff;
const char text_enable[][64] = {"Disabled", "Enabled"};
}

namespace simhost {
namespace {

constexpr uint32_t kUplinks = 8;

// Every slot of names is filled, also those past count; the lookups compare with count to hide the
// rest.
struct Ports {
    uint32_t count = kDefaultPorts;
    char names[host::kMaxLogicalPorts][host::kPortNameBytes] = {};
};

// The last kUplinks ports are the "xe" ones. With 56 ports, indexes 0 to 47 become ge1 to ge48 and
// 48 to 55 become xe1 to xe8.
void name_ports(Ports &p)
{
    // With eight ports or fewer there are no "ge" names; the test also keeps the unsigned
    // subtraction from wrapping.
    uint32_t access = p.count > kUplinks ? p.count - kUplinks : 0;
    for (uint32_t i = 0; i < host::kMaxLogicalPorts; ++i) {
        if (i < access)
            snprintf(p.names[i], sizeof p.names[i], "ge%u", i + 1);
        else
            snprintf(p.names[i], sizeof p.names[i], "xe%u", i - access + 1);
    }
}

Ports &ports()
{
    // The initializer names the ports at once, so lookups work before the first ports_reset().
    static Ports p = [] {
        Ports fresh;
        name_ports(fresh);
        return fresh;
    }();
    return p;
}

struct ErrorText {
    uint32_t code;
    const char *text;
};

constexpr ErrorText kErrorTexts[] = {
    {0, "Success"},
    {E_GENERIC, "General failure"},
    {E_DRIVER, "Driver request failed"},
    {E_NOT_SUPPORTED, "Request not supported by the driver"},
    {E_STORE, "Configuration store access failed"},
    {E_INVALID, "Invalid parameter"},
    {E_NO_FILE, "No such file"},
    {CUSTOM_E_FLAG_RANGE, "Value must be 0 or 1"},
    {CUSTOM_E_PORT_RANGE, "Port index out of range"},
    {E_IMAGE_HEADER, "Image header cannot be read"},
    {CUSTOM_E_TRACEROUTE_LOCKED, "Traceroute in progress"},
    {CUSTOM_E_MIGRATION_LOCKED, "Migration in progress"},
    {CUSTOM_E_APMANAGER_LOCKED, "AP manager busy"},
    {CUSTOM_E_MAC_ZERO, "MAC address is all zero"},
    {CUSTOM_E_FILE_OPEN, "File cannot be opened"},
    {CUSTOM_E_HOST_SIGCHLD, "SIGCHLD is ignored: no program can be started"},
    {CUSTOM_E_NULL_PTR, "Null pointer"},
    {static_cast<uint32_t>(CUSTOM_E_FAIL), "Operation failed"},
};

} // namespace

void ports_reset()
{
    // The count must be set before naming, because name_ports() derives the split between "ge" and
    // "xe" from it.
    ports().count = kDefaultPorts;
    name_ports(ports());
    clear_selection();
    g_cmdIsDiff = 0;
}

// Larger counts are cut to the table size. All ports are renamed, so an index can change its name:
// going from 56 to 24 ports turns index 16 from ge17 into xe1.
void set_port_count(uint32_t n)
{
    ports().count = n < host::kMaxLogicalPorts ? n : host::kMaxLogicalPorts;
    name_ports(ports());
}

uint32_t port_count() { return ports().count; }

std::string port_name(uint32_t lport)
{
    return lport < ports().count ? ports().names[lport] : std::string();
}

// Needs an exact match of the whole name, including case. On a miss *lport is left untouched.
bool port_from_name(std::string_view name, uint32_t *lport)
{
    for (uint32_t i = 0; i < ports().count; ++i) {
        if (name == ports().names[i]) {
            *lport = i;
            return true;
        }
    }
    return false;
}

void add_port(custom_lpm_t &mask, uint32_t lport)
{
    // Port 37, for example, sets bit 5 of word 1.
    if (lport < CUSTOM_MAX_LPORTS)
        mask.bits[lport / 32] |= 1u << (lport % 32);
}

void select_mask(const custom_lpm_t &mask)
{
    // The copy below takes its size from g_selLpm, so the build stops if the two masks ever differ
    // in size.
    static_assert(sizeof g_selLpm == sizeof mask.bits);
    memcpy(g_selLpm, mask.bits, sizeof g_selLpm);
}

// Replaces the earlier selection instead of adding to it. Repeated ports do no harm, and an empty
// list selects nothing.
void select_ports(const std::vector<uint32_t> &list)
{
    custom_lpm_t mask{};
    for (uint32_t p : list)
        add_port(mask, p);
    select_mask(mask);
}

// Both ends are included; a first above last selects nothing.
void select_range(uint32_t first, uint32_t last)
{
    custom_lpm_t mask{};
    for (uint32_t p = first; p <= last; ++p)
        add_port(mask, p);
    select_mask(mask);
}

void clear_selection()
{
    select_mask(custom_lpm_t{});
}

// Existing records are not trimmed here; each one applies the new bound at its next add().
void set_record_bound(size_t n) { record_bound() = n; }

void reset()
{
    store_reset();
    driver_reset();
    output_reset();
    ports_reset();
    // Further services supply their own hooks, which run after the four fixed units.
    for (void (*unit_reset)() : service_resets())
        unit_reset();
}

} // namespace simhost

using namespace simhost;

extern "C" uint32_t sys_logic_port_num_ret(void) { return ports().count; }

// Copies the full fixed-size row whatever the length of the name, so the buffer must hold
// kPortNameBytes. An index out of range gives an empty name along with the error code.
extern "C" uint32_t sys_port_lPort2uStr(uint32_t lport, uint32_t, char *name)
{
    if (name == nullptr)
        return E_INVALID;
    if (lport >= ports().count) {
        name[0] = '\0';
        return CUSTOM_E_PORT_RANGE;
    }
    memcpy(name, ports().names[lport], sizeof ports().names[lport]);
    return 0;
}

extern "C" const char *sys_port_lPortStr_ret(uint32_t lport)
{
    // The pointer leads into the live table, so its text changes when the ports are renamed.
    return lport < ports().count ? ports().names[lport] : "";
}

extern "C" const char *sys_errStr_ret(uint32_t code)
{
    for (const ErrorText &e : kErrorTexts)
        if (e.code == code)
            return e.text;
    // The result is never null, so callers can print it directly.
    return "Unknown error";
}

extern "C" uint32_t sys_util_str2ul_ret(const char *text)
{
    // Parsing stops at the first character that is no digit: "12ab" gives 12. Text without a
    // leading number gives 0, the same as null or "0".
    return text == nullptr ? 0 : static_cast<uint32_t>(strtoul(text, nullptr, 10));
}
