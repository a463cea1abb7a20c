// Access-point firmware store: uploads in the header and the archive format, the listing
// of the store and the upgrade count. Tools run with argument lists, never through a shell;
// the uploaded file is streamed by them and never read into memory here.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "custom/sal.h"
#include "sal/apfw_parse.h"
#include "sal/shell.h"

namespace {

using custom::apfw::Header;
using custom::apfw::Parts;

constexpr const char STORE[] = "/tmp/apfw/";
constexpr const char STORE_DIR[] = "/tmp/apfw";
// An accepted upload waits here while the store is emptied; the listing skips dot names.
constexpr const char STAGE_NAME[] = ".upload";
constexpr const char STAGE[] = "/tmp/apfw/.upload";
constexpr const char UNTAR[] = "/tmp/apfw_untar";
constexpr const char MD5_SCRATCH[] = "/tmp/apfw_md5";
constexpr const char CHECK_PREFIX[] = "/tmp/apimgchk.";
constexpr const char UPG_PREFIX[] = "/tmp/ap_upg_num.";

constexpr uint32_t OK = CUSTOM_OK;
constexpr uint32_t REJECTED = static_cast<uint32_t>(CUSTOM_E_FAIL);
constexpr size_t PATH_LEN = 512; // store paths are bounded by the name check
constexpr size_t PIECE = 256;    // tool output is read in pieces of 255 characters
constexpr size_t SUM_PIECE = 512;
constexpr size_t DIGEST_LEN = 32;

using Path = char[PATH_LEN];

bool format(char *out, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
bool format(char *out, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out, size, fmt, ap);
    va_end(ap);
    return n >= 0 && static_cast<size_t>(n) < size;
}

int len(std::string_view s) { return static_cast<int>(s.size()); }

void copy_field(char *field, size_t size, std::string_view s)
{
    memset(field, 0, size);
    if (!s.empty())
        memcpy(field, s.data(), s.size() < size ? s.size() : size - 1);
}

// A path that begins with "-" is passed as "./-..." so that no tool takes it for an option.
const char *operand(const char *path, Path buf)
{
    if (path[0] != '-')
        return path;
    return format(buf, PATH_LEN, "./%s", path) ? buf : nullptr;
}

// Runs a tool with its standard output going to a fresh scratch file and hands the file back
// for reading from its start. Null when the file cannot be made; *status gets the tool's.
FILE *run_to_scratch(const char *const argv[], const char *scratch, int *status, int err_fd = -1)
{
    int fd = custom::shell::create_scratch(scratch);
    if (fd < 0)
        return nullptr;
    int rc = custom::shell::run_args_fd(argv, fd, err_fd);
    if (status != nullptr)
        *status = rc;
    FILE *f = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "r") : nullptr;
    if (f == nullptr)
        close(fd);
    return f;
}

// A tool's standard error in a file without a name, to learn whether it complained.
class ErrorOutput {
public:
    ErrorOutput() : f_(tmpfile()) {}
    ~ErrorOutput()
    {
        if (f_ != nullptr)
            fclose(f_);
    }
    ErrorOutput(const ErrorOutput &) = delete;
    ErrorOutput &operator=(const ErrorOutput &) = delete;
    int fd() const { return f_ != nullptr ? fileno(f_) : -1; }
    bool silent() const
    {
        struct stat st;
        return f_ != nullptr && fstat(fileno(f_), &st) == 0 && st.st_size == 0;
    }

private:
    FILE *f_;
};

void close_scratch(FILE *f, const char *scratch)
{
    fclose(f);
    unlink(scratch);
}

