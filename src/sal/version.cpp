// Version texts: ordering, compatibility and the shown form.
#include <cstring>

#include "custom/sal.h"
#include "sal/version.h"

namespace {

using custom::version::Numbers;

// A text longer than the comparisons' 256-byte work copies is invalid rather than
// cut: a cut could end inside a number and compare a different version.
bool read_text(const char *text, Numbers &out)
{
    if (text == nullptr)
        return false;
    size_t len = strnlen(text, custom::version::kMaxText + 1);
    if (len > custom::version::kMaxText)
        return false;
    return custom::version::scan({text, len}, out);
}

} // namespace

CUSTOM_API uint32_t sal_sys_version_cmp(const char *first, const char *second, uint32_t capverOnly,
                                        int32_t *order)
{
    Numbers a, b;
    if (!read_text(first, a) || !read_text(second, b))
        return CUSTOM_E_FAIL;
    if (order == nullptr)
        return CUSTOM_E_NULL_PTR;

    for (size_t i = capverOnly != 0 ? custom::version::kC1 : 0; i < 6; ++i) {
        if (a.n[i] != b.n[i]) {
            *order = a.n[i] > b.n[i] ? 1 : -1;
            return CUSTOM_OK;
        }
    }
    *order = 0;
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_sys_capver_cmpat(const char *first, const char *second, uint32_t *incompatible)
{
    Numbers a, b;
    if (!read_text(first, a) || !read_text(second, b))
        return CUSTOM_E_FAIL;
    if (incompatible == nullptr)
        return CUSTOM_E_NULL_PTR;
    // Only C1 and C2 decide; the main version and C3 are free to differ.
    using custom::version::kC1, custom::version::kC2;
    *incompatible = a.n[kC1] != b.n[kC1] || a.n[kC2] != b.n[kC2] ? 1 : 0;
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_filter_ver_get(const char *version, char *out)
{
    if (version == nullptr || out == nullptr)
        return CUSTOM_E_NULL_PTR;
    // memmove: the host may hand in one buffer for both.
    size_t len = strnlen(version, VERSION_TEXT_SIZE - 1);
    memmove(out, version, len);
    out[len] = '\0';
    return CUSTOM_OK;
}
