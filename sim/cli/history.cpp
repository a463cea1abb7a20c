// History of entered lines, kept in the state directory.
#include "history.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace switchsim {

void History::keep_in(const std::string &file)
{
    file_ = file;
    FILE *f = fopen(file.c_str(), "re");
    if (f == nullptr)
        return;
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, f)) > 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (line.back() == '\n')
            line.pop_back();
        lines_.push_back(line);
        ++fileLines_;
        if (lines_.size() > kKept)
            lines_.pop_front();
    }
    free(buf);
    fclose(f);
    if (fileLines_ > 2 * kKept)
        rewrite();
}

void History::add(const std::string &line)
{
    if (line.find_first_not_of(" \t") == std::string::npos)
        return;
    lines_.push_back(line);
    if (lines_.size() > kKept)
        lines_.pop_front();
    if (file_.empty())
        return;
    // One write per line: a crash loses at most the line being written.
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string record = line + "\n";
    ssize_t n = write(fd, record.data(), record.size());
    (void)n;
    close(fd);
    if (++fileLines_ > 2 * kKept)
        rewrite();
}

void History::rewrite()
{
    fileLines_ = lines_.size();
    std::string fresh = file_ + ".new";
    FILE *f = fopen(fresh.c_str(), "we");
    if (f == nullptr)
        return;
    for (const std::string &line : lines_)
        fprintf(f, "%s\n", line.c_str());
    if (fclose(f) == 0)
        rename(fresh.c_str(), file_.c_str());
    else
        remove(fresh.c_str());
}

} // namespace switchsim
