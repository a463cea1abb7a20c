// The four per-port fields of the PoE record: the accessors that own each one, the system
// function that writes it through after its driver request, and the entry itself.
#ifndef TESTS_POE_FIELDS_H
#define TESTS_POE_FIELDS_H

#include "custom/cfg.h"
#include "custom/sal.h"

struct PoeField {
    const char *name; // the record's field
    uint32_t (*set)(uint32_t lport, uint32_t value);
    uint32_t (*get)(uint32_t lport, uint8_t *value);
    uint32_t (*sal_set)(uint32_t lport, uint32_t value);
    uint32_t code; // of the driver request sal_set sends
    void (*poke)(cfg_poe_record_t &rec, uint32_t lport, uint32_t value); // the entry written directly
    uint32_t (*kept)(const cfg_poe_record_t &rec, uint32_t lport);       // and read back
};

inline const PoeField kClassMode = {
    "classMode", cfg_kv_poe_class_set, cfg_kv_poe_class_get, sal_poe_power_th_type_config_set, 1032,
    [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.classMode[p] = v; },
    [](const cfg_poe_record_t &r, uint32_t p) { return r.classMode[p]; }};
inline const PoeField kPowerLimit = {
    "powerLimit", cfg_kv_poe_limit_set, cfg_kv_poe_limit_get, sal_poe_port_maxpower_config_set, 1031,
    [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.powerLimit[p] = static_cast<uint16_t>(v); },
    [](const cfg_poe_record_t &r, uint32_t p) { return uint32_t{r.powerLimit[p]}; }};
inline const PoeField kPriority = {
    "priority", cfg_kv_poe_priority_set, cfg_kv_poe_priority_get, sal_poe_port_priority_config_set, 1030,
    [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.priority[p] = v; },
    [](const cfg_poe_record_t &r, uint32_t p) { return r.priority[p]; }};
inline const PoeField kAdminState = {
    "adminState", cfg_kv_poe_adminstate_set, cfg_kv_poe_adminstate_get, sal_poe_port_pse_enable_set, 1034,
    [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.adminState[p] = v; },
    [](const cfg_poe_record_t &r, uint32_t p) { return r.adminState[p]; }};

inline const PoeField kPoeFields[] = {kClassMode, kPowerLimit, kPriority, kAdminState};

#endif
