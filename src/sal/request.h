// One request to the driver that carries a single 32-bit word of the request record.
#ifndef CUSTOM_SAL_REQUEST_H
#define CUSTOM_SAL_REQUEST_H

#include "custom/host.h"

namespace custom::sal {

// The word of the request record that a request fills or answers in.
using ReqWord = uint32_t drv_req_t::*;

struct WordRequest {
    uint32_t code;
    ReqWord word;
};

// Sends `req` (already holding any addressing words) with `value` in the request's word.
inline uint32_t send_word(WordRequest r, drv_req_t req, uint32_t value)
{
    req.*r.word = value;
    return glue_util_ioctl(r.code, &req);
}

// Sends `req` and, only when the driver answered, copies the request's word to `out`.
inline uint32_t query_word(WordRequest r, drv_req_t req, uint32_t *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    uint32_t rc = glue_util_ioctl(r.code, &req);
    if (rc == CUSTOM_OK)
        *out = req.*r.word;
    return rc;
}

} // namespace custom::sal

#endif
