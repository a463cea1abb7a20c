// Output filters: see filter.h.
#include "filter.h"

#include <re2/re2.h>

#include "engine.h"

namespace switchsim {
namespace {

// One filter's compiled form and matching state stay within this; with its cache of states
// full, RE2 goes on with a slower matcher that is still linear in the text.
constexpr int64_t kMaxMem = 1 << 20;

constexpr FilterName kFilters[] = {
    {"begin", Filter::Begin, "Show the output from the first line that matches REGEX"},
    {"count", Filter::Count, "Count the lines of the output"},
    {"exclude", Filter::Exclude, "Show the lines that do not match REGEX"},
    {"include", Filter::Include, "Show the lines that match REGEX"},
};

// The filter a word names, by a unique prefix; nullptr when none or several fit.
const FilterName *filter_named(std::string_view word, bool *ambiguous)
{
    const FilterName *found = nullptr;
    *ambiguous = false;
    for (const FilterName &f : kFilters) {
        if (std::string_view(f.name).substr(0, word.size()) != word)
            continue;
        if (word == f.name)
            return &f;
        *ambiguous = found != nullptr;
        found = &f;
    }
    return *ambiguous ? nullptr : found;
}

// POSIX extended expressions with the GNU escapes users type (\w, \s, \b and their
// negations), matched leftmost-longest as POSIX has it.
RE2::Options filter_options()
{
    RE2::Options o;
    o.set_posix_syntax(true);
    o.set_longest_match(true);
    o.set_perl_classes(true);
    o.set_word_boundary(true);
    o.set_max_mem(kMaxMem);
    o.set_log_errors(false); // the user is told, in the filter's words
    return o;
}

// Escapes that RE2 lacks: back-references, which no linear-time matcher offers, and GNU's
// word anchors, which it would take for plain '<' and '>'. Empty when there is none.
std::string unsupported_escape(std::string_view expression)
{
    for (size_t i = 0; i + 1 < expression.size(); ++i) {
        if (expression[i] != '\\')
            continue;
        char c = expression[++i];
        if (c >= '1' && c <= '9')
            return std::string("back-references such as \\") + c + " are not supported";
        if (c == '<' || c == '>')
            return std::string("\\") + c + " is not supported (\\b matches at either edge of a word)";
    }
    return "";
}

std::string compile_error(const RE2 &regex)
{
    switch (regex.error_code()) {
    case RE2::ErrorPatternTooLarge: return "too big, its compiled form needs more than 1 MiB";
    case RE2::ErrorRepeatSize: return regex.error() + " (at most 1000, nested counts multiplied)";
    default: return regex.error();
    }
}

} // namespace

Filter::Filter() = default;
Filter::~Filter() = default;

bool find_filter(std::string_view line, size_t *bar, size_t *after)
{
    cli::SplitLine typed = cli::split_line(line);
    for (const cli::TypedWord &w : typed.words) {
        if (w.quoted || w.text != "|")
            continue;
        *bar = w.column;
        *after = w.column + 1;
        return true;
    }
    return false;
}

bool in_expression(std::string_view line)
{
    size_t bar = 0;
    size_t after = 0;
    if (!find_filter(line, &bar, &after))
        return false;
    cli::SplitLine typed = cli::split_line(line.substr(after));
    if (typed.words.empty() || (typed.words.size() == 1 && !typed.endsInBlank))
        return false;
    bool ambiguous = false;
    const FilterName *f = filter_named(typed.words[0].text, &ambiguous);
    return f != nullptr && f->kind != Filter::Count;
}

bool Filter::parse(std::string_view after, std::string *error)
{
    size_t start = after.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        *error = "Incomplete command.";
        return false;
    }
    size_t end = after.find_first_of(" \t", start);
    std::string_view word = after.substr(start, end == std::string_view::npos ? after.npos : end - start);
    bool ambiguous = false;
    const FilterName *f = filter_named(word, &ambiguous);
    if (f == nullptr) {
        *error = std::string(ambiguous ? "Ambiguous filter \"" : "Unknown filter \"") + std::string(word) +
                 "\": use include, exclude, begin or count.";
        return false;
    }
    size_t from = end == std::string_view::npos ? after.size() : after.find_first_not_of(" \t", end);
    // The rest of the line, trailing blanks too: "| include ge1 " keeps out ge10.
    std::string expression(from == std::string_view::npos ? std::string_view() : after.substr(from));
    if (f->kind == Count) {
        if (!expression.empty()) {
            *error = "\"count\" takes no expression.";
            return false;
        }
        kind_ = Count;
        return true;
    }
    if (expression.empty()) {
        *error = "Incomplete command: \"" + std::string(f->name) + "\" needs a regular expression.";
        return false;
    }
    std::string why = unsupported_escape(expression);
    if (why.empty()) {
        auto regex = std::make_unique<RE2>(expression, filter_options());
        if (regex->ok())
            regex_ = std::move(regex);
        else
            why = compile_error(*regex);
    }
    if (!why.empty()) {
        *error = "Cannot use \"" + expression + "\" as a regular expression: " + why + ".";
        return false;
    }
    kind_ = f->kind;
    return true;
}

bool Filter::passes(std::string_view line)
{
    switch (kind_) {
    case Include: return RE2::PartialMatch(line, *regex_);
    case Exclude: return !RE2::PartialMatch(line, *regex_);
    case Begin:
        begun_ = begun_ || RE2::PartialMatch(line, *regex_);
        return begun_;
    case Count: ++count_; return false;
    default: return true;
    }
}

// Each line is looked at once, however the text comes in pieces.
int Filter::feed(std::string_view text, const Show &show, bool (*stopped)())
{
    if (kind_ == None)
        return show(text);
    for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
        std::string line = pending_.append(text.substr(0, nl + 1));
        pending_.clear();
        if (stopped() || (passes(std::string_view(line).substr(0, line.size() - 1)) && show(line) == -1))
            return -1;
    }
    pending_.append(text);
    return 0;
}

int Filter::finish(const Show &show)
{
    if (kind_ == None)
        return 0;
    int rc = 0;
    if (!pending_.empty() && passes(pending_))
        rc = show(pending_ + "\n");
    pending_.clear();
    if (kind_ == Count)
        rc = show("Count: " + std::to_string(count_) + (count_ == 1 ? " line\n" : " lines\n"));
    return rc;
}

std::vector<FilterName> filters_from(std::string_view prefix)
{
    std::vector<FilterName> found;
    for (const FilterName &f : kFilters)
        if (std::string_view(f.name).substr(0, prefix.size()) == prefix)
            found.push_back(f);
    return found;
}

} // namespace switchsim
