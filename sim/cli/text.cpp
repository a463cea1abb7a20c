// Whole texts: written to and read from file descriptors, split into lines.
#include "text.h"

#include <cerrno>
#include <unistd.h>

namespace switchsim {

// Repeats the system calls until a whole text has passed through a descriptor, and cuts texts into
// lines; nothing is kept between calls, and closing the descriptor stays with the caller.
bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool read_up_to(int fd, size_t limit, std::string *bytes)
{
    char buf[65536];
    ssize_t n = 0;
    // The size is tested before a read, so *bytes can pass limit by up to one buffer.
    while (bytes->size() <= limit && (n = read(fd, buf, sizeof buf)) > 0)
        bytes->append(buf, static_cast<size_t>(n));
    return n >= 0;
}

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace switchsim
