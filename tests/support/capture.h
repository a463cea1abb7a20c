// What a piece of code and the programs it starts write on standard error.
#ifndef TESTS_CAPTURE_H
#define TESTS_CAPTURE_H

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

// Runs fn with standard error going to a file of no file system (a full /tmp cannot lose
// it, and no path can be planted) and returns what was written there.
inline std::string stderr_of(const std::function<void()> &fn)
{
    fflush(stderr);
    int saved = dup(2);
    int fd = memfd_create("stderr", MFD_CLOEXEC);
    if (saved < 0 || fd < 0 || dup2(fd, 2) < 0) {
        ADD_FAILURE() << "cannot capture standard error";
        close(fd);
        close(saved);
        return "";
    }
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

#endif
