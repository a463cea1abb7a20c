// PoE driver requests and the system functions above them.
//
// Every request starts from an all-zero record and fills only its own fields; ports and
// 8-bit values are cut to their low 8 bits, 16-bit values to their low 16 bits. A setting
// that the switch keeps reaches the PoE record only after the driver accepted it.
#include <cstring>

#include "custom/cfg.h"
#include "custom/host.h"
#include "custom/sal.h"
#include "sal/request.h"

namespace {

using custom::sal::Query;
using custom::sal::query;
using custom::sal::blank_request;
using custom::sal::FieldRequest;
using custom::sal::send_field;

// Keeps the remainder modulo 256: 0x123 becomes 0x23, and 256 becomes 0.
uint8_t low8(uint32_t v) { return static_cast<uint8_t>(v); }
// Keeps the remainder modulo 65536: 70000 becomes 4464.
uint16_t low16(uint32_t v) { return static_cast<uint16_t>(v); }

// Starting point of the per-port settings. The port is cut here, so callers may pass it whole or
// already cut with the same result.
drv_req_t port_request(uint32_t lport)
{
    drv_req_t req = blank_request();
    req.poePort = low8(lport);
    return req;
}

// A per-port setting: its request with the field that carries the value, and the record
// setter that keeps it (none for settings the switch does not keep).
struct PortSetting {
    // Command and target member together; the uint8_t type limits this table to settings whose
    // value is an 8-bit field.
    FieldRequest<uint8_t> request;
    // write_through calls this without testing it, so an entry with nullptr may only be used with
    // send.
    uint32_t (*keep)(uint32_t lport, uint32_t value);
};

// The driver command and the record setter are joined here once, so the driver-only function and
// the write-through function of a setting cannot drift apart.
constexpr PortSetting kPriority = {{DRV_POE_PORT_PRIORITY_SET, &drv_req_t::poePriority}, cfg_kv_poe_priority_set};
constexpr PortSetting kMaxPower = {{DRV_POE_PORT_MAXPOWER_SET, &drv_req_t::poeMaxPower}, cfg_kv_poe_limit_set};
// What the driver takes as the threshold type is kept in the record as the class setting.
constexpr PortSetting kThresholdType = {{DRV_POE_PORT_TH_TYPE_SET, &drv_req_t::poeThresholdType},
                                        cfg_kv_poe_class_set};
// Has no record setter, so both public functions for this setting end in send and the value lives
// in the driver only.
constexpr PortSetting kClassificationType = {
    {DRV_POE_PORT_CLASSIFICATION_SET, &drv_req_t::poeClassificationType}, nullptr};
// The record keeps this value as the port's admin state.
constexpr PortSetting kPseEnable = {{DRV_POE_PORT_PSE_ENABLE_SET, &drv_req_t::poePseEnable},
                                    cfg_kv_poe_adminstate_set};
// The value travels in poeSelector, the member that kPowerManagementQuery uses as its key. A reset
// is not kept in the record, hence the nullptr.
constexpr PortSetting kPortReset = {{DRV_POE_PORT_RESET_SET, &drv_req_t::poeSelector}, nullptr};

// Driver half of a setting: builds the port request, lets send_field add the value and returns the
// driver's result. The record is not touched, which is why entries without a keep function can
// come through here.
uint32_t send(const PortSetting &s, uint32_t lport, uint32_t value)
{
    return send_field(s.request, port_request(lport), value);
}

// Needs an entry whose keep is set. The result is the driver's code when it refuses, otherwise
// that of the record setter; a record failure does not take the driver's setting back.
uint32_t write_through(const PortSetting &s, uint32_t lport, uint32_t value)
{
    uint32_t rc = send(s, lport, value);
    if (rc != CUSTOM_OK)
        return rc;
    // The record gets the same low bits as the driver, so the two agree: port 0x105 with value
    // 0x102 is kept as port 5, value 2.
    return s.keep(low8(lport), low8(value));
}

// The queries: what each one asks and the fields of its answer, in the order of the
// function's output arguments.
constexpr Query kStatusQuery = {DRV_POE_PORT_STATUS_GET, DRV_FIELD(poePort), 6,
                                {DRV_FIELD(poeStatus), DRV_FIELD(poeStatusInfo1), DRV_FIELD(poeStatusInfo2),
                                 DRV_FIELD(poeClass), DRV_FIELD(poeStatusInfo3), DRV_FIELD(poeStatusInfo4)}};
// Layout of an entry: command, key member, number of answer fields, then the fields. The number
// must match both the list and the pointers handed to query, here four. NO_FIELD marks a question
// about the whole system, with no key to fill in.
constexpr Query kAllocatedQuery = {DRV_POE_TOTAL_ALLOCATED_GET, custom::sal::NO_FIELD, 4,
                                   {DRV_FIELD(poeAllocated), DRV_FIELD(poeAllocatedInfo1), DRV_FIELD(poeSource),
                                    DRV_FIELD(poeAllocatedInfo2)}};
// poeSelector appears twice: it carries the question's key to the driver and is also the first
// field read back from the answer.
constexpr Query kPowerManagementQuery = {DRV_POE_POWER_MANAGEMENT_GET, DRV_FIELD(poeSelector), 5,
                                         {DRV_FIELD(poeSelector), DRV_FIELD(poeBudget), DRV_FIELD(poeBudgetAux),
                                          DRV_FIELD(poePmInfo1), DRV_FIELD(poePmInfo2)}};
// Classification type, maximum power and priority are read from the same members that the matching
// set requests fill.
constexpr Query kExtConfigQuery = {DRV_POE_PORT_EXT_CONFIG_GET, DRV_FIELD(poePort), 5,
                                   {DRV_FIELD(poeExtInfo1), DRV_FIELD(poeClassificationType), DRV_FIELD(poeMaxPower),
                                    DRV_FIELD(poePriority), DRV_FIELD(poeExtInfo2)}};
// Shares poeClassificationType with the query above, but under another command and with its own
// info members, so the two answers are not interchangeable.
constexpr Query kConfigQuery = {DRV_POE_PORT_CONFIG_QUERY_GET, DRV_FIELD(poePort), 6,
                                {DRV_FIELD(poeCfgInfo1), DRV_FIELD(poeCfgInfo2), DRV_FIELD(poeCfgInfo3),
                                 DRV_FIELD(poeClassificationType), DRV_FIELD(poeCfgInfo4), DRV_FIELD(poeCfgInfo5)}};
// The four outputs are 16 bits wide, unlike those of the status query; the pointer types in the
// function's signature must follow the members.
constexpr Query kMeasurementsQuery = {DRV_POE_PORT_MEASUREMENTS_GET, DRV_FIELD(poePort), 4,
                                      {DRV_FIELD(poeVoltage), DRV_FIELD(poeCurrent), DRV_FIELD(poeMeasureInfo),
                                       DRV_FIELD(poePower)}};
// Joins members of the status and measurement queries under a single command. Widths are mixed:
// status and class are 8-bit outputs, the four between them 16-bit.
constexpr Query kPortConfigQuery = {DRV_POE_PORT_CONFIG_GET, DRV_FIELD(poePort), 6,
                                    {DRV_FIELD(poeStatus), DRV_FIELD(poeVoltage), DRV_FIELD(poeCurrent),
                                     DRV_FIELD(poeMeasureInfo), DRV_FIELD(poePower), DRV_FIELD(poeClass)}};
// Budget, auxiliary budget and allocated power in one answer, read from members that the
// power-management and total-allocated queries use too.
constexpr Query kGlobalConfigQuery = {DRV_POE_GLOBAL_CONFIG_GET, custom::sal::NO_FIELD, 3,
                                      {DRV_FIELD(poeBudget), DRV_FIELD(poeBudgetAux), DRV_FIELD(poeAllocated)}};

} // namespace

