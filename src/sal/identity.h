// Pure helpers of the device-identity functions, kept apart so they can be tested alone.
#ifndef CUSTOM_SAL_IDENTITY_H
#define CUSTOM_SAL_IDENTITY_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace custom::identity {

// Takes the twelve digit characters out of a MAC text of six two-character groups
// separated by colons ("00:11:22:AA:BB:CC"), as "%c%c:%c%c:...:%c%c" would: each
// group's two characters are taken as they stand, only the colons are checked, and
// text after the sixth group is ignored. `digits` receives the twelve characters and
// a terminating zero; it is written only when the text has that shape.
inline bool mac_text_digits(std::string_view text, char (&digits)[13])
{
    constexpr size_t kGroups = 6;
    if (text.size() < kGroups * 3 - 1)
        return false;
    char taken[13];
    for (size_t g = 0; g < kGroups; ++g) {
        size_t at = g * 3;
        if (g > 0 && text[at - 1] != ':')
            return false;
        if (text[at] == '\0' || text[at + 1] == '\0')
            return false;
        taken[g * 2] = text[at];
        taken[g * 2 + 1] = text[at + 1];
    }
    taken[12] = '\0';
    for (size_t i = 0; i < sizeof taken; ++i)
        digits[i] = taken[i];
    return true;
}

// The last three bytes of a MAC address as one number, the first of them most significant.
inline uint32_t mac_low24(const uint8_t mac[6])
{
    return uint32_t{mac[3]} << 16 | uint32_t{mac[4]} << 8 | mac[5];
}

// Whether `mac` lies in the block of addresses that starts at the system address
// `sys`: same first three bytes and low24(sys) <= low24(mac) <= low24(sys) + ports - 8.
// The bound is formed without wrapping, so fewer than 8 ports make the block empty.
inline bool in_own_block(const uint8_t mac[6], const uint8_t sys[6], uint32_t ports)
{
    for (size_t i = 0; i < 3; ++i)
        if (mac[i] != sys[i])
            return false;
    uint64_t g = mac_low24(mac);
    uint64_t s = mac_low24(sys);
    return g >= s && g + 8 <= s + ports;
}

} // namespace custom::identity

#endif
