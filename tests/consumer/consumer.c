/*
 * A firmware's host program in miniature, built only from an installed libcustom: it
 * includes every installed header, provides the host services of custom/host.h (here
 * stubs that refuse), links the library and, where it can run, reads the command table
 * and calls one exported service.
 */
#include <stdio.h>
#include <string.h>

#include <custom/cfg.h>
#include <custom/cmd.h>
#include <custom/fds.h>
#include <custom/host.h>
#include <custom/sal.h>
#include <custom/types.h>

enum { REFUSED = 1 };

uint32_t g_selLpm[CUSTOM_LPM_WORDS];
uint32_t g_cmdIsDiff;
const char text_enable[][64] = {"disabled", "enabled"};

uint32_t cfg_open(uint32_t id, void **record) { (void)id, (void)record; return REFUSED; }
uint32_t cfg_close(uint32_t id) { (void)id; return REFUSED; }
uint32_t glue_util_ioctl(uint32_t code, drv_req_t *req) { (void)code, (void)req; return REFUSED; }
int xmore_out(const char *fmt, ...) { (void)fmt; return 0; }
uint32_t sys_logic_port_num_ret(void) { return 0; }
uint32_t sys_port_lPort2uStr(uint32_t lport, uint32_t flags, char *name)
{
    (void)flags;
    snprintf(name, 8, "ge%u", (unsigned)lport + 1);
    return 0;
}
const char *sys_port_lPortStr_ret(uint32_t lport) { (void)lport; return "ge1"; }
const char *sys_errStr_ret(uint32_t code) { (void)code; return "refused"; }
uint32_t sys_util_str2ul_ret(const char *text) { (void)text; return 0; }
uint32_t sys_util_str2Mac(const char *text, uint8_t mac[6]) { (void)text, (void)mac; return REFUSED; }
uint32_t sys_util_mac2Str(const uint8_t mac[6], char *text) { (void)mac, (void)text; return REFUSED; }
uint32_t cmd_util_portlist_get(uint32_t argc, char **argv, uint32_t first, custom_lpm_t *mask)
{
    (void)argc, (void)argv, (void)first, (void)mask;
    return REFUSED;
}
uint32_t sal_sys_bdinfoVar_set(const char *key, const char *value) { (void)key, (void)value; return REFUSED; }
uint32_t sal_sys_sysinfoVar_set(const char *key, const char *value) { (void)key, (void)value; return REFUSED; }
uint32_t sal_sys_macAddr_get(uint8_t mac[6]) { (void)mac; return REFUSED; }
uint32_t sal_sys_dualImageCurrSel_get(uint32_t *partition) { (void)partition; return REFUSED; }
uint32_t sal_sys_fwImageHdrInfo_get(uint32_t partition, uint32_t *header, uint32_t *created, uint32_t *size,
                                    char version[32])
{
    (void)partition, (void)header, (void)created, (void)size, (void)version;
    return REFUSED;
}
uint32_t sal_sys_currentTimeStr_get(char text[80]) { (void)text; return REFUSED; }
uint32_t sal_log_target_set(uint32_t target, const sal_log_target_t *record) { (void)target, (void)record; return REFUSED; }
uint32_t sal_log_config_create(void) { return REFUSED; }
uint32_t sal_log_daemon_restart(uint32_t how) { (void)how; return REFUSED; }
uint32_t sal_log_file_clear(uint32_t file) { (void)file; return REFUSED; }
int32_t sal_util_file_exist(const char *path) { (void)path; return REFUSED; }
uint32_t sal_util_file_touch(const char *path) { (void)path; return REFUSED; }
uint32_t sal_snmp_enable_get(uint32_t *enabled) { (void)enabled; return REFUSED; }
uint32_t sal_snmp_systemTrap_send(const char *text) { (void)text; return REFUSED; }
uint32_t sal_mcast_vlan_set(const sal_mcast_vlan_t *vlan) { (void)vlan; return REFUSED; }
uint32_t sal_mcast_router_get(sal_mcast_router_t *router) { (void)router; return REFUSED; }
uint32_t sal_mcast_router_static_port_set(uint32_t vid, uint32_t ipType, sys_router_portlist_t ports)
{
    (void)vid, (void)ipType, (void)ports;
    return REFUSED;
}
uint32_t sal_mcast_router_forbid_port_set(uint32_t vid, uint32_t ipType, sys_router_portlist_t ports)
{
    (void)vid, (void)ipType, (void)ports;
    return REFUSED;
}

int main(void)
{
    size_t rows = 0;
    while (cmdCustomSetTbl[rows].syntax != NULL)
        rows++;
    int32_t order = 0;
    uint32_t rc = sal_sys_version_cmp("1.2.3-c1.0.0", "1.10.0-c1.0.0", 0, &order);
    printf("libcustom: %zu command rows, first \"%s\"; 1.2.3 against 1.10.0: result %u, order %d\n", rows,
           rows > 0 ? cmdCustomSetTbl[0].syntax : "", (unsigned)rc, (int)order);
    return rows > 0 && rc == CUSTOM_OK && order < 0 ? 0 : 1;
}
