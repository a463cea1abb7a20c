// Helpers for suites that run inside the sandbox (custom_add_sandbox_test): files of the
// switch's tree, the stand-ins' logs and settings, the console, processes and ps.
//
// The stand-ins keep their state in /var/run/simtools/ (sim/standins/README.md): a log
// <tool>.log of lines "<pid> <kind> "<field>"...", and settings <tool>.<name>.
#ifndef TESTS_SANDBOX_H
#define TESTS_SANDBOX_H

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace sandbox {

inline const std::string kStateDir = "/var/run/simtools";

// ---- Files ----
inline bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::string read_file(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "re");
    if (f == nullptr)
        return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

inline bool write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "we");
    if (f == nullptr)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

// True inside sandbox-run: PID 1 is its init and the stand-ins' state directory exists.
inline bool inside()
{
    return read_file("/proc/1/comm") == "sandbox-init\n" && exists(kStateDir);
}

// What the sandbox's /dev/ttyS0 received (the library opens it for writing, which
// truncates it, so this is what the latest writer wrote).
inline std::string console() { return read_file("/dev/ttyS0"); }

// A test image for apheader: "LCIMG1 <n>\n", n bytes of header, the payload.
inline bool write_test_image(const std::string &path, const std::string &header,
                             const std::string &payload = "image payload\n")
{
    return write_file(path, "LCIMG1 " + std::to_string(header.size()) + "\n" + header + payload);
}

// ---- Stand-in settings ----
inline bool set(const std::string &tool, const std::string &name, const std::string &value)
{
    return write_file(kStateDir + "/" + tool + "." + name, value);
}
inline void unset(const std::string &tool, const std::string &name)
{
    unlink((kStateDir + "/" + tool + "." + name).c_str());
}

// ---- Stand-in logs ----
struct Event {
    long pid = 0;
    std::string kind;                // argv, cwd, ready, signal, exit, ac_exec ...
    std::vector<std::string> fields; // unescaped
};

