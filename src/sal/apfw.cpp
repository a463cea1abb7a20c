// Access-point firmware store: uploads in the header and the archive format, the listing
// of the store and the upgrade count. Tools run with argument lists, never through a shell;
// the uploaded file is streamed by them and never read into memory here.
//
// Uploads take turns: each holds the store's lock, a flock on /tmp/apfw.lock, from its
// start to its end, across threads and processes. An accepted upload builds the whole next
// store in /tmp/apfw.new and exchanges it with /tmp/apfw in one rename, so that the listing
// and the controller see the old image or the complete new one at every instant; the old
// store is removed after. What a killed upload left is undone by the next call of the store
// (recover). A refused or failed upload says why in one line on standard error, beside the
// tools' own messages.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "custom/sal.h"
#include "sal/apfw_parse.h"
#include "sal/files.h"
#include "sal/shell.h"

#ifndef CUSTOM_APFW_UNPACK_MARGIN
#error "CUSTOM_APFW_UNPACK_MARGIN must be set by the build"
#endif
#ifndef CUSTOM_APFW_LOCK_WAIT
#error "CUSTOM_APFW_LOCK_WAIT must be set by the build"
#endif

namespace {

using custom::apfw::Header;
using custom::apfw::Parts;
using custom::files::copy_field;
using custom::files::exists;
using custom::files::format;
using custom::files::is_real_dir;
using custom::files::join;
using custom::files::Path;
using custom::files::PATH_LEN;
using custom::files::remove_tree;
using custom::files::thread_name;
using custom::shell::close_scratch;
using custom::shell::run_args;
using custom::shell::run_to_scratch;

constexpr const char STORE[] = "/tmp/apfw/";
constexpr const char STORE_DIR[] = "/tmp/apfw";
constexpr const char NEXT[] = "/tmp/apfw.new"; // the next store, built whole before the swap
constexpr const char NEXT_PREFIX[] = "/tmp/apfw.new/";
constexpr const char PARKED[] = "/tmp/apfw.old"; // the old store during a swap by two renames
constexpr const char LOCK[] = "/tmp/apfw.lock";
constexpr const char UNTAR[] = "/tmp/apfw_untar";
constexpr const char MD5_SCRATCH[] = "/tmp/apfw_md5";
constexpr const char CHECK_PREFIX[] = "/tmp/apimgchk.";
constexpr const char UPG_PREFIX[] = "/tmp/ap_upg_num.";
constexpr const char TMP[] = "/tmp/";
constexpr const char FILING[] = "cannot file the image: ";
constexpr const char REFUSED[] = "archive refused: ";
constexpr const char LOCKING[] = "cannot lock the store: ";

constexpr uint32_t REJECTED = static_cast<uint32_t>(CUSTOM_E_FAIL);
constexpr size_t PIECE = 256;    // tool output is read in pieces of 255 characters
constexpr size_t SUM_PIECE = 512;
constexpr size_t LINE = 1024;    // a longer line of tar's listing refuses the archive
constexpr size_t DIGEST_LEN = 32;
// Room in /tmp that unpacking an archive for its check must leave to the rest of the system.
constexpr uint64_t UNPACK_MARGIN = uint64_t{CUSTOM_APFW_UNPACK_MARGIN} * 1024;
// An upload waits for the one before it in steps of 100 ms, up to CUSTOM_APFW_LOCK_WAIT s.
constexpr unsigned LOCK_TRIES = CUSTOM_APFW_LOCK_WAIT * 10;
constexpr timespec LOCK_STEP = {0, 100 * 1000 * 1000};
constexpr unsigned EXCHANGE = 1u << 1; // RENAME_EXCHANGE of renameat2
constexpr int LIST_READS = 3;         // a listing read again while uploads swap the store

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

// ---- the lock and recovery ----

// A check scratch file ("apimgchk." and a thread id, which kill() takes for its process) of
// a process that no longer exists.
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

void remove_stale_scratch()
{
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

// Puts a store back in place of one parked for a swap by two renames: the next store, which
// is complete once the old one is parked, or, should it not go in, the parked old one.
bool unpark()
{
    if (rename(NEXT, STORE_DIR) == 0)
        return true;
    rename(PARKED, STORE_DIR);
    return false;
}

// A swap by two renames cut, or failed, between them: the store is missing.
bool parked_out() { return !exists(STORE_DIR) && exists(PARKED); }

// Removes the next store and the parked old one after a swap, a failure or a kill; never
// while the store is missing and an old one is parked, when they hold the only image.
void remove_spares()
{
    if (parked_out())
        return;
    remove_tree(NEXT);
    remove_tree(PARKED);
}

// Undoes what a killed upload left; called with the store's lock held. The store stays as it
// is, the old image or the complete new one, unless a swap by two renames was cut between
// them. Then the spare stores, the unpacked copy, md5sum's output and the check files of
// processes that are gone.
void recover()
{
    if (parked_out())
        unpark();
    remove_spares();
    remove_tree(UNTAR);
    unlink(MD5_SCRATCH);
    remove_stale_scratch();
}

// Takes the lock on fd, waiting for the upload that holds it up to CUSTOM_APFW_LOCK_WAIT
// seconds; refuses the upload when that one does not end in time.
bool wait_for_lock(int fd)
{
    for (unsigned tries = 1;; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK) {
            failed(LOCKING);
            return false;
        }
        if (tries >= LOCK_TRIES) {
            refuse("store busy: another upload did not end in time");
            return false;
        }
        nanosleep(&LOCK_STEP, nullptr);
    }
}

using Format = uint32_t (*)(const char *path, const char *name, sal_apc_ap_fw_info_t *info);

// Runs an upload under the store's lock, after undoing what a killed one left. The lock
// file is never removed: a waiter would lock a file that is no longer the lock.
uint32_t locked(Format save, const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    int lock = open(LOCK, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return failed(LOCKING);
    uint32_t rc = REJECTED;
    if (wait_for_lock(lock)) {
        recover();
        rc = save(path, name, info);
    }
    close(lock);
    return rc;
}

// Recovery for the listing, when no upload runs (one that runs has recovered already). No
// lock file: no upload ever ran.
void recover_if_idle()
{
    int lock = open(LOCK, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0)
        return;
    if (flock(lock, LOCK_EX | LOCK_NB) == 0)
        recover();
    close(lock);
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

// ---- filing ----

// What an upload files: the upload, the stored file name and the directory-name parts, the
// first directory's part1 among them.
struct Filing {
    const char *upload;
    const char *name;
    Parts parts;
    std::string_view targets;  // part1 of each directory, "," between
    bool once;                 // a target list of no name: filed once under the whole list,
    std::string_view checksum; // with this text and a line end as its ".md5"
};

// prefix + "part1-part2-part3-part4-part5" for the given first part.
bool dir_name(Path out, const char *prefix, std::string_view part1, const Parts &p)
{
    return format(out, PATH_LEN, "%s%.*s-%.*s-%.*s-%.*s-%.*s", prefix, len(part1), part1.data(), len(p.part2),
                  p.part2.data(), len(p.part3), p.part3.data(), len(p.part4), p.part4.data(), len(p.part5),
                  p.part5.data());
}

// The path in the store of name in the directory that dir (in the next store) stages.
bool in_store(Path out, const char *dir, const char *name)
{
    return format(out, PATH_LEN, "%s%s/%s", STORE, dir + sizeof NEXT_PREFIX - 1, name);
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

// part1's directory in the next store, made empty; dir gets its path.
uint32_t make_dir(Path dir, const Filing &f, std::string_view part1)
{
    if (!dir_name(dir, NEXT_PREFIX, part1, f.parts))
        return REJECTED;
    if (mkdir(dir, 0755) != 0)
        return failed(FILING);
    return CUSTOM_OK;
}

// dir's ".md5": md5sum's line for its image under the image's path in the store, or, for a
// list of no target, the header's checksum text. 487 when it cannot be written.
uint32_t write_md5(const char *dir, const Filing &f, const Digest digest)
{
    Path path; // the image's, then the file's
    char text[PATH_LEN + DIGEST_LEN + 4];
    bool made = f.once ? format(text, sizeof text, "%.*s\n", len(f.checksum), f.checksum.data())
                       : in_store(path, dir, f.name) && format(text, sizeof text, "%s  %s\n", digest, path);
    if (!made)
        return REJECTED;
    if (join(path, dir, ".md5") && custom::files::write_new(path, text))
        return CUSTOM_OK;
    failed(FILING);
    return CUSTOM_E_FILE_OPEN;
}

// The first directory: the upload moved in, its digest taken, and ".md5"; image gets the
// image's path in the store.
uint32_t stage_image(const Filing &f, Digest digest, Path image)
{
    Path dir, file;
    uint32_t rc = make_dir(dir, f, f.parts.part1);
    if (rc == CUSTOM_OK)
        rc = join(file, dir, f.name) && in_store(image, dir, f.name) ? move_upload(f.upload, file) : REJECTED;
    if (rc == CUSTOM_OK && !f.once)
        rc = digest_of(file, digest);
    if (rc != CUSTOM_OK)
        return rc;
    return write_md5(dir, f, digest);
}

// A further target's directory: a link to the image by its path in the store, and ".md5".
uint32_t stage_link(const Filing &f, std::string_view part1, const char *image, const Digest digest)
{
    Path dir, file;
    uint32_t rc = make_dir(dir, f, part1);
    if (rc != CUSTOM_OK)
        return rc;
    if (!join(file, dir, f.name))
        return REJECTED;
    if (symlink(image, file) != 0)
        return failed(FILING);
    return write_md5(dir, f, digest);
}

// One directory per target, the image in the first (a list of no target: the one directory).
uint32_t stage_targets(const Filing &f)
{
    Digest digest = "";
    Path image;
    uint32_t rc = stage_image(f, digest, image);
    if (rc != CUSTOM_OK)
        return rc;
    std::string_view rest = f.targets;
    custom::apfw::next_field(rest, ','); // the first, staged with the image
    for (std::string_view t = custom::apfw::next_field(rest, ','); !t.empty(); t = custom::apfw::next_field(rest, ',')) {
        rc = stage_link(f, t, image, digest);
        if (rc != CUSTOM_OK)
            return rc;
    }
    return CUSTOM_OK;
}

// The store directory, made when missing, and an empty next store beside it.
uint32_t begin_filing()
{
    if (mkdir(STORE_DIR, 0755) != 0 && errno != EEXIST)
        return failed(FILING);
    if (!is_real_dir(STORE_DIR)) {
        errno = ENOTDIR;
        return failed(FILING);
    }
    if (mkdir(NEXT, 0755) != 0)
        return failed(FILING);
    return CUSTOM_OK;
}

// a and b trade places in one step (renameat2 with RENAME_EXCHANGE).
int exchange(const char *a, const char *b)
{
#ifdef SYS_renameat2
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, EXCHANGE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Puts the next store in place of the store in one step, the old one left at NEXT. A kernel
// or file system that cannot exchange two directories gets two renames, the old store parked
// between them: for that moment the store is missing (recover ends what a kill cuts short).
uint32_t swap_in()
{
    if (exchange(NEXT, STORE_DIR) == 0)
        return CUSTOM_OK;
    if (errno != ENOSYS && errno != EINVAL)
        return failed(FILING);
    if (rename(STORE_DIR, PARKED) != 0 || !unpark())
        return failed(FILING);
    return CUSTOM_OK;
}

// The record as the listing reads the first directory (the same image and digest as every
// other), but for file_name, which stays as it was.
uint32_t fill_record(sal_apc_ap_fw_info_t *r, const Filing &f)
{
    Path entry;
    char file_name[sizeof r->file_name];
    memcpy(file_name, r->file_name, sizeof file_name);
    bool listed = dir_name(entry, "", f.parts.part1, f.parts) && list_entry(entry, r);
    memcpy(r->file_name, file_name, sizeof file_name);
    if (!listed)
        return CUSTOM_E_FILE_OPEN;
    return CUSTOM_OK;
}

// Files the upload: the next store built whole, then swapped in, the old one removed. A
// failure up to the swap leaves the store as it was. The record, when asked for, from the
// store.
uint32_t file_upload(const Filing &f, sal_apc_ap_fw_info_t *info)
{
    uint32_t rc = begin_filing();
    if (rc == CUSTOM_OK)
        rc = stage_targets(f);
    if (rc == CUSTOM_OK)
        rc = swap_in();
    remove_spares(); // the old store after the swap, or what a failure left
    if (rc != CUSTOM_OK || info == nullptr)
        return rc;
    return fill_record(info, f);
}

// ---- header format ----

// The header line that apheader prints for the upload: the last piece of its output. Not
// inlined, so that its buffers are off the stack before the filing.
[[gnu::noinline]] uint32_t read_header(const char *upload, char (&kept)[PIECE])
{
    Path scratch, op;
    const char *src = operand(upload, op);
    if (src == nullptr || !thread_name(scratch, CHECK_PREFIX))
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

// The header format, with the store's lock held.
uint32_t save_header(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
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
    Filing f{path, name, {h.targets, h.parts.part2, v3, c4, h.parts.part5}, h.targets, true, h.checksum};
    if (!custom::apfw::no_targets(h.targets)) {
        std::string_view rest = h.targets;
        f.parts.part1 = custom::apfw::next_field(rest, ',');
        f.once = false;
    }
    return file_upload(f, info);
}

// ---- archive format ----

// Adds the entries of tar's verbose listing f to l; false at the first line that is not
// one, which is left in line.
bool read_listing(FILE *f, custom::apfw::Listing &l, char (&line)[LINE])
{
    while (fgets(line, sizeof line, f) != nullptr) {
        char *end = strchr(line, '\n');
        if (end == nullptr)
            return false;
        *end = '\0';
        custom::apfw::Entry e;
        if (!custom::apfw::parse_entry(line, e))
            return false;
        custom::apfw::add_entry(l, e);
    }
    return true;
}

// Lists the archive once ("tar -tvzf") into l. A line that is not an entry, a complaint of
// tar's (it warns when it rewrites a name, a leading "/" dropped, and lists the rewritten
// one) or a listing it could not finish refuses the upload. Not inlined, so that its line
// buffers are off the stack before the filing.
[[gnu::noinline]] uint32_t list_archive(const char *upload, custom::apfw::Listing &l)
{
    Path scratch;
    if (!thread_name(scratch, CHECK_PREFIX))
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
    bool parsed = read_listing(f, l, line);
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

// The archive format, with the store's lock held.
uint32_t save_archive(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    Path op;
    const char *upload = operand(path, op);
    if (upload == nullptr)
        return REJECTED;
    custom::apfw::Listing l{};
    Parts p;
    uint32_t rc = check_archive(upload, name, l, p);
    if (rc != CUSTOM_OK)
        return rc;
    return file_upload({path, name, p, p.part1, false, {}}, info);
}

// Either format, the header format first.
uint32_t save_either(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (save_header(path, name, info) == CUSTOM_OK || save_archive(path, name, info) == CUSTOM_OK)
        return CUSTOM_OK;
    return REJECTED;
}

// ---- listing ----

// The store as the listing finds it, from the first look on.
uint32_t read_store(sal_apc_ap_fw_info_t **list, uint32_t *count)
{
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

// Which directory the store is, 0 for none. A store swapped out is never swapped back, and
// its number stays taken while the directory is open, so the same number means the same
// store.
ino_t store_id()
{
    struct stat st;
    return stat(STORE, &st) == 0 ? st.st_ino : 0;
}

} // namespace

CUSTOM_API uint32_t sal_apc_ap_fw_save_bin2(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr || name == nullptr)
        return CUSTOM_E_NULL_PTR;
    return locked(save_header, path, name, info);
}

CUSTOM_API uint32_t sal_apc_ap_fw_save_bin1(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr || name == nullptr)
        return CUSTOM_E_NULL_PTR;
    return locked(save_archive, path, name, info);
}

// The upload is consumed whatever happens, also when the store stays busy.
CUSTOM_API uint32_t sal_apc_ap_fw_save(const char *path, const char *name, sal_apc_ap_fw_info_t *info)
{
    if (path == nullptr)
        return REJECTED;
    uint32_t rc = name != nullptr ? locked(save_either, path, name, info) : REJECTED;
    unlink(path);
    return rc;
}

// An upload that swaps the store while it is read (its entries are read by path) makes the
// listing read it again, up to LIST_READS times.
CUSTOM_API uint32_t sal_apc_ap_fw_info_get(sal_apc_ap_fw_info_t **list, uint32_t *count)
{
    if (list == nullptr || count == nullptr)
        return CUSTOM_E_NULL_PTR;
    recover_if_idle();
    for (int reads = 1;; ++reads) {
        ino_t before = store_id();
        uint32_t rc = read_store(list, count);
        if (rc != CUSTOM_OK || store_id() == before || reads == LIST_READS)
            return rc;
        free(*list);
    }
}

// ---- upgrade count ----

CUSTOM_API uint32_t sal_apc_ap_upg_num_get(void)
{
    Path scratch;
    if (!thread_name(scratch, UPG_PREFIX))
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
