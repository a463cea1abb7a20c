// One bracketed access to a record of the host's configuration store.
#ifndef CUSTOM_CFG_RECORD_H
#define CUSTOM_CFG_RECORD_H

#include "custom/cfg.h"
#include "custom/host.h"

namespace custom::cfg {

// Opens record `id`, hands it to `fn` and closes it again. A failed open is
// returned as it is and nothing is touched; otherwise the close decides the result.
template <typename Record, typename Fn>
uint32_t with_record(uint32_t id, Fn &&fn)
{
    void *raw = nullptr;
    uint32_t rc = cfg_open(id, &raw);
    if (rc != CUSTOM_OK)
        return rc;
    fn(*static_cast<Record *>(raw));
    return cfg_close(id);
}

} // namespace custom::cfg

#endif
