// The processes of "--check": the user's process, the supervisor, the replays. See check.h.
#include "check.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "signals.h"
#include "state.h"
#include "transcript.h"
#include "userfiles.h"

namespace switchsim {
namespace {

// The signals that end a check, which the user's process passes on to the supervisor, and
// SIGCHLD.
sigset_t watched_signals()
{
    sigset_t set = signals::marked_set();
    sigaddset(&set, SIGCHLD);
    return set;
}

struct Job {
    std::string file;
    std::string state;  // its state directory
    pid_t pid = -1;     // the replay, until it is reaped
    int out = -1;       // its standard output and error, until their end
    std::string said;
    int status = -1;    // as waitpid gives it, once reaped
    bool started = false;

    bool finished() const { return started && pid < 0 && out < 0; }
};

// One replay, in the child: it starts clean (default signals, nothing of the supervisor's
// open), in a process group of its own, and dies with the supervisor. The transcript's
// header adds its switchsim options.
[[noreturn]] void run_replay(const Job &job, const CheckRun &run, StartFn start, int out, pid_t supervisor,
                             const std::vector<int> &theirs)
{
    for (int fd : theirs)
        close(fd);
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0)
        _exit(2);
    close(null);
    close(out);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGPIPE})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != supervisor)
        _exit(2);
    Transcript t;
    std::string error;
    if (!userfiles::take_over("", &error) || !read_transcript(job.file, &t, &error)) {
        fprintf(stderr, "switchsim: %s\n", error.c_str());
        _exit(2);
    }
    std::vector<std::string> args = {"switchsim", "--replay", job.file, "--state", job.state};
    args.insert(args.end(), run.options.begin(), run.options.end());
    args.insert(args.end(), t.options.begin(), t.options.end());
    int status = start(args);
    fflush(nullptr);
    _exit(status);
}

class Supervisor {
public:
    Supervisor(const CheckRun &run, StartFn start) : run_(run), start_(start) {}
    ~Supervisor();
    Supervisor(const Supervisor &) = delete;
    Supervisor &operator=(const Supervisor &) = delete;

    int run(pid_t parent);

private:
    bool prepare(pid_t parent);
    void start(Job &job);
    void wait_for_events();
    void reap();
    void show_finished();
    void show(const Job &job);
    int stop(int sig);
    int summary() const;
    unsigned running() const;

    const CheckRun &run_;
    StartFn start_;
    std::vector<Job> jobs_;
    std::string scratch_; // the scratch states' directory; empty: the user's state
    int signals_ = -1;
    int signal_ = 0;      // an ending signal that came
    size_t next_ = 0;     // the next job to start
    size_t shown_ = 0;    // the jobs shown so far, in order
};

Supervisor::~Supervisor()
{
    for (Job &job : jobs_)
        if (job.out >= 0)
            close(job.out);
    if (signals_ >= 0)
        close(signals_);
    std::error_code ec;
    if (!scratch_.empty())
        std::filesystem::remove_all(scratch_, ec);
}

// The signals are blocked since before the fork: they wait on the signalfd. The supervisor
// reaps what the replays leave (the sandbox's init once its launcher is gone) and hears of
// the end of the user's process.
bool Supervisor::prepare(pid_t parent)
{
    sigset_t set = watched_signals();
    signals_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals_ < 0 || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        fprintf(stderr, "switchsim: cannot supervise the replays: %s\n", strerror(errno));
        return false;
    }
    if (getppid() != parent)
        return false;
    signal(SIGPIPE, SIG_IGN); // a reader that went away does not stop the clean-up
    for (const std::string &file : run_.files) {
        jobs_.emplace_back();
        jobs_.back().file = file;
        jobs_.back().state = run_.stateDir;
    }
    if (!run_.stateDir.empty())
        return true;
    std::string base = default_state_dir();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(base).parent_path(), ec);
    // Beside the default state directory: the sandbox replaces /tmp.
    std::string dir = base + ".check-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        fprintf(stderr, "switchsim: %s: %s\n", dir.c_str(), strerror(errno));
        return false;
    }
    scratch_ = dir;
    for (size_t i = 0; i < jobs_.size(); ++i)
        jobs_[i].state = scratch_ + "/" + std::to_string(i + 1);
    return true;
}

unsigned Supervisor::running() const
{
    unsigned n = 0;
    for (const Job &job : jobs_)
        n += job.started && !job.finished();
    return n;
}

void not_started(Job &job)
{
    job.said = std::string("switchsim: cannot start the replay: ") + strerror(errno) + "\n";
    job.status = W_EXITCODE(2, 0);
}

void Supervisor::start(Job &job)
{
    job.started = true;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        not_started(job);
        return;
    }
    std::vector<int> theirs = {signals_, pipe_fds[0]};
    for (const Job &other : jobs_)
        if (other.out >= 0)
            theirs.push_back(other.out);
    pid_t self = getpid();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        run_replay(job, run_, start_, pipe_fds[1], self, theirs);
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        not_started(job);
        return;
    }
    setpgid(pid, pid); // as the child does itself: whichever comes first
    job.pid = pid;
    job.out = pipe_fds[0];
}

