// --More-- paging: a page is the terminal's height less the prompt line, counted in screen
// rows. Space shows the next page, Enter the next line, q stops the listing.
#include "pager.h"

#include <termios.h>
#include <unistd.h>

#include "signals.h"

namespace switchsim {
namespace {

constexpr char kMore[] = "--More--";
constexpr char kErase[] = "\r        \r";
constexpr int kCtrlC = 3;
constexpr int kCtrlZ = 26;
constexpr int kCtrlBackslash = 28;

// The terminal without line buffering, echo and signal keys while the pager waits for one
// key (Ctrl-C, Ctrl-\ and Ctrl-Z stop the listing as q does); set up before "--More--"
// shows, so that a quick key is not echoed.
class RawKeys {
public:
    explicit RawKeys(int fd) : fd_(fd), raw_(tcgetattr(fd, &saved_) == 0)
    {
        if (!raw_)
            return;
        termios t = saved_;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~RawKeys()
    {
        if (raw_)
            tcsetattr(fd_, TCSANOW, &saved_);
    }
    RawKeys(const RawKeys &) = delete;
    RawKeys &operator=(const RawKeys &) = delete;

    // -1 also when a signal mark comes first (SIGTERM while the pager waits).
    int read_key()
    {
        unsigned char c = 0;
        return signals::wait_readable(fd_) && read(fd_, &c, 1) == 1 ? c : -1;
    }

private:
    int fd_;
    termios saved_{};
    bool raw_;
};

} // namespace

void Pager::begin(Filter *filter)
{
    filter_ = filter;
    lines_ = 0;
    column_ = 0;
    rowStart_ = true;
    wrapped_ = false;
    stopped_ = false;
}

Pager::Key Pager::ask()
{
    RawKeys keys(keyFd_);
    fputs(kMore, out_);
    fflush(out_);
    int c = keys.read_key();
    fputs(kErase, out_);
    if (c < 0 || c == 'q' || c == 'Q' || c == kCtrlC || c == kCtrlBackslash || c == kCtrlZ)
        return Stop;
    return c == '\r' || c == '\n' ? NextLine : NextPage;
}

int Pager::write(std::string_view text, bool interruptible)
{
    if (stopped_ || (interruptible && interrupted_())) {
        stopped_ = true;
        return -1;
    }
    if (filter_ == nullptr)
        return show(text);
    bool (*stopped)() = interruptible ? interrupted_ : [] { return false; };
    if (filter_->feed(text, [this](std::string_view line) { return show(line); }, stopped) == 0)
        return 0;
    stopped_ = true;
    return -1;
}

void Pager::finish()
{
    if (filter_ != nullptr && !stopped_)
        filter_->finish([this](std::string_view line) { return show(line); });
    filter_ = nullptr;
}

// A line longer than the width takes several screen rows.
int Pager::show(std::string_view text)
{
    int rows = page_rows();
    int width = row_width();
    for (char c : text) {
        if (rowStart_ && !(c == '\n' && wrapped_) && rows > 1 && lines_ >= rows - 1) {
            Key k = ask();
            if (k == Stop) {
                stopped_ = true;
                return -1;
            }
            lines_ = k == NextLine ? rows - 2 : 0;
        }
        fputc(c, out_);
        if (c == '\n') {
            lines_ += wrapped_ ? 0 : 1;
            column_ = 0;
            rowStart_ = true;
            wrapped_ = false;
            continue;
        }
        wrapped_ = width > 0 && ++column_ >= width;
        rowStart_ = wrapped_;
        if (wrapped_) {
            lines_ += 1;
            column_ = 0;
        }
    }
    return 0;
}

} // namespace switchsim
