/* Configuration layer: records of the host's store and their accessors. */
#ifndef CUSTOM_CFG_H
#define CUSTOM_CFG_H

#include "custom/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* PoE record (store record 33), 900 bytes, native byte order. */
#define CFG_POE_ENTRIES 64

enum poe_class_mode { POE_CLASS_MODE_CLASS_BASE = 1, POE_CLASS_MODE_USER_DEFINED = 2 };
enum poe_priority { POE_PRIORITY_LOW, POE_PRIORITY_MEDIUM, POE_PRIORITY_HIGH, POE_PRIORITY_CRITICAL };

/* Values that the running configuration leaves out. */
enum poe_defaults {
    POE_DEFAULT_BUDGET = 4100,      /* 0.1 W */
    POE_DEFAULT_CLASS_MODE = POE_CLASS_MODE_CLASS_BASE,
    POE_DEFAULT_LIMIT = 155,        /* 0.2 W */
    POE_DEFAULT_PRIORITY = POE_PRIORITY_LOW,
    POE_DEFAULT_ADMIN_STATE = 1
};

typedef struct cfg_poe_record {
    uint16_t powerBudget;                   /* 0.1 W */
    uint16_t reserved;
    uint32_t classMode[CFG_POE_ENTRIES];
    uint32_t adminState[CFG_POE_ENTRIES];
    uint32_t priority[CFG_POE_ENTRIES];
    uint16_t powerLimit[CFG_POE_ENTRIES];   /* 0.2 W */
} cfg_poe_record_t;

CUSTOM_CHECK_SIZE(cfg_poe_record_t, 900);
CUSTOM_CHECK_OFFSET(cfg_poe_record_t, powerBudget, 0);
CUSTOM_CHECK_OFFSET(cfg_poe_record_t, classMode, 4);
CUSTOM_CHECK_OFFSET(cfg_poe_record_t, adminState, 260);
CUSTOM_CHECK_OFFSET(cfg_poe_record_t, priority, 516);
CUSTOM_CHECK_OFFSET(cfg_poe_record_t, powerLimit, 772);

uint32_t cfg_kv_poe_config_get(void *out);
uint32_t cfg_kv_poe_config_set(uint32_t budget, uint32_t classMode, uint32_t limit, uint32_t priority,
                               uint32_t adminState);
uint32_t cfg_kv_poe_powerbudget_get(uint32_t *out);
uint32_t cfg_kv_poe_powerbudget_set(uint32_t budget);
uint32_t cfg_kv_poe_class_set(uint32_t lport, uint32_t value);
uint32_t cfg_kv_poe_class_get(uint32_t lport, uint8_t *out);
uint32_t cfg_kv_poe_limit_set(uint32_t lport, uint32_t value);
uint32_t cfg_kv_poe_limit_get(uint32_t lport, uint8_t *out);
uint32_t cfg_kv_poe_priority_set(uint32_t lport, uint32_t value);
uint32_t cfg_kv_poe_priority_get(uint32_t lport, uint8_t *out);
uint32_t cfg_kv_poe_adminstate_set(uint32_t lport, uint32_t value);
uint32_t cfg_kv_poe_adminstate_get(uint32_t lport, uint8_t *out);
uint32_t cfg_kv_poe_globaladmin_set(uint32_t value);

/* Banner record (store record 34). */
#define CFG_MOTD_SIZE 256

typedef struct cfg_motd_record {
    char motd[CFG_MOTD_SIZE];
} cfg_motd_record_t;
CUSTOM_CHECK_SIZE(cfg_motd_record_t, 256);

/* text: at most 255 characters are kept; one holding a double quote or a control character
 * (below 0x20, or 0x7f) is refused with CUSTOM_E_FAIL, as it would break its line of the
 * running configuration. out: CFG_MOTD_SIZE bytes. */
uint32_t cfg_kv_motd_set(const char *text);
uint32_t cfg_kv_motd_get(char *out);

/* Example record (store record 25): word 0 global flag, word 1 + p the flag of port p. */
typedef struct cfg_custom_record {
    uint32_t enableExample;
    uint32_t portEnableExample[CUSTOM_MAX_LPORTS];
} cfg_custom_record_t;
CUSTOM_CHECK_OFFSET(cfg_custom_record_t, portEnableExample, 4);

uint32_t cfg_custom_enableExample_set(uint32_t flag);
uint32_t cfg_custom_enableExample_get(uint32_t *out);
uint32_t cfg_custom_portEnableExample_set(uint32_t lport, uint32_t flag);
uint32_t cfg_custom_portEnableExample_get(uint32_t lport, uint32_t *out);
uint32_t cfg_custom_init(void);

#ifdef __cplusplus
}
#endif

#endif
