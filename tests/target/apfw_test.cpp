// Access-point firmware store, run inside the sandbox against the real busybox tar, gzip and
// md5sum and the stand-ins apheader and wum: uploads in both formats, the checks that refuse
// hostile archives and names, full file systems, failing and killed tools, an upload killed
// at each of its steps (by ptrace, and by a preloaded shim in the store's own host process,
// apfw_host), what each kind of kill leaves, uploads at the same time, the lock's bound, a
// listing during a swap, the listing of the store and the upgrade count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"
#include "cases.h"
#include "custom/sal.h"
#include "sandbox.h"

namespace fs = std::filesystem;
using sandbox::exists;
using sandbox::read_file;
using sandbox::write_file;

namespace {

constexpr uint32_t REJECTED = static_cast<uint32_t>(-1);
const std::string kStore = "/tmp/apfw/";
const std::string kUp = "/tmp/up/";

uint32_t save(const std::string &p, const char *n, sal_apc_ap_fw_info_t *r) { return sal_apc_ap_fw_save(p.c_str(), n, r); }
uint32_t bin1(const std::string &p, const char *n, sal_apc_ap_fw_info_t *r) { return sal_apc_ap_fw_save_bin1(p.c_str(), n, r); }
uint32_t bin2(const std::string &p, const char *n, sal_apc_ap_fw_info_t *r) { return sal_apc_ap_fw_save_bin2(p.c_str(), n, r); }

using Names = std::vector<std::string>;

// The five parts of a store record.
Names parts_of(const sal_apc_ap_fw_info_t &r) { return {r.part1, r.part2, r.part3, r.part4, r.part5}; }

// ---- files and trees ----

// Every path below root with what it is: file content, link target or "dir".
using Tree = std::map<std::string, std::string>;

Tree tree(const std::string &root)
{
    Tree t;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec)))
        return t;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto &p = it->path();
        auto st = fs::symlink_status(p, ec);
        if (fs::is_symlink(st))
            t[p] = "-> " + fs::read_symlink(p, ec).string();
        else if (fs::is_directory(st))
            t[p] = "dir";
        else
            t[p] = read_file(p);
    }
    return t;
}

// The store's directories, sorted.
std::vector<std::string> store_dirs()
{
    std::vector<std::string> v;
    std::error_code ec;
    for (auto &e : fs::directory_iterator(kStore, ec))
        v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
}

// The real md5sum, whatever a test put first on PATH.
std::string md5_of(const std::string &path)
{
    std::string out;
    sandbox::run({"/bin/md5sum", path}, &out);
    return out.substr(0, 32);
}

std::string md5sum_line(const std::string &path) { return md5_of(path) + "  " + path + "\n"; }

bool is_link(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A header-format upload in kUp.
std::string image(const std::string &name, const std::string &header, const std::string &payload = "payload\n")
{
    fs::create_directories(kUp);
    std::string path = kUp + name;
    EXPECT_TRUE(sandbox::write_test_image(path, header, payload));
    return path;
}

// A gzip tar archive made with the real tar from the given files (name -> content), listed in
// this order; names may hold directories.
std::string archive(const std::string &name, const std::vector<std::pair<std::string, std::string>> &files)
{
    const std::string src = "/tmp/src-" + name;
    fs::remove_all(src);
    std::vector<std::string> args = {"tar", "-czf", kUp + name, "-C", src};
    for (auto &[entry, content] : files) {
        fs::create_directories(fs::path(src + "/" + entry).parent_path());
        EXPECT_TRUE(write_file(src + "/" + entry, content));
        args.push_back(entry);
    }
    fs::create_directories(kUp);
    EXPECT_EQ(sandbox::run(args), 0);
    fs::remove_all(src);
    return kUp + name;
}

const std::string kFwinfo = "FWINFO-T1-model-2.1-ext-CAPWAP-c9.txt";
const std::string kArchiveDir = kStore + "T1-model-2.1-c9-ext";
const std::string kPayload = std::string(5000, 'f') + "irmware\n";

std::string md5_text(const std::string &text)
{
    write_file("/tmp/md5-input", text);
    std::string d = md5_of("/tmp/md5-input");
    unlink("/tmp/md5-input");
    return d;
}

// A correct archive with checksums.
std::string good_archive(const std::string &name = "fw.tgz")
{
    return archive(name, {{kFwinfo, ""}, {"fw.bin", kPayload}, {"md5sums", "fw.bin:" + md5_text(kPayload) + "\n"}});
}

// Minimal ustar writer for entries the real tar will not make: absolute names, "..", links
// out and pipes. Gzipped with the real gzip.
struct RawEntry {
    std::string name;
    char type; // '0' file, '1' hard link, '2' symbolic link, '5' directory, '6' pipe
    std::string data_or_link;
};

void octal(char *field, size_t width, size_t value) { snprintf(field, width, "%0*zo", int(width - 1), value); }

// One ustar header block.
std::string ustar_header(const std::string &name, char type, size_t size, const std::string &link = "")
{
    char h[512] = {};
    snprintf(h, 100, "%s", name.c_str());
    octal(h + 100, 8, type == '5' ? 0755 : 0644);
    octal(h + 108, 8, 0);
    octal(h + 116, 8, 0);
    octal(h + 124, 12, size);
    octal(h + 136, 12, 1700000000);
    h[156] = type;
    snprintf(h + 157, 100, "%s", link.c_str());
    memcpy(h + 257, "ustar", 6);
    memcpy(h + 263, "00", 2);
    memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    snprintf(h + 148, 8, "%06o", sum);
    return std::string(h, sizeof h);
}

std::string raw_archive(const std::string &name, const std::vector<RawEntry> &entries)
{
    std::string tar;
    for (auto &e : entries) {
        bool file = e.type == '0';
        bool link = e.type == '1' || e.type == '2';
        tar += ustar_header(e.name, e.type, file ? e.data_or_link.size() : 0, link ? e.data_or_link : "");
        if (file) {
            tar += e.data_or_link;
            tar.append((512 - e.data_or_link.size() % 512) % 512, '\0');
        }
    }
    tar.append(1024, '\0');
    fs::create_directories(kUp);
    std::string path = kUp + name;
    EXPECT_TRUE(write_file(path, tar));
    EXPECT_EQ(sandbox::run({"gzip", "-f", path}), 0);
    EXPECT_EQ(rename((path + ".gz").c_str(), path.c_str()), 0);
    return path;
}

// Scripts standing in for the tools, first on PATH (outside /tmp, which a test may cover).
const std::string kFakeBin = "/var/run/fakebin";

void fake_tool(const std::string &tool, const std::string &script)
{
    fs::create_directories(kFakeBin);
    const std::string path = kFakeBin + "/" + tool;
    ASSERT_TRUE(write_file(path, "#!/bin/sh\n" + script));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// tar, recording each command line in tar.log; whether it ever unpacked.
void record_tar() { fake_tool("tar", "echo \"$*\" >> " + kFakeBin + "/tar.log\nexec /bin/tar \"$@\"\n"); }
bool tar_unpacked() { return read_file(kFakeBin + "/tar.log").find("-zxvf") != std::string::npos; }

// A tmpfs of its own over path, to fill up; removed with the object.
class SmallFs {
public:
    SmallFs(const std::string &path, const std::string &options) : path_(path)
    {
        fs::create_directories(path);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFs()
    {
        if (mounted_)
            umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFs(const SmallFs &) = delete;
    SmallFs &operator=(const SmallFs &) = delete;
    bool mounted() const { return mounted_; }
    bool remount(const std::string &options)
    {
        return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }

private:
    std::string path_;
    bool mounted_;
};

#define REQUIRE_MOUNTED(small)                                                                   \
    if (!(small).mounted())                                                                     \
    GTEST_SKIP() << "cannot mount a tmpfs in this sandbox: " << strerror(errno)

struct StatFs {
    uint64_t free_bytes, free_inodes, used_inodes;
};
StatFs stat_fs(const std::string &path)
{
    struct statvfs v {};
    EXPECT_EQ(statvfs(path.c_str(), &v), 0);
    return {uint64_t{v.f_bavail} * v.f_frsize, v.f_favail, v.f_files - v.f_ffree};
}

class FwStore : public sandbox::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        fs::remove_all(kFakeBin);
        memset(&rec_, 0, sizeof rec_);
        strcpy(rec_.file_name, "untouched");
        const char *path = getenv("PATH");
        path_ = path != nullptr ? path : "/bin";
        setenv("PATH", (kFakeBin + ":" + path_).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", path_.c_str(), 1);
        fs::remove_all(kFakeBin);
    }

    // Files a first image so that rejections can show the store kept it.
    Tree previous()
    {
        EXPECT_EQ(save(image("old.img", "OLD-m-1-2-e"), "old.img", nullptr), 0u);
        Tree t = tree(kStore);
        EXPECT_EQ(t.size(), 3u);
        return t;
    }

    // For spare = 0 to last, over a small /tmp of options holding the old image, an upload of
    // the new one by attempt(spare): refused with the old image kept, until there is room
    // enough and the new image is filed whole, and filed with any more. What was said.
    std::string with_room_to_spare(uint64_t last, const std::string &options,
                                   const std::function<uint32_t(SmallFs &, uint64_t spare)> &attempt);

    sal_apc_ap_fw_info_t rec_;
    std::string path_;
};

// ---- header format ----

TEST_F(FwStore, HeaderWithTwoTargetsFilesOnceLinksOnceAndFillsTheRecord)
{
    std::string up = image("a.img", "A,B-model-1.2-7-ext-0123-Y\n");
    ASSERT_EQ(save(up, "fw.bin", &rec_), 0u);
    const std::string a = kStore + "A-model-v1.2-c7-ext", b = kStore + "B-model-v1.2-c7-ext";
    struct stat st; // before the reads below may move the access time on
    ASSERT_EQ(stat((b + "/fw.bin").c_str(), &st), 0);

    EXPECT_EQ(store_dirs(), (std::vector<std::string>{"A-model-v1.2-c7-ext", "B-model-v1.2-c7-ext"}));
    EXPECT_FALSE(is_link(a + "/fw.bin"));
    EXPECT_EQ(read_file(a + "/fw.bin"), "LCIMG1 27\nA,B-model-1.2-7-ext-0123-Y\npayload\n");
    EXPECT_TRUE(is_link(b + "/fw.bin"));
    EXPECT_EQ(fs::read_symlink(b + "/fw.bin"), a + "/fw.bin");
    EXPECT_EQ(read_file(a + "/.md5"), md5sum_line(a + "/fw.bin"));
    EXPECT_EQ(read_file(b + "/.md5"), md5sum_line(b + "/fw.bin"));
    EXPECT_FALSE(exists(up));

    EXPECT_EQ(parts_of(rec_), (Names{"A", "model", "v1.2", "c7", "ext"}));
    EXPECT_STREQ(rec_.file_name, "untouched");
    EXPECT_EQ(rec_.size, st.st_size);
    EXPECT_EQ(std::string(rec_.time_text), std::to_string(st.st_atime));
    EXPECT_EQ(std::string(rec_.md5), md5_of(a + "/fw.bin"));

    auto calls = sandbox::invocations("apheader");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"apheader", "-e", up}));
    EXPECT_FALSE(exists("/tmp/apimgchk." + std::to_string(getpid())));
}

