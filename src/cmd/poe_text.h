// The PoE texts shown to the user and written to the running configuration, by coded value.
// Tables of fixed-width texts rather than of pointers: nothing to relocate at load time.
#ifndef CUSTOM_CMD_POE_TEXT_H
#define CUSTOM_CMD_POE_TEXT_H

#include <cstddef>
#include <cstdint>

namespace custom::cmd::poe {

// By the status the driver reports.
inline constexpr char kStatusNames[][17] = {
    "Disabled", "Searching", "Delivering", "Test Mode", "Fault", "Others Fault", "Requesting Power", "Applying",
};

// By the record's priority: 0 low .. 3 critical.
inline constexpr char kPriorityNames[][9] = {"Low", "Medium", "High", "Critical"};

// The priority words of the commands and the running configuration.
inline constexpr char kPriorityWords[][9] = {"low", "medium", "high", "critical"};

// By the record's power-limit mode.
inline constexpr char kLimitTypeNames[][13] = {"Auto Class", "Auto-class", "User Defined"};

inline constexpr const char kUnknownName[] = "Unknow";

// The text of a coded value; a value past the end of its table is unknown.
template <size_t N, size_t Width>
const char *name_of(const char (&table)[N][Width], uint32_t value)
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
