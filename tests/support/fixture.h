// Common test fixture: a factory-fresh simulated host and captured standard output.
#ifndef TESTS_FIXTURE_H
#define TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "custom/cfg.h"
#include "custom/cmd.h"
#include "simhost.h"

// gtest reports a failure on standard output, which HostTest captures while a test runs;
// this listener repeats the report on standard error so that it is not lost with the capture.
class CapturedFailuresToStderr : public ::testing::EmptyTestEventListener {
public:
    static inline bool capturing = false;

    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (capturing && result.failed())
            fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                    result.line_number(), result.message());
    }
};

inline const bool kCapturedFailuresToStderr = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CapturedFailuresToStderr);
    return true;
}();

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simhost::reset();
        out_ = std::make_unique<simhost::StdoutCapture>();
        CapturedFailuresToStderr::capturing = true;
    }
    void TearDown() override
    {
        CapturedFailuresToStderr::capturing = false;
        out_.reset();
    }

    // What the library printed with printf or puts since the last call.
    std::string printed() { return out_->take(); }

    std::unique_ptr<simhost::StdoutCapture> out_;
};

// A typed command line: its words (word 0 is what the handler checks for negation)
// and the argument words of the variable parts.
struct Line {
    std::vector<std::string> words;
    std::vector<std::string> args;

    uint32_t run(cmd_handler_fn handler)
    {
        std::vector<const char *> w;
        for (auto &s : words)
            w.push_back(s.c_str());
        std::vector<char *> a;
        for (auto &s : args)
            a.push_back(s.data());
        a.push_back(nullptr);
        cmd_ctx_t ctx{static_cast<uint32_t>(w.size()), w.data()};
        return handler(&ctx, nullptr, static_cast<uint32_t>(args.size()), a.data());
    }
};

// A stream for running-configuration writers, read back as text.
class MemStream {
public:
    MemStream() : f_(open_memstream(&buf_, &len_)) {}
    ~MemStream()
    {
        if (f_ != nullptr)
            fclose(f_);
        free(buf_);
    }
    MemStream(const MemStream &) = delete;
    MemStream &operator=(const MemStream &) = delete;
    FILE *file() { return f_; }
    std::string text()
    {
        fflush(f_);
        return std::string(buf_, len_);
    }

private:
    char *buf_ = nullptr;
    size_t len_ = 0;
    FILE *f_;
};

#endif
