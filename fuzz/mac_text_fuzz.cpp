// MAC text in the default engine identifier: the digits are taken exactly where the C
// library's "%c%c:%c%c:%c%c:%c%c:%c%c:%c%c" would take them, and the identifier built from
// any host MAC text is 22 characters of the expected shape or refused.
#include <cstdio>

#include "custom/sal.h"
#include "fuzz.h"
#include "host_stubs.h"
#include "sal/identity.h"

namespace {

void digits_match_sscanf(std::string_view text)
{
    char digits[13];
    memset(digits, '#', sizeof digits);
    bool ok = custom::identity::mac_text_digits(text, digits);
    std::string copy(text);
    char c[12];
    int n = sscanf(copy.c_str(), "%c%c:%c%c:%c%c:%c%c:%c%c:%c%c", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                   &c[7], &c[8], &c[9], &c[10], &c[11]);
    FUZZ_REQUIRE(ok == (n == 12));
    if (ok) {
        FUZZ_REQUIRE(memcmp(digits, c, 12) == 0 && digits[12] == '\0');
    } else {
        for (char d : digits)
            FUZZ_REQUIRE(d == '#');
    }
}

void engine_id(std::string_view text)
{
    fuzz::host_text.assign(text.substr(0, 127));
    std::vector<char> out(23, '#');
    uint32_t rc = sal_snmp_kvdefaultEngineId_get(out.data());
    char digits[13];
    if (!custom::identity::mac_text_digits(text.substr(0, 127), digits)) {
        FUZZ_REQUIRE(rc == static_cast<uint32_t>(CUSTOM_E_FAIL));
        return;
    }
    FUZZ_REQUIRE(rc == 0 && out[22] == '\0' && strlen(out.data()) == 22);
    FUZZ_REQUIRE((out[0] >= '8' && out[0] <= '9') || (out[0] >= 'A' && out[0] <= 'F')); // bit 31 set
    FUZZ_REQUIRE(memcmp(out.data() + 8, "03", 2) == 0 && memcmp(out.data() + 10, digits, 12) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Text text(data, size);
    digits_match_sscanf(text.view());
    engine_id(text.view());
    return 0;
}
