// Access-point firmware store: uploads in the header and the archive format, the listing
// of the store and the upgrade count. Tools run with argument lists, never through a shell;
// the uploaded file is streamed by them and never read into memory here.
//
// An accepted upload is built complete in the staging directory /tmp/apfw/.upload (the
// listing skips dot names) and only then swapped for the store's entries, so that a failure
// or a kill at any point leaves the old image or the complete new one listed. A refused or
// failed upload says why in one line on standard error, beside the tools' own messages.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "custom/sal.h"
#include "sal/apfw_parse.h"
#include "sal/files.h"
#include "sal/shell.h"

#ifndef CUSTOM_APFW_UNPACK_MARGIN
#error "CUSTOM_APFW_UNPACK_MARGIN must be set by the build"
#endif

namespace {

using custom::apfw::Header;
using custom::apfw::Parts;
using custom::files::copy_field;
using custom::files::format;
using custom::files::is_real_dir;
using custom::files::join;
using custom::files::Path;
using custom::files::PATH_LEN;
using custom::files::remove_tree;
using custom::shell::close_scratch;
using custom::shell::run_args;
using custom::shell::run_to_scratch;

constexpr const char STORE[] = "/tmp/apfw/";
constexpr const char STORE_DIR[] = "/tmp/apfw";
constexpr const char STAGE_NAME[] = ".upload";
constexpr const char STAGE[] = "/tmp/apfw/.upload";
constexpr const char STAGE_PREFIX[] = "/tmp/apfw/.upload/";
constexpr const char OLD_NAME[] = ".old";
constexpr const char OLD[] = "/tmp/apfw/.upload/.old"; // the old entries during the swap
constexpr const char UNTAR[] = "/tmp/apfw_untar";
constexpr const char MD5_SCRATCH[] = "/tmp/apfw_md5";
constexpr const char CHECK_PREFIX[] = "/tmp/apimgchk.";
constexpr const char UPG_PREFIX[] = "/tmp/ap_upg_num.";
constexpr const char TMP[] = "/tmp/";
constexpr const char FILING[] = "cannot file the image: ";
constexpr const char REFUSED[] = "archive refused: ";

constexpr uint32_t REJECTED = static_cast<uint32_t>(CUSTOM_E_FAIL);
constexpr size_t PIECE = 256;    // tool output is read in pieces of 255 characters
constexpr size_t SUM_PIECE = 512;
constexpr size_t LINE = 1024;    // a longer line of tar's listing refuses the archive
constexpr size_t DIGEST_LEN = 32;
// Room in /tmp that unpacking an archive for its check must leave to the rest of the system.
constexpr uint64_t UNPACK_MARGIN = uint64_t{CUSTOM_APFW_UNPACK_MARGIN} * 1024;

using Digest = char[DIGEST_LEN + 1];

int len(std::string_view s) { return static_cast<int>(s.size()); }

// Says why an upload failed, "apfw: " + why + the first line of what, in one line on
// standard error; what may come from the upload, so anything unprintable shows as "?".
uint32_t refuse(const char *why, const char *what = "")
{
    char line[256];
    int head = snprintf(line, sizeof line, "apfw: %s", why);
    size_t n = head > 0 && static_cast<size_t>(head) < sizeof line ? static_cast<size_t>(head) : 0;
    for (const char *c = what; *c != '\0' && *c != '\n' && n + 1 < sizeof line; ++c)
        line[n++] = *c >= ' ' && *c <= '~' ? *c : '?';
    line[n++] = '\n';
    if (write(STDERR_FILENO, line, n) < 0) {
        // standard error is closed: there is nobody to tell
    }
    return REJECTED;
}

uint32_t failed(const char *why) { return refuse(why, strerror(errno)); }

// A path that begins with "-" is passed as "./-..." so that no tool takes it for an option.
const char *operand(const char *path, Path buf)
{
    if (path[0] != '-')
        return path;
    return format(buf, PATH_LEN, "./%s", path) ? buf : nullptr;
}

// The first line of what a tool wrote into errors, or empty; false when it wrote nothing.
bool first_line(FILE *errors, char (&line)[PIECE])
{
    line[0] = '\0';
    return lseek(fileno(errors), 0, SEEK_SET) != 0 || fgets(line, sizeof line, errors) != nullptr;
}

// A check scratch file ("apimgchk." and a process id) of a process that no longer exists.
bool stale_scratch(const char *name)
{
    const char *prefix = CHECK_PREFIX + sizeof TMP - 1;
    size_t n = strlen(prefix);
    if (strncmp(name, prefix, n) != 0)
        return false;
    char *end;
    long pid = strtol(name + n, &end, 10);
    return end != name + n && *end == '\0' && pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// What an upload killed on its way may have left: the fixed scratch names, the staging
// directory and the check scratch files of processes that are gone.
void clear_leftovers()
{
    remove_tree(UNTAR);
    unlink(MD5_SCRATCH);
    if (is_real_dir(STORE_DIR))
        remove_tree(STAGE);
    DIR *d = opendir(TMP);
    if (d == nullptr)
        return;
    while (const dirent *e = readdir(d)) {
        Path path;
        if (stale_scratch(e->d_name) && format(path, PATH_LEN, "%s%s", TMP, e->d_name))
            unlink(path);
    }
    closedir(d);
}

// prefix + "part1-part2-part3-part4-part5" for the given first part.
bool dir_name(Path out, const char *prefix, std::string_view part1, const Parts &p)
{
    return format(out, PATH_LEN, "%s%.*s-%.*s-%.*s-%.*s-%.*s", prefix, len(part1), part1.data(), len(p.part2),
                  p.part2.data(), len(p.part3), p.part3.data(), len(p.part4), p.part4.data(), len(p.part5),
                  p.part5.data());
}

// md5sum's digest of path. 487 when its output file cannot be made.
uint32_t digest_of(const char *path, Digest digest)
{
    const char *argv[] = {"md5sum", path, nullptr};
    int status = -1;
    FILE *f = run_to_scratch(argv, MD5_SCRATCH, &status);
    if (f == nullptr)
        return CUSTOM_E_FILE_OPEN;
    char piece[PIECE];
    std::string_view d;
    if (fgets(piece, sizeof piece, f) != nullptr && status == 0)
        d = custom::apfw::md5sum_digest(piece);
    copy_field(digest, DIGEST_LEN + 1, d);
    close_scratch(f, MD5_SCRATCH);
    if (d.empty())
        return refuse("md5sum failed: ", path);
    return CUSTOM_OK;
}

// Moves the upload to path; from another file system mv copies it and says why it could not.
uint32_t move_upload(const char *upload, const char *path)
{
    if (rename(upload, path) == 0)
        return CUSTOM_OK;
    if (errno != EXDEV)
        return failed(FILING);
    Path op;
    const char *src = operand(upload, op);
    const char *mv[] = {"mv", src, path, nullptr};
    if (src == nullptr || run_args(mv) != 0)
        return refuse(FILING, "mv failed");
    return CUSTOM_OK;
}

// Stages one directory of the upload, final path dir: the image moved into the first
// (image still empty; then set to its final path), a link to it in every further one, and
// ".md5": md5sum's listing of the image under its final path, or text and a line end.
uint32_t stage_dir(const char *upload, const char *name, const char *dir, const std::string_view *text,
                   Path image, Digest digest)
{
    Path staged, file;
    if (!format(staged, PATH_LEN, "%s%s", STAGE_PREFIX, dir + sizeof STORE - 1) ||
        !join(file, staged, name))
        return REJECTED;
    if (mkdir(staged, 0755) != 0)
        return failed(FILING);
    uint32_t rc = CUSTOM_OK;
    if (image[0] == '\0') {
        rc = move_upload(upload, file);
        if (rc == CUSTOM_OK && text == nullptr)
            rc = digest_of(file, digest);
        join(image, dir, name);
    } else if (symlink(image, file) != 0) {
        return failed(FILING);
    }
    if (rc != CUSTOM_OK)
        return rc;
    char listing[PATH_LEN + DIGEST_LEN + 4];
    bool ok = text != nullptr ? format(listing, sizeof listing, "%.*s\n", len(*text), text->data())
                              : format(listing, sizeof listing, "%s  %s/%s\n", digest, dir, name);
    if (!ok || !join(file, staged, ".md5") || !custom::files::write_new(file, listing)) {
        failed(FILING);
        return CUSTOM_E_FILE_OPEN;
    }
    return CUSTOM_OK;
}

// Moves every entry of from, but keep, into to; false at the first that cannot be moved.
bool move_entries(const char *from, const char *to, const char *keep)
{
    DIR *d = opendir(from);
    int into = open(to, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = d != nullptr && into >= 0;
    while (const dirent *e = ok ? readdir(d) : nullptr) {
        const char *n = e->d_name;
        if (strcmp(n, ".") != 0 && strcmp(n, "..") != 0 && (keep == nullptr || strcmp(n, keep) != 0))
            ok = renameat(dirfd(d), n, into, n) == 0;
    }
    if (into >= 0)
        close(into);
    if (d != nullptr)
        closedir(d);
    return ok;
}

// Puts the staged directories in place of every entry of the store. The old entries wait
// inside the staging directory until the new ones are in, and go back if they cannot be.
uint32_t swap_in()
{
    if (mkdir(OLD, 0700) != 0)
        return failed(FILING);
    bool out = move_entries(STORE_DIR, OLD, STAGE_NAME);
    if (out && move_entries(STAGE, STORE_DIR, OLD_NAME))
        return CUSTOM_OK;
    uint32_t rc = failed(FILING);
    if (out) // the new ones that went in come out again
        move_entries(STORE_DIR, STAGE, STAGE_NAME);
    move_entries(OLD, STORE_DIR, nullptr);
    return rc;
}

// Files the upload once per first part in parts1 (split at sep): built in the staging
// directory, then swapped in. last gets the directory written last. Any failure leaves the
// store as it was.
uint32_t file_upload(const char *upload, const char *name, std::string_view parts1, char sep, const Parts &p,
                     const std::string_view *text, Path last)
{
    if (mkdir(STORE_DIR, 0755) != 0 && errno != EEXIST)
        return failed(FILING);
    if (!is_real_dir(STORE_DIR)) {
        errno = ENOTDIR;
        return failed(FILING);
    }
    if (mkdir(STAGE, 0700) != 0)
        return failed(FILING);
    Path image = "";
    Digest digest = "";
    uint32_t rc = CUSTOM_OK;
    for (std::string_view t = custom::apfw::next_field(parts1, sep); rc == CUSTOM_OK && !t.empty();
         t = custom::apfw::next_field(parts1, sep))
        rc = dir_name(last, STORE, t, p) ? stage_dir(upload, name, last, text, image, digest) : REJECTED;
    if (rc == CUSTOM_OK)
        rc = swap_in();
    remove_tree(STAGE);
    return rc;
}

// ---- reading the store ----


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
    bool ok = e != nullptr && join(path, dir, e->d_name) && stat(path, &st) == 0;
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

// Fills the record as the listing reads the store directory dir written last, but for
// part1, the first target's, and file_name, which stays as it was.
uint32_t fill_record(sal_apc_ap_fw_info_t *r, std::string_view part1, const char *dir)
{
    char file_name[sizeof r->file_name];
    memcpy(file_name, r->file_name, sizeof file_name);
    bool listed = list_entry(dir + sizeof STORE - 1, r);
    memcpy(r->file_name, file_name, sizeof file_name);
    copy_field(r->part1, sizeof r->part1, part1);
    if (!listed)
        return CUSTOM_E_FILE_OPEN;
    return CUSTOM_OK;
}

// ---- header format ----

// The header line that apheader prints for the upload: the last piece of its output. Not
// inlined, so that its buffers are off the stack before the filing.
[[gnu::noinline]] uint32_t read_header(const char *upload, char (&kept)[PIECE])
{
    Path scratch, op;
    const char *src = operand(upload, op);
    if (src == nullptr || !custom::shell::pid_name(scratch, sizeof scratch, CHECK_PREFIX))
        return REJECTED;
    const char *argv[] = {"apheader", "-e", src, nullptr};
    FILE *f = run_to_scratch(argv, scratch, nullptr, custom::shell::DISCARD);
    if (f == nullptr)
        return CUSTOM_E_FILE_OPEN;
    kept[0] = '\0';
    char piece[PIECE];
    while (fgets(piece, sizeof piece, f) != nullptr)
        memcpy(kept, piece, sizeof piece);
    close_scratch(f, scratch);
    if (kept[0] == '\0')
        return REJECTED;
    return CUSTOM_OK;
}

} // namespace

CUSTOM_API uint32_t sal_apc_ap_fw_save_bin2(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr || name == nullptr)
        return CUSTOM_E_NULL_PTR;
    clear_leftovers();
    char line[PIECE];
    uint32_t rc = read_header(path, line);
    if (rc != CUSTOM_OK)
        return rc;
    Header h;
    if (!custom::apfw::parse_header(line, name, h))
        return custom::apfw::valid_name(name) ? refuse("malformed header: ", line) : refuse("name refused: ", name);
    // Parts 3 and 4 are filed as "v" and "c" followed by the header's text.
    char v3[custom::apfw::PART_MAX + 1], c4[custom::apfw::PART_MAX + 1]; // the parts fit with their letter
    snprintf(v3, sizeof v3, "v%.*s", len(h.parts.part3), h.parts.part3.data());
    snprintf(c4, sizeof c4, "c%.*s", len(h.parts.part4), h.parts.part4.data());
    Parts p{h.targets, h.parts.part2, v3, c4, h.parts.part5};
    // A list of only commas is filed once, unsplit, with the header's checksum text.
    bool unsplit = custom::apfw::no_targets(h.targets);
    std::string_view rest = h.targets;
    if (!unsplit)
        p.part1 = custom::apfw::next_field(rest, ',');
    Path dir;
    rc = file_upload(path, name, h.targets, unsplit ? '\0' : ',', p, unsplit ? &h.checksum : nullptr, dir);
    if (rc != CUSTOM_OK)
        return rc;
    if (info == nullptr)
        return CUSTOM_OK;
    return fill_record(info, p.part1, dir);
}

namespace {

// ---- archive format ----

// Lists the archive once ("tar -tvzf") into l. A line that is not an entry, a complaint of
// tar's (it warns when it rewrites a name, a leading "/" dropped, and lists the rewritten
// one) or a listing it could not finish refuses the upload. Not inlined, so that its line
// buffers are off the stack before the filing.
[[gnu::noinline]] uint32_t list_archive(const char *upload, custom::apfw::Listing &l)
{
    Path scratch;
    if (!custom::shell::pid_name(scratch, sizeof scratch, CHECK_PREFIX))
        return REJECTED;
    FILE *errors = tmpfile(); // what tar says, in a file without a name
    if (errors == nullptr)
        return failed(REFUSED);
    const char *argv[] = {"tar", "-tvzf", upload, nullptr};
    int status = -1;
    FILE *f = run_to_scratch(argv, scratch, &status, fileno(errors));
    if (f == nullptr) {
        fclose(errors);
        return CUSTOM_E_FILE_OPEN;
    }
    char line[LINE];
    bool parsed = true;
    while (parsed && fgets(line, sizeof line, f) != nullptr) {
        char *end = strchr(line, '\n');
        custom::apfw::Entry e;
        parsed = end != nullptr && (*end = '\0', custom::apfw::parse_entry(line, e));
        if (parsed)
            custom::apfw::add_entry(l, e);
    }
    close_scratch(f, scratch);
    char complaint[PIECE];
    bool complained = first_line(errors, complaint);
    fclose(errors);
    if (complained || status != 0)
        return refuse(REFUSED, complaint);
    if (!parsed)
        return refuse(REFUSED, line);
    return CUSTOM_OK;
}

// Whether /tmp holds what the listing says the archive unpacks to (a block per entry on
// top of the sizes), with the margin left over.
bool room_to_unpack(const custom::apfw::Listing &l)
{
    struct statvfs vfs;
    if (statvfs(TMP, &vfs) != 0)
        return false;
    uint64_t room = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    uint64_t overhead = static_cast<uint64_t>(l.entries) * vfs.f_frsize + UNPACK_MARGIN;
    return l.bytes <= room && room - l.bytes >= overhead;
}

// Every entry that "md5sums" names against its checksum, over an unpacked copy of the archive.
uint32_t sums_match(FILE *sums)
{
    char piece[SUM_PIECE];
    while (fgets(piece, sizeof piece, sums) != nullptr) {
        std::string_view entry, expected;
        switch (custom::apfw::parse_sum_line(piece, entry, expected)) {
        case custom::apfw::SumLine::skip:
            continue;
        case custom::apfw::SumLine::bad:
            return refuse("bad md5sums line: ", piece);
        case custom::apfw::SumLine::check:
            break;
        }
        Path path;
        Digest digest;
        if (!format(path, PATH_LEN, "%s/%.*s", UNTAR, len(entry), entry.data()) || digest_of(path, digest) != CUSTOM_OK)
            return REJECTED;
        if (!custom::apfw::same_digest(digest, expected))
            return refuse("wrong checksum: ", path);
    }
    return CUSTOM_OK;
}

// The unpacked "md5sums" against the unpacked entries.
uint32_t check_sums()
{
    Path path;
    FILE *sums = join(path, UNTAR, "md5sums") ? fopen(path, "r") : nullptr;
    if (sums == nullptr)
        return refuse("md5sums unreadable");
    struct stat st;
    uint32_t rc = fstat(fileno(sums), &st) == 0 && S_ISREG(st.st_mode) ? sums_match(sums) : refuse("md5sums unreadable");
    fclose(sums);
    return rc;
}

// Unpacks the archive into a fresh UNTAR and checks it against its "md5sums". The listing
// has already shown that nothing in it reaches outside UNTAR and that it fits.
[[gnu::noinline]] uint32_t verify_archive(const char *upload)
{
    const char *argv[] = {"tar", "-C", UNTAR, "-zxvf", upload, nullptr};
    uint32_t rc;
    if (mkdir(UNTAR, 0700) != 0 || run_args(argv, custom::shell::DISCARD) != 0)
        rc = refuse("cannot unpack");
    else
        rc = check_sums();
    remove_tree(UNTAR);
    return rc;
}

// The checks of an archive upload, all before anything is unpacked but the last: the
// listing, the FWINFO name and the name check and, with "md5sums", room and checksums.
uint32_t check_archive(const char *upload, const char *name, custom::apfw::Listing &l, Parts &p)
{
    uint32_t rc = list_archive(upload, l);
    if (rc != CUSTOM_OK)
        return rc;
    if (l.outside || (l.sums && l.unsafe))
        return refuse("entry refused: ", l.refused);
    if (l.fwinfo[0] == '\0')
        return refuse(REFUSED, "no FWINFO entry");
    if (!custom::apfw::parse_fwinfo(l.fwinfo, name, p))
        return custom::apfw::valid_name(name) ? refuse("malformed FWINFO name: ", l.fwinfo)
                                              : refuse("name refused: ", name);
    if (!l.sums)
        return CUSTOM_OK;
    if (!room_to_unpack(l))
        return refuse("no room to unpack");
    return verify_archive(upload);
}

} // namespace

CUSTOM_API uint32_t sal_apc_ap_fw_save_bin1(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr || name == nullptr)
        return CUSTOM_E_NULL_PTR;
    clear_leftovers();
    Path op;
    const char *upload = operand(path, op);
    if (upload == nullptr)
        return REJECTED;
    custom::apfw::Listing l{};
    Parts p;
    uint32_t rc = check_archive(upload, name, l, p);
    if (rc != CUSTOM_OK)
        return rc;
    Path dir;
    rc = file_upload(path, name, p.part1, ',', p, nullptr, dir);
    if (rc != CUSTOM_OK)
        return rc;
    if (info == nullptr)
        return CUSTOM_OK;
    return fill_record(info, p.part1, dir);
}

CUSTOM_API uint32_t sal_apc_ap_fw_save(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    uint32_t rc = sal_apc_ap_fw_save_bin2(path, name, info);
    if (rc != CUSTOM_OK)
        rc = sal_apc_ap_fw_save_bin1(path, name, info);
    if (path != nullptr)
        unlink(path);
    if (rc != CUSTOM_OK)
        return REJECTED;
    return CUSTOM_OK;
}

// ---- listing ----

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
    static constexpr const char *argv[] = {"wum", "wtpflag", "--flag", "2", nullptr};
    FILE *f = run_to_scratch(argv, scratch, nullptr, custom::shell::DISCARD);
    if (f == nullptr)
        return 0;
    char piece[64];
    long n = fgets(piece, sizeof piece, f) != nullptr ? strtol(piece, nullptr, 10) : 0;
    close_scratch(f, scratch);
    return static_cast<uint32_t>(n);
}