// ---- Requests ----

CUSTOM_API uint32_t ioctl_poe_port_priority_config_set(uint32_t lport, uint32_t value)
{
    // Reaches the driver only; sal_poe_port_priority_config_set sends the same request and then
    // updates the record.
    return send(kPriority, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_maxpower_config_set(uint32_t lport, uint32_t value)
{
    return send(kMaxPower, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_power_th_type_config_set(uint32_t lport, uint32_t value)
{
    // The value is not checked against known types; one above 255 loses its upper bits.
    return send(kThresholdType, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_classification_type_config_set(uint32_t lport, uint32_t value)
{
    return send(kClassificationType, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_pse_enable_set(uint32_t lport, uint32_t value)
{
    // Leaves the recorded admin state alone, so the record can differ from the driver after this
    // call.
    return send(kPseEnable, lport, value);
}

// Built by hand because send carries a single 8-bit value, while this request needs one 8-bit and
// two 16-bit fields together.
CUSTOM_API uint32_t ioctl_poe_system_power_source_budget_set(uint32_t source, uint32_t budget, uint32_t aux)
{
    drv_req_t req = blank_request();
    req.poeSource = low8(source);
    req.poeBudget = low16(budget);
    req.poeBudgetAux = low16(aux);
    return glue_util_ioctl(DRV_POE_SOURCE_BUDGET_SET, &req);
}

// Applies to the switch as a whole, so no port is filled in and the request starts from the blank
// record instead of port_request.
CUSTOM_API uint32_t ioctl_poe_global_pse_enable_set(uint32_t value)
{
    drv_req_t req = blank_request();
    req.poeGlobalEnable = low8(value);
    return glue_util_ioctl(DRV_POE_GLOBAL_PSE_ENABLE_SET, &req);
}

// Unlike the other sal_ setters for the whole system, it has no ioctl_ function beneath it and
// writes no record: the request is built and sent right here.
CUSTOM_API uint32_t sal_poe_system_class1_tolerance_set(uint32_t value)
{
    drv_req_t req = blank_request();
    req.poeClass1Tolerance = low8(value);
    return glue_util_ioctl(DRV_POE_CLASS1_TOLERANCE_SET, &req);
}

// Also without an ioctl_ function beneath it; it uses send, as kPortReset has nothing to keep.
CUSTOM_API uint32_t sal_poe_port_reset_set(uint32_t lport, uint32_t value)
{
    return send(kPortReset, lport, value);
}

CUSTOM_API uint32_t ioctl_poe_port_status_query_get(uint32_t lport, uint8_t *status, uint8_t *info1, uint8_t *info2,
                                                    uint8_t *poeClass, uint8_t *info3, uint8_t *info4)
{
    // The pointers must stand in the order of the fields in kStatusQuery; swapping two of the same
    // type would still compile and mix up the answers.
    return query(kStatusQuery, lport, status, info1, info2, poeClass, info3, info4);
}

CUSTOM_API uint32_t ioctl_poe_total_power_allocated_query_get(uint16_t *allocated, uint16_t *info1, uint8_t *source,
                                                              uint8_t *info2)
{
    // The 0 only fills the key's place: kAllocatedQuery has NO_FIELD there, so it names no port.
    return query(kAllocatedQuery, 0, allocated, info1, source, info2);
}

CUSTOM_API uint32_t ioctl_poe_system_power_management_query_get(uint8_t *selector, uint16_t *budget, uint16_t *aux,
                                                                uint16_t *info1, uint16_t *info2)
{
    // selector is both input and output: it is read here before the query runs, then receives the
    // answer's selector. The caller must set it first and must not pass null; a value of 2 asks
    // about selector 2.
    return query(kPowerManagementQuery, *selector, selector, budget, aux, info1, info2);
}

CUSTOM_API uint32_t ioctl_poe_port_ext_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *classificationType,
                                                        uint8_t *maxPower, uint8_t *priority, uint8_t *info2)
{
    return query(kExtConfigQuery, lport, info1, classificationType, maxPower, priority, info2);
}

CUSTOM_API uint32_t ioctl_poe_port_config_query_get(uint32_t lport, uint8_t *info1, uint8_t *info2, uint8_t *info3,
                                                    uint8_t *classificationType, uint8_t *info4, uint8_t *info5)
{
    return query(kConfigQuery, lport, info1, info2, info3, classificationType, info4, info5);
}

CUSTOM_API uint32_t ioctl_poe_port_measurements_query_get(uint32_t lport, uint16_t *voltage, uint16_t *current,
                                                          uint16_t *info, uint16_t *power)
{
    // The third pointer receives poeMeasureInfo, which sits between current and power, so the
    // order is not simply voltage, current, power.
    return query(kMeasurementsQuery, lport, voltage, current, info, power);
}

CUSTOM_API uint32_t ioctl_poe_port_config_get(uint32_t lport, uint8_t *status, uint16_t *voltage, uint16_t *current,
                                              uint16_t *info, uint16_t *power, uint8_t *poeClass)
{
    // The class comes last here, whereas the status query returns it fourth.
    return query(kPortConfigQuery, lport, status, voltage, current, info, power, poeClass);
}

CUSTOM_API uint32_t ioctl_poe_global_config_get(uint16_t *budget, uint16_t *aux, uint16_t *allocated)
{
    return query(kGlobalConfigQuery, 0, budget, aux, allocated);
}

// ---- Write-through: the driver first, the PoE record once it accepted ----

CUSTOM_API uint32_t sal_poe_port_priority_config_set(uint32_t lport, uint32_t value)
{
    // The value reaches the record only through write_through, so a refused priority never appears
    // there.
    return write_through(kPriority, lport, value);
}

CUSTOM_API uint32_t sal_poe_port_maxpower_config_set(uint32_t lport, uint32_t value)
{
    // The record setter behind this is the limit setter; the stored limit is the low 8 bits that
    // the driver got.
    return write_through(kMaxPower, lport, value);
}

CUSTOM_API uint32_t sal_poe_power_th_type_config_set(uint32_t lport, uint32_t value)
{
    return write_through(kThresholdType, lport, value);
}

CUSTOM_API uint32_t sal_poe_port_pse_enable_set(uint32_t lport, uint32_t value)
{
    // Also updates the port's admin state in the record, which ioctl_poe_port_pse_enable_set does
    // not.
    return write_through(kPseEnable, lport, value);
}

CUSTOM_API uint32_t sal_poe_system_power_source_budget_set(uint32_t source, uint32_t budget, uint32_t aux)
{
    uint32_t rc = ioctl_poe_system_power_source_budget_set(source, budget, aux);
    if (rc != CUSTOM_OK)
        return rc;
    // Only the budget is kept; source and aux reach the driver alone. The same cut is applied as
    // in the request, so a budget of 70000 is both sent and kept as 4464.
    return cfg_kv_poe_powerbudget_set(low16(budget));
}

CUSTOM_API uint32_t sal_poe_global_pse_enable_set(uint32_t value)
{
    // Global twin of the per-port path, written out because PortSetting's keep function needs a
    // port.
    uint32_t rc = ioctl_poe_global_pse_enable_set(value);
    if (rc != CUSTOM_OK)
        return rc;
    return cfg_kv_poe_globaladmin_set(low8(value));
}

// Writes the record only and sends nothing to the driver, unlike the setters above. The five
// values go in with one call, the budget cut to 16 bits and the others to 8.
CUSTOM_API uint32_t sal_poe_config_init(uint32_t budget, uint32_t classMode, uint32_t limit, uint32_t priority,
                                        uint32_t adminState)
{
    return cfg_kv_poe_config_set(low16(budget), low8(classMode), low8(limit), low8(priority), low8(adminState));
}

// ---- Pass-through: the request as it is ----

CUSTOM_API uint32_t sal_poe_port_classification_type_config_set(uint32_t lport, uint32_t value)
{
    // Cutting here as well as in port_request changes nothing, since a value already within 8 bits
    // stays the same.
    return ioctl_poe_port_classification_type_config_set(low8(lport), low8(value));
}

CUSTOM_API uint32_t sal_poe_port_status_query_get(uint32_t lport, uint8_t *status, uint8_t *info1, uint8_t *info2,
                                                  uint8_t *poeClass, uint8_t *info3, uint8_t *info4)
{
    // The port is cut before it becomes the query's key: 0x105 asks about port 5.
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
    // selector is handed on as it is, so it must hold the wanted selector on entry here too.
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
    // A plain relay: the measured values come from the driver and are neither converted nor stored
    // on the way.
    return ioctl_poe_port_measurements_query_get(low8(lport), voltage, current, info, power);
}

CUSTOM_API uint32_t sal_poe_port_config_get(uint32_t lport, uint8_t *status, uint16_t *voltage, uint16_t *current,
                                            uint16_t *info, uint16_t *power, uint8_t *poeClass)
{
    return ioctl_poe_port_config_get(low8(lport), status, voltage, current, info, power, poeClass);
}

CUSTOM_API uint32_t sal_poe_global_config_get(uint16_t *budget, uint16_t *aux, uint16_t *allocated)
{
    // Answers with the driver's current figures, not with the budget kept by
    // sal_poe_system_power_source_budget_set.
    return ioctl_poe_global_config_get(budget, aux, allocated);
}
