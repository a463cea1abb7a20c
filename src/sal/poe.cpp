// PoE driver requests and the system functions above them.
//
// Every request starts from an all-zero record and fills only its own fields; ports and
// 8-bit values are cut to their low 8 bits, 16-bit values to their low 16 bits. A setting
// that the switch keeps reaches the PoE record only after the driver accepted it.
#include <cstring>

#include "custom/cfg.h"
#include "custom/host.h"
#include "custom/sal.h"

namespace {

uint8_t low8(uint32_t v) { return static_cast<uint8_t>(v); }
uint16_t low16(uint32_t v) { return static_cast<uint16_t>(v); }

drv_req_t blank_request()
{
    drv_req_t req;
    memset(&req, 0, sizeof req);
    return req;
}

drv_req_t port_request(uint32_t lport)
{
    drv_req_t req = blank_request();
    req.poePort = low8(lport);
    return req;
}

// A per-port setting: its request, the field that carries the value and the record
// setter that keeps it (none for settings the switch does not keep).
struct PortSetting {
    uint32_t code;
    uint8_t drv_req_t::*field;
    uint32_t (*keep)(uint32_t lport, uint32_t value);
};

constexpr PortSetting kPriority = {DRV_POE_PORT_PRIORITY_SET, &drv_req_t::poePriority, cfg_kv_poe_priority_set};
constexpr PortSetting kMaxPower = {DRV_POE_PORT_MAXPOWER_SET, &drv_req_t::poeMaxPower, cfg_kv_poe_limit_set};
constexpr PortSetting kThresholdType = {DRV_POE_PORT_TH_TYPE_SET, &drv_req_t::poeThresholdType,
                                        cfg_kv_poe_class_set};
constexpr PortSetting kClassificationType = {DRV_POE_PORT_CLASSIFICATION_SET, &drv_req_t::poeClassificationType,
                                             nullptr};
constexpr PortSetting kPseEnable = {DRV_POE_PORT_PSE_ENABLE_SET, &drv_req_t::poePseEnable,
                                    cfg_kv_poe_adminstate_set};
constexpr PortSetting kPortReset = {DRV_POE_PORT_RESET_SET, &drv_req_t::poeSelector, nullptr};

uint32_t send(const PortSetting &s, uint32_t lport, uint32_t value)
{
    drv_req_t req = port_request(lport);
    req.*s.field = low8(value);
    return glue_util_ioctl(s.code, &req);
}

uint32_t write_through(const PortSetting &s, uint32_t lport, uint32_t value)
{
    uint32_t rc = send(s, lport, value);
    if (rc != CUSTOM_OK)
        return rc;
    return s.keep(low8(lport), low8(value));
}

// Sends a query and, only when the driver answered, hands the answer to `read`.
template <typename Read>
uint32_t query(uint32_t code, drv_req_t req, Read &&read)
{
    uint32_t rc = glue_util_ioctl(code, &req);
    if (rc == CUSTOM_OK)
        read(req);
    return rc;
}

} // namespace

// ---- Requests ----

