// Certificate date lines: any text parses only when it holds a marker, writes only what it
// may, and a well-formed line built from the input (after arbitrary text) reads back exactly.
#include <cstdio>

#include "custom/sal.h"
#include "fuzz.h"

namespace {

constexpr int32_t kUntouched = 0x5A5A5A5A;

bool has_marker(const char *line)
{
    return strstr(line, "notBefore=") != nullptr || strstr(line, "notAfter=") != nullptr;
}

void any_line(const char *line)
{
    int32_t f[CERT_FIELDS];
    for (int32_t &v : f)
        v = kUntouched;
    uint32_t r = sal_apc_ParseExpireDays(line, f);
    if (!has_marker(line)) {
        FUZZ_REQUIRE(r == 0);
        for (int32_t v : f)
            FUZZ_REQUIRE(v == kUntouched);
        return;
    }
    FUZZ_REQUIRE(r == 1);
    FUZZ_REQUIRE(f[CERT_MONTH] == kUntouched || (f[CERT_MONTH] >= 0 && f[CERT_MONTH] <= 11));
    // Two-character fields as atoi reads them, the year from four.
    for (int field : {CERT_DAY, CERT_HOUR, CERT_MINUTE})
        FUZZ_REQUIRE(f[field] >= -9 && f[field] <= 99);
    FUZZ_REQUIRE(f[CERT_YEAR] >= -999 && f[CERT_YEAR] <= 9999);
}

// "<junk>notAfter=Mar  1 12:00:00 2020 GMT" with the date taken from the first input bytes
// and the junk from the rest (without markers of its own or a line's zero).
void well_formed_line(const uint8_t *data, size_t size)
{
    if (size < 7)
        return;
    const int month = data[0] % 12, day = 1 + data[1] % 31, hour = data[2] % 24, minute = data[3] % 60;
    const int second = data[4] % 60, year = 1 + (data[5] | data[6] << 8) % 9999;
    const bool before = (data[0] & 0x80) != 0;
    std::string junk(reinterpret_cast<const char *>(data + 7), size - 7);
    junk = junk.substr(0, junk.find('\0'));
    if (has_marker(junk.c_str()))
        return;
    char date[64];
    snprintf(date, sizeof date, "%s%s %2d %02d:%02d:%02d %04d GMT", before ? "notBefore=" : "notAfter=",
             CertMonth[month].name, day, hour, minute, second, year);
    std::string line = junk + date;
    int32_t f[CERT_FIELDS] = {};
    FUZZ_REQUIRE(sal_apc_ParseExpireDays(line.c_str(), f) == 1);
    FUZZ_REQUIRE(f[CERT_YEAR] == year && f[CERT_MONTH] == month && f[CERT_DAY] == day);
    FUZZ_REQUIRE(f[CERT_HOUR] == hour && f[CERT_MINUTE] == minute);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Text line(data, size);
    any_line(line.c_str());
    well_formed_line(data, size);
    return 0;
}
