// Output filters at the end of a command line, as in the shells of network operating systems:
//   LINE | include REGEX    the lines that match
//   LINE | exclude REGEX    the lines that do not match
//   LINE | begin REGEX      everything from the first line that matches
//   LINE | count            the number of lines
// REGEX is a POSIX extended expression: the rest of the line after the filter's name. The
// filter sees what a command hands to the paged output, line by line, before the pager.
// Typed text gets bounded cost: RE2 matches in time linear in the line, its compiled form
// and matching state within a fixed memory bound; back-references, which no linear-time
// matcher offers, and expressions too big for the bound are refused.
#ifndef SWITCHSIM_FILTER_H
#define SWITCHSIM_FILTER_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace switchsim {

class Filter {
public:
    enum Kind { None, Include, Exclude, Begin, Count };

    Filter();
    ~Filter();
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    // The filter of the text after the "|" word: false, with the reason, for an unknown
    // filter, a missing or malformed expression.
    bool parse(std::string_view after, std::string *error);
    bool active() const { return kind_ != None; }

    // Text out of the command; whole lines that pass go to show, which answers -1 once the
    // user stopped the listing. Asked before each line, stopped() ends the matching (-1) as
    // well: Ctrl-C while a long text is filtered.
    using Show = std::function<int(std::string_view)>;
    int feed(std::string_view text, const Show &show, bool (*stopped)());
    // The end of the command: an unfinished last line, or the count.
    int finish(const Show &show);

private:
    bool passes(std::string_view line);

    Kind kind_ = None;
    std::unique_ptr<re2::RE2> regex_;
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
