// "apcdbgfile": packs the controller's logs, databases and settings into one debug bundle
// in /tmp/conf_tmp and names it on the serial console.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "custom/cmd.h"
#include "sal/files.h"
#include "sal/shell.h"

namespace {

constexpr char kConsole[] = "/dev/ttyS0";
constexpr char kBundleRoot[] = "/tmp/conf_tmp";
constexpr char kBundleDir[] = "/tmp/conf_tmp/apcdebug/";
constexpr char kCertDir[] = "/mnt/";
constexpr char kNotMade[] = "Debug bundle failed\n";
constexpr char kClearBundleDir[] = "rm -rf /tmp/conf_tmp/apcdebug >/dev/null 2>&1";

// Run after kClearBundleDir.
constexpr char kCollectBefore[] =
    "mkdir /tmp/conf_tmp/apcdebug >/dev/null 2>&1\0"
    "cp /tmp/ac.log.txt.* /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0"
    "cp /tmp/dal.log.txt /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0"
    "cp /tmp/apConfig.db /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0"
    "cp /tmp/statistic.db /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0"
    "cp /tmp/map.db /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0";
constexpr char kCollectAfter[] =
    "cp /mnt/*.cnf /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0"
    "cp /mnt/korvolog.db /tmp/conf_tmp/apcdebug/ >/dev/null 2>&1\0"
    // Captured outputs: only errors are discarded, a second ">/dev/null" would empty them.
    "ls /mnt/ -l > /tmp/conf_tmp/apcdebug/lsmnt 2>/dev/null\0"
    "ps > /tmp/conf_tmp/apcdebug/ps 2>/dev/null\0"
    "cat /proc/meminfo > /tmp/conf_tmp/apcdebug/meminfo 2>/dev/null\0";

bool ends_with(const char *name, const char *suffix)
{
    size_t n = strlen(name);
    size_t s = strlen(suffix);
    return n >= s && strcmp(name + n - s, suffix) == 0;
}

// Certificates go into the bundle, private keys never. Names come from the directory, so
// cp gets them as arguments, not through a shell.
void copy_certificates()
{
    DIR *dir = opendir(kCertDir);
    if (dir == nullptr)
        return;
    while (const dirent *e = readdir(dir)) {
        if (!ends_with(e->d_name, ".pem") || ends_with(e->d_name, "Key.pem"))
            continue;
        char path[300];
        snprintf(path, sizeof path, "%s%s", kCertDir, e->d_name);
        const char *const argv[] = {"cp", path, kBundleDir, nullptr};
        custom::shell::run_args(argv, custom::shell::DISCARD);
    }
    closedir(dir);
}

// Collects the bundle directory, packs it into archive and moves that to bundle. True when
// the bundle lies there whole; one that tar or mv cut short goes.
bool pack(const char *archive, const char *bundle)
{
    custom::shell::run(kClearBundleDir);
    custom::shell::run_all(kCollectBefore);
    copy_certificates();
    custom::shell::run_all(kCollectAfter);

    char line[256];
    snprintf(line, sizeof line, "tar -C %s/ -zcf %s apcdebug >/dev/null 2>&1", kBundleRoot, archive);
    bool packed = custom::shell::run(line) == 0;
    snprintf(line, sizeof line, "mv %s %s >/dev/null 2>&1", archive, bundle);
    packed = custom::shell::run(line) == 0 && packed;
    unlink(archive); // left behind only when the move failed
    custom::shell::run(kClearBundleDir);
    if (!packed)
        unlink(bundle);
    return packed && custom::files::exists(bundle);
}

} // namespace

// The console names the bundle only when there is one.
CUSTOM_API CMD_HANDLER(cmd_custom_apc_debug_file)
{
    if (!custom::shell::children_waitable())
        return CUSTOM_E_HOST_SIGCHLD;
    // The name is taken by creating the file, so no other process can take it first.
    char path[] = "/tmp/fileXXXXXX";
    const char *shortName = path + strlen("/tmp/");
    char bundle[64];
    int fd = mkstemp(path);
    bool made = false;
    if (fd >= 0) {
        close(fd);
        snprintf(bundle, sizeof bundle, "%s/%s.bin", kBundleRoot, shortName);
        made = pack(path, bundle);
    }
    FILE *console = fopen(kConsole, "w");
    if (console == nullptr)
        return CUSTOM_OK;
    if (made)
        fprintf(console, "%s.bin\n", shortName);
    else
        fputs(kNotMade, console);
    fclose(console);
    return CUSTOM_OK;
}
