// PoE requests of the driver channel (codes 1030-1038 and 1092-1099), decoded onto the
// simulated controller. Answers of fields the library only passes on:
//   1092 info1 admin state, info2 priority, info3 threshold type, info4 classification type
//   1093 info1 power left in the budget (0.1 W), info2 number of delivering ports
//   1094 the selector echoed, info1 allocated, info2 consumed power (0.1 W)
//   1095 ext1 admin state, ext2 threshold type
//   1096 cfg1 admin state, cfg2 threshold type, cfg3 user limit, cfg4 priority, cfg5 switch-wide admin state
//   1097, 1098 the third measurement is the port's allocation (0.1 W)
#include "poe_controller.h"

namespace simhost::poe {
namespace {

uint32_t apply_setting(uint32_t code, drv_req_t &r)
{
    switch (code) {
    case DRV_POE_PORT_PRIORITY_SET: return set_priority(r.poePort, r.poePriority);
    case DRV_POE_PORT_MAXPOWER_SET: return set_max_power(r.poePort, r.poeMaxPower);
    case DRV_POE_PORT_TH_TYPE_SET: return set_threshold_type(r.poePort, r.poeThresholdType);
    case DRV_POE_PORT_CLASSIFICATION_SET: return set_classification_type(r.poePort, r.poeClassificationType);
    case DRV_POE_PORT_PSE_ENABLE_SET: return set_pse_enable(r.poePort, r.poePseEnable);
    case DRV_POE_SOURCE_BUDGET_SET: return set_source_budget(r.poeSource, r.poeBudget, r.poeBudgetAux);
    case DRV_POE_GLOBAL_PSE_ENABLE_SET: return set_global_enable(r.poeGlobalEnable);
    case DRV_POE_CLASS1_TOLERANCE_SET: return set_class1_tolerance(r.poeClass1Tolerance);
    case DRV_POE_PORT_RESET_SET: return reset_port(r.poePort, r.poeSelector);
    default: return E_NOT_SUPPORTED;
    }
}

void answer_port(uint32_t code, drv_req_t &r, const Port &p, const System &s)
{
    switch (code) {
    case DRV_POE_PORT_STATUS_GET:
        r.poeStatus = p.status;
        r.poeStatusInfo1 = p.pseEnable;
        r.poeStatusInfo2 = p.priority;
        r.poeClass = p.detectedClass;
        r.poeStatusInfo3 = p.thresholdType;
        r.poeStatusInfo4 = p.classificationType;
        break;
    case DRV_POE_PORT_EXT_CONFIG_GET:
        r.poeExtInfo1 = p.pseEnable;
        r.poeClassificationType = p.classificationType;
        r.poeMaxPower = p.maxPower;
        r.poePriority = p.priority;
        r.poeExtInfo2 = p.thresholdType;
        break;
    case DRV_POE_PORT_CONFIG_QUERY_GET:
        r.poeCfgInfo1 = p.pseEnable;
        r.poeCfgInfo2 = p.thresholdType;
        r.poeCfgInfo3 = p.maxPower;
        r.poeClassificationType = p.classificationType;
        r.poeCfgInfo4 = p.priority;
        r.poeCfgInfo5 = s.globalEnable;
        break;
    case DRV_POE_PORT_CONFIG_GET:
        r.poeStatus = p.status;
        r.poeClass = p.detectedClass;
        [[fallthrough]];
    case DRV_POE_PORT_MEASUREMENTS_GET:
        r.poeVoltage = p.voltage;
        r.poeCurrent = p.current;
        r.poeMeasureInfo = p.allocated;
        r.poePower = p.power;
        break;
    }
}

void answer_system(uint32_t code, drv_req_t &r, const System &s)
{
    switch (code) {
    case DRV_POE_TOTAL_ALLOCATED_GET:
        r.poeAllocated = s.allocated;
        r.poeAllocatedInfo1 = static_cast<uint16_t>(s.budget > s.allocated ? s.budget - s.allocated : 0);
        r.poeSource = s.source;
        r.poeAllocatedInfo2 = s.delivering;
        break;
    case DRV_POE_POWER_MANAGEMENT_GET:
        r.poeBudget = s.budget;
        r.poeBudgetAux = s.aux;
        r.poePmInfo1 = s.allocated;
        r.poePmInfo2 = s.consumed;
        break;
    case DRV_POE_GLOBAL_CONFIG_GET:
        r.poeBudget = s.budget;
        r.poeBudgetAux = s.aux;
        r.poeAllocated = s.allocated;
        break;
    }
}

bool is_port_query(uint32_t code)
{
    return code == DRV_POE_PORT_STATUS_GET || (code >= DRV_POE_PORT_EXT_CONFIG_GET && code <= DRV_POE_PORT_CONFIG_GET);
}

bool claims(uint32_t code)
{
    return (code >= DRV_POE_PORT_PRIORITY_SET && code <= DRV_POE_PORT_RESET_SET) ||
           (code >= DRV_POE_PORT_STATUS_GET && code <= DRV_POE_GLOBAL_CONFIG_GET);
}

uint32_t request(uint32_t code, drv_req_t *r)
{
    if (code <= DRV_POE_PORT_RESET_SET)
        return apply_setting(code, *r);
    System s = system();
    if (!is_port_query(code)) {
        answer_system(code, *r, s);
        return 0;
    }
    if (r->poePort >= kChannels)
        return E_INVALID;
    answer_port(code, *r, port(r->poePort), s);
    return 0;
}

constexpr DeviceModel kDevice = {"poe_controller", claims, request, reset};

} // namespace

const DeviceModel &device() { return kDevice; }

} // namespace simhost::poe
