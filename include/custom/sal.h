/* System layer: sal_ functions and the driver requests (ioctl_) below them. */
#ifndef CUSTOM_SAL_H
#define CUSTOM_SAL_H

#include "custom/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- PoE driver requests ---- */
uint32_t ioctl_poe_port_priority_config_set(uint32_t lport, uint32_t value);
/* Units are 0.2 W per step, per poeMaxPower in types.h: 150 asks for 30 W. That record field is
   one byte, so although the argument is 32 bits wide the largest value it can carry is 255, or 51
   W. */
uint32_t ioctl_poe_port_maxpower_config_set(uint32_t lport, uint32_t value);
/* Per poeThresholdType in types.h, 1 selects a class-based limit and 2 a user-defined one; 0 is
   neither. */
uint32_t ioctl_poe_power_th_type_config_set(uint32_t lport, uint32_t value);
uint32_t ioctl_poe_port_classification_type_config_set(uint32_t lport, uint32_t value);
uint32_t ioctl_poe_port_pse_enable_set(uint32_t lport, uint32_t value);
/* The budget counts tenths of a watt, so 370 W is passed as 3700. The record keeps budget and aux
   in 16 bits each, which caps the budget at 65535 (6553.5 W). */
uint32_t ioctl_poe_system_power_source_budget_set(uint32_t source, uint32_t budget, uint32_t aux);
uint32_t ioctl_poe_global_pse_enable_set(uint32_t value);
/* The pointers follow the order of record bytes 25 to 30. Since they all have the same type, the
   compiler will not notice two of them swapped. */
uint32_t ioctl_poe_port_status_query_get(uint32_t lport, uint8_t *status, uint8_t *info1, uint8_t *info2,
                                         uint8_t *poeClass, uint8_t *info3, uint8_t *info4);
uint32_t ioctl_poe_total_power_allocated_query_get(uint16_t *allocated, uint16_t *info1, uint8_t *source,
                                                   uint8_t *info2);
uint32_t ioctl_poe_system_power_management_query_get(uint8_t *selector, uint16_t *budget, uint16_t *aux,
                                                     uint16_t *info1, uint16_t *info2);
/* classificationType is the second pointer here but the fourth in ioctl_poe_port_config_query_get,
   and both lists are all uint8_t pointers, so a call copied from one to the other still compiles. */
uint32_t ioctl_poe_port_ext_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *classificationType,
                                             uint8_t *maxPower, uint8_t *priority, uint8_t *info2);
uint32_t ioctl_poe_port_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *info2, uint8_t *info3,
                                         uint8_t *classificationType, uint8_t *info4, uint8_t *info5);
/* Raw units, as in types.h: voltage in steps of 64.45 mV, current in mA, power in 0.1 W. A voltage
   of 800 is 51.56 V and a power of 154 is 15.4 W. */
uint32_t ioctl_poe_port_measurements_query_get(uint32_t lport, uint16_t *voltage, uint16_t *current,
                                               uint16_t *info, uint16_t *power);
/* Gathers in one request (1098) values that the status query and the measurements query otherwise
   return separately, in the same raw units. Mind the mixed widths: status and poeClass are bytes,
   the four between them 16-bit. */
uint32_t ioctl_poe_port_config_get(uint32_t lport, uint8_t *status, uint16_t *voltage, uint16_t *current,
                                   uint16_t *info, uint16_t *power, uint8_t *poeClass);
/* Budget and allocated are both in 0.1 W, so they can be subtracted directly: 3700 less 1234
   leaves 2466, or 246.6 W. */
uint32_t ioctl_poe_global_config_get(uint16_t *budget, uint16_t *aux, uint16_t *allocated);

/* ---- PoE system functions ---- */
uint32_t sal_poe_port_priority_config_set(uint32_t lport, uint32_t value);
uint32_t sal_poe_port_maxpower_config_set(uint32_t lport, uint32_t value);
uint32_t sal_poe_power_th_type_config_set(uint32_t lport, uint32_t value);
uint32_t sal_poe_port_classification_type_config_set(uint32_t lport, uint32_t value);
uint32_t sal_poe_port_pse_enable_set(uint32_t lport, uint32_t value);
uint32_t sal_poe_system_power_source_budget_set(uint32_t source, uint32_t budget, uint32_t aux);
uint32_t sal_poe_global_pse_enable_set(uint32_t value);
/* Has no ioctl_ counterpart in the list above, and neither has the port reset below; types.h gives
   them request codes 1037 and 1038. */
uint32_t sal_poe_system_class1_tolerance_set(uint32_t value);
uint32_t sal_poe_port_reset_set(uint32_t lport, uint32_t value);
/* Takes no port, unlike the per-port setters above. The five arguments share one type, so only
   their order tells them apart. */
uint32_t sal_poe_config_init(uint32_t budget, uint32_t classMode, uint32_t limit, uint32_t priority,
                             uint32_t adminState);
