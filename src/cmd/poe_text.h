// The PoE texts shown to the user and written to the running configuration, by coded value.
#ifndef CUSTOM_CMD_POE_TEXT_H
#define CUSTOM_CMD_POE_TEXT_H

#include <cstddef>
#include <cstdint>

namespace custom::cmd::poe {

// By the status the driver reports.
inline constexpr const char *kStatusNames[] = {
    "Disabled", "Searching", "Delivering", "Test Mode", "Fault", "Others Fault", "Requesting Power", "Applying",
};

// By the record's priority: 0 low .. 3 critical.
inline constexpr const char *kPriorityNames[] = {"Low", "Medium", "High", "Critical"};

// The priority words of the commands and the running configuration.
inline constexpr const char *kPriorityWords[] = {"low", "medium", "high", "critical"};

// By the record's power-limit mode.
inline constexpr const char *kLimitTypeNames[] = {"Auto Class", "Auto-class", "User Defined"};

inline constexpr const char kUnknownName[] = "Unknow";

// The text of a coded value; a value past the end of its table is unknown.
template <size_t N>
const char *name_of(const char *const (&table)[N], uint32_t value)
{
    return value < N ? table[value] : kUnknownName;
}

// Whether a stored priority has a name at all.
inline bool known_priority(uint32_t value)
{
    return value < sizeof kPriorityWords / sizeof kPriorityWords[0];
}

} // namespace custom::cmd::poe

#endif
