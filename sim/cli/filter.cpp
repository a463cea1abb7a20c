// Output filters: see filter.h.
#include "filter.h"

#include "engine.h"

namespace switchsim {
namespace {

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

} // namespace

Filter::~Filter()
{
    if (compiled_)
        regfree(&regex_);
}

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
    int rc = regcomp(&regex_, expression.c_str(), REG_EXTENDED | REG_NOSUB);
    if (rc != 0) {
        char why[128];
        regerror(rc, &regex_, why, sizeof why);
        *error = "Cannot use \"" + expression + "\" as a regular expression: " + why + ".";
        return false;
    }
    compiled_ = true;
    kind_ = f->kind;
    return true;
}

bool Filter::passes(const std::string &line)
{
    switch (kind_) {
    case Include: return regexec(&regex_, line.c_str(), 0, nullptr, 0) == 0;
    case Exclude: return regexec(&regex_, line.c_str(), 0, nullptr, 0) != 0;
    case Begin:
        begun_ = begun_ || regexec(&regex_, line.c_str(), 0, nullptr, 0) == 0;
        return begun_;
    case Count: ++count_; return false;
    default: return true;
    }
}

int Filter::feed(std::string_view text, const Show &show)
{
    if (kind_ == None)
        return show(text);
    pending_.append(text);
    size_t start = 0;
    for (size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = pending_.substr(start, nl - start);
        if (passes(line) && show(line + "\n") == -1) {
            pending_.clear();
            return -1;
        }
    }
    pending_.erase(0, start);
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