uint32_t sal_poe_port_status_query_get(uint32_t lport, uint8_t *status, uint8_t *info1, uint8_t *info2,
                                       uint8_t *poeClass, uint8_t *info3, uint8_t *info4);
uint32_t sal_poe_total_power_allocated_query_get(uint16_t *allocated, uint16_t *info1, uint8_t *source,
                                                 uint8_t *info2);
uint32_t sal_poe_system_power_management_query_get(uint8_t *selector, uint16_t *budget, uint16_t *aux,
                                                   uint16_t *info1, uint16_t *info2);
uint32_t sal_poe_port_ext_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *classificationType,
                                           uint8_t *maxPower, uint8_t *priority, uint8_t *info2);
uint32_t sal_poe_port_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *info2, uint8_t *info3,
                                       uint8_t *classificationType, uint8_t *info4, uint8_t *info5);
uint32_t sal_poe_port_measurements_query_get(uint32_t lport, uint16_t *voltage, uint16_t *current,
                                             uint16_t *info, uint16_t *power);
uint32_t sal_poe_port_config_get(uint32_t lport, uint8_t *status, uint16_t *voltage, uint16_t *current,
                                 uint16_t *info, uint16_t *power, uint8_t *poeClass);
uint32_t sal_poe_global_config_get(uint16_t *budget, uint16_t *aux, uint16_t *allocated);

/* ---- Banner ---- */
uint32_t sal_motd_set(const char *text);   /* as cfg_kv_motd_set */
uint32_t sal_motd_get(char *out);          /* out: CFG_MOTD_SIZE (256) bytes */

/* ---- Example feature ---- */
uint32_t _ioctl_custom_portEnableExample_set(uint32_t lport, uint32_t flag);
/* The flag comes back through out; the return value is a result code, so a flag of 0 must not be
   confused with CUSTOM_OK. */
uint32_t _ioctl_custom_portEnableExample_get(uint32_t lport, uint32_t *out);
uint32_t _ioctl_custom_enableExample_set(uint32_t flag);
uint32_t _ioctl_custom_enableExample_get(uint32_t *out);
/* Flags are 0 or 1; types.h keeps CUSTOM_E_FLAG_RANGE (19) for a value of 2 or more. */
uint32_t sal_custom_enableExample_set(uint32_t flag);
uint32_t sal_custom_enableExample_get(uint32_t *out);
uint32_t sal_custom_portEnableExample_set(uint32_t lport, uint32_t flag);
uint32_t sal_custom_portEnableExample_get(uint32_t lport, uint32_t *out);

/* ---- Board controls ---- */
uint32_t sal_swctrl_system_led_TestMode_set(uint32_t mode);
uint32_t sal_swctrl_system_led_mode_set(uint32_t mode);
uint32_t sal_swctrl_system_led_mode_get(uint32_t *out);
uint32_t sal_swctrl_poe_led_mode_set(uint32_t mode);
uint32_t sal_system_rstbtnfunc_set(uint32_t function);
/* Reports the button's pin level (request 1103), not the function chosen with
   sal_system_rstbtnfunc_set. */
uint32_t sal_system_rstbtn_get(uint32_t *out);
uint32_t sal_smi_write_set(uint32_t selector1, uint32_t data, uint32_t selector2);
/* A read despite its name: types.h has separate codes for SMI write (1104) and read (1105). The
   data stays in the middle, between the two selectors, as in the setter. */
uint32_t sal_smi_write_get(uint32_t selector1, uint32_t *out, uint32_t selector2);
uint32_t sal_cpu_rateLimit_set(uint32_t rate);

/* ---- Access-point controller: daemons and role ---- */
enum apc_role { APC_ROLE_AGENT = 0, APC_ROLE_CONTROLLER = 1 };

uint32_t sal_apc_wtp_init(void);
uint32_t sal_apc_ac_init(void);
/* With no output pointer, the answer can only travel in the return value, so do not test it
   against CUSTOM_OK as with the setters around it. */
uint32_t _sal_wtp_is_running(void);
uint32_t sal_apc_enable_pkt_to_cpu_set(uint32_t on);
/* The argument is an enum apc_role, not an on/off switch: 0 names the agent role and 1 the
   controller role. */
uint32_t sal_apc_enable_set(uint32_t role);
uint32_t sal_apc_enable_get(uint32_t *role);
uint32_t sal_switch_upg_get(void);

