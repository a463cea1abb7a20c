// The lines entered at the prompt: "show history", the line editor's history, and the file
// STATE/history that keeps them from one session to the next (the last kKept lines).
#ifndef SWITCHSIM_HISTORY_H
#define SWITCHSIM_HISTORY_H

#include <cstddef>
#include <deque>
#include <string>

namespace switchsim {

class History {
public:
    static constexpr size_t kKept = 500;
    // A longer line is not written to the file, and skipped when read from one.
    static constexpr size_t kMaxLine = 4096;
    // A larger file is not one that this class wrote.
    static constexpr size_t kMaxFile = 8 << 20;

    // Reads the file (a missing one is an empty history) and from then on appends each
    // line to it, one write a line; once it holds twice the bound it is replaced whole by the
    // last kKept lines, through a fresh temporary beside it. Anything but a regular file of
    // its own (a link, a FIFO, a device, one larger than kMaxFile) is set aside: said once
    // on standard error, never opened in a way that waits or follows a link, never written;
    // the history then lasts for this session only.
    void keep_in(const std::string &file);
    // A line as entered; blank lines are not kept.
    void add(const std::string &line);
    const std::deque<std::string> &lines() const { return lines_; }

private:
    bool read_file();
    void append(const std::string &line);
    void rewrite();
    void set_aside(const std::string &why);

    std::deque<std::string> lines_;
    std::string file_; // empty once set aside
    size_t fileLines_ = 0;
};

} // namespace switchsim

#endif
