// Access-point services that need no target file system: the certificate date-line parser,
// the month tables, the packet-to-CPU request, argument checks and the compact time string.
#include <cstring>
#include <regex>

#include "cases.h"
#include "custom/sal.h"
#include "fixture.h"
#include "log_services.h"
#include "pkt_to_cpu.h"

namespace {

using CertDateLine = HostTest;

struct DateCase {
    const char *name;
    const char *line;
    // Months count from 0, so Mar is 2 and Dec is 11. Seconds have no field, and the zone is not
    // checked: a UTC line parses like a GMT one.
    int32_t year, month, day, hour, minute;
};

class CertDateLineCase : public CertDateLine, public ::testing::WithParamInterface<DateCase> {};

// Fields cut by the end of the text convert what they hold; nothing past the end is read
// (the sanitizer build checks that: each line is a heap copy whose terminator is the last
// byte of its block).
TEST_P(CertDateLineCase, ParsesTheFieldsAfterTheMarker)
{
    const DateCase &c = GetParam();
    std::string exact(c.line);
    // The zeros matter for cut lines: an unrecognised month such as "Ma" is left as the caller had
    // it, so the expected 0 comes from here.
    int32_t f[CERT_FIELDS] = {};
    ASSERT_EQ(sal_apc_ParseExpireDays(exact.c_str(), f), 1u);
    EXPECT_EQ(f[CERT_YEAR], c.year);
    EXPECT_EQ(f[CERT_MONTH], c.month);
    EXPECT_EQ(f[CERT_DAY], c.day);
    EXPECT_EQ(f[CERT_HOUR], c.hour);
    EXPECT_EQ(f[CERT_MINUTE], c.minute);
}

const DateCase kWholeLines[] = {
    {"start marker", "notBefore=Mar  1 12:00:00 2020 GMT", 2020, 2, 1, 12, 0},
    {"end marker", "notAfter=Dec 31 23:59:59 2049 GMT", 2049, 11, 31, 23, 59},
    {"leading zeros", "notAfter=Jan 09 07:05:00 2001 GMT", 2001, 0, 9, 7, 5},
    {"text before the marker", "prefix notAfter=Jul 14 08:30:45 1999 UTC", 1999, 6, 14, 8, 30},
    // Both markers: the start marker is looked for first.
    {"both markers", "notAfter=Feb  2 02:02:00 2002 GMT notBefore=Oct 10 10:10:00 2010 GMT", 2010, 9, 10, 10, 10},
};
INSTANTIATE_TEST_SUITE_P(Whole, CertDateLineCase, ::testing::ValuesIn(kWholeLines), RowName());

// A cut line still returns 1, because only the marker decides that. In "notAfter=Apr 21 1" the
// hour reads as 1 and the minute as 0; with the year cut to "20" the result is the year 20, not
// 2020.
const DateCase kShortLines[] = {
    {"marker only", "notAfter=", 0, 0, 0, 0, 0},
    {"part of the month", "notAfter=Ma", 0, 0, 0, 0, 0},
    {"part of the day", "notAfter=Apr 2", 0, 3, 2, 0, 0},
    {"part of the hour", "notAfter=Apr 21 1", 0, 3, 21, 1, 0},
    {"part of the year", "notAfter=Apr 21 10:00:00 20", 20, 3, 21, 10, 0},
};
INSTANTIATE_TEST_SUITE_P(Short, CertDateLineCase, ::testing::ValuesIn(kShortLines), RowName());

TEST_F(CertDateLine, UnknownMonthLeavesTheCallersValue)
{
    for (const char *line : {"notAfter=mar  1 12:00:00 2020 GMT", "notAfter=Xyz  1 12:00:00 2020 GMT"}) {
        SCOPED_TRACE(line);
        // The 7 fits neither line, since "Mar" would give 2, so finding it afterwards shows that
        // the month was not written. The year 2020 shows that parsing goes on behind an unknown
        // month.
        int32_t f[CERT_FIELDS] = {0, 7, 0, 0, 0};
        EXPECT_EQ(sal_apc_ParseExpireDays(line, f), 1u);
        EXPECT_EQ(f[CERT_MONTH], 7);
        EXPECT_EQ(f[CERT_YEAR], 2020);
    }
}

TEST_F(CertDateLine, WithoutMarkerOrPointerNothingIsTouched)
{
    int32_t f[CERT_FIELDS] = {1, 2, 3, 4, 5};
    // The marker must match exactly: "notbefore=" differs in case, and "notAfter " lacks the
    // equals sign.
    for (const char *line : {"", "notbefore=Mar  1 12:00:00 2020 GMT", "notAfter Mar  1 12:00:00 2020 GMT"})
        EXPECT_EQ(sal_apc_ParseExpireDays(line, f), 0u) << line;
    EXPECT_EQ(sal_apc_ParseExpireDays(nullptr, f), 0u);
    EXPECT_EQ(sal_apc_ParseExpireDays("notAfter=Mar  1 12:00:00 2020 GMT", nullptr), 0u);
    const int32_t same[CERT_FIELDS] = {1, 2, 3, 4, 5};
    EXPECT_EQ(memcmp(f, same, sizeof f), 0);
}

TEST(MonthTables, HoldTheTwelveAbbreviationsInOrder)
{
    const char *names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The index counts from 0 here, while the compact time string prints the month from 1 and uses
    // 0 for an unknown name.
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(CertMonth[i].name, names[i]);
        EXPECT_EQ(CertMonth[i].index, i);
        EXPECT_STREQ(months[i], names[i]);
    }
}

