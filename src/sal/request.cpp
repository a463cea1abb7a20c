// Requests to the driver that carry one field, or answer in several.
#include "sal/request.h"

#include <bit>

namespace custom::sal {

template <typename T>
uint32_t send_field(FieldRequest<T> r, drv_req_t req, uint32_t value)
{
    req.*r.field = static_cast<T>(value);
    return glue_util_ioctl(r.code, &req);
}

template <typename T>
uint32_t query_field(FieldRequest<T> r, drv_req_t req, uint32_t *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    uint32_t rc = glue_util_ioctl(r.code, &req);
    if (rc == CUSTOM_OK)
        *out = req.*r.field;
    return rc;
}

namespace {

// value cut to the field's width, in native byte order: its low bytes, which a big-endian
// processor keeps at the end.
void put(unsigned char *bytes, Field f, uint32_t value)
{
    const auto *from = reinterpret_cast<const unsigned char *>(&value);
    if constexpr (std::endian::native == std::endian::big)
        from += sizeof value - f.size;
    memcpy(bytes + f.offset, from, f.size);
}

} // namespace

uint32_t query(const Query &q, uint32_t address, void *o0, void *o1, void *o2, void *o3, void *o4, void *o5)
{
    drv_req_t req = blank_request();
    auto *bytes = reinterpret_cast<unsigned char *>(&req);
    put(bytes, q.address, address);
    uint32_t rc = glue_util_ioctl(q.code, &req);
    if (rc != CUSTOM_OK)
        return rc;
    void *const out[] = {o0, o1, o2, o3, o4, o5};
    for (size_t i = 0; i < q.count; ++i)
        memcpy(out[i], bytes + q.answer[i].offset, q.answer[i].size);
    return rc;
}

template uint32_t send_field(FieldRequest<uint8_t>, drv_req_t, uint32_t);
template uint32_t send_field(FieldRequest<uint32_t>, drv_req_t, uint32_t);
template uint32_t query_field(FieldRequest<uint32_t>, drv_req_t, uint32_t *);

} // namespace custom::sal
