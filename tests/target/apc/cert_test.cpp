// Validity of the controller certificate, with certificates made by openssl for chosen
// validity periods.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "apc_support.h"
#include "cases.h"

namespace {

constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

// openssl's date form for -startdate and -enddate, in UTC.
std::string asn1_time(long offsetSeconds)
{
    // Periods are counted from the moment of the call, so a chosen offset keeps its meaning
    // whenever the suite runs. A negative offset gives a date in the past.
    time_t t = time(nullptr) + offsetSeconds;
    struct tm u;
    gmtime_r(&t, &u);
    // The text takes 15 characters and the zero: 14 digits from year to second, then Z.
    char text[32];
    strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &u);
    return text;
}

class CertValidity : public apc::Test {
protected:
    // Issues /mnt/currentAC.pem valid from now + start to now + end (seconds).
    void issue(long start, long end)
    {
        const std::string dir = "/tmp/pki";
        // Each certificate gets a new authority directory, so no database entry or serial number
        // of an earlier one plays a part.
        sandbox::shell("rm -rf " + dir + " && mkdir -p " + dir);
        sandbox::write_file(dir + "/ca.cnf",
                            "[ca]\ndefault_ca = c\n[c]\ndatabase = " + dir + "/index\nnew_certs_dir = " + dir +
                                "\nserial = " + dir + "/serial\ndefault_md = sha256\npolicy = p\n"
                                "unique_subject = no\n[p]\ncommonName = supplied\n");
        // openssl ca refuses to run without its database and serial files; an empty database is a
        // valid start.
        sandbox::write_file(dir + "/index", "");
        sandbox::write_file(dir + "/serial", "01\n");
        ASSERT_EQ(sandbox::shell("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=ac"
                                 " -keyout " + dir + "/key.pem -out " + dir + "/req.csr 2>/dev/null"),
                  0);
        // The request is signed with its own key through openssl ca because that command takes a
        // start and an end date, which lets a certificate be already expired or not yet valid.
        ASSERT_EQ(sandbox::shell("openssl ca -batch -notext -selfsign -config " + dir + "/ca.cnf -keyfile " + dir +
                                 "/key.pem -in " + dir + "/req.csr -startdate " + asn1_time(start) +
                                 " -enddate " + asn1_time(end) + " -out /mnt/currentAC.pem 2>/dev/null"),
                  0);
    }

    std::string openssl_dates()
    {
        std::string out;
        sandbox::shell("openssl x509 -noout -dates -in /mnt/currentAC.pem", &out);
        return out;
    }
};

TEST_F(CertValidity, ReadsTheToolsTwoLinesAndLeavesNoScratchFile)
{
    issue(-kDay, 30 * kDay);
    char notBefore[100] = {};
    char notAfter[100] = {};
    ASSERT_EQ(sal_apc_ParseCertExpire(notBefore, notAfter), 1u);
    // The outputs hold the tool's lines without their newlines, so putting one after each must
    // give back exactly what openssl prints.
    EXPECT_EQ(std::string(notBefore) + "\n" + notAfter + "\n", openssl_dates());
    EXPECT_EQ(std::string(notBefore).rfind("notBefore=", 0), 0u);
    EXPECT_FALSE(sandbox::exists("/tmp/CertExpire." + std::to_string(getpid())));
}

// Start and end are offsets in seconds from now; days and invalid are the results expected for
// them.
struct ValidityCase {
    const char *name;
    long start, end;
    int32_t days;
    uint32_t invalid;
};

// Days are cut toward zero: 36 hours away gives 1 and 36 hours past gives -1. At 12 hours past the
// count is 0, so only the flag tells that the certificate has expired. The extra hour in the last
// two rows keeps the seconds spent issuing and reading from turning 5 days into 4.
const ValidityCase kValidity[] = {
    {"end 36 hours away", -kDay, 36 * kHour, 1, 0},
    {"end 36 hours past", -10 * kDay, -36 * kHour, -1, 1},
    {"end 12 hours past", -10 * kDay, -12 * kHour, 0, 1},
    {"end 5 days away", -kDay, 5 * kDay + kHour, 5, 0},
    {"start in the future", kDay, 10 * kDay + kHour, 10, 1},
};

class CertValidityPeriod : public CertValidity, public ::testing::WithParamInterface<ValidityCase> {};

TEST_P(CertValidityPeriod, DaysLeftAndFlagFollowTheValidityPeriod)
{
    const ValidityCase &c = GetParam();
    issue(c.start, c.end);
    // 999 is no row's result, so an output left unwritten fails the comparison.
    int32_t days = 999;
    uint32_t invalid = 999;
    ASSERT_EQ(sal_apc_GetCertValidDays(&days, &invalid), 1u);
    EXPECT_EQ(days, c.days);
    EXPECT_EQ(invalid, c.invalid);
}

INSTANTIATE_TEST_SUITE_P(, CertValidityPeriod, ::testing::ValuesIn(kValidity), RowName());

// The lines are cut to the outputs' stated size, CERT_LINE_SIZE bytes with the zero.
TEST_F(CertValidity, LongLinesAreCutToTheOutputSize)
{
    sandbox::write_file("/mnt/currentAC.pem", "certificate\n");
    // An openssl that answers with a first line of 300 characters.
    ASSERT_EQ(sandbox::shell("mkdir -p /tmp/tool"), 0);
    ASSERT_TRUE(sandbox::write_file("/tmp/tool/openssl", "#!/bin/sh\necho " + std::string(300, 'a') +
                                                              "\necho notAfter=short\n"));
    ASSERT_EQ(chmod("/tmp/tool/openssl", 0755), 0);
    std::string path = getenv("PATH");
    // The search path belongs to the whole process, so it is put back before the first check that
    // could leave the test early.
    setenv("PATH", ("/tmp/tool:" + path).c_str(), 1);
    // The eight bytes past the stated size hold '#', and a write beyond that size would show
    // there.
    char first[CERT_LINE_SIZE + 8];
    char second[CERT_LINE_SIZE + 8];
    memset(first, '#', sizeof first);
    memset(second, '#', sizeof second);
    uint32_t rc = sal_apc_ParseCertExpire(first, second);
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(rc, 1u);
    EXPECT_EQ(std::string(first), std::string(CERT_LINE_SIZE - 1, 'a'));
    EXPECT_EQ(first[CERT_LINE_SIZE], '#');
    EXPECT_STREQ(second, "notAfter=short");
}

TEST_F(CertValidity, NoAnswerLeavesTheOutputsAlone)
{
    // These values are no plausible results; finding them again after both failures shows that
    // nothing was written.
    int32_t days = 777;
    uint32_t invalid = 555;
    char a[100] = {}, b[100] = {};
    EXPECT_EQ(sal_apc_ParseCertExpire(a, b), 0u); // no certificate
    EXPECT_EQ(sal_apc_GetCertValidDays(&days, &invalid), 0u);

    // Not a certificate: the tool prints nothing, which reads as two empty lines.
    sandbox::write_file("/mnt/currentAC.pem", "not a certificate\n");
    EXPECT_EQ(sal_apc_ParseCertExpire(a, b), 1u);
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(b, "");
    // Two empty lines count as an answer for the parser, yet they hold no date, so the day count
    // still fails.
    EXPECT_EQ(sal_apc_GetCertValidDays(&days, &invalid), 0u);
    EXPECT_EQ(days, 777);
    EXPECT_EQ(invalid, 555u);
}

} // namespace