using PktToCpu = HostTest;

TEST_F(PktToCpu, CarriesTheValueInItsWordAndPassesTheDriverResultOn)
{
    // Sending 1 before 0 makes the second pass prove that the flag is really cleared, not just
    // left at its starting value.
    for (uint32_t on : {1u, 0u}) {
        simhost::clear_driver_log();
        EXPECT_EQ(sal_apc_enable_pkt_to_cpu_set(on), 0u);
        ASSERT_EQ(simhost::driver_log().size(), 1u);
        EXPECT_EQ(simhost::driver_log()[0].code, 1029u);
        EXPECT_EQ(simhost::driver_log()[0].req().value, on);
        EXPECT_EQ(simhost::pkt_to_cpu(), on);
    }
    // The flag is still 0 from the last pass above. A failed request must leave it so and hand the
    // 77 back unchanged.
    simhost::fail_driver(1029, 77);
    EXPECT_EQ(sal_apc_enable_pkt_to_cpu_set(1), 77u);
    EXPECT_EQ(simhost::pkt_to_cpu(), 0u);
}

TEST_F(PktToCpu, ValuesOfTwoOrMoreAreRefusedBeforeAnythingHappens)
{
    // 2 is the first value refused and 0xFFFFFFFF the largest a uint32_t holds, so both ends of
    // the refused range are covered.
    for (uint32_t v : {2u, 0xFFFFFFFFu}) {
        EXPECT_EQ(sal_apc_enable_pkt_to_cpu_set(v), 19u);
        EXPECT_EQ(sal_apc_enable_set(v), 19u);
    }
    // The log is still empty after four refused calls, so the range check comes before any request
    // to the driver.
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_EQ(sal_apc_enable_get(nullptr), 499u);
}

class CompactTime : public HostTest {
protected:
    std::string compact(const std::string &hostText)
    {
        simhost::set_time_text(hostText);
        char out[80];
        // The filler shows a missing terminator: the text would then run on into '#' characters,
        // and strnlen stops at the end of the array.
        memset(out, '#', sizeof out);
        EXPECT_EQ(sal_korvo_curtimestr_get(out), 0u);
        return std::string(out, strnlen(out, sizeof out));
    }
};

TEST_F(CompactTime, RearrangesTheWordsOfTheHostText)
{
    struct Case {
        const char *text;
        const char *compact;
    };
    // The order becomes year, month, day, hour, minute, second. Only the month is converted, the
    // other words are copied as text, so day "05" keeps its zero. In "14:03:09 UTC Nov:5 2026" the
    // month word is "Nov:5", which matches nothing and gives 0; "2026" then lands in the day's
    // place and the year stays empty.
    const Case cases[] = {
        {"14:03:09 UTC Mar 5 2026", "2026-3-5-14-03-09"},
        {"14:03:09 UTC Mar 05 2026", "2026-3-05-14-03-09"},
        {"00:00:00 UTC Dec 31 1999", "1999-12-31-00-00-00"},
        {"14:03:09 UTC Foo 5 2026", "2026-0-5-14-03-09"},
        {"14:03:09 UTC mar 5 2026", "2026-0-5-14-03-09"},    // exact comparison only
        {"  14::03 :09   CET  Jan  5:2026", "2026-1-5-14-03-09"}, // runs of separators count once
        {"14:03:09 a:b Feb 5 2026", "2026-2-5-14-03-09"},    // the skipped word ends at blanks only
        {"14:03:09 UTC Nov:5 2026", "-0-2026-14-03-09"},   // so does the month word
        {"14:03", "-0--14-03-"},                            // missing words stay empty
        {"   ", "-0----"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compact(c.text), c.compact) << c.text;
}

TEST_F(CompactTime, LongestHostTextFitsTheResult)
{
    // The pieces add up to 6 + 40 + 5 + 15 + 1 + 12 = 79 characters, which with the terminator
    // fill an 80-byte buffer. The 40-character zone word is skipped, so the result is only 36
    // long.
    std::string text = "1:2:3 " + std::string(40, 'z') + " Sep " + std::string(15, '9') + " " + std::string(12, '8');
    ASSERT_EQ(text.size(), 79u);
    EXPECT_EQ(compact(text), std::string(12, '8') + "-9-" + std::string(15, '9') + "-1-2-3");
}

TEST_F(CompactTime, HostFailureIsReturnedAndTheOutputLeftAlone)
{
    simhost::fail_log_service(simhost::LogService::TimeText, 46);
    char out[80] = "untouched";
    EXPECT_EQ(sal_korvo_curtimestr_get(out), 46u);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(sal_korvo_curtimestr_get(nullptr), 499u);
}

TEST_F(CompactTime, HostClockTextHasTheExpectedShape)
{
    simhost::set_time_text("");
    char out[80] = {};
    ASSERT_EQ(sal_korvo_curtimestr_get(out), 0u);
    // The month has no leading zero and may not be 0, so an unrecognised month name fails here.
    // The day must have two digits.
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\d{4}-([1-9]|1[0-2])-\d\d-\d\d-\d\d-\d\d)"))) << out;
}

} // namespace
