// Version texts: ordering, compatibility and the shown form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "custom/sal.h"

namespace {

constexpr int32_t kUntouched = 77;
constexpr const char *kValid = "1.2.3-c1.0.0";

struct OrderCase {
    const char *first;
    const char *second;
    uint32_t capverOnly;
    int32_t order;
};

TEST(VersionOrder, ComparesNumbersInTextOrder)
{
    const OrderCase cases[] = {
        {"1.2.3-c1.0.0", "1.2.4-c1.0.0", 0, -1},
        {"1.2.4-c1.0.0", "1.2.3-c1.0.0", 0, 1},
        {"1.10.0-c1.0.0", "1.9.9-c1.0.0", 0, 1},       // numbers, not characters
        {"2.0.0-c1.0.0", "1.0.0-c2.0.0", 0, 1},        // main version before capver
        {"1.2.3-c1.0.5", "1.2.9-c1.0.2", 0, -1},
        {"1.2.3-c1.0.5", "1.2.9-c1.0.2", 1, 1},        // capver only
        {"9.9.9-c2.0.0", "1.0.0-c2.0.0", 7, 0},        // any non-zero means capver only
        {"1.2.3-c1.0.0", "1.2.3-c1.0.1", 0, -1},       // the last number counts
        {"V1.2.3-c1.0.0", "1.2.3-c1.0.0", 0, 0},       // leading letter skipped
        {"-1.2.3-c1.0.0", "release 1.2.3-c1.0.0", 0, 0}, // everything before the first digit
        {"1.2.3-c1.0.0-beta", "1.2.3-c1.0.0", 0, 0},   // trailing text ignored
        {"1.2.3-c1.0.07", "1.2.3-c1.0.7", 0, 0},
        {"1. 2.\t3-c +1.0.0", "1.2.3-c1.0.0", 0, 0},   // blanks and a sign before a number
        {"1.-2.3-c1.0.0", "1.0.3-c1.0.0", 0, -1},      // signed comparison
        {"1.2147483647.0-c0.0.0", "1.-2147483648.0-c0.0.0", 0, 1},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second + " capverOnly " + std::to_string(c.capverOnly));
        int32_t order = kUntouched;
        EXPECT_EQ(sal_sys_version_cmp(c.first, c.second, c.capverOnly, &order), 0u);
        EXPECT_EQ(order, c.order);
    }
}

// Texts that do not give six numbers, each tried in either position.
const char *const kInvalid[] = {
    "1.2.3",
    "1.2.3-C1.0.0",           // upper-case C
    "1.2.3 -c1.0.0",          // blank before a separator
    "1.2.3-c1 .0.0",
    "1..2.3-c1.0.0",
    "1.2.3-c1.0.",            // sixth number missing
    "1.2.3-c1.0.-",           // sign without digits
    "1.2.3-c1.0.2147483648",  // beyond 32 bits
    "1.2.3-c1.0.-2147483649",
    "build7 1.2.3-c1.0.0",    // scanned from the 7
    "no version here",
    "",
};

