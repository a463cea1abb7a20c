// switchsim on a pseudo-terminal for the tests: keys in, screen text out.
#ifndef SWITCHSIM_TEST_TERMINAL_H
#define SWITCHSIM_TEST_TERMINAL_H

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// Reading gives up after this long without the awaited text; a guard against a hang only.
constexpr int kPatienceMs = 20000;

class Terminal {
public:
    // switchsim with the arguments; its standard input is the terminal, or the descriptor
    // given (its output stays the terminal).
    explicit Terminal(const std::vector<std::string> &args, unsigned short rows = 24, int input = -1)
    {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = 200;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "vt100", 1);
            if (input >= 0)
                dup2(input, STDIN_FILENO);
            std::vector<char *> argv = {const_cast<char *>(SWITCHSIM)};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(SWITCHSIM, argv.data());
            _exit(127);
        }
    }
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    pid_t pid() const { return pid_; }

    void send(const std::string &keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), (ssize_t)keys.size()); }

    // Reads until the output since the last call contains the text; returns that output.
    std::string await(const std::string &text)
    {
        while (seen_.find(text) == std::string::npos && read_some()) {
        }
        size_t at = seen_.find(text);
        EXPECT_NE(at, std::string::npos) << "waiting for \"" << text << "\" in:\n" << seen_;
        std::string upto = at == std::string::npos ? seen_ : seen_.substr(0, at + text.size());
        seen_.erase(0, upto.size());
        return upto;
    }

    // The exit status (128 + n for signal n); what was still shown goes to *rest.
    int wait_exit(std::string *rest = nullptr)
    {
        while (read_some()) {
        }
        if (rest != nullptr)
            *rest = seen_;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The terminal's modes as the program left them.
    termios modes() const
    {
        termios t{};
        tcgetattr(fd_, &t);
        return t;
    }

private:
    bool read_some()
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, kPatienceMs) <= 0)
            return false;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string seen_;
};

#endif
