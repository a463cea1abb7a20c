// A host whose services do no work: it only counts the calls. The time the PoE reports
// take against it is the library's own.
#include <cstdint>
#include <cstring>

#include "custom/cfg.h"
#include "custom/host.h"
#include "poe_bench.h"

extern "C" {
uint32_t g_selLpm[CUSTOM_LPM_WORDS];
uint32_t g_cmdIsDiff;
const char text_enable[][64] = {"Disabled", "Enabled"};
}

namespace {

// Raised by every host function below and set to 0 as the last step of each prepare function, so
// calls made while setting up are not counted.
uint64_t calls = 0;
cfg_poe_record_t poe;
cfg_motd_record_t motd;
cfg_custom_record_t custom;
// Chosen by the prepare functions: when false, port status requests leave the caller's structure
// untouched.
bool delivering = false;

// Hands out the address of the static record itself, not a copy. What the library writes through
// it therefore stays until factory() clears it or the next prepare overwrites it. An unknown id
// gives null, which cfg_open turns into a result of 1.
void *record_of(uint32_t id)
{
    switch (id) {
    case CFG_ID_POE: return &poe;
    case CFG_ID_MOTD: return &motd;
    case CFG_ID_CUSTOM: return &custom;
    default: return nullptr;
    }
}

// Fixed answers: a class-2 device drawing 5.6 W at 53.4 V on every port when delivering.
void answer(uint32_t code, drv_req_t *req)
{
    if (code == DRV_POE_GLOBAL_CONFIG_GET) {
        req->poeBudget = 7400;
        req->poeBudgetAux = 60;
        // 48 * 70 = 3360, which stays below the budget of 7400.
        req->poeAllocated = 48 * 70;
    } else if (code == DRV_POE_PORT_CONFIG_GET && delivering) {
        req->poeStatus = 2;
        // The reading 828 stands for 53.4 V, about 64.5 mV a step. With a current of 105 mA that
        // makes 5.6 W, which poePower gives in tenths of a watt as 56.
        req->poeVoltage = 828;
        req->poeCurrent = 105;
        req->poePower = 56;
        req->poeClass = 2;
    }
}

// Value-initialising the record zeroes every field first, so priorities and other fields not set
// below start at 0.
void factory()
{
    poe = cfg_poe_record_t{};
    poe.powerBudget = POE_DEFAULT_BUDGET;
    for (uint32_t p = 0; p < CUSTOM_POE_PORTS; ++p) {
        poe.classMode[p] = POE_DEFAULT_CLASS_MODE;
        poe.adminState[p] = POE_DEFAULT_ADMIN_STATE;
        poe.powerLimit[p] = POE_DEFAULT_LIMIT;
    }
    motd = cfg_motd_record_t{};
}

void prepare_show()
{
    factory();
    delivering = true;
    calls = 0;
}

void prepare_config()
{
    // Must come first: it would overwrite the non-default settings made below.
    factory();
    delivering = false;
    poe.powerBudget = 7400;
    for (uint32_t p = 0; p < CUSTOM_POE_PORTS; ++p) {
        poe.classMode[p] = 2;
        poe.adminState[p] = 0;
        poe.priority[p] = 3;
        poe.powerLimit[p] = 150;
    }
    // Copies 23 bytes with the terminator, so the banner field has to hold at least that many.
    strcpy(motd.motd, "Authorised access only");
    calls = 0;
}

} // namespace

// The extern declaration in poe_bench.h gives this const object external linkage; without it the
// benchmarks could not link to it. The drain is empty because this host keeps nothing but a
// counter.
const BenchHost bench_host = {"host doing no work", prepare_show, prepare_config, [] { return calls; }, [] {}};

extern "C" {

uint32_t cfg_open(uint32_t id, void **record)
{
    ++calls;
    *record = record_of(id);
    return *record != nullptr ? 0 : 1;
}

// The comma operator counts the call first and then yields the fixed result; the one-line
// functions below work the same way.
uint32_t cfg_close(uint32_t) { return ++calls, 0; }

uint32_t glue_util_ioctl(uint32_t code, drv_req_t *req)
{
    ++calls;
    answer(code, req);
    return 0;
}

// The arguments are never formatted, so the cost of producing paged text stays out of the
// measurement.
int xmore_out(const char *, ...) { return ++calls, 0; }
uint32_t sys_logic_port_num_ret(void) { return ++calls, 56; }

uint32_t sys_port_lPort2uStr(uint32_t lport, uint32_t, char *name)
{
    ++calls;
    // Copies the terminator too, so the caller's buffer needs 4 bytes. Only the last digit of the
    // port number is then put in: port 47 becomes "ge7", and so does port 7.
    memcpy(name, "ge1", 4);
    name[2] = static_cast<char>('0' + lport % 10);
    return 0;
}

const char *sys_port_lPortStr_ret(uint32_t) { return ++calls, "ge1"; }
const char *sys_errStr_ret(uint32_t) { return ++calls, "error"; }
uint32_t sys_util_str2ul_ret(const char *) { return ++calls, 0; }
uint32_t sys_util_str2Mac(const char *, uint8_t *) { return ++calls, 0; }
uint32_t sys_util_mac2Str(const uint8_t *, char *text) { return ++calls, text[0] = '\0', 0; }
uint32_t cmd_util_portlist_get(uint32_t, char **, uint32_t, custom_lpm_t *) { return ++calls, 0; }
uint32_t sal_sys_bdinfoVar_set(const char *, const char *) { return ++calls, 0; }
uint32_t sal_sys_sysinfoVar_set(const char *, const char *) { return ++calls, 0; }
uint32_t sal_sys_macAddr_get(uint8_t *) { return ++calls, 0; }
uint32_t sal_sys_dualImageCurrSel_get(uint32_t *) { return ++calls, 0; }
uint32_t sal_sys_fwImageHdrInfo_get(uint32_t, uint32_t *, uint32_t *, uint32_t *, char *) { return ++calls, 46; }
uint32_t sal_sys_currentTimeStr_get(char *text) { return ++calls, text[0] = '\0', 0; }
uint32_t sal_log_target_set(uint32_t, const sal_log_target_t *) { return ++calls, 0; }
uint32_t sal_log_config_create(void) { return ++calls, 0; }
uint32_t sal_log_daemon_restart(uint32_t) { return ++calls, 0; }
uint32_t sal_log_file_clear(uint32_t) { return ++calls, 0; }
int32_t sal_util_file_exist(const char *) { return ++calls, 0; }
uint32_t sal_util_file_touch(const char *) { return ++calls, 0; }
uint32_t sal_snmp_enable_get(uint32_t *) { return ++calls, 0; }
uint32_t sal_snmp_systemTrap_send(const char *) { return ++calls, 0; }
uint32_t sal_mcast_vlan_set(const sal_mcast_vlan_t *) { return ++calls, 0; }
uint32_t sal_mcast_router_get(sal_mcast_router_t *) { return ++calls, 0; }
uint32_t sal_mcast_router_static_port_set(uint32_t, uint32_t, sys_router_portlist_t) { return ++calls, 0; }
uint32_t sal_mcast_router_forbid_port_set(uint32_t, uint32_t, sys_router_portlist_t) { return ++calls, 0; }

} // extern "C"
