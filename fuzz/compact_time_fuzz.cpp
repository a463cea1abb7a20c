// The compact time: whatever time text the host hands over, the result fits the caller's
// buffer, is terminated, and carries a month number from 0 to 12 after the year word.
#include "custom/sal.h"
#include "fuzz.h"
#include "host_stubs.h"
#include "sal/apc_time.h"

namespace {

constexpr size_t kOut = 80; // the host's time-text size; the result is never longer

void exported(std::string_view text)
{
    fuzz::host_text.assign(text);
    std::vector<char> out(kOut, '\x7f');
    FUZZ_REQUIRE(sal_korvo_curtimestr_get(out.data()) == 0);
    FUZZ_REQUIRE(memchr(out.data(), '\0', out.size()) != nullptr);
}

// The words as strtok finds them on a copy of the text, the separators changing from word
// to word; a missing word is empty.
std::string by_strtok(const char *text)
{
    std::string copy(text);
    char *save = nullptr;
    const char *const seps[] = {" :", " :", " :", " ", " ", " :", " :"};
    const char *w[7];
    for (size_t i = 0; i < 7; ++i) {
        const char *word = strtok_r(i == 0 ? copy.data() : nullptr, seps[i], &save);
        w[i] = word != nullptr ? word : "";
    }
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (strcmp(w[4], months[i]) == 0)
            month = i + 1;
    char out[256];
    snprintf(out, sizeof out, "%s-%u-%s-%s-%s-%s", w[6], month, w[5], w[0], w[1], w[2]);
    return out;
}

// Any output size, down to one byte: cut, never past the end.
void sized(const char *text, size_t size)
{
    std::vector<char> out(size);
    custom::apc::compact_time(text, out.data(), size);
    FUZZ_REQUIRE(memchr(out.data(), '\0', size) != nullptr);
    if (size < 200) // room for everything: the words are at most the text's 79 characters
        return;
    custom::apc::TimeWords w = custom::apc::split_time(text);
    std::string result(out.data());
    unsigned month = custom::apc::month_number(w.month);
    FUZZ_REQUIRE(month <= 12);
    std::string head = std::string(w.year) + "-" + std::to_string(month) + "-";
    FUZZ_REQUIRE(result.compare(0, head.size(), head) == 0);
    FUZZ_REQUIRE(result == by_strtok(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Text text(data, size < 79 ? size : 79);
    exported(text.view());
    sized(text.c_str(), 1 + (size > 0 ? data[size - 1] : 0));
    sized(text.c_str(), 256);
    return 0;
}
