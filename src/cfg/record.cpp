// One bracketed access to a record of the host's configuration store.
#include "cfg/record.h"

namespace custom::cfg {

Opened open_record(uint32_t id)
{
    void *record = nullptr;
    uint32_t rc = cfg_open(id, &record);
    return {record, rc};
}

} // namespace custom::cfg
