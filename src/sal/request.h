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

// The two are out of line: the request record then lives in their frames only, and the
// many exported functions calling them carry no stack protector check of their own.

// Sends `req` (already holding any addressing words) with `value` in the request's word.
uint32_t send_word(WordRequest r, drv_req_t req, uint32_t value);

// Sends `req` and, only when the driver answered, copies the request's word to `out`.
uint32_t query_word(WordRequest r, drv_req_t req, uint32_t *out);

} // namespace custom::sal

#endif
