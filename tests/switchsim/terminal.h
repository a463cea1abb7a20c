// switchsim on a pseudo-terminal for the tests: keys in, screen text out.
#ifndef SWITCHSIM_TEST_TERMINAL_H
#define SWITCHSIM_TEST_TERMINAL_H

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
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
        int slave = -1;
        if (openpty(&fd_, &slave, nullptr, nullptr, &ws) != 0)
            return;
        // Output stays readable when a key signals: the terminal would otherwise discard what
        // is not read yet, racing with what the program writes as the signal comes.
        tcgetattr(slave, &start_);
        start_.c_lflag |= NOFLSH;
        tcsetattr(slave, TCSANOW, &start_);
        pid_ = fork();
        if (pid_ == 0) {
            close(fd_);
            login_tty(slave);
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
        close(slave);
        ended_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {fd_, ended_})
            if (fd >= 0)
                close(fd);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    pid_t pid() const { return pid_; }

    void send(const std::string &keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), (ssize_t)keys.size()); }

    // Reads until the output since the last call contains the text; returns that output.
    // Patience: how long the text may take to come after the last output before it.
    std::string await(const std::string &text, int patienceMs = kPatienceMs)
    {
        while (seen_.find(text) == std::string::npos && read_some(patienceMs)) {
        }
        size_t at = seen_.find(text);
        EXPECT_NE(at, std::string::npos) << "waiting for \"" << text << "\" in:\n" << seen_;
        std::string upto = at == std::string::npos ? seen_ : seen_.substr(0, at + text.size());
        seen_.erase(0, upto.size());
        return upto;
    }

    // The exit status (128 + n for signal n) once switchsim has ended, whatever processes
    // still hold the terminal; what it still showed goes to *rest. -1 when it did not end.
    int wait_exit(std::string *rest = nullptr)
    {
        pollfd p[2] = {{fd_, POLLIN, 0}, {ended_, POLLIN, 0}};
        while (poll(p, 2, kPatienceMs) > 0 && p[1].revents == 0)
            if (!read_some(0))
                p[0].fd = -1; // the terminal's other side is closed
        while (p[0].fd >= 0 && read_some(0)) {
        }
        if (rest != nullptr)
            *rest = seen_;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) {
            ADD_FAILURE() << "switchsim did not end; it showed:\n" << seen_;
            return -1; // the destructor kills it
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The terminal's modes as the program left them, and as they were before it started.
    termios modes() const
    {
        termios t{};
        tcgetattr(fd_, &t);
        return t;
    }
    const termios &modes_at_start() const { return start_; }

private:
    bool read_some(int patienceMs)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, patienceMs) <= 0)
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
    int ended_ = -1; // readable once switchsim has ended (a pidfd)
    termios start_{};
    std::string seen_;
};

#endif
