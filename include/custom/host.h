/*
 * Services and globals of the host that loads libcustom. The library only calls
 * them; the host (or the simulated host) defines them.
 *
 * What the library needs of the process that loads it. It starts programs (fixed lines
 * through /bin/sh, tools with argument lists, the daemons ac and wtp) with fork and exec,
 * from the calling thread, and waits for each one it runs in the foreground.
 * - SIGCHLD is not ignored: neither SIG_IGN nor SA_NOCLDWAIT, or the library could not
 *   learn how its programs end. While it is, every function that would start a program
 *   starts none and returns CUSTOM_E_HOST_SIGCHLD; yes-or-no functions answer 0.
 * - No thread of the host reaps children it did not start (wait(), waitpid(-1, ...)):
 *   a program reaped there reads as one that did not exit.
 * - Descriptors 0 to 2 are open (a terminal, a log or /dev/null). Every program gets
 *   them, and no other descriptor of the host; it starts with no signal blocked or
 *   ignored, whatever the host blocks or ignores.
 * - A call that starts programs blocks its thread until they end; the role switch also
 *   waits for the controller (CUSTOM_APC_START_WAIT, CUSTOM_APC_STOP_WAIT seconds).
 * - The controller's functions and the certificate check name their scratch files by
 *   process id: one thread at a time calls them.
 * - Any thread may upload firmware or list the store at any time: uploads take turns under
 *   a flock on /tmp/apfw.lock (one waits up to CUSTOM_APFW_LOCK_WAIT seconds for another),
 *   and their scratch files are named by thread id. A child the host forks during an upload
 *   and that does not exec holds that lock with it until it ends.
 * - /proc is mounted: a pid file's process is signalled only when /proc shows that it
 *   started before the file was last written.
 */
#ifndef CUSTOM_HOST_H
#define CUSTOM_HOST_H

#include <stdio.h>
#include "custom/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Configuration store record ids. */
enum cfg_record_id {
    CFG_ID_CUSTOM = 25,   /* example feature record */
    CFG_ID_POE = 33,      /* PoE record */
    CFG_ID_MOTD = 34      /* banner record */
};

/* Configuration store: a record is reachable between a successful open and its close. */
uint32_t cfg_open(uint32_t id, void **record);
uint32_t cfg_close(uint32_t id);

/* Driver request channel. */
uint32_t glue_util_ioctl(uint32_t code, drv_req_t *req);

