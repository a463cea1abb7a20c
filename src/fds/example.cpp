// Factory defaults of the example feature: both flags off, driver first, then record.
#include "custom/fds.h"
#include "custom/host.h"
#include "custom/sal.h"

CUSTOM_API uint32_t fds_custom_port_restore(uint32_t lport)
{
    return sal_custom_portEnableExample_set(lport, 0);
}

CUSTOM_API uint32_t fds_custom_default_init(void)
{
    // A refused global flag does not keep the ports from being restored.
    (void)sal_custom_enableExample_set(0);
    for (uint32_t lport = 0; lport < sys_logic_port_num_ret(); ++lport) {
        uint32_t rc = fds_custom_port_restore(lport);
        if (rc != CUSTOM_OK)
            return rc;
    }
    return CUSTOM_OK;
}