// Removes path and everything below it; links are removed, never followed.
void remove_tree(const char *path)
{
    nftw(
        path, [](const char *p, const struct stat *, int, struct FTW *) { return (void)remove(p), 0; }, 16,
        FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

bool is_real_dir(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Empties the store, keeping only the waiting upload.
void empty_store()
{
    DIR *d = opendir(STORE_DIR);
    if (d == nullptr)
        return;
    while (const dirent *e = readdir(d)) {
        std::string_view name = e->d_name;
        Path path;
        if (name == "." || name == ".." || name == STAGE_NAME || !format(path, PATH_LEN, "%s%s", STORE, e->d_name))
            continue;
        remove_tree(path);
    }
    closedir(d);
}

// Moves the accepted upload next to the store before anything in the store is removed, so that
// an upload that cannot be moved leaves the store as it was. The result is its new path.
bool stage_upload(const char *path, const char *name, Path staged)
{
    if (mkdir(STORE_DIR, 0755) != 0 && errno != EEXIST)
        return false;
    if (!is_real_dir(STORE_DIR) || !format(staged, PATH_LEN, "%s/%s", STAGE, name))
        return false;
    remove_tree(STAGE);
    if (mkdir(STAGE, 0700) != 0)
        return false;
    if (rename(path, staged) != 0) {
        // Another file system: mv copies and removes the original.
        bool elsewhere = errno == EXDEV;
        Path op;
        const char *src = operand(path, op);
        const char *mv[] = {"mv", src, staged, nullptr};
        if (!elsewhere || src == nullptr || custom::shell::run_args(mv, nullptr) != 0) {
            remove_tree(STAGE);
            return false;
        }
    }
    return true;
}

// "/tmp/apfw/part1-part2-part3-part4-part5" for the given first part.
bool store_dir(Path out, std::string_view part1, const Parts &p)
{
    return format(out, PATH_LEN, "%s%.*s-%.*s-%.*s-%.*s-%.*s", STORE, len(part1), part1.data(), len(p.part2),
                  p.part2.data(), len(p.part3), p.part3.data(), len(p.part4), p.part4.data(), len(p.part5),
                  p.part5.data());
}

int create_md5_file(const char *dir)
{
    Path path;
    if (!format(path, PATH_LEN, "%s/.md5", dir))
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// dir/.md5 as md5sum prints it for dir/name.
void write_md5(const char *dir, const char *name)
{
    Path file;
    int fd = create_md5_file(dir);
    if (fd < 0)
        return;
    if (format(file, PATH_LEN, "%s/%s", dir, name)) {
        const char *argv[] = {"md5sum", file, nullptr};
        custom::shell::run_args_fd(argv, fd, -1);
    }
    close(fd);
}

// dir/.md5 holding only a checksum text and a line end.
void write_md5_text(const char *dir, std::string_view text)
{
    int fd = create_md5_file(dir);
    if (fd < 0)
        return;
    FILE *f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        return;
    }
    fprintf(f, "%.*s\n", len(text), text.data());
    fclose(f);
}

// Files the staged upload as dir/name.
bool file_staged(const char *staged, const char *dir, const char *name)
{
    Path dest;
    if (!format(dest, PATH_LEN, "%s/%s", dir, name))
        return false;
    mkdir(dir, 0755);
    return rename(staged, dest) == 0;
}

// Fills the record from the parts and the image filed in dir; file_name stays as it was.
uint32_t fill_record(sal_apc_ap_fw_info_t *r, const Parts &p, const char *dir, const char *name)
{
    copy_field(r->part1, sizeof r->part1, p.part1);
    copy_field(r->part2, sizeof r->part2, p.part2);
    copy_field(r->part3, sizeof r->part3, p.part3);
    copy_field(r->part4, sizeof r->part4, p.part4);
    copy_field(r->part5, sizeof r->part5, p.part5);
    r->size = 0;
    memset(r->time_text, 0, sizeof r->time_text);
    memset(r->md5, 0, sizeof r->md5);

    Path path;
    struct stat st;
    if (format(path, PATH_LEN, "%s/%s", dir, name) && stat(path, &st) == 0) {
        r->size = static_cast<int32_t>(st.st_size);
        snprintf(r->time_text, sizeof r->time_text, "%ld", static_cast<long>(st.st_atime));
    }
    FILE *f = format(path, PATH_LEN, "%s/.md5", dir) ? fopen(path, "r") : nullptr;
    if (f == nullptr)
        return CUSTOM_E_FILE_OPEN;
    size_t n = fread(r->md5, 1, DIGEST_LEN, f);
    r->md5[n] = '\0';
    fclose(f);
    return CUSTOM_OK;
}

// ---- header format ----

// The header line that apheader prints for the upload: the last piece of its output.
uint32_t read_header(const char *upload, char (&kept)[PIECE])
{
    Path scratch, op;
    const char *src = operand(upload, op);
    if (src == nullptr || !custom::shell::pid_name(scratch, sizeof scratch, CHECK_PREFIX))
        return REJECTED;
    const char *argv[] = {"apheader", "-e", src, nullptr};
    FILE *f = run_to_scratch(argv, scratch, nullptr);
    if (f == nullptr)
        return CUSTOM_E_FILE_OPEN;
    kept[0] = '\0';
    char piece[PIECE];
    while (fgets(piece, sizeof piece, f) != nullptr)
        memcpy(kept, piece, sizeof piece);
    close_scratch(f, scratch);
    return kept[0] != '\0' ? OK : REJECTED;
}

// Files the image once per target: moved into the first target's directory, linked by its
// absolute path into the others. last gets the directory written last.
bool file_targets(const char *staged, const char *name, std::string_view targets, const Parts &p, Path last)
{
    Path first;
    bool linked = false;
    for (std::string_view t = custom::apfw::next_field(targets, ','); !t.empty();
         t = custom::apfw::next_field(targets, ',')) {
        if (!store_dir(last, t, p))
            continue;
        if (!linked) {
            file_staged(staged, last, name);
            format(first, PATH_LEN, "%s/%s", last, name);
            linked = true;
        } else {
            Path link;
            mkdir(last, 0755);
            if (format(link, PATH_LEN, "%s/%s", last, name) && symlink(first, link) != 0)
                return false;
        }
        write_md5(last, name);
    }
    return true;
}

} // namespace

CUSTOM_API uint32_t sal_apc_ap_fw_save_bin2(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr || name == nullptr)
        return CUSTOM_E_NULL_PTR;
    char line[PIECE];
    uint32_t rc = read_header(path, line);
    if (rc != CUSTOM_OK)
        return rc;
    Header h;
    if (!custom::apfw::parse_header(line, name, h))
        return REJECTED;
    // Parts 3 and 4 are filed as "v" and "c" followed by the header's text.
    char v3[PIECE], c4[PIECE];
    snprintf(v3, sizeof v3, "v%.*s", len(h.parts.part3), h.parts.part3.data());
    snprintf(c4, sizeof c4, "c%.*s", len(h.parts.part4), h.parts.part4.data());
    Parts p{h.targets, h.parts.part2, v3, c4, h.parts.part5};
    bool unsplit = custom::apfw::no_targets(h.targets);
    if (!unsplit) {
        std::string_view rest = h.targets;
        p.part1 = custom::apfw::next_field(rest, ',');
    }

    Path staged, dir;
    if (!stage_upload(path, name, staged))
        return REJECTED;
    empty_store();
    if (unsplit) {
        store_dir(dir, h.targets, p);
        file_staged(staged, dir, name);
        write_md5_text(dir, h.checksum);
    } else if (!file_targets(staged, name, h.targets, p, dir)) {
        remove_tree(STAGE);
        return REJECTED;
    }
    remove_tree(STAGE);
    return info == nullptr ? OK : fill_record(info, p, dir, name);
}

namespace {

// ---- archive format ----

// What the archive's plain listing shows: its FWINFO name and whether it carries "md5sums".
struct Listing {
    char fwinfo[PIECE];
    bool sums;
};

// Runs tar on the upload with the given listing option, feeding every piece to scan and, when
// listing is set, collecting the FWINFO and "md5sums" pieces into it. A listing that tar could
// not finish (not an archive, cut short) or that reaches outside rejects the upload.
uint32_t list_archive(const char *upload, const char *option, custom::apfw::ListingScan &scan, Listing *listing)
{
    Path scratch;
    if (!custom::shell::pid_name(scratch, sizeof scratch, CHECK_PREFIX))
        return REJECTED;
    const char *argv[] = {"tar", option, upload, nullptr};
    int status = -1;
    ErrorOutput errors;
    FILE *f = run_to_scratch(argv, scratch, &status, errors.fd());
    if (f == nullptr)
        return CUSTOM_E_FILE_OPEN;
    char piece[PIECE];
    while (fgets(piece, sizeof piece, f) != nullptr) {
        scan.feed(piece);
        if (listing == nullptr)
            continue;
        if (strncmp(piece, "FWINFO", 6) == 0)
            memcpy(listing->fwinfo, piece, sizeof piece);
        if (strncmp(piece, "md5sums", 7) == 0)
            listing->sums = true;
    }
    close_scratch(f, scratch);
    // tar warns when it rewrites a name (a leading "/" or "../" dropped) and then lists the
    // rewritten name: a complaint of any kind refuses the archive.
    return status == 0 && errors.silent() && !scan.hostile() ? OK : REJECTED;
}

// md5sum of one unpacked entry against its expected checksum.
bool entry_matches(std::string_view entry, std::string_view expected)
{
    Path path;
    if (!format(path, PATH_LEN, "%s/%.*s", UNTAR, len(entry), entry.data()))
        return false;
    const char *argv[] = {"md5sum", path, nullptr};
    FILE *f = run_to_scratch(argv, MD5_SCRATCH, nullptr);
    if (f == nullptr)
        return false;
    char piece[PIECE];
    bool ok = fgets(piece, sizeof piece, f) != nullptr && custom::apfw::digest_matches(piece, expected);
    close_scratch(f, MD5_SCRATCH);
    return ok;
}

// Every entry that "md5sums" names against its checksum, over an unpacked copy of the archive.
bool sums_match(FILE *sums)
{
    char piece[SUM_PIECE];
    while (fgets(piece, sizeof piece, sums) != nullptr) {
        std::string_view entry, expected;
        switch (custom::apfw::parse_sum_line(piece, entry, expected)) {
        case custom::apfw::SumLine::skip:
            continue;
        case custom::apfw::SumLine::bad:
            return false;
        case custom::apfw::SumLine::check:
            if (!entry_matches(entry, expected))
                return false;
        }
    }
    return true;
}

// Unpacks the archive into a fresh UNTAR and checks it against its "md5sums". The long listing
// has already shown that nothing in it reaches outside UNTAR.
bool verify_archive(const char *upload)
{
    remove_tree(UNTAR);
    if (mkdir(UNTAR, 0700) != 0)
        return false;
    const char *argv[] = {"tar", "-C", UNTAR, "-zxvf", upload, nullptr};
    bool ok = custom::shell::run_args(argv, "/dev/null") == 0;
    Path sums_path;
    FILE *sums = ok && format(sums_path, PATH_LEN, "%s/md5sums", UNTAR) ? fopen(sums_path, "r") : nullptr;
    if (sums != nullptr) {
        ok = sums_match(sums);
        fclose(sums);
    } else {
        ok = false;
    }
    remove_tree(UNTAR);
    return ok;
}

// The checks of an archive upload: listing, FWINFO name, name check and, with "md5sums", the
// long listing and the checksums.
uint32_t check_archive(const char *upload, const char *name, Listing &l, Parts &p)
{
    custom::apfw::ListingScan names(false);
    uint32_t rc = list_archive(upload, "-tzf", names, &l);
    if (rc != CUSTOM_OK)
        return rc;
    if (l.fwinfo[0] == '\0' || !custom::apfw::parse_fwinfo(l.fwinfo, name, p))
        return REJECTED;
    if (!l.sums)
        return CUSTOM_OK;
    custom::apfw::ListingScan entries(true);
    rc = list_archive(upload, "-tvzf", entries, nullptr);
    if (rc != CUSTOM_OK)
        return rc;
    return verify_archive(upload) ? OK : REJECTED;
}

} // namespace

CUSTOM_API uint32_t sal_apc_ap_fw_save_bin1(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr || name == nullptr)
        return CUSTOM_E_NULL_PTR;
    Path op;
    const char *upload = operand(path, op);
    if (upload == nullptr)
        return REJECTED;
    Listing l{};
    Parts p;
    uint32_t rc = check_archive(upload, name, l, p);
    if (rc != CUSTOM_OK)
        return rc;

    Path staged, dir;
    if (!store_dir(dir, p.part1, p) || !stage_upload(path, name, staged))
        return REJECTED;
    empty_store();
    file_staged(staged, dir, name);
    write_md5(dir, name);
    remove_tree(STAGE);
    return info == nullptr ? OK : fill_record(info, p, dir, name);
}

