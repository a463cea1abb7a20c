// Uploads of a 64 MiB access-point image in each format, run inside the sandbox, beside the
// floor: the same tool runs made directly by a shell script. Peak memory of this process is
// reported after the uploads; the library streams the image through the tools only.
//
//   sandbox-run build/default/bench/apfw_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "custom/sal.h"
#include "sandbox.h"

namespace {

constexpr size_t kImageBytes = size_t{64} << 20;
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

// The two uploads, made once: a header image and a gzip tar archive with "md5sums".
void make_inputs()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    sandbox::shell("mkdir -p " + kWork + "src");
    FILE *f = fopen((kWork + "image").c_str(), "w");
    fprintf(f, "LCIMG1 %zu\n%s", kHeader.size(), kHeader.c_str());
    append_payload(f, kImageBytes);
    fclose(f);

    f = fopen((kWork + "src/fw.bin").c_str(), "w");
    append_payload(f, kImageBytes);
    fclose(f);
    sandbox::shell("cd " + kWork + "src && touch " + kFwinfo + " && set -- $(md5sum fw.bin) && echo fw.bin:$1 > md5sums && tar -czf " +
                   kWork + "archive " + kFwinfo + " fw.bin md5sums && rm -rf " + kWork + "src");
}

// A fresh copy of an input as the upload, outside the timing.
std::string upload_copy(const std::string &input)
{
    std::string up = kWork + "upload";
    sandbox::run({"cp", kWork + input, up});
    return up;
}

void report_memory(benchmark::State &state)
{
    state.counters["self_peak_MiB"] = static_cast<double>(peak_rss_kib(RUSAGE_SELF)) / 1024;
    state.counters["tools_peak_MiB"] = static_cast<double>(peak_rss_kib(RUSAGE_CHILDREN)) / 1024;
}

// Uploads a fresh copy of an input through the library, the copy made outside the timing.
void library_upload(benchmark::State &state, const std::string &input, const char *name)
{
    make_inputs();
    for (auto _ : state) {
        state.PauseTiming();
        std::string up = upload_copy(input);
        state.ResumeTiming();
        if (sal_apc_ap_fw_save(up.c_str(), name, nullptr) != 0)
            state.SkipWithError("upload rejected");
    }
    report_memory(state);
}

// Runs the tools of an upload from one shell script on a fresh copy of an input.
void floor_upload(benchmark::State &state, const std::string &input, const std::string &script)
{
    make_inputs();
    for (auto _ : state) {
        state.PauseTiming();
        upload_copy(input);
        state.ResumeTiming();
        sandbox::shell(script);
    }
}

const std::string kUpload = kWork + "upload";

// The header upload: apheader, mv, md5sum.
const std::string kHeaderDir = "/tmp/apfw/A-model-v1.2-c7-ext";
const std::string kHeaderScript =
    "apheader -e " + kUpload + " > /tmp/apimgchk.$$; cat /tmp/apimgchk.$$ >/dev/null; rm -f /tmp/apimgchk.$$; "
    "rm -rf /tmp/apfw; mkdir -p " + kHeaderDir + "; mv " + kUpload + " " + kHeaderDir + "/fw.bin; md5sum " +
    kHeaderDir + "/fw.bin > " + kHeaderDir + "/.md5";

// The archive upload: apheader (refuses it), tar -tzf, tar -xzf, md5sum of the entry, mv,
// md5sum of the filed archive.
const std::string kArchiveDir = "/tmp/apfw/T1-model-2.1-c9-ext";
const std::string kArchiveScript =
    "apheader -e " + kUpload + " > /tmp/apimgchk.$$ 2>/dev/null; tar -tzf " + kUpload +
    " > /tmp/apimgchk.$$; rm -f /tmp/apimgchk.$$; mkdir -p /tmp/apfw_untar; tar -C /tmp/apfw_untar -zxvf " +
    kUpload + " >/dev/null; md5sum /tmp/apfw_untar/fw.bin > /tmp/apfw_md5; rm -f /tmp/apfw_md5; "
    "rm -rf /tmp/apfw_untar; rm -rf /tmp/apfw; mkdir -p " + kArchiveDir + "; mv " + kUpload + " " + kArchiveDir +
    "/fw.tgz; md5sum " + kArchiveDir + "/fw.tgz > " + kArchiveDir + "/.md5";

void BM_LibraryHeaderUpload(benchmark::State &state) { library_upload(state, "image", "fw.bin"); }
void BM_FloorHeaderUpload(benchmark::State &state) { floor_upload(state, "image", kHeaderScript); }
void BM_LibraryArchiveUpload(benchmark::State &state) { library_upload(state, "archive", "fw.tgz"); }
void BM_FloorArchiveUpload(benchmark::State &state) { floor_upload(state, "archive", kArchiveScript); }

BENCHMARK(BM_LibraryHeaderUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorHeaderUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LibraryArchiveUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorArchiveUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