struct HeaderCase {
    const char *name;
    std::string header;
    const char *dir; // null: rejected
};

const HeaderCase kHeaderCases[] = {
    {"five fields without a line end", "A-m-1-2-e", "A-m-v1-c2-e"},
    {"the line end stays in the fifth field", "A-m-1-2-e\n", nullptr},
    {"four fields", "A-m-1-2", nullptr},
    {"one-letter flag other than Y", "A-m-1-2-e-sum-N", nullptr},
    {"one-letter flag other than Y, more fields", "A-m-1-2-e-sum-N-more\n", nullptr},
    {"flag Y", "A-m-1-2-e-sum-Y", "A-m-v1-c2-e"},
    {"longer flag", "A-m-1-2-e-sum-Yes", "A-m-v1-c2-e"},
    {"flag as last field with its line end", "A-m-1-2-e-sum-N\n", "A-m-v1-c2-e"},
    {"separator runs and ignored fields", "--A--m-1-2-e-sum-Y-x-y\n", "A-m-v1-c2-e"},
    {"part of 32 characters", "A-" + std::string(32, 'p') + "-1-2-e", nullptr},
    {"31 characters, 32 with the v", "A-m-" + std::string(31, '1') + "-2-e", nullptr},
    {"slash in a target", "A/x-m-1-2-e", nullptr},
    {"slash and dot-dot in the second target", "A,../x-m-1-2-e", nullptr},
    {"dot-dot target", "..-m-1-2-e", nullptr},
    {"target beginning with a dot: never listed", ".x-m-1-2-e", nullptr},
    {"second target beginning with a dot", "A,.x-m-1-2-e", nullptr},
};

class FwStoreHeader : public FwStore, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(FwStoreHeader, HeaderFieldsFlagAndNamesDecideAcceptance)
{
    const HeaderCase &c = GetParam();
    Tree before = previous();
    std::string up = image("h.img", c.header);
    uint32_t rc = bin2(up, "fw.bin", nullptr);
    if (c.dir == nullptr) {
        EXPECT_EQ(rc, REJECTED);
        EXPECT_EQ(tree(kStore), before);
        EXPECT_TRUE(exists(up)); // the format routine leaves it; the upload call removes it
    } else {
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(store_dirs(), std::vector<std::string>{c.dir});
    }
}

INSTANTIATE_TEST_SUITE_P(, FwStoreHeader, ::testing::ValuesIn(kHeaderCases), RowName());

TEST_F(FwStore, TargetListOfOnlyCommasIsFiledOnceUnderTheWholeList)
{
    ASSERT_EQ(save(image("c.img", ",,,-m-1-2-e-0123abc-Y\n"), "fw.bin", &rec_), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{",,,-m-v1-c2-e"});
    EXPECT_EQ(read_file(kStore + ",,,-m-v1-c2-e/.md5"), "0123abc\n");
    EXPECT_STREQ(rec_.part1, ",,,");
    EXPECT_STREQ(rec_.md5, "0123abc\n");

    ASSERT_EQ(save(image("c.img", ",-m-1-2-e"), "fw.bin", nullptr), 0u);
    EXPECT_EQ(read_file(kStore + ",-m-v1-c2-e/.md5"), "\n"); // five fields: no checksum text
}

