// One bracketed access to a record of the host's configuration store.
#ifndef CUSTOM_CFG_RECORD_H
#define CUSTOM_CFG_RECORD_H

#include "custom/cfg.h"
#include "custom/host.h"

namespace custom::cfg {

// The result of cfg_open and, when it is 0, the record.
struct Opened {
    void *record;
    uint32_t rc;
};

// cfg_open in one place: the accessors then hold no address of a local of their own, which
// spares each of them the stack protector's check.
Opened open_record(uint32_t id);

// Opens record `id`, hands it to `fn` and closes it again. A failed open is
// returned as it is and nothing is touched; otherwise the close decides the result.
template <typename Record, typename Fn>
uint32_t with_record(uint32_t id, Fn &&fn)
{
    Opened opened = open_record(id);
    if (opened.rc != CUSTOM_OK)
        return opened.rc;
    fn(*static_cast<Record *>(opened.record));
    return cfg_close(id);
}

} // namespace custom::cfg

#endif
