// PoE terms shared by the PoE code of every layer, named once: the uplinks, the units of
// power, the port status and the classification switch.
//
// Glossary, where the interface fixes other names for one concept:
//   class mode      how a port's power limit is chosen: class-base (by the class of the
//                   powered device) or user-defined (the port's power limit). The record's
//                   `classMode`, the driver's `poeThresholdType`, "Power Limit Type" in
//                   "show poe", "poe class-mode" on the command line.
//   power limit     a port's own limit: the record's `powerLimit`, the driver's
//                   `poeMaxPower`, "poe limit", "User Powerlimit(W)".
//   admin state     whether a port may deliver power: the record's `adminState`, the
//                   driver's `poePseEnable`, "poe state", "State".
//   power budget    what the switch's power source may deliver in all: the record's
//                   `powerBudget`, the driver's `poeBudget`, "poe power-budget".
//   power status    what a port is doing, as the driver reports it (`poeStatus`): the
//                   kernel's PSE vocabulary (c33 pw_d_status) and two states of our own.
#ifndef CUSTOM_CFG_POE_H
#define CUSTOM_CFG_POE_H

#include <cstdint>

namespace custom::poe {

// The last logical ports of the switch are its uplinks, which carry no PoE: loops over the
// whole switch stop this many ports short of the count.
constexpr uint32_t UPLINKS = 8;

inline bool before_uplinks(uint32_t lport, uint32_t port_count)
{
    return lport + UPLINKS < port_count;
}

// Units of power in the record and the driver: a port's power limit counts 0.2 W steps;
// the budget, the allocated power and a port's power count 0.1 W.
constexpr uint32_t LIMIT_STEPS_PER_WATT = 5;
constexpr uint32_t DECIWATTS_PER_WATT = 10;

inline uint32_t limit_of_watts(uint32_t watts) { return watts * LIMIT_STEPS_PER_WATT; }
inline uint32_t watts_of_limit(uint32_t limit) { return limit / LIMIT_STEPS_PER_WATT; }
inline uint32_t deciwatts_of_watts(uint32_t watts) { return watts * DECIWATTS_PER_WATT; }
inline uint32_t watts_of_deciwatts(uint32_t deciwatts) { return deciwatts / DECIWATTS_PER_WATT; }
inline double watts_with_tenths(uint32_t deciwatts) { return deciwatts / double(DECIWATTS_PER_WATT); }

// A port's voltage counts steps of 64.45 mV.
constexpr double VOLTS_PER_STEP = 64.45 / 1000.0;

// The power status of a port.
enum PowerStatus : uint8_t {
    PW_DISABLED,
    PW_SEARCHING,
    PW_DELIVERING,
    PW_TEST,
    PW_FAULT,
    PW_OTHERFAULT,
    PW_REQUESTING, // waiting for the budget to allow it
    PW_APPLYING,
};

// The driver classifies the powered device (`poeClassificationType`) only when the port's
// limit follows its class.
enum Classification : uint8_t { CLASSIFICATION_OFF = 0, CLASSIFICATION_ON = 1 };

} // namespace custom::poe

#endif