TEST(VersionOrder, InvalidTextInEitherPositionLeavesOrderUntouched)
{
    for (const char *bad : kInvalid) {
        SCOPED_TRACE(std::string("\"") + bad + "\"");
        int32_t order = kUntouched;
        EXPECT_EQ(sal_sys_version_cmp(bad, kValid, 0, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
        EXPECT_EQ(sal_sys_version_cmp(kValid, bad, 1, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
        EXPECT_EQ(order, kUntouched);
        uint32_t verdict = kUntouched;
        EXPECT_EQ(sal_sys_capver_cmpat(bad, kValid, &verdict), static_cast<uint32_t>(CUSTOM_E_FAIL));
        EXPECT_EQ(sal_sys_capver_cmpat(kValid, bad, &verdict), static_cast<uint32_t>(CUSTOM_E_FAIL));
        EXPECT_EQ(verdict, static_cast<uint32_t>(kUntouched));
    }
}

TEST(VersionOrder, TextsLongerThan255AreInvalidNotCut)
{
    // 255 characters are read whole; one more is refused, even where a cut would
    // still have left a readable version.
    std::string longest = kValid + std::string(255 - strlen(kValid), 'x');
    std::string tooLong = longest + "x";
    int32_t order = kUntouched;
    EXPECT_EQ(sal_sys_version_cmp(longest.c_str(), kValid, 0, &order), 0u);
    EXPECT_EQ(order, 0);

    order = kUntouched;
    uint32_t verdict = kUntouched;
    EXPECT_EQ(sal_sys_version_cmp(tooLong.c_str(), kValid, 0, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
    EXPECT_EQ(sal_sys_version_cmp(kValid, tooLong.c_str(), 0, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
    EXPECT_EQ(sal_sys_capver_cmpat(tooLong.c_str(), kValid, &verdict), static_cast<uint32_t>(CUSTOM_E_FAIL));
    EXPECT_EQ(order, kUntouched);
    EXPECT_EQ(verdict, static_cast<uint32_t>(kUntouched));

    // A cut at 255 would end inside the last number and read 1.2.3-c1.0.1.
    std::string cutInNumber = std::string(243, ' ') + "1.2.3-c1.0.12";
    ASSERT_EQ(cutInNumber.size(), 256u);
    EXPECT_EQ(sal_sys_version_cmp(cutInNumber.c_str(), "1.2.3-c1.0.1", 0, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
}

TEST(VersionCompatibility, OnlyFirstTwoCapverNumbersCount)
{
    struct Case {
        const char *first;
        const char *second;
        uint32_t incompatible;
    };
    const Case cases[] = {
        {"1.0.0-c2.1.0", "3.4.5-c2.1.9", 0},
        {"1.0.0-c2.1.0", "1.0.0-c2.2.0", 1},
        {"1.0.0-c2.1.0", "1.0.0-c3.1.0", 1},
        {"V1.0.0-c2.1.0-rc1", "1.0.0-c2.1.0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
        uint32_t verdict = kUntouched;
        EXPECT_EQ(sal_sys_capver_cmpat(c.first, c.second, &verdict), 0u);
        EXPECT_EQ(verdict, c.incompatible);
    }
}

TEST(VersionShownForm, CopiesAnyTextUnchangedUpToItsOutputSize)
{
    const std::string longest(VERSION_TEXT_SIZE - 1, 'v');
    for (std::string text : {std::string("V1.2.3-c1.0.0"), std::string(), std::string("not a version"), longest}) {
        std::string out(text.size() + 8, '#');
        EXPECT_EQ(sal_filter_ver_get(text.c_str(), out.data()), 0u);
        EXPECT_EQ(std::string(out.c_str()), text);
        EXPECT_EQ(out[text.size() + 1], '#') << "wrote past the terminator";
    }
    // A longer text is cut to fit the output; nothing is written beyond it.
    std::string out(VERSION_TEXT_SIZE + 8, '#');
    EXPECT_EQ(sal_filter_ver_get(std::string(400, 'w').c_str(), out.data()), 0u);
    EXPECT_EQ(std::string(out.c_str()), std::string(VERSION_TEXT_SIZE - 1, 'w'));
    EXPECT_EQ(out[VERSION_TEXT_SIZE], '#');

    // The host may show a text in the buffer it came in.
    char inPlace[VERSION_TEXT_SIZE] = "V2.0.1-c1.1.0";
    EXPECT_EQ(sal_filter_ver_get(inPlace, inPlace), 0u);
    EXPECT_STREQ(inPlace, "V2.0.1-c1.1.0");
}

TEST(VersionNullPointers, AreRefusedWithoutWriting)
{
    int32_t order = kUntouched;
    uint32_t verdict = kUntouched;
    EXPECT_EQ(sal_sys_version_cmp(nullptr, kValid, 0, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
    EXPECT_EQ(sal_sys_version_cmp(kValid, nullptr, 0, &order), static_cast<uint32_t>(CUSTOM_E_FAIL));
    EXPECT_EQ(sal_sys_capver_cmpat(nullptr, kValid, &verdict), static_cast<uint32_t>(CUSTOM_E_FAIL));
    EXPECT_EQ(order, kUntouched);
    EXPECT_EQ(verdict, static_cast<uint32_t>(kUntouched));
    EXPECT_EQ(sal_sys_version_cmp(kValid, kValid, 0, nullptr), static_cast<uint32_t>(CUSTOM_E_NULL_PTR));
    EXPECT_EQ(sal_sys_capver_cmpat(kValid, kValid, nullptr), static_cast<uint32_t>(CUSTOM_E_NULL_PTR));
    char out[8];
    EXPECT_EQ(sal_filter_ver_get(nullptr, out), static_cast<uint32_t>(CUSTOM_E_NULL_PTR));
    EXPECT_EQ(sal_filter_ver_get(kValid, nullptr), static_cast<uint32_t>(CUSTOM_E_NULL_PTR));
}

} // namespace
