#include "standin.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

std::string path_of(const char *tool, const char *suffix)
{
    return std::string(kStateDir) + "/" + tool + "." + suffix;
}

// Quoted with C escapes so that any argument, spaces and line ends included, reads
// back exactly.
void append_quoted(std::string &line, std::string_view field)
{
    line += " \"";
    for (unsigned char c : field) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '"': line += "\\\""; break;
        case '\n': line += "\\n"; break;
        case '\t': line += "\\t"; break;
        case '\r': line += "\\r"; break;
        default:
            // Bytes outside printable ASCII become \x and two hex digits: a UTF-8 é is logged as
            // \xc3\xa9. The loop variable is unsigned, so 0xc3 does not turn negative and print as
            // ffffffc3. The buffer holds exactly four characters and the terminator.
            if (c < 0x20 || c >= 0x7f) {
                char hex[5];
                snprintf(hex, sizeof hex, "\\x%02x", c);
                line += hex;
            } else {
                line += static_cast<char>(c);
            }
        }
    }
    line += '"';
}

void write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may accept only part of the text, so each round continues at the first unwritten
        // byte.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // On any other error the rest of the text is dropped and the caller is not told.
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// One write per line on an O_APPEND descriptor: lines of concurrent writers do not mix.
void append_line(const char *tool, std::string line)
{
    line += '\n';
    int fd = open(path_of(tool, "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    write_all(fd, line);
    close(fd);
}

// A field of /proc/self/status ("SigBlk", "SigIgn"), its value as the kernel writes it.
std::string status_field(const char *name)
{
    std::string status;
    read_file("/proc/self/status", &status);
    // The leading newline ties the key to the start of a line, so the same letters elsewhere in
    // the text do not match.
    std::string key = "\n";
    key += name;
    key += ":\t";
    size_t at = status.find(key);
    if (at == std::string::npos)
        return "?";
    at += key.size();
    // Without a closing newline, find yields npos and substr simply runs to the end of the text.
    return status.substr(at, status.find('\n', at) - at);
}

// The open descriptors, in order, separated by blanks; the listing's own is left out.
std::string open_descriptors()
{
    std::string list;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return "?";
    // readdir promises no order, so the numbers are collected first and sorted as integers, which
    // puts 10 after 9.
    std::vector<int> fds;
    while (const dirent *e = readdir(dir)) {
        int fd = static_cast<int>(strtol(e->d_name, nullptr, 10));
        if (e->d_name[0] != '.' && fd != dirfd(dir))
            fds.push_back(fd);
    }
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    for (int fd : fds) {
        if (!list.empty())
            list += ' ';
        list += std::to_string(fd);
    }
    return list;
}

} // namespace

void begin(const char *tool)
{
    std::string comm;
    struct stat st;
    // The kernel ends comm with a newline, so the comparison includes it. This check stands before
    // the first log_event, so a refused run leaves nothing in the state directory.
    if (!read_file("/proc/1/comm", &comm) || comm != "sandbox-init\n" || stat(kStateDir, &st) != 0) {
        fprintf(stderr, "%s: stand-in firmware program; runs only inside sandbox-run\n", tool);
        exit(126);
    }
    // The arguments are evaluated before append_line opens the log, so the log's own descriptor
    // does not show up in the list.
    log_event(tool, "inherited", {status_field("SigBlk"), status_field("SigIgn"), open_descriptors()});
}

void log_event(const char *tool, const char *kind, std::initializer_list<std::string_view> fields)
{
    std::string line = std::to_string(getpid()) + " " + kind;
    for (std::string_view f : fields)
        append_quoted(line, f);
    append_line(tool, line);
}

void log_start(const char *tool, int argc, char **argv)
{
    std::string line = std::to_string(getpid()) + " argv";
    for (int i = 0; i < argc; i++)
        append_quoted(line, argv[i]);
    append_line(tool, line);
    char cwd[4096];
    log_event(tool, "cwd", {getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?"});
}

bool read_file(const std::string &path, std::string *text)
{
    FILE *f = fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    // Cleared only after a successful open: on false the caller's string keeps its old content.
    text->clear();
    char buf[4096];
    size_t n;
    // Reads until nothing more comes instead of asking for the size, since files under /proc
    // report a size of 0.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    fclose(f);
    return true;
}

bool write_file(const std::string &path, std::string_view text)
{
    FILE *f = fopen(path.c_str(), "we");
    if (f == nullptr)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short fwrite.
    // It also flushes the buffer, so a full disk may show only here.
    return fclose(f) == 0 && ok;
}

bool write_pid_file(const std::string &path)
{
    // The pid is that of the calling process, so a daemon must call this from started(), after the
    // fork.
    return write_file(path, std::to_string(getpid()) + "\n");
}

void remove_own_pid_file(const std::string &path)
{
    std::string text;
    // An empty path means there is no pid file. Empty or non-numeric text parses as 0, which is
    // never a process's own pid.
    if (!path.empty() && read_file(path, &text) && strtol(text.c_str(), nullptr, 10) == getpid())
        unlink(path.c_str());
}

bool setting(const char *tool, const char *name, std::string *value)
{
    return read_file(path_of(tool, name), value);
}

long setting_number(const char *tool, const char *name, long fallback)
{
    std::string text;
    if (!setting(tool, name, &text))
        return fallback;
    char *end;
    long v = strtol(text.c_str(), &end, 10);
    // Without leading digits the fallback applies; text after a number is ignored, so "12\n" gives
    // 12.
    return end == text.c_str() ? fallback : v;
}

void daemonise(const std::function<void()> &started)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        perror("pipe");
        exit(1);
    }
    // Buffered output must go out now: the parent leaves through _exit, which flushes nothing, and
    // the child's output is about to go to /dev/null.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(1);
    }
    if (pid > 0) {
        // With its own copy of the write end open, the parent would never see end of file if the
        // child died early.
        close(ready[1]);
        char c;
        ssize_t n;
        while ((n = read(ready[0], &c, 1)) < 0 && errno == EINTR) {
        }
        // One byte means started() has returned; end of file means the child ended before that,
        // and the status is 1.
        _exit(n == 1 ? 0 : 1);
    }
    close(ready[0]);
    setsid();
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    started();
    write_all(ready[1], "1");
    close(ready[1]);
}

