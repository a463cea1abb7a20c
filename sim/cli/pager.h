// The --More-- pager behind xmore_out and the simulator's own listings, with the output
// filter of the command in front of it.
#ifndef SWITCHSIM_PAGER_H
#define SWITCHSIM_PAGER_H

#include <cstdio>
#include <string_view>

#include "filter.h"

namespace switchsim {

class Pager {
public:
    // rows: the terminal's height, 0 for no paging; keys are read from keyFd.
    explicit Pager(FILE *out, int rows = 0, int keyFd = -1) : out_(out), rows_(rows), keyFd_(keyFd) {}

    // The terminal's size; "terminal length" and "terminal width" override it (length -1
    // and width 0: the terminal's; length 0: no paging).
    void set_rows(int rows) { rows_ = rows; }
    void set_columns(int columns) { columns_ = columns; }
    void set_length(int length) { length_ = length; }
    void set_width(int width) { width_ = width; }
    // Off: no page ends, whatever the length (a session being recorded).
    void set_paging(bool on) { paging_ = on; }
    // Asked before each piece of text and each line a filter looks at: true stops the
    // listing as q does (Ctrl-C).
    void set_interrupt(bool (*interrupted)()) { interrupted_ = interrupted; }

    // Starts the output of a new command: a fresh page, no stop, the command's filter.
    void begin(Filter *filter = nullptr);
    // Shows the text; -1 once the user stopped the listing, then for the rest of the command.
    // An interruptible text (a listing) is not shown after Ctrl-C either.
    int write(std::string_view text, bool interruptible = true);
    // Ends the command's output: what the filter still holds.
    void finish();
    bool stopped() const { return stopped_; }

private:
    enum Key { NextPage, NextLine, Stop };
    Key ask();
    int show(std::string_view text);
    int page_rows() const { return !paging_ ? 0 : length_ >= 0 ? length_ : rows_; }
    int row_width() const { return width_ > 0 ? width_ : columns_; }

    FILE *out_;
    int rows_;
    int keyFd_;
    int columns_ = 0;
    int length_ = -1;
    int width_ = 0;
    bool paging_ = true;
    bool (*interrupted_)() = [] { return false; };
    Filter *filter_ = nullptr;
    int lines_ = 0;     // screen rows shown on this page
    int column_ = 0;    // characters on the current screen row
    bool rowStart_ = true;
    bool wrapped_ = false; // the row just filled up: a line feed now starts no new row
    bool stopped_ = false;
};

} // namespace switchsim

#endif
