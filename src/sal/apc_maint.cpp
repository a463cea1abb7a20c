// Controller maintenance: log entries through AddKorvoLog, the factory reset of the
// controller's data and the compact time string.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "custom/host.h"
#include "custom/sal.h"
#include "sal/apc_time.h"
#include "sal/shell.h"

CUSTOM_API const char *const months[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

namespace {

constexpr uint32_t kLogTarget = 2;
constexpr uint32_t kLogFile = 2;
constexpr sal_log_target_t kLogTargetDefaults = {0, 0, {}, 0, 16};
constexpr size_t kTimeTextSize = KORVO_TIME_SIZE;

// The controller's persistent data. The factory agent key /mnt/defaultWTPKey.pem and the
// agent's /mnt/wtp_cert/ stay.
constexpr char kFactoryReset[] =
    "rm -f /mnt/apConfig.db\0"
    "rm -f /mnt/map.db\0"
    "rm -rf /mnt/floor/\0"
    "rm -rf /mnt/cpl_logo/\0"
    "rm -f /mnt/currentAC.pem\0"
    "rm -f /mnt/currentACKey.pem\0"
    "rm -f /mnt/currentRoot.pem\0"
    "rm -f /mnt/currentWTPKey.pem\0"
    "rm -f /mnt/defaultAC.pem\0"
    "rm -f /mnt/defaultACKey.pem\0"
    "rm -f /mnt/defaultRoot.pem\0"
    "rm -f /mnt/newWTP.pem\0"
    "rm -f /mnt/X509v3_CAPWAP.cnf\0"
    "rm -f /mnt/korvolog.db\0"
    "rm -f /mnt/wtpConfig.db\0";

} // namespace

// Every part goes to the tool as one argument of its own, without a shell, so a message
// may hold any character.
CUSTOM_API uint32_t sal_apc_log_msg(int32_t a, const char *text, int32_t b, const char *fmt, ...)
{
    char message[1024] = {};
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(message, sizeof message, fmt, ap);
        va_end(ap);
    }
    char first[16];
    char second[16];
    snprintf(first, sizeof first, "%d", static_cast<int>(a));
    snprintf(second, sizeof second, "%d", static_cast<int>(b));
    const char *const argv[] = {"AddKorvoLog", "log", first, text != nullptr ? text : "", second, message, nullptr};
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    if (custom::shell::start_args(argv) != 0)
        return static_cast<uint32_t>(CUSTOM_E_FAIL);
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_korvo_restore_defaults(void)
{
    // The controller stops before its files go; one that still runs keeps them all.
    uint32_t rc = sal_apc_enable_set(APC_ROLE_AGENT);
    if (rc != CUSTOM_OK)
        return rc;
    custom::shell::run_all(kFactoryReset);

    if ((rc = sal_log_target_set(kLogTarget, &kLogTargetDefaults)) != CUSTOM_OK)
        return rc;
    if ((rc = sal_log_config_create()) != CUSTOM_OK)
        return rc;
    if ((rc = sal_log_daemon_restart(0)) != CUSTOM_OK)
        return rc;
    return sal_log_file_clear(kLogFile);
}

CUSTOM_API uint32_t sal_korvo_curtimestr_get(char *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    char text[kTimeTextSize] = {};
    uint32_t rc = sal_sys_currentTimeStr_get(text);
    if (rc != CUSTOM_OK)
        return rc;
    text[kTimeTextSize - 1] = '\0';
    custom::apc::compact_time(text, out, kTimeTextSize);
    return CUSTOM_OK;
}
