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

    // Reads the file (a missing one is an empty history) and from then on appends each
    // line to it, one write a line; once it holds twice the bound it is cut back to the
    // last kKept lines.
    void keep_in(const std::string &file);
    // A line as entered; blank lines are not kept.
    void add(const std::string &line);
    const std::deque<std::string> &lines() const { return lines_; }

private:
    void rewrite();

    std::deque<std::string> lines_;
    std::string file_;
    size_t fileLines_ = 0;
};

} // namespace switchsim

#endif