void block_signals()
{
    sigset_t all;
    sigfillset(&all);
    // SIGCHLD is left out here and in wait_signal(); the two sets must stay alike, since waiting
    // for an unblocked signal does not work reliably.
    sigdelset(&all, SIGCHLD);
    sigprocmask(SIG_BLOCK, &all, nullptr);
}

int wait_signal(long timeout_ms)
{
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGCHLD);
    for (;;) {
        int sig;
        if (timeout_ms < 0) {
            sig = sigwaitinfo(&all, nullptr);
        } else {
            // 1500 ms becomes 1 s and 500000000 ns; 0 only polls for a pending signal.
            timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
            sig = sigtimedwait(&all, nullptr, &ts);
        }
        if (sig > 0)
            return sig;
        if (errno == EAGAIN)
            return 0;
        // EINTR (a stop and continue): wait again; a shorter wait is harmless here
    }
}

std::string signal_name(int sig)
{
    // Gives "TERM" rather than "SIGTERM"; real-time signals have no abbreviation and are logged by
    // number.
    const char *abbrev = sigabbrev_np(sig);
    return abbrev != nullptr ? abbrev : std::to_string(sig);
}

void serve_until_terminated(const char *tool, const std::string &pid_file)
{
    for (;;) {
        int sig = wait_signal(-1);
        log_event(tool, "signal", {signal_name(sig)});
        if (sig == SIGTERM || sig == SIGINT) {
            // The pid file goes before the "exit" line is logged, so whoever sees that line no
            // longer finds this process's file.
            remove_own_pid_file(pid_file);
            log_event(tool, "exit", {"0"});
            exit(0);
        }
    }
}

} // namespace standin
