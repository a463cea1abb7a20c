// History of entered lines, kept in the state directory.
#include "history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "statefile.h"
#include "text.h"

namespace switchsim {
namespace {

// The part before the last slash: "a/b/history" gives "a/b", "/history" gives "/" rather than an
// empty name, and a bare "history" gives ".".
std::string directory_of(const std::string &file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

std::string name_in_directory(const std::string &file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A line as this class writes it: not too long, no byte that would cut it short.
bool storable(std::string_view line)
{
    return line.size() <= History::kMaxLine && line.find('\0') == std::string_view::npos;
}

} // namespace

void History::keep_in(const std::string &file)
{
    file_ = file;
    // A file of 1000 lines is left alone; one of 1001 is cut down to the newest 500 at once.
    if (read_file() && fileLines_ > 2 * kKept)
        rewrite();
}

bool History::read_file()
{
    std::string text;
    std::string error;
    Found found = read_regular(file_, kMaxFile, &text, &error);
    // file_ stays set here, so the first append creates the file through O_CREAT.
    if (found == Found::Missing)
        return false;
    if (found == Found::File && text.size() > kMaxFile)
        error = file_ + " is larger than " + std::to_string(kMaxFile >> 20) + " MiB: not a history; move it away";
    if (found == Found::Refused || text.size() > kMaxFile) {
        set_aside(error);
        return false;
    }
    for (std::string &line : split_lines(text)) {
        // Counted before the storable test: the count follows the length of the file, skipped
        // lines included, because it decides when to rewrite.
        ++fileLines_;
        if (!storable(line))
            continue;
        lines_.push_back(std::move(line));
        if (lines_.size() > kKept)
            lines_.pop_front();
    }
    return true;
}

void History::add(const std::string &line)
{
    if (line.find_first_not_of(" \t") == std::string::npos)
        return;
    lines_.push_back(line);
    if (lines_.size() > kKept)
        lines_.pop_front();
    // A line that is not storable still stays in lines_ for this session; only the file goes
    // without it.
    if (!file_.empty() && storable(line))
        append(line);
}

// One write per line: a crash loses at most the line being written.
void History::append(const std::string &line)
{
    Found found = Found::Refused;
    std::string error;
    int fd = open_regular(file_, O_WRONLY | O_APPEND | O_CREAT, &found, &error);
    if (fd < 0) {
        set_aside(error);
        return;
    }
    bool written = write_all(fd, line + "\n");
    // Taken before close, which may change errno.
    if (!written)
        error = file_ + ": " + strerror(errno);
    close(fd);
    if (!written)
        set_aside(error);
    else if (++fileLines_ > 2 * kKept)
        rewrite();
}

void History::rewrite()
{
    std::string text;
    for (const std::string &line : lines_)
        if (storable(line))
            text.append(line).append("\n");
    std::string error;
    if (!write_atomically(directory_of(file_), name_in_directory(file_), text, &error)) {
        set_aside(error);
        return;
    }
    fileLines_ = lines_.size();
}

void History::set_aside(const std::string &why)
{
    fprintf(stderr, "switchsim: %s (the history is kept for this session only)\n", why.c_str());
    // With the name empty, add no longer calls append, so the message is not repeated for later
    // lines.
    file_.clear();
}

} // namespace switchsim
