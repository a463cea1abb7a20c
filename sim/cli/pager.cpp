// --More-- paging: a page is the terminal's height less the prompt line. Space shows the
// next page, Enter the next line, q stops the listing.
#include "pager.h"

#include <termios.h>
#include <unistd.h>

namespace switchsim {
namespace {

constexpr char kMore[] = "--More--";
constexpr char kErase[] = "\r        \r";

int read_key(int fd)
{
    termios saved{};
    bool raw = tcgetattr(fd, &saved) == 0;
    if (raw) {
        termios t = saved;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    unsigned char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (raw)
        tcsetattr(fd, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

} // namespace

void Pager::begin()
{
    lines_ = 0;
    lineStart_ = true;
    stopped_ = false;
}

Pager::Key Pager::ask()
{
    fputs(kMore, out_);
    fflush(out_);
    int c = read_key(keyFd_);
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
