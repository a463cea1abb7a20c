// Log services and the current-time text of the simulated host.
#ifndef SIMHOST_LOG_SERVICES_H
#define SIMHOST_LOG_SERVICES_H

#include <cstdint>
#include <string>
#include <vector>

#include "custom/host.h"

namespace simhost {

enum class LogService { TargetSet, ConfigCreate, DaemonRestart, FileClear, TimeText };

struct LogCall {
    LogService service;
    uint32_t arg;               // target, restart mode or file; 0 where the call has none
    sal_log_target_t record;    // sal_log_target_set only
    uint32_t result;
};

const std::vector<LogCall> &log_calls();
void clear_log_calls();
void fail_log_service(LogService service, uint32_t code); // code 0 clears

// The text sal_sys_currentTimeStr_get answers. Empty (the default): the real clock in UTC,
// "hh:mm:ss UTC Mon dd yyyy".
void set_time_text(const std::string &text);

void log_services_reset();

} // namespace simhost

#endif
