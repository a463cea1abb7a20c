// Output filters at the end of a command line, as in the shells of network operating systems:
//   LINE | include REGEX    the lines that match
//   LINE | exclude REGEX    the lines that do not match
//   LINE | begin REGEX      everything from the first line that matches
//   LINE | count            the number of lines
// REGEX is a POSIX extended expression: the rest of the line after the filter's name. The
// filter sees what a command hands to the paged output, line by line, before the pager.
#ifndef SWITCHSIM_FILTER_H
#define SWITCHSIM_FILTER_H

#include <functional>
#include <regex.h>
#include <string>
#include <string_view>
#include <vector>

namespace switchsim {

class Filter {
public:
    enum Kind { None, Include, Exclude, Begin, Count };

    Filter() = default;
    ~Filter();
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    // The filter of the text after the "|" word: false, with the reason, for an unknown
    // filter, a missing or malformed expression.
    bool parse(std::string_view after, std::string *error);
    bool active() const { return kind_ != None; }

    // Text out of the command; whole lines that pass go to show, which answers -1 once the
    // user stopped the listing.
    using Show = std::function<int(std::string_view)>;
    int feed(std::string_view text, const Show &show);
    // The end of the command: an unfinished last line, or the count.
    int finish(const Show &show);

private:
    bool passes(const std::string &line);

    Kind kind_ = None;
    regex_t regex_{};
    bool compiled_ = false;
    bool begun_ = false;
    size_t count_ = 0;
    std::string pending_;
};

// Where the filter of a line begins: the offset of its first "|" word outside quotes, and
// of the text after it; false when the line has none.
bool find_filter(std::string_view line, size_t *bar, size_t *after);

// True when the end of the line is inside a filter's expression, where '?' is a character of
// the expression rather than a request for help.
bool in_expression(std::string_view line);

struct FilterName {
    const char *name;
    Filter::Kind kind;
    const char *help;
};
// The filters whose names begin with the prefix, with their help lines: '?' and Tab after
// a "|".
std::vector<FilterName> filters_from(std::string_view prefix);

} // namespace switchsim

#endif
