// A host of the firmware store for its suite, run as a process of its own (with the shim
// apfw_shim.c preloaded where a test wants it):
//   apfw_host upload PATH NAME [PATH NAME]  one upload, or two at once from two threads;
//                                           prints each result, exits 0 when each was 0
//   apfw_host list                          the listing, one line per record: its
//                                           directory, its file name and its md5
// With APFW_SHIM_EVENTS set, each upload's end is told there too, as "returned N". It is a
// hostile host (hostile.h): threads, a held socket and file, signals blocked and ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "custom/sal.h"
#include "hostile.h"

namespace {

uint32_t upload(const char *path, const char *name)
{
    uint32_t rc = sal_apc_ap_fw_save(path, name, nullptr);
    const char *events = getenv("APFW_SHIM_EVENTS");
    int fd = events != nullptr ? open(events, O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0) {
        dprintf(fd, "returned %d\n", static_cast<int>(rc));
        close(fd);
    }
    return rc;
}

int list()
{
    sal_apc_ap_fw_info_t *records = nullptr;
    uint32_t count = 0;
    uint32_t rc = sal_apc_ap_fw_info_get(&records, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const sal_apc_ap_fw_info_t &r = records[i];
        printf("%s-%s-%s-%s-%s %s %s\n", r.part1, r.part2, r.part3, r.part4, r.part5, r.file_name, r.md5);
    }
    free(records);
    return rc == 0 ? 0 : 1;
}

int run(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "list") == 0)
        return list();
    if ((argc != 4 && argc != 6) || strcmp(argv[1], "upload") != 0) {
        fprintf(stderr, "usage: apfw_host upload PATH NAME [PATH NAME] | apfw_host list\n");
        return 2;
    }
    uint32_t rc[2] = {0, 0};
    std::thread second;
    if (argc == 6)
        second = std::thread([&] { rc[1] = upload(argv[4], argv[5]); });
    rc[0] = upload(argv[2], argv[3]);
    if (second.joinable())
        second.join();
    printf("%d %d\n", static_cast<int>(rc[0]), static_cast<int>(rc[1]));
    return rc[0] == 0 && rc[1] == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    hostile::Host host;
    if (!host.enter()) {
        perror("apfw_host: the hostile host could not be set up");
        return 2;
    }
    int status = run(argc, argv);
    host.leave();
    return status;
}
