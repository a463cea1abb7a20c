// File services on the real file system, with a call log and touch faults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faults.h"
#include "files.h"
#include "records.h"
#include "simhost.h"

namespace simhost {
namespace {

// Answers the library's existence and touch calls with stat and open on the real path, and records
// each call that has a path together with its result. One Files object holds the log and the touch
// faults, and files_reset replaces both at once. Files created on disk stay there after a reset.
struct Files {
    Records<FileCall> log;
    Faults<std::string> failTouch;
};

Files &files()
{
    static Files f;
    return f;
}

uint32_t logged(FileCall::Kind kind, const char *path, uint32_t result)
{
    // The entry stores the path as a std::string, which can't be built from null, so both services
    // return before this on a null path.
    files().log.add({kind, path, result});
    return result;
}

} // namespace

const std::vector<FileCall> &file_log() { return files().log.entries(); }
void clear_file_log() { files().log.clear(); }

void fail_file_touch(const std::string &path, uint32_t code) { files().failTouch.set(path, code); }

void files_reset() { files() = Files{}; }

} // namespace simhost

using namespace simhost;

extern "C" int32_t sal_util_file_exist(const char *path)
{
    if (path == nullptr)
        return static_cast<int32_t>(E_INVALID);
    struct stat st;
    // Any stat failure counts as missing, for example a directory on the way that can't be
    // searched. A dangling symbolic link does too, since stat follows links.
    uint32_t rc = stat(path, &st) == 0 ? 0u : uint32_t{E_NO_FILE};
    return static_cast<int32_t>(logged(FileCall::Exist, path, rc));
}

extern "C" uint32_t sal_util_file_touch(const char *path)
{
    if (path == nullptr)
        return E_INVALID;
    // Looked up by the exact text of the path: a fault on "/tmp/a" does not apply to "/tmp//a".
    if (uint32_t fault = files().failTouch.of(path); fault != 0)
        return logged(FileCall::Touch, path, fault);
    // Created empty when missing; an existing file keeps its content.
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return logged(FileCall::Touch, path, E_GENERIC);
    close(fd);
    return logged(FileCall::Touch, path, 0);
}
