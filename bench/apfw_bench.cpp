// Uploads of a 16 and a 64 MiB access-point image in each format, run inside the sandbox,
// beside the floor: the tool runs the format needs, made directly by one shell script. The
// peak memory of a process making one upload is reported beside the time: the library
// streams the image through the tools only.
//
//   sandbox-run build/default/bench/apfw_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "custom/sal.h"
#include "sandbox.h"

namespace {

const std::string kWork = "/tmp/bench/";
const std::string kHeader = "A-model-1.2-7-ext";
const std::string kFwinfo = "FWINFO-T1-model-2.1-ext-CAPWAP-c9.txt";

long peak_rss_kib(int who)
{
    rusage ru{};
    getrusage(who, &ru);
    return ru.ru_maxrss;
}

// Appends n pseudo-random bytes (firmware is compressed already: gzip gains nothing) in
// pieces, so that this process never holds the image.
void append_payload(FILE *f, size_t n)
{
    std::vector<unsigned char> piece(1 << 20);
    uint64_t x = 88172645463325252ull;
    for (size_t done = 0; done < n; done += piece.size()) {
        for (auto &b : piece) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            b = static_cast<unsigned char>(x);
        }
        fwrite(piece.data(), 1, piece.size(), f);
    }
}

// An input of a kind ("image" or "archive") holding `mib` MiB of payload.
std::string input(const char *kind, int64_t mib) { return kWork + kind + "-" + std::to_string(mib); }

// The two uploads of one size, made once: a header image and a gzip tar archive with "md5sums".
void make_inputs(int64_t mib)
{
    static std::set<int64_t> made;
    if (!made.insert(mib).second)
        return;
    const size_t bytes = static_cast<size_t>(mib) << 20;
    sandbox::shell("mkdir -p " + kWork + "src");
    FILE *f = fopen(input("image", mib).c_str(), "w");
    fprintf(f, "LCIMG1 %zu\n%s", kHeader.size(), kHeader.c_str());
    append_payload(f, bytes);
    fclose(f);

    f = fopen((kWork + "src/fw.bin").c_str(), "w");
    append_payload(f, bytes);
    fclose(f);
    sandbox::shell("cd " + kWork + "src && touch " + kFwinfo + " && set -- $(md5sum fw.bin) && echo fw.bin:$1 > md5sums && tar -czf " +
                   input("archive", mib) + " " + kFwinfo + " fw.bin md5sums && rm -rf " + kWork + "src");
}

const std::string kUpload = kWork + "upload";

// A fresh copy of an input as the upload, outside the timing.
std::string upload_copy(const std::string &from)
{
    sandbox::run({"cp", from, kUpload});
    return kUpload;
}

// Peak resident memory, in MiB, of a process that makes one upload: the caller's own, the
// tools aside (it starts from the memory this process has when it forks).
double upload_peak_mib(const std::string &from, const char *name)
{
    std::string up = upload_copy(from);
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        sal_apc_ap_fw_save(up.c_str(), name, nullptr);
        long kib = peak_rss_kib(RUSAGE_SELF);
        _exit(write(fds[1], &kib, sizeof kib) == sizeof kib ? 0 : 1);
    }
    close(fds[1]);
    long kib = 0;
    if (read(fds[0], &kib, sizeof kib) != sizeof kib)
        kib = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return static_cast<double>(kib) / 1024;
}

// Uploads a fresh copy of an input through the library, the copy made outside the timing.
void library_upload(benchmark::State &state, const char *kind, const char *name)
{
    make_inputs(state.range(0));
    const std::string from = input(kind, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string up = upload_copy(from);
        state.ResumeTiming();
        if (sal_apc_ap_fw_save(up.c_str(), name, nullptr) != 0)
            state.SkipWithError("upload rejected");
    }
    state.counters["upload_peak_MiB"] = upload_peak_mib(from, name);
    state.counters["tools_peak_MiB"] = static_cast<double>(peak_rss_kib(RUSAGE_CHILDREN)) / 1024;
}

// Runs the tools of an upload from one shell script on a fresh copy of an input.
void floor_upload(benchmark::State &state, const char *kind, const std::string &script)
{
    make_inputs(state.range(0));
    const std::string from = input(kind, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        upload_copy(from);
        state.ResumeTiming();
        sandbox::shell(script);
    }
}

// The header upload: apheader, mv, md5sum.
const std::string kHeaderDir = "/tmp/apfw/A-model-v1.2-c7-ext";
const std::string kHeaderScript =
    "apheader -e " + kUpload + " > /tmp/apimgchk.$$; cat /tmp/apimgchk.$$ >/dev/null; rm -f /tmp/apimgchk.$$; "
    "rm -rf /tmp/apfw; mkdir -p " + kHeaderDir + "; mv " + kUpload + " " + kHeaderDir + "/fw.bin; md5sum " +
    kHeaderDir + "/fw.bin > " + kHeaderDir + "/.md5";

// The archive upload: apheader (refuses it), one listing (tar -tvzf), tar -xzf, md5sum of the
// entry, mv, md5sum of the filed archive.
const std::string kArchiveDir = "/tmp/apfw/T1-model-2.1-c9-ext";
const std::string kArchiveScript =
    "apheader -e " + kUpload + " > /tmp/apimgchk.$$ 2>/dev/null; tar -tvzf " + kUpload +
    " > /tmp/apimgchk.$$; rm -f /tmp/apimgchk.$$; mkdir -p /tmp/apfw_untar; tar -C /tmp/apfw_untar -zxvf " +
    kUpload + " >/dev/null; md5sum /tmp/apfw_untar/fw.bin > /tmp/apfw_md5; rm -f /tmp/apfw_md5; "
    "rm -rf /tmp/apfw_untar; rm -rf /tmp/apfw; mkdir -p " + kArchiveDir + "; mv " + kUpload + " " + kArchiveDir +
    "/fw.tgz; md5sum " + kArchiveDir + "/fw.tgz > " + kArchiveDir + "/.md5";

void BM_LibraryHeaderUpload(benchmark::State &state) { library_upload(state, "image", "fw.bin"); }
void BM_FloorHeaderUpload(benchmark::State &state) { floor_upload(state, "image", kHeaderScript); }
void BM_LibraryArchiveUpload(benchmark::State &state) { library_upload(state, "archive", "fw.tgz"); }
void BM_FloorArchiveUpload(benchmark::State &state) { floor_upload(state, "archive", kArchiveScript); }

// Image sizes in MiB: the time grows with the size, the caller's memory must not.
BENCHMARK(BM_LibraryHeaderUpload)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorHeaderUpload)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LibraryArchiveUpload)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorArchiveUpload)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
