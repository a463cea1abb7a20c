// Validity of the controller certificate in use, read with the openssl tool.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "custom/sal.h"
#include "sal/files.h"
#include "sal/shell.h"

CUSTOM_API const cert_month_t CertMonth[12] = {
    {"Jan", 0}, {"Feb", 1}, {"Mar", 2}, {"Apr", 3}, {"May", 4},  {"Jun", 5},
    {"Jul", 6}, {"Aug", 7}, {"Sep", 8}, {"Oct", 9}, {"Nov", 10}, {"Dec", 11},
};

namespace {

constexpr char kCertDir[] = "/mnt/";
constexpr char kCertName[] = "currentAC.pem";
constexpr char kScratchName[] = "CertExpire";
constexpr size_t kLineSize = CERT_LINE_SIZE;

constexpr const char *kMarkers[] = {"notBefore=", "notAfter="};

// Where each field of a date line starts after its marker, and how wide it is.
struct Field {
    int index;
    size_t pos;
    size_t width;
};
constexpr Field kFields[] = {
    {CERT_DAY, 4, 2},
    {CERT_HOUR, 7, 2},
    {CERT_MINUTE, 10, 2},
    {CERT_YEAR, 16, 4},
};
constexpr size_t kMonthWidth = 3;

// The decimal value of a fixed-width field, read as atoi reads it. A line that ends
// before or inside the field gives the value of what is there.
int field_value(const char *date, size_t len, size_t pos, size_t width)
{
    char text[8] = {};
    for (size_t i = 0; i < width && pos + i < len; ++i)
        text[i] = date[pos + i];
    return atoi(text); // NOLINT(cert-err34-c): four characters at most cannot overflow
}

// Copies one line (without its end) into out, keeping at most size - 1 characters; the
// rest of a longer line is skipped.
void read_line(FILE *f, char *out, size_t size)
{
    size_t n = 0;
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n')
        if (n + 1 < size)
            out[n++] = static_cast<char>(c);
    out[n] = '\0';
}

time_t to_time(const int32_t f[CERT_FIELDS])
{
    struct tm t = {};
    t.tm_year = f[CERT_YEAR] - 1900;
    t.tm_mon = f[CERT_MONTH];
    t.tm_mday = f[CERT_DAY];
    t.tm_hour = f[CERT_HOUR];
    t.tm_min = f[CERT_MINUTE];
    t.tm_isdst = 0;
    return mktime(&t);
}

// The current UTC instant taken through the same conversion as the certificate dates.
time_t now_as_fields()
{
    time_t now = time(nullptr);
    struct tm t;
    gmtime_r(&now, &t);
    t.tm_isdst = 0;
    return mktime(&t);
}

int32_t whole_days(double seconds)
{
    int32_t s;
    if (seconds >= static_cast<double>(INT32_MAX))
        s = INT32_MAX;
    else if (seconds <= static_cast<double>(INT32_MIN))
        s = INT32_MIN;
    else
        s = static_cast<int32_t>(seconds);
    return s / 86400;
}

} // namespace

CUSTOM_API uint32_t sal_apc_ParseCertExpire(char *notBefore, char *notAfter)
{
    if (notBefore == nullptr || notAfter == nullptr)
        return 0;
    char cert[64];
    char scratch[64];
    char line[256];
    snprintf(cert, sizeof cert, "%s%s", kCertDir, kCertName);
    snprintf(scratch, sizeof scratch, "/tmp/%s.%u", kScratchName, static_cast<unsigned>(getpid()));
    if (!custom::files::exists(cert))
        return 0;
    snprintf(line, sizeof line, "openssl x509 -noout -dates -in %s%s 1> %s", kCertDir, kCertName, scratch);
    custom::shell::run(line);

    FILE *f = fopen(scratch, "r");
    if (f == nullptr)
        return 0;
    read_line(f, notBefore, kLineSize);
    read_line(f, notAfter, kLineSize);
    fclose(f);
    remove(scratch);
    return 1;
}

CUSTOM_API uint32_t sal_apc_ParseExpireDays(const char *line, int32_t fields[CERT_FIELDS])
{
    if (line == nullptr || fields == nullptr)
        return 0;
    const char *date = nullptr;
    for (const char *marker : kMarkers) {
        const char *at = strstr(line, marker);
        if (at != nullptr) {
            date = at + strlen(marker);
            break;
        }
    }
    if (date == nullptr)
        return 0;
    size_t len = strnlen(date, 32);
    for (const cert_month_t &m : CertMonth) {
        if (len >= kMonthWidth && memcmp(date, m.name, kMonthWidth) == 0) {
            fields[CERT_MONTH] = m.index;
            break;
        }
    }
    for (const Field &f : kFields)
        fields[f.index] = field_value(date, len, f.pos, f.width);
    return 1;
}

CUSTOM_API uint32_t sal_apc_GetCertValidDays(int32_t *days, uint32_t *invalid)
{
    if (days == nullptr || invalid == nullptr)
        return 0;
    char first[kLineSize] = {};
    char second[kLineSize] = {};
    if (sal_apc_ParseCertExpire(first, second) == 0)
        return 0;
    int32_t start[CERT_FIELDS] = {};
    int32_t end[CERT_FIELDS] = {};
    if (sal_apc_ParseExpireDays(first, start) == 0 || sal_apc_ParseExpireDays(second, end) == 0)
        return 0;

    time_t now = now_as_fields();
    double elapsed = difftime(now, to_time(start));
    double remaining = difftime(to_time(end), now);
    *days = whole_days(remaining);
    *invalid = elapsed > 0 && remaining > 0 ? 0 : 1;
    return 1;
}