TEST_F(FwStore, UploadNamedLikeAnOptionIsPassedAsAPath)
{
    image("-e", "A-m-1-2-e");
    ASSERT_EQ(chdir(kUp.c_str()), 0);
    EXPECT_EQ(save("-e", "fw.bin", nullptr), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"A-m-v1-c2-e"});
    EXPECT_EQ(sandbox::invocations("apheader").at(0), (std::vector<std::string>{"apheader", "-e", "./-e"}));

    archive("-rf", {{kFwinfo, ""}, {"fw.bin", kPayload}});
    EXPECT_EQ(save("-rf", "fw.tgz", nullptr), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(FwStore, StoredFileNameIsChecked)
{
    Tree before = previous();
    for (const char *name : {"", "-x", "..", "a/b", "a b", ".md5", ".upload", ".hidden"}) {
        EXPECT_EQ(save(image("n.img", "A-m-1-2-e"), name, nullptr), REJECTED) << name;
        EXPECT_EQ(save(good_archive(), name, nullptr), REJECTED) << name;
    }
    EXPECT_EQ(tree(kStore), before);
    EXPECT_EQ(save(image("n.img", "A-m-1-2-e"), "ap-fw_1.2+b.bin", nullptr), 0u);
}

TEST_F(FwStore, NullArgumentsAndAnUnwritableScratchName)
{
    EXPECT_EQ(sal_apc_ap_fw_save_bin2(nullptr, "n", nullptr), 499u);
    EXPECT_EQ(sal_apc_ap_fw_save_bin2("/tmp/x", nullptr, nullptr), 499u);
    EXPECT_EQ(sal_apc_ap_fw_save_bin1(nullptr, "n", nullptr), 499u);
    EXPECT_EQ(sal_apc_ap_fw_save_bin1("/tmp/x", nullptr, nullptr), 499u);
    EXPECT_EQ(sal_apc_ap_fw_save(nullptr, "n", nullptr), REJECTED);

    // A directory where the tool's output should go: the output file cannot be made.
    const std::string scratch = "/tmp/apimgchk." + std::to_string(getpid());
    fs::create_directories(scratch + "/keep");
    EXPECT_EQ(bin2(image("s.img", "A-m-1-2-e"), "fw.bin", nullptr), 487u);
    EXPECT_EQ(bin1(good_archive(), "fw.tgz", nullptr), 487u);
    EXPECT_FALSE(exists(kStore));
    EXPECT_TRUE(exists(scratch + "/keep"));
}

TEST_F(FwStore, ScratchFilesDoNotFollowPlantedLinks)
{
    write_file("/tmp/victim", "precious\n");
    const std::string pid = std::to_string(getpid());
    for (const std::string &s : std::vector<std::string>{"/tmp/apimgchk." + pid, "/tmp/apfw_md5", "/tmp/ap_upg_num." + pid})
        ASSERT_EQ(symlink("/tmp/victim", s.c_str()), 0);
    ASSERT_EQ(symlink("/tmp/victimdir", "/tmp/apfw_untar"), 0);
    fs::create_directories("/tmp/victimdir");
    sandbox::set("wum", "wtpflag", "3\n");

    EXPECT_EQ(save(image("v.img", "A-m-1-2-e"), "fw.bin", nullptr), 0u);
    EXPECT_EQ(save(good_archive(), "fw.tgz", nullptr), 0u);
    EXPECT_EQ(sal_apc_ap_upg_num_get(), 3u);

    EXPECT_EQ(read_file("/tmp/victim"), "precious\n");
    EXPECT_TRUE(fs::is_empty("/tmp/victimdir"));
    for (const std::string &s : std::vector<std::string>{"/tmp/apimgchk." + pid, "/tmp/apfw_md5", "/tmp/ap_upg_num." + pid,
                                                        "/tmp/apfw_untar"})
        EXPECT_FALSE(exists(s)) << s;
}

// ---- archive format ----

// 255 characters of directories: the plain listing's next piece of this line would begin
// with what follows.
const std::string kLongDir = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(52, 'f') + "/";

TEST_F(FwStore, ArchiveWithChecksumsIsVerifiedAndFiled)
{
    std::string up = good_archive();
    ASSERT_EQ(save(up, "fw.tgz", &rec_), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
    const std::string file = kArchiveDir + "/fw.tgz";
    EXPECT_EQ(read_file(kArchiveDir + "/.md5"), md5sum_line(file));
    EXPECT_FALSE(exists(up));
    EXPECT_FALSE(exists("/tmp/apfw_untar"));
    EXPECT_FALSE(exists("/tmp/apfw_md5"));
    EXPECT_EQ(parts_of(rec_), (Names{"T1", "model", "2.1", "c9", "ext"}));
    EXPECT_STREQ(rec_.file_name, "untouched");
    EXPECT_EQ(rec_.size, static_cast<int32_t>(fs::file_size(file)));
    EXPECT_EQ(std::string(rec_.md5), md5_of(file));
    EXPECT_EQ(sandbox::invocations("apheader").size(), 1u); // header format tried first
}

// The checksums an md5sums file may hold, taken with the real md5sum inside the sandbox.
struct Sums {
    std::string good, upper, other, part; // of fw.bin, in upper case, of other text, of dir/part.bin
};

struct SumsCase {
    const char *name;
    std::function<std::string(const Sums &)> sums;
    bool ok;
};

const SumsCase kSumsCases[] = {
    {"right checksum", [](const Sums &m) { return "fw.bin:" + m.good + "\n"; }, true},
    {"upper-case checksum", [](const Sums &m) { return "fw.bin:" + m.upper + "\n"; }, true},
    {"blank and nameless lines skipped", [](const Sums &m) { return "\n:" + m.other + "\nfw.bin:" + m.good + "\n\n"; },
     true},
    {"entry in a directory", [](const Sums &m) { return "fw.bin:" + m.good + "\ndir/part.bin:" + m.part + "\n"; },
     true},
    {"wrong checksum", [](const Sums &m) { return "fw.bin:" + m.other + "\n"; }, false},
    {"one-character checksum", [](const Sums &m) { return "fw.bin:" + m.good.substr(0, 1) + "\n"; }, false},
    {"part of the checksum", [](const Sums &m) { return "fw.bin:" + m.good.substr(4, 20) + "\n"; }, false},
    {"no checksum", [](const Sums &) { return std::string("fw.bin:\n"); }, false},
    {"no colon", [](const Sums &) { return std::string("fw.bin\n"); }, false},
    {"entry not in the archive", [](const Sums &m) { return "fw.bin:" + m.good + "\nmissing.bin:" + m.good + "\n"; },
     false},
    {"a directory", [](const Sums &m) { return "dir:" + m.good + "\n"; }, false},
};

class FwStoreSums : public FwStore, public ::testing::WithParamInterface<SumsCase> {};

TEST_P(FwStoreSums, ArchiveChecksumsMustMatchExactly)
{
    Sums m{md5_text(kPayload), "", md5_text("other"), md5_text("part")};
    m.upper = m.good;
    std::transform(m.upper.begin(), m.upper.end(), m.upper.begin(), ::toupper);
    const SumsCase &c = GetParam();
    Tree before = previous();
    std::string up =
        archive("c.tgz", {{kFwinfo, ""}, {"fw.bin", kPayload}, {"dir/part.bin", "part"}, {"md5sums", c.sums(m)}});
    EXPECT_EQ(save(up, "fw.tgz", nullptr), c.ok ? 0u : REJECTED);
    if (c.ok)
        EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
    else
        EXPECT_EQ(tree(kStore), before);
    EXPECT_FALSE(exists(up));
    EXPECT_FALSE(exists("/tmp/apfw_untar"));
    EXPECT_FALSE(exists("/tmp/apfw_md5"));
}

INSTANTIATE_TEST_SUITE_P(, FwStoreSums, ::testing::ValuesIn(kSumsCases), RowName());

TEST_F(FwStore, ArchiveWithoutChecksumsIsFiledUnverified)
{
    record_tar();
    ASSERT_EQ(save(archive("u.tgz", {{"fw.bin", kPayload}, {kFwinfo, "ignored"}}), "fw.tgz", nullptr), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
    EXPECT_FALSE(tar_unpacked());
    // Only whole top-level names count: a nested FWINFO or md5sums is an ordinary entry.
    ASSERT_EQ(save(archive("n.tgz", {{kFwinfo, ""}, {kLongDir + "FWINFO-X-m-1-e-CAPWAP-c.txt", ""},
                                     {"d/md5sums", "x"}}),
                   "fw.tgz", nullptr),
              0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
    EXPECT_FALSE(tar_unpacked());
}

TEST_F(FwStore, ArchiveNameAndContentRejections)
{
    Tree before = previous();
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13); // compresses badly
    const std::string full = archive("full.tgz", {{kFwinfo, ""}, {"fw.bin", big}});
    std::string cut = read_file(full);
    cut.resize(cut.size() / 2);
    struct Case {
        std::string path;
        const char *why;
    } const cases[] = {
        {archive("l.tgz", {{"FWINFO-T1-model-2.1-ext-capwap-c9.txt", ""}, {"fw.bin", kPayload}}), "lower-case capwap"},
        {archive("s.tgz", {{"FWINFO-T1-model-2.1-ext-CAPWAP.txt", ""}}), "six fields"},
        {archive("n.tgz", {{"fw.bin", kPayload}}), "no FWINFO"},
        {archive("d.tgz", {{"top/" + kFwinfo, ""}}), "FWINFO not at the top"},
        {archive("p.tgz", {{"FWINFO-T/1-model-2.1-ext-CAPWAP-c9.txt/x", ""}}), "slash in a part"},
        {archive("t.tgz", {{"FWINFO-.T1-model-2.1-ext-CAPWAP-c9.txt", ""}}), "first part beginning with a dot"},
        {archive("nest.tgz", {{kLongDir + kFwinfo, ""}, {"fw.bin", kPayload}}),
         "FWINFO only after 255 characters of a nested name"},
        {(write_file(kUp + "plain", "FWINFO-T1-model-2.1-ext-CAPWAP-c9.txt\n"), kUp + "plain"), "not gzip"},
        {(write_file(kUp + "empty", ""), kUp + "empty"), "empty file"},
        {(write_file(kUp + "cut.tgz", cut), kUp + "cut.tgz"), "truncated archive"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(save(c.path, "fw.tgz", nullptr), REJECTED) << c.why;
        EXPECT_FALSE(exists(c.path)) << c.why;
    }
    EXPECT_EQ(tree(kStore), before);
}

TEST_F(FwStore, ARefusedUploadSaysWhyInOneLine)
{
    const std::string other = md5_text("other");
    struct Case {
        std::string upload;
        const char *name;
        std::string says;
    } const cases[] = {
        {image("f.img", "A-m-1-2-e-sum-N"), "fw.bin", "apfw: malformed header: A-m-1-2-e-sum-N\n"},
        {image("n.img", "A-m-1-2-e"), ".md5", "apfw: name refused: .md5\n"},
        {archive("w.tgz", {{kFwinfo, ""}, {"fw.bin", kPayload}, {"md5sums", "fw.bin:" + other + "\n"}}), "fw.tgz",
         "apfw: wrong checksum: /tmp/apfw_untar/fw.bin\n"},
        {archive("i.tgz", {{"fw.bin", kPayload}}), "fw.tgz", "apfw: archive refused: no FWINFO entry\n"},
    };
    for (const auto &c : cases) {
        std::string said = stderr_of([&] { EXPECT_EQ(save(c.upload, c.name, nullptr), REJECTED); });
        EXPECT_EQ(said.substr(0, said.find('\n') + 1), c.says);
    }
}

// The entries hostile archives are made of: FWINFO, fw.bin, md5sums with its checksum, and
// the checksum line of a file outside the store (taken inside the sandbox).
struct Entries {
    RawEntry info, fw, md5s;
    std::string outside_sum;
};

Entries entries()
{
    return {{kFwinfo, '0', ""}, {"fw.bin", '0', kPayload}, {"md5sums", '0', "fw.bin:" + md5_text(kPayload) + "\n"},
            md5_text("outside\n")};
}

// Refused from the listing, before anything is unpacked, unless only "md5sums" itself can
// show the fault; each says so in one line.
using Raw = std::vector<RawEntry>;

struct HostileCase {
    const char *name;
    std::function<Raw(const Entries &)> entries;
    const char *says;
    bool unpacked = false;
};

const HostileCase kHostileCases[] = {
    {"absolute name", [](const Entries &p) { return Raw{p.info, p.fw, {"/tmp/outside/abs", '0', "x"}, p.md5s}; },
     "archive refused: tar: removing leading '/'"},
    {"parent name", [](const Entries &p) { return Raw{p.info, p.fw, {"../outside/up", '0', "x"}, p.md5s}; },
     "archive refused: tar: removing leading '../'"},
    {"parent inside a name",
     [](const Entries &p) { return Raw{p.info, p.fw, {"a/../../outside/up", '0', "x"}, p.md5s}; },
     "archive refused: tar: removing"},
    {"absolute link, then through it",
     [](const Entries &p) {
         return Raw{p.info, p.fw, {"l", '2', "/tmp/outside"}, {"l/via", '0', "x"}, p.md5s};
     },
     "entry refused: l\n"},
    {"relative link out",
     [](const Entries &p) {
         return Raw{p.info, p.fw, {"l", '2', "../outside"}, {"l/via", '0', "x"}, p.md5s};
     },
     "entry refused: l\n"},
    {"hard link out", [](const Entries &p) { return Raw{p.info, p.fw, {"h", '1', "../outside/file"}, p.md5s}; },
     "entry refused: h\n"},
    {"absolute hard link",
     [](const Entries &p) { return Raw{p.info, p.fw, {"h", '1', "/tmp/outside/file"}, p.md5s}; },
     "entry refused: h\n"},
    {"md5sums is a pipe", [](const Entries &p) { return Raw{p.info, p.fw, {"md5sums", '6', ""}}; },
     "entry refused: md5sums\n"},
    {"a device", [](const Entries &p) { return Raw{p.info, p.fw, {"dev", '3', ""}, p.md5s}; },
     "entry refused: dev\n"},
    {"md5sums names a file outside",
     [](const Entries &p) {
         return Raw{p.info, p.fw, {"md5sums", '0', "../outside/file:" + p.outside_sum + "\n"}};
     },
     "bad md5sums line: ../outside/file:", true},
    {"md5sums names an absolute path",
     [](const Entries &p) {
         return Raw{p.info, p.fw, {"md5sums", '0', "/tmp/outside/file:" + p.outside_sum + "\n"}};
     },
     "bad md5sums line: /tmp/outside/file:", true},
    {"absolute name, no md5sums",
     [](const Entries &p) { return Raw{p.info, p.fw, {"/tmp/outside/abs", '0', "x"}}; },
     "archive refused: tar: removing"},
};

class FwStoreHostile : public FwStore, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(FwStoreHostile, HostileArchivesChangeNothingOutsideTheStore)
{
    const HostileCase &c = GetParam();
    fs::create_directories("/tmp/outside");
    write_file("/tmp/outside/file", "outside\n");
    const std::vector<RawEntry> made = c.entries(entries());
    Tree before = previous();
    Tree tmp = tree("/tmp");
    record_tar();
    std::string up = raw_archive("h.tgz", made);
    tmp[up] = read_file(up);
    tmp["/tmp/up"] = "dir";
    std::string said = stderr_of([&] { EXPECT_EQ(bin1(up, "fw.tgz", nullptr), REJECTED); });
    EXPECT_NE(said.find(std::string("apfw: ") + c.says), std::string::npos) << said;
    EXPECT_EQ(tar_unpacked(), c.unpacked);
    EXPECT_EQ(tree("/tmp"), tmp);
    EXPECT_EQ(tree(kStore), before);
}

INSTANTIATE_TEST_SUITE_P(, FwStoreHostile, ::testing::ValuesIn(kHostileCases), RowName());

// The same entries kept inside pass: the checks are not merely refusing links.
TEST_F(FwStore, EntriesThatStayInsideAreFiled)
{
    const Entries p = entries();
    std::string ok = raw_archive("ok.tgz", {p.info, p.fw, {"d", '5', ""}, {"l", '2', "d"}, {"l/x", '0', "x"},
                                            {"h", '1', "fw.bin"}, p.md5s});
    EXPECT_EQ(bin1(ok, "fw.tgz", nullptr), 0u);
}

TEST_F(FwStore, UploadFromAnotherFileSystemIsMoved)
{
    std::string path = "/mnt/upload.img";
    ASSERT_TRUE(sandbox::write_test_image(path, "A-m-1-2-e"));
    ASSERT_EQ(save(path, "fw.bin", nullptr), 0u);
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(read_file(kStore + "A-m-v1-c2-e/fw.bin"), "LCIMG1 9\nA-m-1-2-eimage payload\n");
}

TEST_F(FwStore, EachAcceptedUploadLeavesOnlyItsOwnDirectories)
{
    fs::create_directories(kStore + "stale-dir/sub");
    write_file(kStore + "stale-file", "x");
    write_file(kStore + ".hidden", "x");
    ASSERT_EQ(symlink("/tmp/outside", (kStore + "stale-link").c_str()), 0);
    fs::create_directories("/tmp/outside");
    write_file("/tmp/outside/keep", "x");

    ASSERT_EQ(save(image("1.img", "A,B,C-m-1-2-e"), "fw.bin", nullptr), 0u);
    EXPECT_EQ(store_dirs(), (std::vector<std::string>{"A-m-v1-c2-e", "B-m-v1-c2-e", "C-m-v1-c2-e"}));
    EXPECT_TRUE(exists("/tmp/outside/keep"));
    ASSERT_EQ(save(good_archive(), "fw.tgz", nullptr), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
    ASSERT_EQ(save(image("2.img", "Z-m-1-2-e"), "fw.bin", nullptr), 0u);
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"Z-m-v1-c2-e"});
    EXPECT_EQ(tree(kStore).size(), 3u);
}

// ---- listing ----

struct Listed {
    sal_apc_ap_fw_info_t *list = nullptr;
    uint32_t count = 99;
    uint32_t rc = 0;
    Listed() { rc = sal_apc_ap_fw_info_get(&list, &count); }
    ~Listed() { free(list); } // the caller releases the list with the standard call
};

TEST_F(FwStore, ListingAMissingOrEmptyStoreGivesNoList)
{
    {
        Listed l;
        EXPECT_EQ(l.rc, 0u);
        EXPECT_EQ(l.list, nullptr);
        EXPECT_EQ(l.count, 0u);
    }
    fs::create_directories(kStore);
    write_file(kStore + ".only-hidden", "");
    {
        Listed l;
        EXPECT_EQ(l.rc, 0u);
        EXPECT_EQ(l.list, nullptr);
        EXPECT_EQ(l.count, 0u);
    }
    fs::create_directories(kStore + "A-m-v1/"); // three parts: nothing complete to list
    write_file(kStore + "A-m-v1/a.bin", "x");
    write_file(kStore + "A-m-v1/.md5", "x");
    Listed l;
    EXPECT_EQ(l.rc, 0u);
    EXPECT_EQ(l.list, nullptr);
    EXPECT_EQ(l.count, 0u);

    sal_apc_ap_fw_info_t *list = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(sal_apc_ap_fw_info_get(nullptr, &count), 499u);
    EXPECT_EQ(sal_apc_ap_fw_info_get(&list, nullptr), 499u);
}

TEST_F(FwStore, ListingShowsCompleteImageDirectoriesOnly)
{
    auto dir = [](const std::string &name, const std::string &image, const char *md5) {
        fs::create_directories(kStore + name);
        if (!image.empty())
            write_file(kStore + name + "/" + image, "image of " + name);
        if (md5 != nullptr)
            write_file(kStore + name + "/.md5", md5);
    };
    const std::string sum = "0123456789abcdef0123456789abcdef";
    dir("A-m-v1-c2-e", "a.bin", (sum + "  /tmp/apfw/A-m-v1-c2-e/a.bin\n").c_str());
    dir("B-m-v1-c2", "b.bin", sum.c_str());          // four parts: fifth empty
    dir("C-m-v1", "c.bin", sum.c_str());             // three parts
    dir("D-m-v1-c2-e", "", sum.c_str());             // no image
    dir("E-m-v1-c2-e", "", sum.c_str());             // broken link as image
    ASSERT_EQ(symlink("/tmp/nowhere", (kStore + "E-m-v1-c2-e/e.bin").c_str()), 0);
    dir("F-m-v1-c2-e", "f.bin", nullptr);            // no .md5
    dir(".G-m-v1-c2-e", "g.bin", sum.c_str());       // hidden
    write_file(kStore + "H-m-v1-c2-e", "a file");    // not a directory
    dir("L-m-v1-c2-e-x-y", "", sum.c_str());         // image through a link, extra parts
    ASSERT_EQ(symlink((kStore + "A-m-v1-c2-e/a.bin").c_str(), (kStore + "L-m-v1-c2-e-x-y/l.bin").c_str()), 0);

    Listed l;
    ASSERT_EQ(l.rc, 0u);
    ASSERT_EQ(l.count, 3u);
    std::vector<sal_apc_ap_fw_info_t> recs(l.list, l.list + l.count);
    std::sort(recs.begin(), recs.end(), [](auto &x, auto &y) { return strcmp(x.part1, y.part1) < 0; });
    struct stat st;
    ASSERT_EQ(stat((kStore + "A-m-v1-c2-e/a.bin").c_str(), &st), 0);

    const auto &a = recs[0];
    EXPECT_EQ(parts_of(a), (Names{"A", "m", "v1", "c2", "e"}));
    EXPECT_STREQ(a.file_name, "a.bin");
    EXPECT_EQ(a.size, st.st_size);
    EXPECT_EQ(std::string(a.time_text), std::to_string(st.st_atime));
    EXPECT_EQ(std::string(a.md5), sum);

    EXPECT_EQ(parts_of(recs[1]), (Names{"B", "m", "v1", "c2", ""}));
    EXPECT_STREQ(recs[1].file_name, "b.bin");
    EXPECT_EQ(std::string(recs[1].md5), sum);

    EXPECT_EQ(parts_of(recs[2]), (Names{"L", "m", "v1", "c2", "e"}));
    EXPECT_STREQ(recs[2].file_name, "l.bin");
    EXPECT_EQ(recs[2].size, st.st_size); // the link is followed
}

TEST_F(FwStore, ListingMatchesWhatTheUploadReported)
{
    ASSERT_EQ(save(image("a.img", "A,B-model-1.2-7-ext"), "fw.bin", &rec_), 0u);
    Listed l;
    ASSERT_EQ(l.count, 2u);
    for (uint32_t i = 0; i < l.count; ++i) {
        const auto &r = l.list[i];
        EXPECT_STREQ(r.file_name, "fw.bin");
        EXPECT_STREQ(r.part2, rec_.part2);
        EXPECT_STREQ(r.part3, rec_.part3);
        EXPECT_STREQ(r.part4, rec_.part4);
        EXPECT_STREQ(r.part5, rec_.part5);
        EXPECT_EQ(r.size, rec_.size);
        EXPECT_STREQ(r.md5, rec_.md5);
    }
}

// ---- faults: full file systems, failing and killed tools ----

// The store as the listing reports it, every record checked against its files: its md5 and
// its ".md5" are those of its image. The directories, sorted.
std::vector<std::string> listed_dirs()
{
    Listed l;
    EXPECT_EQ(l.rc, 0u);
    std::vector<std::string> dirs;
    for (uint32_t i = 0; i < l.count; ++i) {
        const auto &r = l.list[i];
        std::string dir = std::string(r.part1) + "-" + r.part2 + "-" + r.part3 + "-" + r.part4 + "-" + r.part5;
        std::string file = kStore + dir + "/" + r.file_name;
        EXPECT_EQ(std::string(r.md5), md5_of(file)) << file;
        EXPECT_EQ(read_file(kStore + dir + "/.md5"), md5sum_line(kStore + dir + "/" + r.file_name)) << file;
        dirs.push_back(dir);
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

const std::vector<std::string> kOldDirs = {"OLD-m-v1-c2-e"};
const std::vector<std::string> kNewDirs = {"A-model-v1.2-c7-ext", "B-model-v1.2-c7-ext", "C-model-v1.2-c7-ext"};
const std::string kNewHeader = "A,B,C-model-1.2-7-ext";

std::string FwStore::with_room_to_spare(uint64_t last, const std::string &options,
                                       const std::function<uint32_t(SmallFs &, uint64_t spare)> &attempt)
{
    bool filed = false;
    std::string said;
    for (uint64_t spare = 0; spare <= last; ++spare) {
        SCOPED_TRACE("to spare: " + std::to_string(spare));
        SmallFs small("/tmp", "mode=1777," + options);
        if (!small.mounted()) {
            ADD_FAILURE() << "cannot mount a tmpfs: " << strerror(errno);
            return said;
        }
        Tree before = previous();
        uint32_t rc = 0;
        said += stderr_of([&] { rc = attempt(small, spare); });
        if (rc == 0) {
            EXPECT_EQ(listed_dirs(), kNewDirs);
        } else {
            EXPECT_FALSE(filed) << "refused after it was once filed with less room";
            EXPECT_EQ(tree(kStore), before);
        }
        filed = filed || rc == 0;
    }
    EXPECT_TRUE(filed);
    return said;
}

// The next store is built beside the old one, in /tmp, the store's file system. Uploads come
// from /mnt, another one, so that mv copies them in.
TEST_F(FwStore, AFullStoreKeepsTheOldImage)
{
    const std::string up = "/mnt/upload.img";
    {
        SmallFs small("/tmp", "mode=1777,size=256k");
        REQUIRE_MOUNTED(small);
        Tree before = previous();
        ASSERT_TRUE(sandbox::write_test_image(up, kNewHeader, std::string(512 << 10, 'x')));
        std::string said = stderr_of([&] { EXPECT_EQ(save(up, "fw.bin", nullptr), REJECTED); });
        EXPECT_EQ(tree(kStore), before) << "no room for the image";
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        EXPECT_NE(said.find("apfw: cannot file the image: mv failed"), std::string::npos) << said;
    }
    // Room for the image and a few blocks more, for its checksum and each target's ".md5",
    // then inodes likewise.
    std::string said = with_room_to_spare(6, "size=256k", [&](SmallFs &, uint64_t spare) {
        const std::string head = "LCIMG1 " + std::to_string(kNewHeader.size()) + "\n" + kNewHeader;
        const size_t bytes = stat_fs("/tmp").free_bytes - spare * 4096;
        EXPECT_TRUE(sandbox::write_test_image(up, kNewHeader, std::string(bytes - head.size(), 'x')));
        return save(up, "fw.bin", nullptr);
    });
    EXPECT_NE(said.find("apfw: cannot file the image: No space left on device"), std::string::npos) << said;
    with_room_to_spare(24, "size=1m", [&](SmallFs &small, uint64_t spare) {
        std::string upload = image("t.img", kNewHeader);
        EXPECT_TRUE(small.remount("mode=1777,nr_inodes=" + std::to_string(stat_fs("/tmp").used_inodes + spare)));
        return save(upload, "fw.bin", nullptr);
    });
}

struct Md5sumCase {
    const char *name;
    const char *script;
};

const Md5sumCase kFailingMd5sums[] = {
    {"fails", "exit 1\n"},
    {"prints no checksum", "echo oops\n"},
    {"prints a checksum that is not hex", "echo 0123456789abcdef0123456789abcdeg \"$1\"\n"},
    {"prints the checksum and fails", "/bin/md5sum \"$@\"; exit 1\n"},
    {"prints part of the checksum", "/bin/md5sum \"$@\" | head -c 20\n"},
};

class FwStoreMd5sum : public FwStore, public ::testing::WithParamInterface<Md5sumCase> {};

TEST_P(FwStoreMd5sum, AFailingMd5sumKeepsTheOldImage)
{
    Tree before = previous();
    fake_tool("md5sum", GetParam().script);
    std::string said = stderr_of([&] {
        EXPECT_EQ(save(image("h.img", kNewHeader), "fw.bin", nullptr), REJECTED);
        EXPECT_EQ(save(archive("a.tgz", {{kFwinfo, ""}, {"fw.bin", kPayload}}), "fw.tgz", nullptr), REJECTED);
    });
    EXPECT_EQ(tree(kStore), before);
    EXPECT_NE(said.find("apfw: md5sum failed: /tmp/apfw.new/"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(, FwStoreMd5sum, ::testing::ValuesIn(kFailingMd5sums), RowName());

// A gzip tar archive of an FWINFO entry, "md5sums" and `bytes` zeros as fw.bin, streamed
// through gzip so that it is never whole in memory or on disk.
std::string bomb(const std::string &name, size_t bytes)
{
    fs::create_directories(kUp);
    FILE *gz = popen(("gzip -1 -c > " + kUp + name).c_str(), "w");
    auto entry = [&](const std::string &entry_name, size_t size) {
        std::string h = ustar_header(entry_name, '0', size);
        fwrite(h.data(), 1, h.size(), gz);
    };
    const std::string sums = "fw.bin:0123456789abcdef0123456789abcdef\n";
    entry(kFwinfo, 0);
    entry("md5sums", sums.size());
    std::vector<char> block(512, '\0');
    memcpy(block.data(), sums.data(), sums.size());
    fwrite(block.data(), 1, block.size(), gz);
    entry("fw.bin", bytes);
    std::vector<char> zeros(1 << 20, '\0');
    for (size_t done = 0; done < bytes; done += zeros.size())
        fwrite(zeros.data(), 1, std::min(zeros.size(), bytes - done), gz);
    fwrite(zeros.data(), 1, (512 - bytes % 512) % 512 + 1024, gz);
    EXPECT_EQ(pclose(gz), 0);
    return kUp + name;
}

// /tmp is the switch's memory: an archive whose listed content does not fit there beside the
// margin is refused from its listing, before anything is unpacked.
TEST_F(FwStore, AnArchiveThatDoesNotFitInTmpIsRefusedUnpacked)
{
    const uint64_t margin = uint64_t{CUSTOM_APFW_UNPACK_MARGIN} << 10;
    SmallFs small("/tmp", "mode=1777,size=" + std::to_string(margin + (16 << 20)));
    REQUIRE_MOUNTED(small);
    Tree before = previous();
    std::string up = bomb("bomb.tgz", size_t{64} << 20);
    EXPECT_LT(fs::file_size(up), 1u << 20);
    record_tar();
    uint64_t free_before = stat_fs("/tmp").free_bytes;
    std::string said = stderr_of([&] { EXPECT_EQ(save(up, "fw.tgz", nullptr), REJECTED); });
    EXPECT_NE(said.find("apfw: no room to unpack"), std::string::npos) << said;
    EXPECT_FALSE(tar_unpacked());
    EXPECT_GE(stat_fs("/tmp").free_bytes, free_before);
    EXPECT_EQ(tree(kStore), before);

    // What fits is checked and filed as ever.
    EXPECT_EQ(save(good_archive(), "fw.tgz", nullptr), 0u);
    EXPECT_TRUE(tar_unpacked());
    EXPECT_EQ(store_dirs(), std::vector<std::string>{"T1-model-2.1-c9-ext"});
}

// ---- what a killed upload leaves ----

const std::string kStoreDir = "/tmp/apfw", kNext = "/tmp/apfw.new", kParked = "/tmp/apfw.old";
const std::vector<std::string> kNextDirs = {"N-m-v1-c2-e"};

// Everything of an upload but the store: none of it may outlive the next call of the store.
std::vector<std::string> leftovers(pid_t uploader)
{
    return {kNext, kParked, "/tmp/apfw_untar", "/tmp/apfw_md5", "/tmp/apimgchk." + std::to_string(uploader)};
}

// The states a kill leaves, made by hand from the old store and a complete store of the next
// image (aside), and whether the next image is the one to be listed after.
struct LeftCase {
    const char *name;
    std::function<void(const std::string &aside)> leave;
    bool next_listed;
};

const LeftCase kLeftCases[] = {
    {"next store half built",
     [](const std::string &) {
         fs::create_directories(kNext + "/N-m-v1-c2-e");
         write_file(kNext + "/N-m-v1-c2-e/next.bin", "half");
     },
     false},
    {"next store complete, not yet swapped in", [](const std::string &aside) { fs::rename(aside, kNext); }, false},
    {"swapped, the old store not yet removed",
     [](const std::string &aside) {
         fs::rename(kStoreDir, kNext);
         fs::rename(aside, kStoreDir);
     },
     true},
    {"between the two renames of a swap",
     [](const std::string &aside) {
         fs::rename(kStoreDir, kParked);
         fs::rename(aside, kNext);
     },
     true},
    {"old store parked, no next store", [](const std::string &) { fs::rename(kStoreDir, kParked); }, false},
    {"removing the parked old store",
     [](const std::string &aside) {
         fs::rename(kStoreDir, kParked);
         fs::rename(aside, kStoreDir);
         fs::remove(kParked + "/OLD-m-v1-c2-e/.md5");
     },
     true},
};

class FwStoreLeftovers : public FwStore, public ::testing::WithParamInterface<LeftCase> {};

// The next call of the store, a listing or a refused upload, lists the old image or the
// complete new one and removes every leftover, but the check file of a live process.
TEST_P(FwStoreLeftovers, TheNextCallRecoversWhatAKilledUploadLeft)
{
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string live = "/tmp/apimgchk.1";
    const std::string aside = "/tmp/aside";
    for (const char *next_call : {"listing", "refused upload"}) {
        SCOPED_TRACE(next_call);
        fs::remove_all(kStoreDir);
        ASSERT_EQ(save(image("next.img", "N-m-1-2-e"), "next.bin", nullptr), 0u);
        fs::rename(kStoreDir, aside);
        previous();
        GetParam().leave(aside);
        fs::remove_all(aside);
        fs::create_directories("/tmp/apfw_untar/fw");
        for (const std::string &f : {std::string("/tmp/apfw_untar/fw/fw.bin"), std::string("/tmp/apfw_md5"),
                                     "/tmp/apimgchk." + std::to_string(gone), live})
            write_file(f, "left\n");
        if (strcmp(next_call, "refused upload") == 0) {
            EXPECT_EQ(save(kUp + "missing", "fw.bin", nullptr), REJECTED);
        }
        EXPECT_EQ(listed_dirs(), GetParam().next_listed ? kNextDirs : kOldDirs);
        for (const std::string &f : leftovers(gone))
            EXPECT_FALSE(exists(f)) << f;
        EXPECT_TRUE(exists(live)); // its process is still there
    }
}

INSTANTIATE_TEST_SUITE_P(, FwStoreLeftovers, ::testing::ValuesIn(kLeftCases), RowName());

// Puts the calling process in charge of the orphans of what it starts, and waits for all of
// its children to end.
void reap_all()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int status;
    while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
}

// The steps of an upload: the system calls that change files, and the waits for a tool,
// during which the tool runs.
bool is_step(const __ptrace_syscall_info &i)
{
    const long nr = static_cast<long>(i.entry.nr);
    const auto writes = [](uint64_t flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; };
    switch (nr) {
#ifdef SYS_mkdir
    case SYS_mkdir:
    case SYS_rename:
    case SYS_symlink:
    case SYS_unlink:
    case SYS_rmdir:
    case SYS_link:
    case SYS_creat:
        return true;
    case SYS_open:
        return writes(i.entry.args[1]);
#endif
    case SYS_mkdirat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_symlinkat:
    case SYS_unlinkat:
    case SYS_linkat:
    case SYS_write:
    case SYS_wait4:
    case SYS_waitid:
        return true;
    case SYS_openat:
        return writes(i.entry.args[2]);
    }
    return false;
}

// What happens to a traced upload at its chosen step.
enum class AtStep { kill, fail };

struct Traced {
    bool reached; // the upload came to that step
    bool saved;   // it ran to its end and the upload call returned 0
    pid_t pid;
};

// The call failing with ENOSYS: its number made invalid at its entry.
bool fail_call(pid_t child)
{
#if defined(__x86_64__)
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0)
        return false;
    regs.orig_rax = static_cast<unsigned long long>(-1);
    return ptrace(PTRACE_SETREGS, child, nullptr, &regs) == 0;
#else
    (void)child;
    return false;
#endif
}

// Runs upload() in a child traced system call by system call. On entering its step-th step
// it is killed, with every tool it runs, or that call fails and it goes on.
Traced run_traced(int step, AtStep what, const std::function<bool()> &upload)
{
    reap_all();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        _exit(upload() ? 0 : 1);
    }
    Traced t{false, false, child};
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0;
    long sig = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, sig);
        sig = 0;
        if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            sig = WSTOPSIG(status); // a signal of its own, delivered as it came
            continue;
        }
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !is_step(info) || ++seen != step)
            continue;
        t.reached = true;
        if (what == AtStep::kill) {
            kill(-child, SIGKILL);
            break;
        }
        EXPECT_TRUE(fail_call(child));
    }
    t.saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    reap_all();
    return t;
}

bool can_trace()
{
    pid_t child = fork();
    if (child == 0)
        _exit(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the store's own host process ----

// apfw_host run with the shim preloaded and the shim's settings given ("NAME=value"); what it
// writes on standard output and error goes to a file of no file system. Killed, if still
// running, when the object goes.
class Host {
public:
    Host(const std::vector<std::string> &args, const std::vector<std::string> &settings)
    {
        std::vector<std::string> env;
        for (char **e = environ; *e != nullptr; ++e)
            if (strncmp(*e, "LD_PRELOAD=", 11) != 0 && strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                env.push_back(*e);
        const char *asan = getenv("ASAN_OPTIONS");
        env.push_back("LD_PRELOAD=" APFW_SHIM);
        // the sanitizers' runtime would insist on being loaded first
        env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<std::string> argv = {APFW_HOST};
        argv.insert(argv.end(), args.begin(), args.end());
        out_ = memfd_create("host", MFD_CLOEXEC);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out_, 1);
        posix_spawn_file_actions_adddup2(&fa, out_, 2);
        if (posix_spawn(&pid_, APFW_HOST, &fa, nullptr, pointers(argv).data(), pointers(env).data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_GT(pid_, 0) << "cannot start " APFW_HOST;
    }
    ~Host()
    {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    pid_t pid() const { return pid_; }
    // Its wait status, once it has ended.
    int wait()
    {
        if (status_ < 0 && pid_ > 0 && waitpid(pid_, &status_, 0) != pid_)
            status_ = -1;
        return status_;
    }
    bool ended_well() { return wait() == 0; }
    std::string output() const
    {
        std::string text;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(out_, buf, sizeof buf, at)) > 0; at += n)
            text.append(buf, static_cast<size_t>(n));
        return text;
    }

private:
    static std::vector<char *> pointers(std::vector<std::string> &v)
    {
        std::vector<char *> p;
        for (auto &s : v)
            p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    }
    pid_t pid_ = -1;
    int status_ = -1;
    int out_ = -1;
};

// A FIFO the test holds open both ways, so that a writer never blocks and a reader always
// has a writer: held tools and the shim report on one, and wait on another for a line.
class Fifo {
public:
    explicit Fifo(std::string path) : path_(std::move(path))
    {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
        fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Fifo()
    {
        close(fd_);
        unlink(path_.c_str());
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    const std::string &path() const { return path_; }
    void put(const std::string &line) { EXPECT_EQ(write(fd_, (line + "\n").data(), line.size() + 1), ssize_t(line.size() + 1)); }
    // The next line written to it, without its line end; empty when none came within a
    // minute (a test that waits in vain fails rather than hangs).
    std::string next()
    {
        for (size_t eol; (eol = buf_.find('\n')) == std::string::npos;) {
            pollfd p{fd_, POLLIN, 0};
            char piece[256];
            ssize_t n = poll(&p, 1, 60000) == 1 ? read(fd_, piece, sizeof piece) : -1;
            if (n <= 0)
                return "";
            buf_.append(piece, static_cast<size_t>(n));
        }
        size_t eol = buf_.find('\n');
        std::string line = buf_.substr(0, eol);
        buf_.erase(0, eol + 1);
        return line;
    }
    // The next line that is none of skip.
    std::string next_but(std::initializer_list<std::string_view> skip)
    {
        std::string line = next();
        while (std::find(skip.begin(), skip.end(), line) != skip.end())
            line = next();
        return line;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::string buf_;
};

// ---- an upload killed or failed at each of its steps ----

// Runs an upload at a chosen step, its step-th: killed there, or the step made to fail.
using Runner = std::function<Traced(int step, const std::string &upload)>;

Runner traced(AtStep what)
{
    return [what](int step, const std::string &up) {
        return run_traced(step, what, [&] { return sal_apc_ap_fw_save(up.c_str(), "fw.bin", nullptr) == 0; });
    };
}

// The upload in the store's host process, which the shim kills at its step-th file-system
// change; exchange false: renameat2 is missing, as on an older kernel.
Runner killed_by_shim(bool exchange)
{
    return [exchange](int step, const std::string &up) {
        std::vector<std::string> settings = {"APFW_SHIM_KILL_AT=" + std::to_string(step)};
        if (!exchange)
            settings.push_back("APFW_SHIM_NO_EXCHANGE=1");
        Host h({"upload", up, "fw.bin"}, settings);
        int status = h.wait();
        bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(killed || status == 0) << h.output();
        return Traced{killed, status == 0, h.pid()};
    };
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &x : v)
        s += x + " ";
    return s.empty() ? "(nothing)" : s;
}

// Runs the upload of make_upload() over a store holding the old image at step 1, 2, ...
// until it no longer reaches its step. After a kill the old image or the complete new one is
// listed, at once (in one_step: as the kill left the store, before any call) and after the
// next call, a refused upload; after a failure the old image if the upload was refused,
// else the new one. The next call leaves nothing of the upload, and the next upload files.
void at_every_step(AtStep what, const Runner &run, bool one_step, const std::function<std::string()> &make_upload,
                   const std::vector<std::string> &new_dirs)
{
    std::string outcomes; // per step: old, new or anything else
    for (int step = 1;; ++step) {
        SCOPED_TRACE((what == AtStep::kill ? "killed at step " : "failed at step ") + std::to_string(step));
        fs::remove_all(kStore);
        EXPECT_EQ(save(image("old.img", "OLD-m-1-2-e"), "old.img", nullptr), 0u);
        Traced t = run(step, make_upload());
        if (one_step) {
            std::vector<std::string> left = store_dirs();
            EXPECT_TRUE(left == kOldDirs || left == new_dirs) << "the store as the upload left it: " << joined(left);
        }
        std::vector<std::string> now = listed_dirs();
        outcomes += now == kOldDirs ? 'o' : now == new_dirs ? 'n' : 'x';
        if (what == AtStep::fail) {
            EXPECT_EQ(now, t.saved ? new_dirs : kOldDirs);
        }
        EXPECT_EQ(save(kUp + "missing", "fw.bin", nullptr), REJECTED);
        EXPECT_EQ(listed_dirs(), now) << "after a refused upload";
        for (const std::string &f : leftovers(t.pid))
            EXPECT_FALSE(exists(f)) << f;
        EXPECT_EQ(save(image("next.img", "N-m-1-2-e"), "next.bin", nullptr), 0u);
        EXPECT_EQ(store_dirs(), kNextDirs);
        if (!t.reached)
            break;
    }
    EXPECT_TRUE(std::regex_match(outcomes, std::regex(what == AtStep::kill ? "o+n+" : "[on]+"))) << outcomes;
}

const std::vector<std::string> kArchiveDirs = {"T1-model-2.1-c9-ext"};

TEST_F(FwStore, AnUploadKilledAtAnyStepLeavesTheOldOrTheWholeNewImage)
{
    if (!can_trace())
        GTEST_SKIP() << "ptrace is not permitted here";
    at_every_step(AtStep::kill, traced(AtStep::kill), true, [] { return image("new.img", kNewHeader); }, kNewDirs);
    at_every_step(AtStep::kill, traced(AtStep::kill), true, [] { return good_archive(); }, kArchiveDirs);
}

// Every step's result is checked: whichever fails, the upload is refused with the old image
// as it was, or the failure did not matter and the new image is complete.
TEST_F(FwStore, AnUploadWhoseStepFailsKeepsTheOldImageOrFilesTheWholeNewOne)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "failing a system call from the tracer is written for x86-64 only";
#endif
    if (!can_trace())
        GTEST_SKIP() << "ptrace is not permitted here";
    at_every_step(AtStep::fail, traced(AtStep::fail), true, [] { return image("new.img", kNewHeader); }, kNewDirs);
    at_every_step(AtStep::fail, traced(AtStep::fail), true, [] { return good_archive(); }, kArchiveDirs);
}

struct ShimKillCase {
    const char *name;
    bool exchange; // renameat2 there
    bool archive;
};

const ShimKillCase kShimKills[] = {
    {"header format", true, false},
    {"archive format", true, true},
    {"header format without renameat2", false, false},
    {"archive format without renameat2", false, true},
};

class FwStoreShimKill : public FwStore, public ::testing::WithParamInterface<ShimKillCase> {};

// The same kills by a preloaded library, on any architecture and also where the kernel cannot
// exchange two directories: there the store is missing between two renames, and the next
// call (the listing too) completes the swap.
TEST_P(FwStoreShimKill, AnUploadKilledAtAnyFileSystemChangeLeavesTheOldOrTheWholeNewImage)
{
    const ShimKillCase &c = GetParam();
    if (c.archive)
        at_every_step(AtStep::kill, killed_by_shim(c.exchange), c.exchange, [] { return good_archive(); }, kArchiveDirs);
    else
        at_every_step(AtStep::kill, killed_by_shim(c.exchange), c.exchange, [] { return image("new.img", kNewHeader); },
                      kNewDirs);
}

INSTANTIATE_TEST_SUITE_P(, FwStoreShimKill, ::testing::ValuesIn(kShimKills), RowName());

// ---- uploads at the same time ----

const std::string kEvents = kFakeBin + "/events", kGo = kFakeBin + "/go";

// md5sum, held until released: it says "held" and the path it checks, then waits for a line.
void held_md5sum() { fake_tool("md5sum", "echo \"held $1\" > " + kEvents + "\nread go < " + kGo + "\nexec /bin/md5sum \"$@\"\n"); }

// The directory of the store that a held md5sum's line names.
std::string held_dir(const std::string &line)
{
    const std::string head = "held /tmp/apfw.new/";
    if (line.rfind(head, 0) != 0)
        return "";
    return line.substr(head.size(), line.find('/', head.size()) - head.size());
}

struct ConcurrentCase {
    const char *name;
    bool threads; // two threads of one host, else two host processes
};

const ConcurrentCase kConcurrentCases[] = {{"two threads", true}, {"two processes", false}};

class FwStoreConcurrent : public FwStore, public ::testing::WithParamInterface<ConcurrentCase> {};

// Two valid uploads at once, the first held in md5sum: the second waits for it (the shim
// reports its tries for the lock, the host each upload's result), then runs. Both return 0, say nothing
// of a failure, and the second's image is the one listed.
TEST_P(FwStoreConcurrent, TwoUploadsAtOnceTakeTurnsAndBothAreFiled)
{
    previous();
    fs::create_directories(kFakeBin);
    Fifo events(kEvents), go(kGo);
    held_md5sum();
    const std::string x = image("x.img", "X-m-1-2-e"), y = image("y.img", "Y-m-1-2-e");
    const std::vector<std::string> settings = {"APFW_SHIM_EVENTS=" + kEvents};
    std::vector<std::unique_ptr<Host>> hosts;
    if (GetParam().threads) {
        hosts.push_back(std::make_unique<Host>(std::vector<std::string>{"upload", x, "x.bin", y, "y.bin"}, settings));
    } else {
        hosts.push_back(std::make_unique<Host>(std::vector<std::string>{"upload", x, "x.bin"}, settings));
        hosts.push_back(std::make_unique<Host>(std::vector<std::string>{"upload", y, "y.bin"}, settings));
    }
    const std::string first = held_dir(events.next_but({"waiting"})); // the other may try first
    ASSERT_NE(first, "") << "no upload reached md5sum";
    ASSERT_EQ(events.next(), "waiting") << "the other upload did not wait for the one in md5sum";
    go.put("go");
    const std::string second = held_dir(events.next_but({"waiting", "returned 0", "end"}));
    ASSERT_NE(second, "") << "the other upload never ran";
    EXPECT_NE(second, first);
    go.put("go");
    for (auto &h : hosts) {
        EXPECT_TRUE(h->ended_well()) << h->output();
        EXPECT_EQ(h->output().find("apfw: "), std::string::npos) << h->output();
    }
    EXPECT_EQ(listed_dirs(), std::vector<std::string>{second});
}

INSTANTIATE_TEST_SUITE_P(, FwStoreConcurrent, ::testing::ValuesIn(kConcurrentCases), RowName());

// An upload that finds the store's lock held past its bound (the shim cuts the wait short) is
// refused, says so and is consumed; the store stays as it was, and a listing meanwhile does
// not wait. Once the lock is free the same upload files.
TEST_F(FwStore, AnUploadThatWaitsPastItsBoundIsRefused)
{
    previous();
    int lock = open("/tmp/apfw.lock", O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0); // as an upload that does not end holds it
    std::string up = image("n.img", kNewHeader);
    Host h({"upload", up, "fw.bin"}, {"APFW_SHIM_NO_SLEEP=1"});
    EXPECT_FALSE(h.ended_well());
    EXPECT_NE(h.output().find("apfw: store busy: another upload did not end in time\n"), std::string::npos)
        << h.output();
    EXPECT_FALSE(exists(up));
    EXPECT_EQ(listed_dirs(), kOldDirs);
    close(lock);
    EXPECT_EQ(save(image("n.img", kNewHeader), "fw.bin", nullptr), 0u);
    EXPECT_EQ(listed_dirs(), kNewDirs);
}

// A listing paused at each of its reads of the store in turn while an upload swaps the store
// (the shim holds it there) lists the old image or the complete new one, never part of each.
TEST_F(FwStore, AListingDuringASwapShowsTheOldOrTheWholeNewImage)
{
    fs::create_directories(kFakeBin);
    Fifo events(kEvents), go(kGo);
    for (int read = 1;; ++read) {
        SCOPED_TRACE("paused at read " + std::to_string(read));
        fs::remove_all(kStore);
        previous();
        const std::string old_md5 = md5_of(kStore + kOldDirs[0] + "/old.img");
        Host lister({"list"}, {"APFW_SHIM_HOLD_AT=" + std::to_string(read), "APFW_SHIM_EVENTS=" + kEvents,
                               "APFW_SHIM_GO=" + kGo});
        const std::string event = events.next();
        ASSERT_TRUE(event == "held" || event == "end") << event;
        if (event == "held") {
            EXPECT_EQ(save(image("new.img", kNewHeader), "fw.bin", nullptr), 0u);
            go.put("go");
            EXPECT_EQ(events.next(), "end");
        }
        ASSERT_TRUE(lister.ended_well()) << lister.output();
        const std::string new_md5 = md5_of(kStore + kNewDirs[0] + "/fw.bin");
        std::string as_old, as_new;
        for (auto &d : kOldDirs)
            as_old += d + " old.img " + old_md5 + "\n";
        for (auto &d : kNewDirs)
            as_new += d + " fw.bin " + new_md5 + "\n";
        std::vector<std::string> lines;
        std::string out = lister.output();
        for (size_t at = 0, eol; (eol = out.find('\n', at)) != std::string::npos; at = eol + 1)
            lines.push_back(out.substr(at, eol + 1 - at));
        std::sort(lines.begin(), lines.end());
        std::string listed;
        for (auto &l : lines)
            listed += l;
        EXPECT_TRUE(listed == as_old || listed == as_new) << listed;
        if (event == "end")
            break;
    }
}

// A tool that has done its work, or part of it, is killed with the upload before the
// library sees its result: md5sum half-way through the digest, tar after unpacking, mv
// after copying from another file system.
const std::string kHeld = kFakeBin + "/held";
const std::string kHold = "echo held > " + kHeld + "\nexec sleep 1000\n";

struct KilledToolCase {
    const char *name; // the tool
    std::string script;
    std::function<std::string()> upload;
};

const KilledToolCase kKilledTools[] = {
    {"md5sum", "/bin/md5sum \"$@\" | head -c 20\n" + kHold, [] { return image("h.img", kNewHeader); }},
    {"tar", "/bin/tar \"$@\" || exit\ncase \"$*\" in *-zxvf*) " + kHold + ";; esac\n", [] { return good_archive(); }},
    {"mv", "/bin/mv \"$@\"\n" + kHold, [] {
         EXPECT_TRUE(sandbox::write_test_image("/mnt/upload.img", kNewHeader));
         return std::string("/mnt/upload.img");
     }},
};

class FwStoreKilledTool : public FwStore, public ::testing::WithParamInterface<KilledToolCase> {};

TEST_P(FwStoreKilledTool, AnUploadKilledWhileAToolRunsLeavesTheOldImage)
{
    const KilledToolCase &c = GetParam();
    previous();
    const Tree before = tree(kStore + kOldDirs[0]);
    fake_tool(c.name, c.script);
    std::string up = c.upload();
    ASSERT_EQ(mkfifo(kHeld.c_str(), 0600), 0);
    int fd = open(kHeld.c_str(), O_RDWR | O_CLOEXEC); // never a writer short, so poll waits for one
    reap_all();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        sal_apc_ap_fw_save(up.c_str(), "fw.bin", nullptr);
        _exit(0);
    }
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1) << "the tool was never reached";
    kill(-child, SIGKILL);
    reap_all();
    close(fd);
    EXPECT_EQ(listed_dirs(), kOldDirs);
    EXPECT_EQ(tree(kStore + kOldDirs[0]), before);
    unlink((kFakeBin + "/" + c.name).c_str());
    ASSERT_EQ(save(image("next.img", "N-m-1-2-e"), "next.bin", nullptr), 0u);
    for (const std::string &f : leftovers(child))
        EXPECT_FALSE(exists(f)) << f;
}

INSTANTIATE_TEST_SUITE_P(, FwStoreKilledTool, ::testing::ValuesIn(kKilledTools), RowName());

// ---- upgrade count ----

TEST_F(FwStore, UpgradeCountIsTheNumberWumPrints)
{
    struct Case {
        const char *printed; // null: wum prints nothing
        uint32_t want;
    } const cases[] = {
        {nullptr, 0}, {"", 0}, {"7\n", 7}, {"  42 upgrades\nmore\n", 42}, {"+5", 5}, {"none\n", 0}, {"-2\n", uint32_t(-2)},
    };
    for (const auto &c : cases) {
        if (c.printed == nullptr)
            sandbox::unset("wum", "wtpflag");
        else
            sandbox::set("wum", "wtpflag", c.printed);
        EXPECT_EQ(sal_apc_ap_upg_num_get(), c.want) << (c.printed ? c.printed : "(nothing)");
    }
    for (const auto &call : sandbox::invocations("wum"))
        EXPECT_EQ(call, (std::vector<std::string>{"wum", "wtpflag", "--flag", "2"}));
    EXPECT_EQ(sandbox::invocations("wum").size(), std::size(cases));
    EXPECT_FALSE(exists("/tmp/ap_upg_num." + std::to_string(getpid())));
}

// Two threads counting upgrades at once, each wum held until released: each call has a
// scratch file of its own (a name by process id alone would be shared, and one removed under
// the other), both read the number, and nothing is left.
TEST_F(FwStore, UpgradeCountsFromTwoThreadsAtOnceKeepTheirOwnScratchFiles)
{
    fs::create_directories(kFakeBin);
    Fifo events(kEvents), go(kGo);
    fake_tool("wum", "echo held > " + kEvents + "\nread go < " + kGo + "\necho 7\n");
    uint32_t counts[2] = {0, 0};
    std::thread a([&] { counts[0] = sal_apc_ap_upg_num_get(); });
    std::thread b([&] { counts[1] = sal_apc_ap_upg_num_get(); });
    EXPECT_EQ(events.next(), "held");
    EXPECT_EQ(events.next(), "held");
    size_t scratch = 0;
    for (auto &e : fs::directory_iterator("/tmp"))
        scratch += e.path().filename().string().rfind("ap_upg_num.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(scratch, 2u);
    go.put("go");
    go.put("go");
    a.join();
    b.join();
    EXPECT_EQ(counts[0], 7u);
    EXPECT_EQ(counts[1], 7u);
    for (auto &e : fs::directory_iterator("/tmp"))
        EXPECT_NE(e.path().filename().string().rfind("ap_upg_num.", 0), 0u) << e.path();
}

} // namespace
