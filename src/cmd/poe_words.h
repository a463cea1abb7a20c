// The keyword choices of the PoE rows and how the handlers decode them. The host hands a
// handler the chosen keyword as typed, which may be shortened to a unique prefix, so a
// handler looks at its first letter only. The choices are spelled here, for the command
// table, beside their decoders; the checks hold the two together.
#ifndef CUSTOM_CMD_POE_WORDS_H
#define CUSTOM_CMD_POE_WORDS_H

#include <string_view>

#include "custom/cfg.h"

#define POE_STATE_CHOICES "(enabled|disabled)"
#define POE_PRIORITY_CHOICES "(critical|high|medium|low)"
#define POE_CLASS_MODE_CHOICES "(user-defined|class-base)"

namespace custom::cmd::poe {

// True when the alternatives of a "(a|b|c)" choice begin with the given letters, in order,
// and no two alternatives begin alike.
constexpr bool begin_with(std::string_view choices, std::string_view letters)
{
    size_t n = 0;
    for (size_t i = 1; i < choices.size(); ++i) {
        if (choices[i - 1] != '(' && choices[i - 1] != '|')
            continue;
        if (n == letters.size() || choices[i] != letters[n] || letters.substr(0, n).find(letters[n]) != letters.npos)
            return false;
        ++n;
    }
    return n == letters.size();
}

// "poe state": 1 enabled, 0 disabled.
inline uint32_t decode_state(const char *word)
{
    return word[0] == 'e' ? 1 : 0;
}
static_assert(begin_with(POE_STATE_CHOICES, "ed"));

inline uint32_t decode_priority(const char *word)
{
    switch (word[0]) {
    case 'c': return POE_PRIORITY_CRITICAL;
    case 'h': return POE_PRIORITY_HIGH;
    case 'm': return POE_PRIORITY_MEDIUM;
    default: return POE_PRIORITY_LOW;
    }
}
static_assert(begin_with(POE_PRIORITY_CHOICES, "chml"));

inline uint32_t decode_class_mode(const char *word)
{
    return word[0] == 'c' ? POE_CLASS_MODE_CLASS_BASE : POE_CLASS_MODE_USER_DEFINED;
}
static_assert(begin_with(POE_CLASS_MODE_CHOICES, "uc"));

} // namespace custom::cmd::poe

#endif
