// Version texts: the order and compatibility of two texts (one per line of the input) must
// be consistent, and the scanner must read what the C library's scan of the same format
// reads wherever that scan is defined.
#include <cstdio>

#include "custom/sal.h"
#include "fuzz.h"
#include "sal/version.h"

namespace {

constexpr int32_t kUntouched = 7;

// scanf's %d is undefined for a number beyond int; only shorter digit runs are compared.
bool has_long_number(std::string_view s)
{
    size_t run = 0;
    for (char c : s) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run > 9)
            return true;
    }
    return false;
}

void scan_matches_sscanf(std::string_view text)
{
    custom::version::Numbers got{};
    bool ok = custom::version::scan(text, got);
    std::string copy(text);
    size_t first = copy.find_first_of("0123456789");
    int n[6] = {};
    int read = first == std::string::npos
                   ? 0
                   : sscanf(copy.c_str() + first, "%d.%d.%d-c%d.%d.%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
    if (ok) {
        FUZZ_REQUIRE(read == 6);
        for (size_t i = 0; i < 6; ++i)
            FUZZ_REQUIRE(got.n[i] == n[i]);
    } else if (!has_long_number(text)) {
        FUZZ_REQUIRE(read < 6);
    }
}

void orders_are_consistent(const char *a, const char *b)
{
    int32_t order = kUntouched;
    uint32_t rc = sal_sys_version_cmp(a, b, 0, &order);
    if (rc != 0) {
        FUZZ_REQUIRE(rc == static_cast<uint32_t>(CUSTOM_E_FAIL) && order == kUntouched);
        uint32_t verdict = kUntouched;
        FUZZ_REQUIRE(sal_sys_capver_cmpat(a, b, &verdict) == rc && verdict == kUntouched);
        return;
    }
    FUZZ_REQUIRE(order >= -1 && order <= 1);
    int32_t back = kUntouched, self = kUntouched, capver = kUntouched;
    FUZZ_REQUIRE(sal_sys_version_cmp(b, a, 0, &back) == 0 && back == -order);
    FUZZ_REQUIRE(sal_sys_version_cmp(a, a, 0, &self) == 0 && self == 0);
    FUZZ_REQUIRE(sal_sys_version_cmp(a, b, 1, &capver) == 0 && capver >= -1 && capver <= 1);
    if (order == 0) // equal in every number, so in the capver too
        FUZZ_REQUIRE(capver == 0);
    uint32_t verdict = kUntouched;
    FUZZ_REQUIRE(sal_sys_capver_cmpat(a, b, &verdict) == 0 && verdict <= 1);
    if (capver == 0) // C1 and C2 equal
        FUZZ_REQUIRE(verdict == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto [first, second] = fuzz::split2(data, size, '\n');
    fuzz::Text a(first), b(second);
    orders_are_consistent(a.c_str(), b.c_str());
    scan_matches_sscanf(a.view());
    scan_matches_sscanf(b.view());

    // The shown form is the text, cut to its output's size.
    char shown[VERSION_TEXT_SIZE];
    FUZZ_REQUIRE(sal_filter_ver_get(a.c_str(), shown) == 0);
    FUZZ_REQUIRE(a.view().substr(0, VERSION_TEXT_SIZE - 1) == shown);
    return 0;
}
