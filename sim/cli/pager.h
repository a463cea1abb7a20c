// The --More-- pager behind xmore_out and the simulator's own listings.
#ifndef SWITCHSIM_PAGER_H
#define SWITCHSIM_PAGER_H

#include <cstdio>
#include <string_view>

namespace switchsim {

class Pager {
public:
    // rows: the terminal's height, 0 for no paging; keys are read from keyFd.
    explicit Pager(FILE *out, int rows = 0, int keyFd = -1) : out_(out), rows_(rows), keyFd_(keyFd) {}

    void set_rows(int rows) { rows_ = rows; }
    // Starts the output of a new command: a fresh page, no stop.
    void begin();
    // Shows the text; -1 once the user stopped the listing, then for the rest of the command.
    int write(std::string_view text);
    bool stopped() const { return stopped_; }

private:
    enum Key { NextPage, NextLine, Stop };
    Key ask();

    FILE *out_;
    int rows_;
    int keyFd_;
    int lines_ = 0;
    bool lineStart_ = true;
    bool stopped_ = false;
};

} // namespace switchsim

#endif
