// Log services (target, configuration, daemon, file) and the current-time text.
#include "log_services.h"
#include "faults.h"
#include "records.h"
#include "simhost.h"

#include <cstring>
#include <ctime>

// Simulates the log services by recording calls: nothing is written to a log, restarted or
// cleared. Every service goes through record_call, which looks up the fault told for it, logs the
// call and returns that code, or 0. Only the time service produces output, either the fixed text
// or the clock. The records are copied whole into the log, so the library's type must have the
// host's size.
static_assert(sizeof(sal_log_target_t) == simhost::host::kLogTargetBytes, "sal_log_target_t is not the host's log target");

namespace simhost {
namespace {

struct Logs {
    Records<LogCall> calls;
    Faults<LogService> faults;
    std::string timeText;
};

Logs &logs()
{
    static Logs l;
    return l;
}

// Copies the record into the entry, so the log stays valid after the caller's record is gone.
// Without a record the entry holds a zeroed one.
uint32_t record_call(LogService service, uint32_t arg, const sal_log_target_t *record = nullptr)
{
    Logs &l = logs();
    LogCall call{service, arg, {}, 0};
    if (record != nullptr)
        call.record = *record;
    call.result = l.faults.of(service);
    l.calls.add(call);
    return call.result;
}

} // namespace

const std::vector<LogCall> &log_calls() { return logs().calls.entries(); }
void clear_log_calls() { logs().calls.clear(); }

void fail_log_service(LogService service, uint32_t code) { logs().faults.set(service, code); }

void set_time_text(const std::string &text) { logs().timeText = text; }

void log_services_reset() { logs() = Logs{}; }

} // namespace simhost

using namespace simhost;

extern "C" uint32_t sal_log_target_set(uint32_t target, const sal_log_target_t *record)
{
    uint32_t rc = record_call(LogService::TargetSet, target, record);
    // A fault told for the service takes precedence over the null check.
    return rc == 0 && record == nullptr ? E_INVALID : rc;
}

extern "C" uint32_t sal_log_config_create(void) { return record_call(LogService::ConfigCreate, 0); }
extern "C" uint32_t sal_log_daemon_restart(uint32_t how) { return record_call(LogService::DaemonRestart, how); }
extern "C" uint32_t sal_log_file_clear(uint32_t file) { return record_call(LogService::FileClear, file); }

extern "C" uint32_t sal_sys_currentTimeStr_get(char text[80])
{
    uint32_t rc = record_call(LogService::TimeText, 0);
    // On a fault the caller's buffer is left untouched.
    if (rc != 0 || text == nullptr)
        return rc != 0 ? rc : E_INVALID;
    const std::string &fixed = logs().timeText;
    if (!fixed.empty()) {
        // Longer text is cut to 79 characters. strncpy adds no terminator when it cuts, so the
        // last byte is set by hand.
        strncpy(text, fixed.c_str(), 79);
        text[79] = '\0';
        return 0;
    }
    time_t now = time(nullptr);
    struct tm t;
    gmtime_r(&now, &t);
    // Time 0 gives "00:00:00 UTC Jan 01 1970", 24 characters, well within the 80 bytes.
    strftime(text, 80, "%H:%M:%S UTC %b %d %Y", &t);
    return 0;
}
