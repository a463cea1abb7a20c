// Requests to the driver. Every request starts from an all-zero record and fills only its
// own fields: the addressing fields the caller sets, then the one field a setting carries.
// An answer is copied to the caller only when the driver answered.
#ifndef CUSTOM_SAL_REQUEST_H
#define CUSTOM_SAL_REQUEST_H

#include <cstddef>
#include <cstring>

#include "custom/host.h"

namespace custom::sal {

inline drv_req_t blank_request()
{
    drv_req_t req;
    memset(&req, 0, sizeof req);
    return req;
}

// A request that carries one field of the record, to set it or to answer in it.
template <typename T>
struct FieldRequest {
    uint32_t code;
    T drv_req_t::*field;
};

// The board and example requests carry one 32-bit word of the record.
using WordRequest = FieldRequest<uint32_t>;

// The two are out of line (request.cpp, for the field widths in use): the request record
// then lives in their frames only, and the many exported functions calling them carry no
// stack protector check of their own.

// Sends req with value, cut to the field's width, in the request's field.
template <typename T>
uint32_t send_field(FieldRequest<T> r, drv_req_t req, uint32_t value);

// Sends req and stores the request's field in *out. Null out: 499, nothing sent.
template <typename T>
uint32_t query_field(FieldRequest<T> r, drv_req_t req, uint32_t *out);

// One field of the record: where it lies and how wide it is.
struct Field {
    uint8_t offset;
    uint8_t size;
};
#define DRV_FIELD(name) (custom::sal::Field{offsetof(drv_req_t, name), sizeof(drv_req_t::name)})
constexpr Field NO_FIELD = {0, 0};

// A query: its code, the field that says what is asked (a port, a selector; NO_FIELD for
// the whole switch) and the fields of the answer, in the order of the caller's outputs.
struct Query {
    uint32_t code;
    Field address;
    uint8_t count;
    Field answer[6];
};

// Sends q with `address` in its address field and, only when the driver answered, copies
// answer field i to the i-th output, as wide as the field. Outputs beyond q.count are unused.
uint32_t query(const Query &q, uint32_t address, void *o0, void *o1, void *o2 = nullptr, void *o3 = nullptr,
               void *o4 = nullptr, void *o5 = nullptr);

extern template uint32_t send_field(FieldRequest<uint8_t>, drv_req_t, uint32_t);
extern template uint32_t send_field(FieldRequest<uint32_t>, drv_req_t, uint32_t);
extern template uint32_t query_field(FieldRequest<uint32_t>, drv_req_t, uint32_t *);

} // namespace custom::sal

#endif
