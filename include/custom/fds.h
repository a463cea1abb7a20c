/* Factory-default hooks. */
#ifndef CUSTOM_FDS_H
#define CUSTOM_FDS_H

#include "custom/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares two C-linkage hooks with uint32_t results, one taking a logical port. */
uint32_t fds_custom_port_restore(uint32_t lport);
uint32_t fds_custom_default_init(void);

#ifdef __cplusplus
}
#endif

#endif
