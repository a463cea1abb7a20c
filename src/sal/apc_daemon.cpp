// Controller (ac) and agent (wtp) daemons: installation, running tests, start, stop and
// the role switch between them. Every daemon control is a fixed shell line; the results
// are read back from the process list and from marker files.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "custom/host.h"
#include "custom/sal.h"
#include "sal/apc_daemon.h"
#include "sal/files.h"
#include "sal/shell.h"

// How long a start waits for the controller to answer its probe, and a stop for it to end,
// in one-second steps. Build-time settings (see src/CMakeLists.txt).
#ifndef CUSTOM_APC_START_WAIT
#error "CUSTOM_APC_START_WAIT must be set by the build"
#endif
#ifndef CUSTOM_APC_STOP_WAIT
#error "CUSTOM_APC_STOP_WAIT must be set by the build"
#endif

namespace {

using custom::files::exists;
using custom::shell::run;
using custom::shell::run_all;

constexpr uint32_t kPktToCpuRequest = 1029;
constexpr uint32_t kFailed = static_cast<uint32_t>(CUSTOM_E_FAIL);
constexpr unsigned kMaxWtp = 50;

constexpr char kWtpInstall[] =
    "cp /bin/wtp /tmp/\0"
    "mkdir -p /mnt/wtp_cert\0"
    "cp /etc/wtp/defaultWTP.pem /mnt/wtp_cert\0"
    "cp /etc/wtp/defaultWTPRoot.pem /mnt/wtp_cert\0"
    "cp /etc/wtp/defaultWTPKey.pem /mnt/wtp_cert\0";
constexpr char kWtpCurrent[] =
    "/mnt/wtp_cert/currentWTP.pem\0"
    "/mnt/wtp_cert/currentWTPRoot.pem\0"
    "/mnt/wtp_cert/currentWTPKey.pem\0";
constexpr char kWtpCurrentReset[] =
    "cp /etc/wtp/defaultWTP.pem /mnt/wtp_cert/currentWTP.pem\0"
    "cp /etc/wtp/defaultWTPRoot.pem /mnt/wtp_cert/currentWTPRoot.pem\0"
    "cp /etc/wtp/defaultWTPKey.pem /mnt/wtp_cert/currentWTPKey.pem\0";

constexpr char kAcInstall[] =
    "cp /bin/ac /tmp/\0"
    "cp /bin/wum /tmp/\0"
    "cp /bin/apc /tmp/\0"
    "cp /bin/apcd /tmp/\0"
    "cp /bin/ts /tmp/\0"
    "cp /etc/ac/statistic.db /tmp/statistic.db\0"
    "mkdir -p /mnt/\0"
    "cp /etc/ac/defaultAC.pem /mnt/\0"
    "cp /etc/ac/defaultACKey.pem /mnt/\0"
    "cp /etc/ac/defaultRoot.pem /mnt/\0"
    "cp /etc/ac/defaultWTPKey.pem /mnt/\0"
    "cp /etc/ac/X509v3_CAPWAP.cnf /mnt/\0";
constexpr char kAcCurrent[] =
    "/mnt/currentAC.pem\0"
    "/mnt/currentACKey.pem\0"
    "/mnt/currentRoot.pem\0";
constexpr char kAcCurrentReset[] =
    "cp /etc/ac/defaultAC.pem /mnt/currentAC.pem\0"
    "cp /etc/ac/defaultACKey.pem /mnt/currentACKey.pem\0"
    "cp /etc/ac/defaultRoot.pem /mnt/currentRoot.pem\0";
constexpr char kAcAgentKey[] =
    "/mnt/currentWTPKey.pem\0"
    "/mnt/newWTP.pem\0";
constexpr char kAcAgentKeyReset[] =
    "cp /etc/ac/defaultWTPKey.pem /mnt/currentWTPKey.pem\0"
    "cp /etc/ac/newWTP.pem /mnt/newWTP.pem\0";
constexpr char kAcDirs[] =
    "mkdir -p /mnt/floor/\0"
    "mkdir -p /mnt/cpl_logo/\0";

// The logo check's scratch file is relative to the caller's working directory, for the
// shell and for the reader alike.
constexpr char kLogoCheckLine[] = "ls -A /mnt/cpl_logo/> tmp/logo_check";
constexpr char kLogoCheck[] = "tmp/logo_check";
constexpr char kLogoCopy[] = "cp /home/web/js/ovt-logo.png /mnt/cpl_logo/";

constexpr char kWebDbg[] = "/tmp/web_dbg";
constexpr char kAcExec[] = "/tmp/ac_exec";
constexpr char kAcReady[] = "/tmp/ac_ready";
constexpr char kAcPid[] = "/var/run/ac.pid";

constexpr char kWtpCertDir[] = "/mnt/wtp_cert";
constexpr char kWtpLineExec[] = "cd /tmp; ./wtp --cert_dir %s --dlog %d --ac_exec_file /tmp/ac_exec";
constexpr char kWtpLine[] = "cd /tmp; ./wtp --cert_dir %s --dlog %d";
constexpr char kAcLine[] =
    "cd /tmp; ./ac --max_wtp %u --img_dir /tmp/apfw/ --db /tmp/apConfig.db --cert_dir /mnt/ "
    "--no_swh %d --dlog %d --wtp_dlog %d --stats_int 120 --stats_poll_int 10 --wtp_packet_delay "
    "2000--wtp_trans_int 15 --trans_int 10 --max_trans 3 --timeout 90 --echo_int 10 "
    "--conceal_ap_reboot %d";
constexpr char kQuiet[] = "%s 1> /dev/null";
constexpr char kAcProbe[] = "/tmp/wum ac > /dev/null 2> /dev/null && echo ok > /tmp/ac_ready";
constexpr char kAcKillByPid[] = "kill `cat /var/run/ac.pid`";
constexpr char kAcKillByName[] = "killall ac";
constexpr char kWtpKill[] = "killall -9 wtp";

constexpr char kUpgradeMarkers[] =
    "/tmp/fwimg_process_lock\0"
    "/tmp/tmp_img_write_status\0"
    "/tmp/http_write2filename\0";

// Which daemon a running test looks for, and where it keeps its copy of the process list.
struct Daemon {
    const char *scratchPrefix;
    const char *name;
};
constexpr Daemon kAgent{"/tmp/wtpst.", "./wtp"};
constexpr Daemon kController{"/tmp/acst.", "./ac"};

bool all_exist(custom::shell::TextList paths)
{
    for (const char *path : paths)
        if (!exists(path))
            return false;
    return true;
}

bool is_running(const Daemon &d)
{
    return custom::shell::ps_has(d.scratchPrefix, d.name, nullptr);
}

int debug_level()
{
    return exists(kWebDbg) ? 1 : 0;
}

// Runs a daemon's command line with its standard output discarded.
void start_quietly(const char *line)
{
    char quiet[1024];
    snprintf(quiet, sizeof quiet, kQuiet, line);
    run(quiet);
}

// The controller's line goes to /tmp/ac_exec once; an existing file is never rewritten.
void keep_ac_exec(const char *line)
{
    int fd = open(kAcExec, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    size_t len = strlen(line);
    ssize_t n = write(fd, line, len);
    (void)n;
    close(fd);
}

// Sends the termination signal and waits, a second at a time, for the controller to go.
// False when it still runs at the bound. A pid file whose number now names a process that
// started after the file was written is left over from an earlier controller: the stop
// then goes by name, as without a pid file.
bool stop_controller()
{
    run(custom::shell::pid_file_process(kAcPid) > 0 ? kAcKillByPid : kAcKillByName);
    for (int waited = 0; waited < CUSTOM_APC_STOP_WAIT; ++waited) {
        sleep(1);
        if (!is_running(kController))
            return true;
    }
    return false;
}

// Starts the controller and probes it until it answers, vanishes or the bound is reached.
// A readiness mark left from an earlier run would pass for this controller's answer.
uint32_t start_controller(const char *line)
{
    remove(kAcReady);
    start_quietly(line);
    for (int waited = 0;; ++waited) {
        run(kAcProbe);
        if (exists(kAcReady)) {
            remove(kAcReady);
            return CUSTOM_OK;
        }
        if (waited == CUSTOM_APC_START_WAIT)
            break;
        sleep(1);
        if (!is_running(kController)) {
            sal_apc_enable_pkt_to_cpu_set(0);
            return kFailed;
        }
    }
    // Never ready: leave no half-started controller that the next role switch would take
    // for a running one.
    sal_apc_enable_pkt_to_cpu_set(0);
    stop_controller();
    return kFailed;
}

} // namespace

namespace custom::apc {

uint32_t _sal_ac_is_running(void)
{
    return is_running(kController) ? 1 : 0;
}

uint32_t _sal_wtp_enable_set(uint32_t on)
{
    if (on >= 2)
        return CUSTOM_E_FLAG_RANGE;
    if (is_running(kAgent) == (on == 1))
        return CUSTOM_OK;
    sal_apc_enable_pkt_to_cpu_set(on);
    int d = debug_level();
    char line[256];
    snprintf(line, sizeof line, exists(kAcExec) ? kWtpLineExec : kWtpLine, kWtpCertDir, d);
    bool running = is_running(kAgent);
    if (on == 1 && !running)
        start_quietly(line);
    else if (on == 0 && running)
        run(kWtpKill);
    return CUSTOM_OK;
}

uint32_t _sal_ac_enable_set(uint32_t on)
{
    if (on >= 2)
        return CUSTOM_E_FLAG_RANGE;
    bool running = is_running(kController);
    int d = debug_level();
    char line[512];
    snprintf(line, sizeof line, kAcLine, kMaxWtp, 1 - d, d, d, 1 - d);
    keep_ac_exec(line);
    if (running == (on == 1))
        return CUSTOM_OK;
    sal_apc_enable_pkt_to_cpu_set(on);
    if (on == 1)
        return start_controller(line);
    if (!stop_controller())
        return kFailed;
    return CUSTOM_OK;
}

} // namespace custom::apc

CUSTOM_API uint32_t sal_apc_wtp_init(void)
{
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    run_all(kWtpInstall);
    if (!all_exist(kWtpCurrent))
        run_all(kWtpCurrentReset);
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_apc_ac_init(void)
{
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    run_all(kAcInstall);
    if (!all_exist(kAcCurrent))
        run_all(kAcCurrentReset);
    if (!all_exist(kAcAgentKey))
        run_all(kAcAgentKeyReset);
    run_all(kAcDirs);

    run(kLogoCheckLine);
    FILE *f = fopen(kLogoCheck, "r");
    if (f != nullptr) {
        if (fgetc(f) == EOF)
            run(kLogoCopy);
        fclose(f);
    }
    remove(kLogoCheck);
    return CUSTOM_OK;
}

CUSTOM_API uint32_t _sal_wtp_is_running(void)
{
    return is_running(kAgent) ? 1 : 0;
}

CUSTOM_API uint32_t sal_apc_enable_pkt_to_cpu_set(uint32_t on)
{
    if (on >= 2)
        return CUSTOM_E_FLAG_RANGE;
    drv_req_t req{};
    req.value = on;
    return glue_util_ioctl(kPktToCpuRequest, &req);
}

// The daemon being stopped goes first, so the two never run side by side. The controller's
// failures are passed on: one that does not end within its bound keeps the agent from being
// started, and one that never became ready leaves the switch with neither daemon.
CUSTOM_API uint32_t sal_apc_enable_set(uint32_t role)
{
    if (role >= 2)
        return CUSTOM_E_FLAG_RANGE;
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    if (role == APC_ROLE_CONTROLLER) {
        custom::apc::_sal_wtp_enable_set(0);
        return custom::apc::_sal_ac_enable_set(1);
    }
    if (custom::apc::_sal_ac_enable_set(0) != CUSTOM_OK)
        return kFailed;
    custom::apc::_sal_wtp_enable_set(1);
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_apc_enable_get(uint32_t *role)
{
    if (role == nullptr)
        return CUSTOM_E_NULL_PTR;
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    *role = custom::shell::ps_has(kController.scratchPrefix, kController.name, kAgent.name) ? 1 : 0;
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_switch_upg_get(void)
{
    for (const char *marker : custom::shell::TextList(kUpgradeMarkers))
        if (exists(marker))
            return 1;
    return 0;
}
