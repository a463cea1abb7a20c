// --More-- paging: a page is the terminal's height less the prompt line. Space shows the
// next page, Enter the next line, q stops the listing.
#include "pager.h"

#include <termios.h>
#include <unistd.h>

namespace switchsim {
namespace {

constexpr char kMore[] = "--More--";
constexpr char kErase[] = "\r        \r";

// The terminal without line buffering and echo while the pager waits for one key; set up
// before "--More--" shows, so that a quick key is not echoed.
class RawKeys {
public:
    explicit RawKeys(int fd) : fd_(fd), raw_(tcgetattr(fd, &saved_) == 0)
    {
        if (!raw_)
            return;
        termios t = saved_;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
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

    int read_key()
    {
        unsigned char c = 0;
        return read(fd_, &c, 1) == 1 ? c : -1;
    }

private:
    int fd_;
    termios saved_{};
    bool raw_;
};

} // namespace

void Pager::begin()
{
    lines_ = 0;
    lineStart_ = true;
    stopped_ = false;
}

Pager::Key Pager::ask()
{
    RawKeys keys(keyFd_);
    fputs(kMore, out_);
    fflush(out_);
    int c = keys.read_key();
    fputs(kErase, out_);
    if (c < 0 || c == 'q' || c == 'Q' || c == 3)
        return Stop;
    return c == '\r' || c == '\n' ? NextLine : NextPage;
}

int Pager::write(std::string_view text)
{
    if (stopped_)
        return -1;
    for (char c : text) {
        if (lineStart_ && rows_ > 1 && lines_ >= rows_ - 1) {
            Key k = ask();
            if (k == Stop) {
                stopped_ = true;
                return -1;
            }
            lines_ = k == NextLine ? rows_ - 2 : 0;
        }
        fputc(c, out_);
        lineStart_ = c == '\n';
        lines_ += lineStart_ ? 1 : 0;
    }
    return 0;
}

} // namespace switchsim
