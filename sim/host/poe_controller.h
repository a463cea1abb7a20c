// The simulated PoE controller: a 48-port power-sourcing equipment (PSE) behind the
// driver channel, with powered devices (PDs) that tests and the simulator attach.
//
// Power figures use the driver's units: budgets, allocations and power in 0.1 W, the
// user power limit in 0.2 W, voltage in 64.45 mV steps, current in mA.
//
// The controller keeps per channel an admin state, priority, power-limit mode
// ("threshold type": 1 class-base, 2 user-defined), classification type and user limit.
// Its channel space has 64 entries like the PoE record; only channels 0 to 47 are wired
// to ports, so settings for 48 to 63 are kept but nothing is ever attached or powered.
//
// Port state follows from the settings and the attached devices at every query:
//   Disabled          the switch or the port has PoE turned off
//   Searching         enabled, no powered device attached
//   Fault             the device draws more than the port may allocate (over-current)
//   Requesting Power  detected and classified but shed because the budget is exhausted
//   Delivering        powered
// Allocation is the class power (class-base) or the user limit (user-defined). When the
// allocations exceed the active source's budget, the lowest-priority ports stop delivering
// first; between equal priorities the highest port number goes first.
#ifndef SIMHOST_POE_CONTROLLER_H
#define SIMHOST_POE_CONTROLLER_H

#include <cstdint>

#include "simhost.h"

namespace simhost::poe {

constexpr uint32_t kPorts = 48;     // channels wired to a port
constexpr uint32_t kChannels = 64;  // channels the controller accepts settings for
constexpr uint32_t kSources = 4;    // power sources, each with a budget
constexpr uint8_t kMaxClass = 4;    // IEEE 802.3at classes 0 to 4
constexpr uint16_t kMaxBudget = 7400;   // 740 W, what a source can supply
constexpr uint16_t kFactoryBudget = 4100;
constexpr uint16_t kFactoryAux = 60;
constexpr uint8_t kMaxLimit = 155;  // 31 W in 0.2 W

// Status codes as the driver reports them.
enum Status : uint8_t {
    Disabled = 0,
    Searching = 1,
    Delivering = 2,
    TestMode = 3,
    Fault = 4,
    OthersFault = 5,
    RequestingPower = 6,
    Applying = 7,
};

// What the controller holds for a channel.
struct Channel {
    // Settings.
    uint8_t pseEnable;          // 1 on, 0 off
    uint8_t priority;           // 0 low .. 3 critical
    uint8_t thresholdType;      // 1 class-base, 2 user-defined
    uint8_t classificationType; // 1 with class-base, 0 with user-defined
    uint8_t maxPower;           // user limit, 0.2 W
    uint32_t resets;            // port reset requests seen
    uint8_t lastResetValue;
    // The attached device.
    bool attached;
    uint8_t pdClass;
    double pdWatts;
};

// A channel as a query finds it: what the controller holds and the live state that follows.
struct Port : Channel {
    Status status;
    uint8_t detectedClass;      // the device's class once classified, else 0
    uint16_t allocated;         // 0.1 W
    uint16_t voltage;           // 64.45 mV
    uint16_t current;           // mA
    uint16_t power;             // 0.1 W
};

struct System {
    uint8_t globalEnable;
    uint8_t source;             // the active power source
    uint16_t budget;            // the active source's budget, 0.1 W
    uint16_t aux;               // its second budget value
    uint16_t allocated;         // sum over delivering ports, 0.1 W
    uint16_t consumed;          // sum of measured power, 0.1 W
    uint8_t delivering;         // number of delivering ports
    uint8_t class1Tolerance;
};

// ---- Powered devices (tests, simulator) ----
// False for a port of 48 or more, a class above 4 or a draw outside 0 to 100 W.
bool attach(uint32_t port, uint8_t pdClass, double watts);
bool detach(uint32_t port);                 // false when nothing was attached
bool set_draw(uint32_t port, double watts); // the attached device draws more or less

// ---- Power sources ----
bool set_active_source(uint8_t source);     // false for a source of 4 or more
uint16_t source_budget(uint8_t source);

// ---- Inspection ----
Port port(uint32_t channel);                // channel 64 or more: all zero
System system();
// Power a class-base port allocates for a class, 0.1 W.
uint16_t class_power(uint8_t pdClass);

// ---- Settings, as the driver requests apply them; 0 or E_INVALID ----
uint32_t set_pse_enable(uint32_t channel, uint8_t value);
uint32_t set_priority(uint32_t channel, uint8_t value);
uint32_t set_max_power(uint32_t channel, uint8_t value);
uint32_t set_threshold_type(uint32_t channel, uint8_t value);
uint32_t set_classification_type(uint32_t channel, uint8_t value);
uint32_t set_source_budget(uint8_t source, uint16_t budget, uint16_t aux);
uint32_t set_global_enable(uint8_t value);
uint32_t set_class1_tolerance(uint8_t value);
uint32_t reset_port(uint32_t channel, uint8_t value);

// Factory state: every port enabled, low priority, class-base, 31 W limit, no devices,
// source 0 active, every source at 410 W.
void reset();

// The request decoder that puts this controller behind glue_util_ioctl.
const DeviceModel &device();

} // namespace simhost::poe

#endif