/* ---- Access-point firmware store ---- */
typedef struct sal_apc_ap_fw_info {
    /* The parts are stored in the order 5, 3, 4, 1, 2, not by number. The offset checks below pin
       this layout, so moving a field stops the build. */
    char part5[32];
    char part3[32];
    char part4[32];
    char part1[32];
    char part2[32];
    char file_name[64];
    int32_t size;
    char time_text[32];
    /* Room for the 32 hexadecimal digits of an MD5 digest and a zero. The field ends at byte 293,
       and the alignment of size pads the record to 296. */
    char md5[33];
} sal_apc_ap_fw_info_t;
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, part5, 0);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, part3, 32);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, part4, 64);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, part1, 96);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, part2, 128);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, file_name, 160);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, size, 224);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, time_text, 228);
CUSTOM_CHECK_OFFSET(sal_apc_ap_fw_info_t, md5, 260);
CUSTOM_CHECK_SIZE(sal_apc_ap_fw_info_t, 296);

uint32_t sal_apc_ap_fw_save(const char *path, const char *name, sal_apc_ap_fw_info_t *info);
uint32_t sal_apc_ap_fw_save_bin1(const char *path, const char *name, sal_apc_ap_fw_info_t *info);
uint32_t sal_apc_ap_fw_save_bin2(const char *path, const char *name, sal_apc_ap_fw_info_t *info);
/* The double pointer hands back the address of the records, with their number in count, whereas
   the save functions above take a pointer to a single record. */
uint32_t sal_apc_ap_fw_info_get(sal_apc_ap_fw_info_t **list, uint32_t *count);
uint32_t sal_apc_ap_upg_num_get(void);

/* ---- Certificate validity ---- */
typedef struct cert_month {
    /* Three letters and a terminating zero fill the field, which leaves index aligned and the
       entry at 8 bytes without padding. */
    char name[4];
    int32_t index;
} cert_month_t;
CUSTOM_CHECK_SIZE(cert_month_t, 8);

extern const cert_month_t CertMonth[12];

/* Date fields: year, month index (0-11), day, hour, minute. */
enum { CERT_YEAR, CERT_MONTH, CERT_DAY, CERT_HOUR, CERT_MINUTE, CERT_FIELDS };

/* Each output of sal_apc_ParseCertExpire: a line of at most 99 characters and its zero. */
enum { CERT_LINE_SIZE = 100 };

uint32_t sal_apc_ParseCertExpire(char *notBefore, char *notAfter); /* CERT_LINE_SIZE bytes each */
/* Index fields with the CERT_ constants; the month is zero-based, so March is 2. The array bound
   is not enforced by the language: the caller must supply room for all five values. */
uint32_t sal_apc_ParseExpireDays(const char *line, int32_t fields[CERT_FIELDS]);
uint32_t sal_apc_GetCertValidDays(int32_t *days, uint32_t *invalid);

/* ---- Controller maintenance ---- */
extern const char *const months[12];

/* The attribute makes the compiler check the arguments from the fifth on against fmt, the fourth.
   text is not a format and gets no such check. */
uint32_t sal_apc_log_msg(int32_t a, const char *text, int32_t b, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
uint32_t sal_korvo_restore_defaults(void);
/* out: KORVO_TIME_SIZE bytes, the size of the host's time text; a longer result is cut. */
enum { KORVO_TIME_SIZE = 80 };
uint32_t sal_korvo_curtimestr_get(char *out);

/* ---- Version strings ---- */
uint32_t sal_sys_version_cmp(const char *first, const char *second, uint32_t capverOnly, int32_t *order);
uint32_t sal_sys_capver_cmpat(const char *first, const char *second, uint32_t *incompatible);
/* Version texts hold at most 255 characters. out: VERSION_TEXT_SIZE bytes; a longer text is
 * cut there. */
enum { VERSION_TEXT_SIZE = 256 };
uint32_t sal_filter_ver_get(const char *version, char *out);

/* ---- Process lock files ---- */
uint32_t sal_sys_tracerouteLock_check(void);
uint32_t sal_sys_tracerouteLock_take(void);
uint32_t sal_sys_tracerouteLock_give(void);
uint32_t sal_sys_migrationLock_check(void);
uint32_t sal_sys_migrationLock_take(void);
uint32_t sal_sys_migrationLock_give(void);
uint32_t sal_sys_apManagerLock_check(void);
uint32_t sal_sys_apManagerLock_take(void);
uint32_t sal_sys_apManagerLock_give(void);

/* ---- Device identity and spanning-tree trap ---- */
/* The engine identifier: 22 hexadecimal characters and a zero, SNMP_ENGINE_ID_SIZE bytes. */
enum { SNMP_ENGINE_ID_SIZE = 23 };
uint32_t sal_snmp_kvdefaultEngineId_get(char *out);
/* An all-zero address has its own result, CUSTOM_E_MAC_ZERO (201), apart from the general
   CUSTOM_E_FAIL. */
uint32_t sal_sys_mac_check(const char *mac);
uint32_t sal_custom_snmp_stpTopChg_trap(uint32_t lport, int32_t state);

/* ---- Multicast snooping defaults ---- */
uint32_t sal_custom_igmp_set_to_default(uint32_t vid);
uint32_t sal_custom_mld_set_to_default(uint32_t vid);

#ifdef __cplusplus
}
#endif

#endif