CUSTOM_API uint32_t sal_apc_ap_fw_save(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    uint32_t rc = sal_apc_ap_fw_save_bin2(path, name, info);
    if (rc != CUSTOM_OK)
        rc = sal_apc_ap_fw_save_bin1(path, name, info);
    if (path != nullptr)
        unlink(path);
    return rc == CUSTOM_OK ? OK : REJECTED;
}

// ---- listing ----

namespace {

bool listed(const dirent *e) { return e->d_name[0] != '.'; }

uint32_t count_store(uint32_t *count)
{
    DIR *d = opendir(STORE);
    if (d == nullptr)
        return CUSTOM_E_FILE_OPEN;
    *count = 0;
    while (const dirent *e = readdir(d))
        *count += listed(e) ? 1 : 0;
    closedir(d);
    return CUSTOM_OK;
}

// The image of a store directory: its first entry not beginning with ".".
bool first_image(const char *dir, sal_apc_ap_fw_info_t *r)
{
    DIR *d = opendir(dir);
    if (d == nullptr)
        return false;
    const dirent *e = readdir(d);
    while (e != nullptr && !listed(e))
        e = readdir(d);
    Path path;
    struct stat st;
    bool ok = e != nullptr && format(path, PATH_LEN, "%s/%s", dir, e->d_name) && stat(path, &st) == 0;
    if (ok) {
        copy_field(r->file_name, sizeof r->file_name, e->d_name);
        r->size = static_cast<int32_t>(st.st_size);
        snprintf(r->time_text, sizeof r->time_text, "%ld", static_cast<long>(st.st_atime));
    }
    closedir(d);
    return ok;
}

// One store entry into r; false when it is not a complete image directory.
bool list_entry(const char *entry, sal_apc_ap_fw_info_t *r)
{
    Path dir;
    struct stat st;
    if (!format(dir, PATH_LEN, "%s%s", STORE, entry) || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    custom::apfw::Fields f = custom::apfw::split(entry, '-');
    if (f.count < 4)
        return false;
    memset(r, 0, sizeof *r);
    char *parts[] = {r->part1, r->part2, r->part3, r->part4, r->part5};
    for (size_t i = 0; i < 5; ++i)
        copy_field(parts[i], sizeof r->part1, f.at[i]);
    if (!first_image(dir, r))
        return false;
    Path md5;
    FILE *m = format(md5, PATH_LEN, "%s%s/.md5", STORE, entry) ? fopen(md5, "r") : nullptr;
    if (m == nullptr)
        return false;
    size_t n = fread(r->md5, 1, DIGEST_LEN, m);
    r->md5[n] = '\0';
    fclose(m);
    return true;
}

} // namespace

CUSTOM_API uint32_t sal_apc_ap_fw_info_get(sal_apc_ap_fw_info_t **list, uint32_t *count)
{
    if (list == nullptr || count == nullptr)
        return CUSTOM_E_NULL_PTR;
    *count = 0;
    *list = nullptr;
    struct stat st;
    if (stat(STORE, &st) != 0)
        return CUSTOM_OK;
    uint32_t slots = 0;
    uint32_t rc = count_store(&slots);
    if (rc != CUSTOM_OK || slots == 0)
        return rc;
    auto *records = static_cast<sal_apc_ap_fw_info_t *>(calloc(slots, sizeof(sal_apc_ap_fw_info_t)));
    if (records == nullptr)
        return REJECTED;
    DIR *d = opendir(STORE);
    if (d == nullptr) {
        free(records);
        return CUSTOM_E_FILE_OPEN;
    }
    uint32_t filled = 0;
    while (const dirent *e = readdir(d)) {
        if (filled == slots)
            break;
        if (listed(e) && list_entry(e->d_name, &records[filled]))
            ++filled;
    }
    closedir(d);
    // A skipped entry may have left its slot half written.
    if (filled < slots)
        memset(&records[filled], 0, (slots - filled) * sizeof *records);
    if (filled == 0) {
        free(records); // nothing complete: no list, as for an empty store
        return CUSTOM_OK;
    }
    *list = records;
    *count = filled;
    return CUSTOM_OK;
}

// ---- upgrade count ----

CUSTOM_API uint32_t sal_apc_ap_upg_num_get(void)
{
    Path scratch;
    if (!custom::shell::pid_name(scratch, sizeof scratch, UPG_PREFIX))
        return 0;
    const char *argv[] = {"wum", "wtpflag", "--flag", "2", nullptr};
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    FILE *f = run_to_scratch(argv, scratch, nullptr, null);
    if (null >= 0)
        close(null);
    if (f == nullptr)
        return 0;
    char piece[64];
    long n = fgets(piece, sizeof piece, f) != nullptr ? strtol(piece, nullptr, 10) : 0;
    close_scratch(f, scratch);
    return static_cast<uint32_t>(n);
}
