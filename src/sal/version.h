// Reading a version text "M1.M2.M3-cC1.C2.C3" into its six numbers.
#ifndef CUSTOM_SAL_VERSION_H
#define CUSTOM_SAL_VERSION_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace custom::version {

// The longest version text the comparisons accept; they work on 256-byte copies.
constexpr size_t kMaxText = 255;

// M1, M2, M3 (the main version), then C1, C2, C3 (the capver), in text order.
struct Numbers {
    int32_t n[6];
};
constexpr size_t kC1 = 3;
constexpr size_t kC2 = 4;

namespace detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One decimal conversion at `pos`: blanks, an optional sign, at least one digit.
// A number outside the signed 32-bit range makes the text invalid.
inline bool read_number(std::string_view s, size_t &pos, int32_t &out)
{
    while (pos < s.size() && is_blank(s[pos]))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
        negative = s[pos++] == '-';
    if (pos >= s.size() || !is_digit(s[pos]))
        return false;
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
    int64_t value = 0;
    for (; pos < s.size() && is_digit(s[pos]); ++pos) {
        value = value * 10 + (s[pos] - '0');
        if (value > limit)
            return false;
    }
    out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

inline bool read_literal(std::string_view s, size_t &pos, std::string_view lit)
{
    for (char c : lit) {
        if (pos >= s.size() || s[pos] != c)
            return false;
        ++pos;
    }
    return true;
}

} // namespace detail

// Scans `text` as the format "%d.%d.%d-c%d.%d.%d" applied from its first decimal
// digit: everything before that digit is skipped, blanks and a sign may precede a
// number but never a separator, and whatever follows the sixth number is ignored.
// True when all six numbers were read; `out` is then filled.
inline bool scan(std::string_view text, Numbers &out)
{
    size_t pos = 0;
    while (pos < text.size() && !detail::is_digit(text[pos]))
        ++pos;
    if (pos == text.size())
        return false;

    // Separator in front of each number after the first.
    static constexpr std::string_view kSeparators[6] = {"", ".", ".", "-c", ".", "."};
    Numbers read{};
    for (size_t i = 0; i < 6; ++i) {
        if (!detail::read_literal(text, pos, kSeparators[i]) || !detail::read_number(text, pos, read.n[i]))
            return false;
    }
    out = read;
    return true;
}

} // namespace custom::version

#endif
