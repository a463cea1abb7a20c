// Cross-process locks: a lock is held while its lock file exists. The migration and
// AP-manager locks each pair with a timer process whose pid file the give reads.
#include <csignal>
#include <cstdio>

#include "custom/host.h"
#include "custom/sal.h"
#include "sal/shell.h"

namespace {

// Texts held in the table itself: nothing to relocate at load time.
struct Lock {
    char file[32];
    uint32_t heldCode; // answer of the check while the lock is held
    char timerPid[32]; // pid file of the paired timer process, or empty
};

// Indexes of kLocks, in its order.
enum LockId { kTraceroute, kMigration, kApManager };

constexpr Lock kLocks[] = {
    {"/tmp/traceroute_lock", CUSTOM_E_TRACEROUTE_LOCKED, ""},
    {"/tmp/migration_process_lock", CUSTOM_E_MIGRATION_LOCKED, "/var/run/migrationtimer.pid"},
    {"/tmp/ap_manager_process_lock", CUSTOM_E_APMANAGER_LOCKED, "/var/run/apmanagertimer.pid"},
};

// Left for polld, which starts the migration timer when woken.
constexpr const char *kMigrationAction = "/tmp/_polld_act_migration_timer";

uint32_t check(LockId id)
{
    const Lock &lock = kLocks[id];
    if (sal_util_file_exist(lock.file) == 0)
        return lock.heldCode;
    return CUSTOM_OK;
}

uint32_t take(LockId id)
{
    return sal_util_file_touch(kLocks[id].file);
}

// Ends the timer process, then frees the lock. The pid file goes in any case; its number is
// signalled only when it names a process that was running when the file was written, not
// one that got the number later (custom::shell::pid_file_process).
uint32_t give_with_timer(LockId id)
{
    const Lock &lock = kLocks[id];
    int pid = custom::shell::pid_file_process(lock.timerPid);
    remove(lock.timerPid);
    if (pid > 0)
        (void)kill(pid, SIGTERM);
    remove(lock.file);
    return CUSTOM_OK;
}

} // namespace

CUSTOM_API uint32_t sal_sys_tracerouteLock_check(void) { return check(kTraceroute); }
CUSTOM_API uint32_t sal_sys_tracerouteLock_take(void) { return take(kTraceroute); }

CUSTOM_API uint32_t sal_sys_tracerouteLock_give(void)
{
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    char cmd[128];
    snprintf(cmd, sizeof cmd, "rm %s", kLocks[kTraceroute].file);
    custom::shell::run(cmd);
    return CUSTOM_OK;
}

CUSTOM_API uint32_t sal_sys_migrationLock_check(void) { return check(kMigration); }

// The lock file's creation decides the result; polld is asked for the timer even when
// that creation failed.
CUSTOM_API uint32_t sal_sys_migrationLock_take(void)
{
    uint32_t rc = take(kMigration);
    (void)sal_util_file_touch(kMigrationAction);
    custom::shell::run("killall -q -SIGUSR1 polld");
    return rc;
}

CUSTOM_API uint32_t sal_sys_migrationLock_give(void) { return give_with_timer(kMigration); }

CUSTOM_API uint32_t sal_sys_apManagerLock_check(void) { return check(kApManager); }
CUSTOM_API uint32_t sal_sys_apManagerLock_take(void) { return take(kApManager); }
CUSTOM_API uint32_t sal_sys_apManagerLock_give(void) { return give_with_timer(kApManager); }
