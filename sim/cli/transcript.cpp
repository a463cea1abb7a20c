// Recording and checking transcripts.
#include "transcript.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text.h"
#include "signals.h"
#include "state.h"
#include "userfiles.h"

namespace switchsim {
namespace {

constexpr char kHost[] = "switch";

struct Line {
    size_t number;
    std::string text;
};

bool is_comment(const std::string &line) { return !line.empty() && line[0] == '#'; }

// The lines that the replay must print, with their line numbers, and its input.
std::vector<Line> expected_lines(const std::string &text, std::string *input)
{
    std::vector<Line> expected;
    std::vector<std::string> lines = split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_comment(lines[i]))
            continue;
        expected.push_back({i + 1, lines[i]});
        std::string command;
        if (command_of(lines[i], &command))
            *input += command + "\n";
    }
    return expected;
}

// A factory switch of the check's own, beside the default state directory (the sandbox
// replaces /tmp).
bool scratch_state(std::string *dir, std::string *error)
{
    std::string base = default_state_dir();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(base).parent_path(), ec);
    std::string name = base + ".check-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        *error = name + ": " + strerror(errno);
        return false;
    }
    *dir = name;
    return true;
}

// Runs switchsim with the input on its standard input; its standard output in *output.
int replay(const std::vector<std::string> &options, const std::string &input, std::string *output)
{
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return -1;
    self[len] = '\0';
    int in = memfd_create("switchsim-transcript", MFD_CLOEXEC);
    int out[2];
    if (in < 0 || !write_all(in, input) || lseek(in, 0, SEEK_SET) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return -1;
    std::vector<char *> argv = {self};
    for (const std::string &o : options)
        argv.push_back(const_cast<char *>(o.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) != 0) {
        if (n > 0)
            output->append(buf, static_cast<size_t>(n));
        else if (errno != EINTR || signals::interrupted())
            break;
    }
    close(out[0]);
    if (n != 0)
        kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return n != 0 ? -1 : status;
}

// The first line that differs, as "FILE:N: ..." with both texts; true when none does.
bool compare(const std::string &file, const std::vector<Line> &expected, size_t fileLines, const std::string &output)
{
    std::vector<std::string> got;
    for (std::string &line : split_lines(output))
        if (!is_comment(line))
            got.push_back(std::move(line));
    for (size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        if (i < expected.size() && i < got.size() && expected[i].text == got[i])
            continue;
        size_t number = i < expected.size() ? expected[i].number : fileLines + 1;
        printf("%s:%zu: the output differs\n  expected: %s\n  got:      %s\n", file.c_str(), number,
               i < expected.size() ? expected[i].text.c_str() : "(the end of the transcript)",
               i < got.size() ? got[i].c_str() : "(the end of the output)");
        return false;
    }
    return true;
}

} // namespace

bool command_of(const std::string &line, std::string *command)
{
    size_t n = strlen(kHost);
    if (line.compare(0, n, kHost) != 0)
        return false;
    size_t at = n;
    if (at < line.size() && line[at] == '(') {
        size_t close = line.find(')', at);
        if (close == std::string::npos || line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 1) != close)
            return false;
        at = close + 1;
    }
    if (line.compare(at, 2, "# ") != 0)
        return false;
    *command = line.substr(at + 2);
    return true;
}

Recorder::~Recorder()
{
    if (fd_ >= 0)
        close(fd_);
}

bool Recorder::open(const std::string &name, std::string *error)
{
    fd_ = userfiles::create(name, error);
    return fd_ >= 0;
}

void Recorder::put(const std::string &text)
{
    if (fd_ >= 0 && !write_all(fd_, text)) {
        fprintf(stderr, "switchsim: the transcript cannot be written: %s\n", strerror(errno));
        close(fd_);
        fd_ = -1;
    }
}

void Recorder::command(const std::string &prompt, const std::string &line) { put(prompt + line + "\n"); }

void Recorder::output(const std::string &text) { put(text); }

int check_transcript(const std::string &file, std::vector<std::string> options, const std::string &stateDir)
{
    std::string text;
    std::string error;
    if (!userfiles::read(file, &text, &error)) {
        fprintf(stderr, "switchsim: %s\n", error.c_str());
        return 2;
    }
    std::string input;
    std::vector<Line> expected = expected_lines(text, &input);
    std::string dir = stateDir;
    if (dir.empty() && !scratch_state(&dir, &error)) {
        fprintf(stderr, "switchsim: %s\n", error.c_str());
        return 2;
    }
    options.insert(options.end(), {"--state", dir});
    if (stateDir.empty())
        options.push_back("--factory");
    signals::install();
    std::string output;
    int status = replay(options, input, &output);
    if (stateDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool same = compare(file, expected, split_lines(text).size(), output);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        fprintf(stderr, "switchsim: the replay of %s did not run to its end (%s %d)\n", file.c_str(),
                status >= 0 && WIFSIGNALED(status) ? "signal" : "status",
                status < 0 ? -1 : WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return 2;
    }
    if (!same)
        return 1;
    printf("%s: %zu lines as recorded\n", file.c_str(), expected.size());
    return 0;
}

} // namespace switchsim
