// Banner record accessors.
#include <cstring>

#include "cfg/record.h"

using custom::cfg::with_record;

namespace {

// The running configuration holds the banner between double quotes on one line: a quote
// or a control character would end that line early or start another one.
bool fits_on_its_line(const char *text, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

CUSTOM_API uint32_t cfg_kv_motd_set(const char *text)
{
    if (text == nullptr)
        return CUSTOM_E_NULL_PTR;
    // A longer text from a direct caller is cut so that the field always ends in a zero.
    size_t len = strnlen(text, CFG_MOTD_SIZE - 1);
    if (!fits_on_its_line(text, len))
        return static_cast<uint32_t>(CUSTOM_E_FAIL);
    return with_record<cfg_motd_record_t>(CFG_ID_MOTD, [&](cfg_motd_record_t &rec) {
        memset(rec.motd, 0, sizeof rec.motd);
        memcpy(rec.motd, text, len);
    });
}

CUSTOM_API uint32_t cfg_kv_motd_get(char *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    return with_record<cfg_motd_record_t>(CFG_ID_MOTD, [&](const cfg_motd_record_t &rec) {
        size_t len = strnlen(rec.motd, CFG_MOTD_SIZE - 1);
        memcpy(out, rec.motd, len);
        memset(out + len, 0, CFG_MOTD_SIZE - len);
    });
}