// The replays that ended; what is left of one (a program it started in its process group)
// goes with it.
void Supervisor::reap()
{
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        for (Job &job : jobs_) {
            if (job.pid != pid)
                continue;
            kill(-pid, SIGKILL);
            job.pid = -1;
            job.status = status;
        }
    }
}

void Supervisor::wait_for_events()
{
    std::vector<pollfd> fds = {{signals_, POLLIN, 0}};
    std::vector<Job *> readers;
    for (Job &job : jobs_) {
        if (job.out < 0)
            continue;
        fds.push_back({job.out, POLLIN, 0});
        readers.push_back(&job);
    }
    if (poll(fds.data(), fds.size(), -1) < 0)
        return; // EINTR: look again
    signalfd_siginfo info;
    while (read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (info.ssi_signo != SIGCHLD)
            signal_ = static_cast<int>(info.ssi_signo);
    reap();
    for (size_t i = 0; i < readers.size(); ++i) {
        if (fds[i + 1].revents == 0)
            continue;
        char buf[4096];
        ssize_t n = read(readers[i]->out, buf, sizeof buf);
        if (n > 0) {
            readers[i]->said.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(readers[i]->out);
            readers[i]->out = -1;
        }
    }
}

// Status 2 is a replay's own refusal, said already.
std::string why_not(int status)
{
    if (WIFSIGNALED(status))
        return " (ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    if (WEXITSTATUS(status) != 2)
        return " (status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "";
}

// A replay's own lines when it ran to its end (as recorded, or a difference); otherwise what
// it said goes to standard error and its line says that it was not replayed.
void Supervisor::show(const Job &job)
{
    int s = job.status;
    if (WIFEXITED(s) && WEXITSTATUS(s) <= 1) {
        fputs(job.said.c_str(), stdout);
    } else {
        fflush(stdout);
        fputs(job.said.c_str(), stderr);
        fflush(stderr);
        printf("%s: not replayed%s\n", job.file.c_str(), why_not(s).c_str());
    }
    fflush(stdout);
}

void Supervisor::show_finished()
{
    while (shown_ < jobs_.size() && jobs_[shown_].finished()) {
        Job &job = jobs_[shown_++];
        show(job);
        std::error_code ec;
        if (!scratch_.empty())
            std::filesystem::remove_all(job.state, ec);
    }
}

// Every replay killed, and waited for to its last process, before the scratch state goes.
int Supervisor::stop(int sig)
{
    for (const Job &job : jobs_)
        if (job.pid > 0)
            kill(-job.pid, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    return 128 + sig;
}

int Supervisor::summary() const
{
    size_t recorded = 0, differ = 0;
    for (const Job &job : jobs_) {
        bool ran = WIFEXITED(job.status) && WEXITSTATUS(job.status) <= 1;
        recorded += ran && WEXITSTATUS(job.status) == 0;
        differ += ran && WEXITSTATUS(job.status) == 1;
    }
    size_t failed = jobs_.size() - recorded - differ;
    if (jobs_.size() > 1)
        printf("%zu transcripts: %zu as recorded, %zu with differences, %zu not replayed\n", jobs_.size(), recorded,
               differ, failed);
    return failed > 0 ? 2 : differ > 0 ? 1 : 0;
}

int Supervisor::run(pid_t parent)
{
    if (!prepare(parent))
        return 2;
    unsigned jobs = run_.stateDir.empty() ? run_.jobs : 1; // one switch runs one replay at a time
    while (shown_ < jobs_.size()) {
        while (signal_ == 0 && next_ < jobs_.size() && running() < jobs)
            start(jobs_[next_++]);
        show_finished();
        if (signal_ != 0)
            return stop(signal_);
        if (shown_ < jobs_.size())
            wait_for_events();
    }
    reap();
    return summary();
}

} // namespace

int check_transcripts(const CheckRun &run, StartFn start)
{
    sigset_t set = watched_signals();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    pid_t parent = getpid();
    fflush(nullptr);
    pid_t supervisor = fork();
    if (supervisor == 0) {
        int status = Supervisor(run, start).run(parent);
        fflush(nullptr);
        _exit(status);
    }
    if (supervisor < 0) {
        fprintf(stderr, "switchsim: cannot start the check: %s\n", strerror(errno));
        return 2;
    }
    int sig = 0;
    int status = 0;
    for (;;) {
        siginfo_t info;
        if (sigwaitinfo(&set, &info) < 0)
            continue;
        if (info.si_signo != SIGCHLD) {
            sig = info.si_signo;
            kill(supervisor, sig);
        } else if (waitpid(supervisor, &status, WNOHANG) == supervisor) {
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (sig != 0)
        return 128 + sig;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace switchsim
