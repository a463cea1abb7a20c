// A host as the library meets it on a switch: a management process with several threads, a
// listening socket and an open database file that it did not mark close-on-exec, and a
// calling thread that blocks some signals and ignores others (SIGCHLD stays as it was).
//
//   hostile::Host host;                // in a fixture
//   ASSERT_TRUE(host.enter());         // SetUp
//   host.leave();                      // TearDown: everything as before
#ifndef TESTS_HOSTILE_H
#define TESTS_HOSTILE_H

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hostile {

// Signals the calling thread blocks, and signals the process ignores.
constexpr int kBlocked[] = {SIGTERM, SIGHUP, SIGUSR1, SIGALRM};
constexpr int kIgnored[] = {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGUSR2, SIGTERM};

class Host {
public:
    // database: a file to hold open.
    bool enter(const char *database = "/dev/zero")
    {
        if (pipe(wake_) != 0)
            return false;
        for (int i = 0; i < 3; ++i)
            threads_.emplace_back([fd = wake_[0]] {
                char c;
                (void)!read(fd, &c, 1);
            });
        // Bound to an abstract name the kernel picks: unique, and no file.
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr.sun_family) != 0 ||
            listen(listener_, 4) != 0)
            return false;
        database_ = open(database, O_RDWR | O_CREAT, 0600); // no O_CLOEXEC, as an old database library opens
        if (database_ < 0)
            database_ = open(database, O_RDONLY);
        if (database_ < 0)
            return false;

        sigset_t mask;
        sigemptyset(&mask);
        for (int sig : kBlocked)
            sigaddset(&mask, sig);
        sigprocmask(SIG_BLOCK, &mask, &savedMask_);
        for (int sig : kIgnored) {
            struct sigaction ign = {};
            ign.sa_handler = SIG_IGN;
            sigaction(sig, &ign, &saved_[sig]);
        }
        entered_ = true;
        return true;
    }

    void leave()
    {
        if (entered_) {
            for (int sig : kIgnored)
                sigaction(sig, &saved_[sig], nullptr);
            sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
            entered_ = false;
        }
        // A byte for each thread, not the end of the pipe: a program that kept the write end
        // would keep them waiting.
        for (size_t i = 0; i < threads_.size(); ++i)
            (void)!write(wake_[1], "", 1);
        for (std::thread &t : threads_)
            t.join();
        threads_.clear();
        for (int *fd : {&wake_[0], &wake_[1], &listener_, &database_})
            if (*fd >= 0)
                close(*fd);
        wake_[0] = wake_[1] = listener_ = database_ = -1;
    }

private:
    int wake_[2] = {-1, -1};
    std::vector<std::thread> threads_;
    int listener_ = -1;
    int database_ = -1;
    bool entered_ = false;
    sigset_t savedMask_;
    struct sigaction saved_[NSIG] = {};
};

} // namespace hostile

#endif
