// The compact date-and-time string made from the host's current-time text.
// Pure functions over the text, kept in a header so they can be exercised on their own.
#ifndef CUSTOM_SAL_APC_TIME_H
#define CUSTOM_SAL_APC_TIME_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "custom/sal.h"

namespace custom::apc {

// The words of the host's time text, in its order: "hh:mm:ss zone Mon dd yyyy".
struct TimeWords {
    std::string_view hour, minute, second, zone, month, day, year;
};

// The next word of text from pos on, as strtok finds it: separators before it are skipped,
// and the one separator that ends it is consumed. An exhausted text gives an empty word.
inline std::string_view next_word(std::string_view text, size_t &pos, std::string_view seps)
{
    while (pos < text.size() && seps.find(text[pos]) != std::string_view::npos)
        ++pos;
    size_t start = pos;
    while (pos < text.size() && seps.find(text[pos]) == std::string_view::npos)
        ++pos;
    std::string_view word(text.data() + start, pos - start);
    if (pos < text.size())
        ++pos;
    return word;
}

// Hour, minute and second end at blanks or colons, the zone and the month at blanks only,
// day and year at blanks or colons again. Runs of separators count as one.
inline TimeWords split_time(std::string_view text)
{
    constexpr std::string_view clock = " :";
    constexpr std::string_view blank = " ";
    size_t pos = 0;
    TimeWords w;
    w.hour = next_word(text, pos, clock);
    w.minute = next_word(text, pos, clock);
    w.second = next_word(text, pos, clock);
    w.zone = next_word(text, pos, blank);
    w.month = next_word(text, pos, blank);
    w.day = next_word(text, pos, clock);
    w.year = next_word(text, pos, clock);
    return w;
}

// 1 to 12 for an abbreviation of the months table, 0 for anything else.
inline unsigned month_number(std::string_view word)
{
    for (unsigned i = 0; i < 12; ++i)
        if (word == months[i])
            return i + 1;
    return 0;
}

// "year-month-day-hour-minute-second" with the words as they stand and the month as a
// number. Missing words stay empty. Writes at most size bytes, terminator included.
inline void compact_time(const char *text, char *out, size_t size)
{
    TimeWords w = split_time(std::string_view(text, strlen(text)));
    auto len = [](std::string_view s) { return static_cast<int>(s.size()); };
    snprintf(out, size, "%.*s-%u-%.*s-%.*s-%.*s-%.*s", len(w.year), w.year.data(), month_number(w.month),
             len(w.day), w.day.data(), len(w.hour), w.hour.data(), len(w.minute), w.minute.data(),
             len(w.second), w.second.data());
}

} // namespace custom::apc

#endif