/* Paged output to the user's terminal; -1 when the user stopped the listing. */
int xmore_out(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Ports, error texts, conversions. */
uint32_t sys_logic_port_num_ret(void);
uint32_t sys_port_lPort2uStr(uint32_t lport, uint32_t flags, char *name); /* name: 8 bytes */
const char *sys_port_lPortStr_ret(uint32_t lport);
const char *sys_errStr_ret(uint32_t code);
uint32_t sys_util_str2ul_ret(const char *text);
uint32_t sys_util_str2Mac(const char *text, uint8_t mac[6]);
uint32_t sys_util_mac2Str(const uint8_t mac[6], char *text); /* text: 32 bytes or more */
/* Port list words of a command line into a mask; `first` is the index of the list word. */
uint32_t cmd_util_portlist_get(uint32_t argc, char **argv, uint32_t first, custom_lpm_t *mask);

/* Board and system information. */
uint32_t sal_sys_bdinfoVar_set(const char *key, const char *value);
uint32_t sal_sys_sysinfoVar_set(const char *key, const char *value);
uint32_t sal_sys_macAddr_get(uint8_t mac[6]);
uint32_t sal_sys_dualImageCurrSel_get(uint32_t *partition);
/* Result 46: the partition's image header cannot be read. */
uint32_t sal_sys_fwImageHdrInfo_get(uint32_t partition, uint32_t *header, uint32_t *created,
                                    uint32_t *size, char version[32]);
uint32_t sal_sys_currentTimeStr_get(char text[80]);

/* Log services. */
typedef struct sal_log_target {
    uint32_t word0;
    uint32_t word1;
    char text[256];
    uint32_t word2;
    uint32_t word3;
} sal_log_target_t;
CUSTOM_CHECK_SIZE(sal_log_target_t, 272);
CUSTOM_CHECK_OFFSET(sal_log_target_t, text, 8);
CUSTOM_CHECK_OFFSET(sal_log_target_t, word2, 264);
CUSTOM_CHECK_OFFSET(sal_log_target_t, word3, 268);

uint32_t sal_log_target_set(uint32_t target, const sal_log_target_t *record);
uint32_t sal_log_config_create(void);
uint32_t sal_log_daemon_restart(uint32_t how);
uint32_t sal_log_file_clear(uint32_t file);

/* File services. sal_util_file_exist answers 0 (success) when the file exists and an
 * error code when it does not. */
int32_t sal_util_file_exist(const char *path);
uint32_t sal_util_file_touch(const char *path);

/* SNMP. */
uint32_t sal_snmp_enable_get(uint32_t *enabled);
uint32_t sal_snmp_systemTrap_send(const char *text);

/* Multicast snooping. */
typedef struct sys_router_portlist {
    uint32_t bits[3];           /* room for 96 logical ports */
} sys_router_portlist_t;
CUSTOM_CHECK_SIZE(sys_router_portlist_t, 12);

typedef struct sal_mcast_vlan {
    uint32_t vid;
    uint32_t ipType;            /* 0 IGMP, 1 MLD */
    uint32_t hostSetting[9];    /* words 2-10, the host's own settings */
    uint32_t groupMembershipInterval[2];
    uint32_t robustness[2];
    uint32_t queryResponseInterval[2];
    uint32_t queryInterval[2];
    uint32_t lastMemberQueryInterval[2];
    uint32_t lastMemberQueryCount[2];
    uint32_t otherQuerierPresentInterval;
} sal_mcast_vlan_t;
CUSTOM_CHECK_SIZE(sal_mcast_vlan_t, 96);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, vid, 0);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, ipType, 4);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, hostSetting, 8);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, groupMembershipInterval, 44);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, robustness, 52);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, queryResponseInterval, 60);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, queryInterval, 68);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, lastMemberQueryInterval, 76);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, lastMemberQueryCount, 84);
CUSTOM_CHECK_OFFSET(sal_mcast_vlan_t, otherQuerierPresentInterval, 92);

typedef struct sal_mcast_router {
    uint32_t ipType;
    uint32_t vid;
    uint32_t hostData[36];      /* words 2-37, filled by the host */
    sys_router_portlist_t staticRouterPorts;
    sys_router_portlist_t forbiddenRouterPorts;
} sal_mcast_router_t;
CUSTOM_CHECK_SIZE(sal_mcast_router_t, 176);
CUSTOM_CHECK_OFFSET(sal_mcast_router_t, ipType, 0);
CUSTOM_CHECK_OFFSET(sal_mcast_router_t, vid, 4);
CUSTOM_CHECK_OFFSET(sal_mcast_router_t, staticRouterPorts, 152);
CUSTOM_CHECK_OFFSET(sal_mcast_router_t, forbiddenRouterPorts, 164);

uint32_t sal_mcast_vlan_set(const sal_mcast_vlan_t *vlan);
uint32_t sal_mcast_router_get(sal_mcast_router_t *router);
uint32_t sal_mcast_router_static_port_set(uint32_t vid, uint32_t ipType, sys_router_portlist_t ports);
uint32_t sal_mcast_router_forbid_port_set(uint32_t vid, uint32_t ipType, sys_router_portlist_t ports);

/* Host globals. */
extern uint32_t g_selLpm[CUSTOM_LPM_WORDS]; /* ports selected for an interface-mode command */
extern uint32_t g_cmdIsDiff;                /* set by running-configuration writers */
extern const char text_enable[][64];        /* state texts by flag value: 0 disabled, 1 enabled */

#ifdef __cplusplus
}
#endif

#endif