// Parses one log line; false when it is malformed.
inline bool parse_event(const std::string &line, Event *e)
{
    size_t i = 0;
    char *end;
    e->pid = strtol(line.c_str(), &end, 10);
    i = static_cast<size_t>(end - line.c_str());
    if (i == 0 || i >= line.size() || line[i] != ' ')
        return false;
    size_t k = line.find(' ', ++i);
    e->kind = line.substr(i, k == std::string::npos ? std::string::npos : k - i);
    e->fields.clear();
    i = k;
    while (i != std::string::npos && i < line.size()) {
        if (line.compare(i, 2, " \"") != 0)
            return false;
        std::string f;
        for (i += 2; i < line.size() && line[i] != '"'; i++) {
            if (line[i] != '\\') {
                f += line[i];
                continue;
            }
            if (++i >= line.size())
                return false;
            switch (line[i]) {
            case 'n': f += '\n'; break;
            case 't': f += '\t'; break;
            case 'r': f += '\r'; break;
            case 'x':
                if (i + 2 >= line.size())
                    return false;
                f += static_cast<char>(strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
                break;
            default: f += line[i];
            }
        }
        if (i >= line.size())
            return false;
        e->fields.push_back(f);
        i++;
    }
    return true;
}

// Every event of a tool, oldest first; kind filters when not empty.
inline std::vector<Event> events(const std::string &tool, const std::string &kind = "")
{
    std::vector<Event> out;
    std::string text = read_file(kStateDir + "/" + tool + ".log");
    size_t start = 0;
    while (start < text.size()) {
        size_t eol = text.find('\n', start);
        if (eol == std::string::npos)
            break; // a line still being written
        Event e;
        if (parse_event(text.substr(start, eol - start), &e) && (kind.empty() || e.kind == kind))
            out.push_back(e);
        start = eol + 1;
    }
    return out;
}

// The argument lists the tool was started with, oldest first (argv[0] included).
inline std::vector<std::vector<std::string>> invocations(const std::string &tool)
{
    std::vector<std::vector<std::string>> out;
    for (auto &e : events(tool, "argv"))
        out.push_back(e.fields);
    return out;
}

inline void clear_log(const std::string &tool) { unlink((kStateDir + "/" + tool + ".log").c_str()); }

// Polls until cond() holds, for at most `seconds`; for what a background process does.
inline bool eventually(const std::function<bool()> &cond, int seconds = 20)
{
    for (int i = 0; i < seconds * 100; i++) {
        if (cond())
            return true;
        timespec ts{0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return cond();
}

// Waits until the tool has logged at least `count` events of the kind.
inline bool wait_events(const std::string &tool, const std::string &kind, size_t count = 1)
{
    return eventually([&] { return events(tool, kind).size() >= count; });
}

// What one start of a tool got from whoever started it (its "inherited" event): blocked and
// ignored signals as /proc/PID/status writes them, and its open descriptors ("0 1 2").
struct Inherited {
    long pid;
    std::string blocked, ignored, descriptors;
};

inline std::vector<Inherited> inherited(const std::string &tool)
{
    std::vector<Inherited> out;
    for (const Event &e : events(tool, "inherited"))
        if (e.fields.size() == 3)
            out.push_back({e.pid, e.fields[0], e.fields[1], e.fields[2]});
    return out;
}

// True when the waiting daemon `pid` of the tool received the signal `name` ("TERM") before
// a probe sent now. Standard signals are taken before real-time ones, so the probe's record
// closes everything sent earlier.
inline bool signalled_before_probe(const std::string &tool, long pid, const std::string &name)
{
    size_t before = events(tool, "signal").size();
    kill(static_cast<pid_t>(pid), SIGRTMIN);
    wait_events(tool, "signal", before + 1);
    for (const Event &e : events(tool, "signal"))
        if (e.pid == pid && !e.fields.empty() && e.fields[0] == name)
            return true;
    return false;
}

// Dates the last write of a file `seconds` back, as if it had been written then.
inline bool age(const std::string &path, long seconds)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// ---- Processes ----
// Runs a program with an argument list (no shell) and waits: its exit status, or
// 128 + signal, or -1 when it could not start. Output goes to `out` when given.
inline int run(const std::vector<std::string> &args, std::string *out = nullptr)
{
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int pipefd[2] = {-1, -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out != nullptr) {
        if (pipe(pipefd) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
        posix_spawn_file_actions_addclose(&fa, pipefd[0]);
        posix_spawn_file_actions_addclose(&fa, pipefd[1]);
    }
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (out != nullptr) {
        close(pipefd[1]);
        out->clear();
        char buf[4096];
        ssize_t n;
        while (rc == 0 && (n = read(pipefd[0], buf, sizeof buf)) > 0)
            out->append(buf, static_cast<size_t>(n));
        close(pipefd[0]);
    }
    if (rc != 0)
        return -1;
    int status;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a line through the sandbox's /bin/sh (busybox), as the library's system() does.
inline int shell(const std::string &line, std::string *out = nullptr)
{
    return run({"/bin/sh", "-c", line}, out);
}

// The lines of busybox ps, header first.
inline std::vector<std::string> ps()
{
    std::string text;
    run({"ps"}, &text);
    std::vector<std::string> lines;
    size_t start = 0, eol;
    while ((eol = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, eol - start));
        start = eol + 1;
    }
    return lines;
}

// True when a process line of ps contains the text.
inline bool ps_shows(const std::string &text)
{
    for (auto &line : ps())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Alive and not a zombie.
inline bool alive(long pid)
{
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

inline long pid_in(const std::string &pid_file) { return atol(read_file(pid_file).c_str()); }

// Starts one of the waiting daemons (polld, migrationtimer, apmanagertimer); it writes
// /var/run/<name>.pid before the start returns. Its pid, or -1.
inline long start_daemon(const std::string &name)
{
    if (run({"/bin/" + name}) != 0)
        return -1;
    return pid_in("/var/run/" + name + ".pid");
}

// The two timer processes and their pid files.
enum class Timer { Migration, ApManager };
inline std::string timer_name(Timer t) { return t == Timer::Migration ? "migrationtimer" : "apmanagertimer"; }
inline std::string timer_pid_file(Timer t) { return "/var/run/" + timer_name(t) + ".pid"; }
inline long start_timer(Timer t) { return start_daemon(timer_name(t)); }

// ---- A fresh start within one sandbox ----
// Under ctest every test has a sandbox of its own; a suite run by hand through
// sandbox-run runs all its tests in one. fresh() brings that one back to its start: the
// stand-in daemons are killed, and /tmp, /mnt (unless it is a caller's directory),
// /var/run/simtools and the console are emptied.
inline bool empty_dir(const char *dir)
{
    struct statfs fs;
    if (statfs(dir, &fs) != 0 || fs.f_type != TMPFS_MAGIC)
        return false; // never a directory of the caller's
    auto remove_entry = [](const char *path, const struct stat *, int, struct FTW *ftw) {
        return ftw->level == 0 ? 0 : remove(path);
    };
    return nftw(dir, remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

inline bool fresh()
{
    const char *daemons[] = {"ac", "wtp", "polld", "migrationtimer", "apmanagertimer"};
    for (const char *d : daemons)
        run({"killall", "-q", "-9", d});
    bool gone = eventually([&] {
        for (const char *d : daemons)
            if (run({"pidof", d}) == 0)
                return false;
        return true;
    });
    struct statfs fs;
    bool own_mnt = statfs("/mnt", &fs) == 0 && fs.f_type == TMPFS_MAGIC;
    for (const char *pid_file : {"/var/run/ac.pid", "/var/run/polld.pid", "/var/run/migrationtimer.pid",
                                 "/var/run/apmanagertimer.pid"})
        unlink(pid_file);
    return gone && empty_dir("/tmp") && (!own_mnt || empty_dir("/mnt")) && empty_dir(kStateDir.c_str()) &&
           write_file("/dev/ttyS0", "");
}

// Base fixture of sandbox suites: each test starts from a fresh sandbox.
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fresh()); }
};

} // namespace sandbox

#endif