CUSTOM_API uint32_t ioctl_poe_port_priority_config_set(uint32_t lport, uint32_t value)
{
    return send(kPriority, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_maxpower_config_set(uint32_t lport, uint32_t value)
{
    return send(kMaxPower, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_power_th_type_config_set(uint32_t lport, uint32_t value)
{
    return send(kThresholdType, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_classification_type_config_set(uint32_t lport, uint32_t value)
{
    return send(kClassificationType, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_pse_enable_set(uint32_t lport, uint32_t value)
{
    return send(kPseEnable, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_system_power_source_budget_set(uint32_t source, uint32_t budget, uint32_t aux)
{
    drv_req_t req = blank_request();
    req.poeSource = low8(source);
    req.poeBudget = low16(budget);
    req.poeBudgetAux = low16(aux);
    return glue_util_ioctl(DRV_POE_SOURCE_BUDGET_SET, &req);
}

CUSTOM_API uint32_t ioctl_poe_global_pse_enable_set(uint32_t value)
{
    drv_req_t req = blank_request();
    req.poeGlobalEnable = low8(value);
    return glue_util_ioctl(DRV_POE_GLOBAL_PSE_ENABLE_SET, &req);
}

CUSTOM_API uint32_t sal_poe_system_class1_tolerance_set(uint32_t value)
{
    drv_req_t req = blank_request();
    req.poeClass1Tolerance = low8(value);
    return glue_util_ioctl(DRV_POE_CLASS1_TOLERANCE_SET, &req);
}

CUSTOM_API uint32_t sal_poe_port_reset_set(uint32_t lport, uint32_t value)
{
    return send(kPortReset, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_status_query_get(uint32_t lport, uint8_t *status, uint8_t *info1, uint8_t *info2,
                                                    uint8_t *poeClass, uint8_t *info3, uint8_t *info4)
{
    return query(DRV_POE_PORT_STATUS_GET, port_request(lport), [&](const drv_req_t &r) {
        *status = r.poeStatus;
        *info1 = r.poeStatusInfo1;
        *info2 = r.poeStatusInfo2;
        *poeClass = r.poeClass;
        *info3 = r.poeStatusInfo3;
        *info4 = r.poeStatusInfo4;
    });
}

CUSTOM_API uint32_t ioctl_poe_total_power_allocated_query_get(uint16_t *allocated, uint16_t *info1, uint8_t *source,
                                                              uint8_t *info2)
{
    return query(DRV_POE_TOTAL_ALLOCATED_GET, blank_request(), [&](const drv_req_t &r) {
        *allocated = r.poeAllocated;
        *info1 = r.poeAllocatedInfo1;
        *source = r.poeSource;
        *info2 = r.poeAllocatedInfo2;
    });
}

CUSTOM_API uint32_t ioctl_poe_system_power_management_query_get(uint8_t *selector, uint16_t *budget, uint16_t *aux,
                                                                uint16_t *info1, uint16_t *info2)
{
    drv_req_t req = blank_request();
    req.poeSelector = *selector;
    return query(DRV_POE_POWER_MANAGEMENT_GET, req, [&](const drv_req_t &r) {
        *selector = r.poeSelector;
        *budget = r.poeBudget;
        *aux = r.poeBudgetAux;
        *info1 = r.poePmInfo1;
        *info2 = r.poePmInfo2;
    });
}

CUSTOM_API uint32_t ioctl_poe_port_ext_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *classificationType,
                                                        uint8_t *maxPower, uint8_t *priority, uint8_t *info2)
{
    return query(DRV_POE_PORT_EXT_CONFIG_GET, port_request(lport), [&](const drv_req_t &r) {
        *info1 = r.poeExtInfo1;
        *classificationType = r.poeClassificationType;
        *maxPower = r.poeMaxPower;
        *priority = r.poePriority;
        *info2 = r.poeExtInfo2;
    });
}

CUSTOM_API uint32_t ioctl_poe_port_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *info2, uint8_t *info3,
                                                    uint8_t *classificationType, uint8_t *info4, uint8_t *info5)
{
    return query(DRV_POE_PORT_CONFIG_QUERY_GET, port_request(lport), [&](const drv_req_t &r) {
        *info1 = r.poeCfgInfo1;
        *info2 = r.poeCfgInfo2;
        *info3 = r.poeCfgInfo3;
        *classificationType = r.poeClassificationType;
        *info4 = r.poeCfgInfo4;
        *info5 = r.poeCfgInfo5;
    });
}

CUSTOM_API uint32_t ioctl_poe_port_measurements_query_get(uint32_t lport, uint16_t *voltage, uint16_t *current,
                                                          uint16_t *info, uint16_t *power)
{
    return query(DRV_POE_PORT_MEASUREMENTS_GET, port_request(lport), [&](const drv_req_t &r) {
        *voltage = r.poeVoltage;
        *current = r.poeCurrent;
        *info = r.poeMeasureInfo;
        *power = r.poePower;
    });
}

CUSTOM_API uint32_t ioctl_poe_port_config_get(uint32_t lport, uint8_t *status, uint16_t *voltage, uint16_t *current,
                                              uint16_t *info, uint16_t *power, uint8_t *poeClass)
{
    return query(DRV_POE_PORT_CONFIG_GET, port_request(lport), [&](const drv_req_t &r) {
        *status = r.poeStatus;
        *voltage = r.poeVoltage;
        *current = r.poeCurrent;
        *info = r.poeMeasureInfo;
        *power = r.poePower;
        *poeClass = r.poeClass;
    });
}

CUSTOM_API uint32_t ioctl_poe_global_config_get(uint16_t *budget, uint16_t *aux, uint16_t *allocated)
{
    return query(DRV_POE_GLOBAL_CONFIG_GET, blank_request(), [&](const drv_req_t &r) {
        *budget = r.poeBudget;
        *aux = r.poeBudgetAux;
        *allocated = r.poeAllocated;
    });
}

// ---- Write-through: the driver first, the PoE record once it accepted ----

CUSTOM_API uint32_t sal_poe_port_priority_config_set(uint32_t lport, uint32_t value)
{
    return write_through(kPriority, lport, value);
}

CUSTOM_API uint32_t sal_poe_port_maxpower_config_set(uint32_t lport, uint32_t value)
{
    return write_through(kMaxPower, lport, value);
}

CUSTOM_API uint32_t sal_poe_power_th_type_config_set(uint32_t lport, uint32_t value)
{
    return write_through(kThresholdType, lport, value);
}

CUSTOM_API uint32_t sal_poe_port_pse_enable_set(uint32_t lport, uint32_t value)
{
    return write_through(kPseEnable, lport, value);
}

CUSTOM_API uint32_t sal_poe_system_power_source_budget_set(uint32_t source, uint32_t budget, uint32_t aux)
{
    uint32_t rc = ioctl_poe_system_power_source_budget_set(source, budget, aux);
    if (rc != CUSTOM_OK)
        return rc;
    return cfg_kv_poe_powerbudget_set(low16(budget));
}

CUSTOM_API uint32_t sal_poe_global_pse_enable_set(uint32_t value)
{
    uint32_t rc = ioctl_poe_global_pse_enable_set(value);
    if (rc != CUSTOM_OK)
        return rc;
    return cfg_kv_poe_globaladmin_set(low8(value));
}

CUSTOM_API uint32_t sal_poe_config_init(uint32_t budget, uint32_t classMode, uint32_t limit, uint32_t priority,
                                        uint32_t adminState)
{
    return cfg_kv_poe_config_set(low16(budget), low8(classMode), low8(limit), low8(priority), low8(adminState));
}

// ---- Pass-through: the request as it is ----

CUSTOM_API uint32_t sal_poe_port_classification_type_config_set(uint32_t lport, uint32_t value)
{
    return ioctl_poe_port_classification_type_config_set(low8(lport), low8(value));
}

CUSTOM_API uint32_t sal_poe_port_status_query_get(uint32_t lport, uint8_t *status, uint8_t *info1, uint8_t *info2,
                                                  uint8_t *poeClass, uint8_t *info3, uint8_t *info4)
{
    return ioctl_poe_port_status_query_get(low8(lport), status, info1, info2, poeClass, info3, info4);
}

CUSTOM_API uint32_t sal_poe_total_power_allocated_query_get(uint16_t *allocated, uint16_t *info1, uint8_t *source,
                                                            uint8_t *info2)
{
    return ioctl_poe_total_power_allocated_query_get(allocated, info1, source, info2);
}

CUSTOM_API uint32_t sal_poe_system_power_management_query_get(uint8_t *selector, uint16_t *budget, uint16_t *aux,
                                                              uint16_t *info1, uint16_t *info2)
{
    return ioctl_poe_system_power_management_query_get(selector, budget, aux, info1, info2);
}

CUSTOM_API uint32_t sal_poe_port_ext_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *classificationType,
                                                      uint8_t *maxPower, uint8_t *priority, uint8_t *info2)
{
    return ioctl_poe_port_ext_config_query_get(low8(lport), info1, classificationType, maxPower, priority, info2);
}

CUSTOM_API uint32_t sal_poe_port_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *info2, uint8_t *info3,
                                                  uint8_t *classificationType, uint8_t *info4, uint8_t *info5)
{
    return ioctl_poe_port_config_query_get(low8(lport), info1, info2, info3, classificationType, info4, info5);
}

CUSTOM_API uint32_t sal_poe_port_measurements_query_get(uint32_t lport, uint16_t *voltage, uint16_t *current,
                                                        uint16_t *info, uint16_t *power)
{
    return ioctl_poe_port_measurements_query_get(low8(lport), voltage, current, info, power);
}

CUSTOM_API uint32_t sal_poe_port_config_get(uint32_t lport, uint8_t *status, uint16_t *voltage, uint16_t *current,
                                            uint16_t *info, uint16_t *power, uint8_t *poeClass)
{
    return ioctl_poe_port_config_get(low8(lport), status, voltage, current, info, power, poeClass);
}

CUSTOM_API uint32_t sal_poe_global_config_get(uint16_t *budget, uint16_t *aux, uint16_t *allocated)
{
    return ioctl_poe_global_config_get(budget, aux, allocated);
}
