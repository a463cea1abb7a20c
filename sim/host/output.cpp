// Paged output (xmore_out) and capture of the library's standard output.
#include <cstdarg>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "records.h"
#include "simhost.h"

namespace simhost {
namespace {

struct Output {
    std::string text;
    size_t calls = 0;
    size_t stopAt = 0;
    std::function<int(std::string_view)> sink;
};

Output &output()
{
    static Output o;
    return o;
}

// The text shown, bounded as the records are: its latest part.
void keep_text(std::string &text, std::string_view piece)
{
    text += piece;
    size_t bound = 64 * record_bound();
    if (bound != 0 && text.size() > 2 * bound)
        text.erase(0, text.size() - bound);
}

} // namespace

void output_reset()
{
    auto sink = std::move(output().sink); // the simulator's pager survives a reset
    output() = Output{};
    output().sink = std::move(sink);
}

const std::string &more_text() { return output().text; }
size_t more_calls() { return output().calls; }
void clear_more() { output().text.clear(); output().calls = 0; }
void more_stop_at(size_t call) { output().stopAt = call; }
void set_more_sink(std::function<int(std::string_view)> sink) { output().sink = std::move(sink); }

StdoutCapture::StdoutCapture() : saved_fd_(-1), capture_fd_(-1)
{
    fflush(stdout);
    capture_fd_ = memfd_create("simhost-stdout", 0);
    saved_fd_ = dup(STDOUT_FILENO);
    if (capture_fd_ >= 0)
        dup2(capture_fd_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    fflush(stdout);
    if (saved_fd_ >= 0) {
        dup2(saved_fd_, STDOUT_FILENO);
        close(saved_fd_);
    }
    if (capture_fd_ >= 0)
        close(capture_fd_);
}

std::string StdoutCapture::text()
{
    fflush(stdout);
    std::string all;
    char buf[4096];
    ssize_t n;
    off_t pos = 0;
    while ((n = pread(capture_fd_, buf, sizeof buf, pos)) > 0) {
        all.append(buf, static_cast<size_t>(n));
        pos += n;
    }
    return all;
}

// The capture starts afresh after each take (standard output shares its offset), so that
// taking piece by piece costs the pieces, not the whole output again each time.
std::string StdoutCapture::take()
{
    std::string t = text();
    if (ftruncate(capture_fd_, 0) == 0)
        lseek(capture_fd_, 0, SEEK_SET);
    return t;
}

} // namespace simhost

using namespace simhost;

extern "C" int xmore_out(const char *fmt, ...)
{
    Output &o = output();
    ++o.calls;
    if (o.stopAt != 0 && o.calls >= o.stopAt)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    char small[512];
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string piece;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        piece.assign(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        piece.resize(static_cast<size_t>(n));
        vsnprintf(piece.data(), piece.size() + 1, fmt, ap);
    }
    va_end(ap);
    if (o.sink && o.sink(piece) == -1)
        return -1;
    keep_text(o.text, piece);
    return 0;
}
