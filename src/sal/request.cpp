// One request to the driver that carries a single 32-bit word of the request record.
#include "sal/request.h"

namespace custom::sal {

uint32_t send_word(WordRequest r, drv_req_t req, uint32_t value)
{
    req.*r.word = value;
    return glue_util_ioctl(r.code, &req);
}

uint32_t query_word(WordRequest r, drv_req_t req, uint32_t *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    uint32_t rc = glue_util_ioctl(r.code, &req);
    if (rc == CUSTOM_OK)
        *out = req.*r.word;
    return rc;
}

} // namespace custom::sal
