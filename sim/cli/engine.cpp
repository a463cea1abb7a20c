// Command engine: see engine.h for the notation and the quoting rule.
#include "engine.h"

#include <algorithm>

namespace cli {
namespace {

// Only spaces and tabs separate words; a newline would become part of a word.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Digits and the underscore count as well, so a placeholder may be written PORT_2. parse_token
// therefore has to rule out words made of digits alone.
bool is_upper(char c) { return (c >= 'A' && c <= 'Z') || c == '_' || is_digit(c); }

bool is_hex(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Differs from std::all_of in that an empty text fails. parse_number depends on this to refuse a
// missing number, as in "<-5>".
bool all_of(std::string_view s, bool (*pred)(char))
{
    return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}

bool starts_with(std::string_view whole, std::string_view prefix)
{
    return whole.size() >= prefix.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

// Up to 19 digits fit in 64 bits, so no overflow check is needed below that.
bool parse_number(std::string_view s, uint64_t *value)
{
    // The largest accepted value, 9999999999999999999, is below 2^64. The length test counts
    // leading zeros too, and on refusal *value keeps its old content.
    if (!all_of(s, is_digit) || s.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : s)
        v = v * 10 + static_cast<uint64_t>(c - '0');
    *value = v;
    return true;
}

// The refused characters are those with a meaning in the notation or in splitting; a keyword
// holding one could not be written or typed unambiguously.
bool is_keyword(std::string_view s)
{
    return !s.empty() && s.find_first_of("()|<> \t\"") == std::string_view::npos;
}

// Empty parts are kept: "a||b" gives three parts and an empty text gives one. Callers rely on this
// to notice a missing alternative or MAC byte. The parts are views into s and must not outlive it.
std::vector<std::string_view> split_by(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? s.npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Always answers false, so callers can store the reason and return in one statement. A null error
// is allowed.
bool fail(std::string *error, std::string why)
{
    if (error != nullptr)
        *error = std::move(why);
    return false;
}

// The word must not be empty, since its first character selects the kind. The tests run from the
// special forms down to plain keywords, and t is filled in as they go, so it is usable only after
// success.
bool parse_token(std::string_view word, Token &t, std::string *error)
{
    if (word.front() == '(') {
        if (word.size() < 3 || word.back() != ')')
            return fail(error, "unclosed choice: " + std::string(word));
        t.kind = Token::Choice;
        // "(on|off)" gives the keywords on and off; "(on||off)" is refused because its middle part
        // is empty.
        for (std::string_view alt : split_by(word.substr(1, word.size() - 2), '|')) {
            if (!is_keyword(alt))
                return fail(error, "bad alternative in " + std::string(word));
            t.keywords.emplace_back(alt);
        }
        return true;
    }
    if (word.front() == '<') {
        size_t dash = word.find('-');
        uint64_t lo = 0;
        uint64_t hi = 0;
        // The bracket and dash tests must come first, as the substr calls compute their lengths
        // from the dash. For "<1-48>" the dash is at 2, so the parts are one character from 1 and
        // two characters from 3. Equal bounds are allowed, reversed ones are not.
        if (word.back() != '>' || dash == std::string_view::npos ||
            !parse_number(word.substr(1, dash - 1), &lo) ||
            !parse_number(word.substr(dash + 1, word.size() - dash - 2), &hi) || lo > hi)
            return fail(error, "bad range: " + std::string(word));
        t.kind = Token::Range;
        t.lo = lo;
        t.hi = hi;
        return true;
    }
    // Needs its own test before the last one: a colon is legal in a keyword, so this text would
    // otherwise become a literal word to type.
    if (word == "A:B:C:D:E:F") {
        t.kind = Token::Mac;
        return true;
    }
    // A single capital letter or a plain number stays a keyword. The placeholder is stored in
    // keywords for Token::text() to show; fit() does not compare it with what is typed.
    if (word.size() >= 2 && all_of(word, is_upper) && !all_of(word, is_digit)) {
        t.kind = Token::Word;
        t.keywords.emplace_back(word);
        return true;
    }
    if (!is_keyword(word))
        return fail(error, "bad keyword: " + std::string(word));
    t.kind = Token::Keyword;
    t.keywords.emplace_back(word);
    return true;
}

// How well a typed word fits a token; a better rank at a position removes the worse ones.
enum Rank { None, Variable, Partial, Exact };

// The keywords are views into the tokens of the engine's commands, so a Fit is good only while
// those stay unchanged.
struct Fit {
    Rank rank = None;
    Status why = Status::Unknown;        // for None: what a user should hear
    std::vector<std::string_view> keywords; // for Partial and Exact: the keywords it names
};

// Quoting a word keeps it from naming a keyword, so "show" in quotes can fit only a Word token.
Fit fit_keywords(const Token &t, const TypedWord &w)
{
    Fit f;
    if (w.quoted || w.text.empty())
        return f;
    for (const std::string &k : t.keywords) {
        // An exact match discards the longer keywords collected so far: with "(inner|in)", typing
        // in names only in, and is not ambiguous.
        if (k == w.text) {
            f.rank = Exact;
            f.keywords = {k};
            return f;
        }
        if (starts_with(k, w.text))
            f.keywords.push_back(k);
    }
    if (!f.keywords.empty())
        f.rank = Partial;
    return f;
}

Fit fit(const Token &t, const TypedWord &w)
{
    Fit f;
    uint64_t v = 0;
    switch (t.kind) {
    case Token::Keyword:
    case Token::Choice:
        return fit_keywords(t, w);
    case Token::Range:
        // Digits that miss the range get OutOfRange, while other text stays Unknown. For <0-512>,
        // 600 is out of range and abc is unknown. A number of more than 19 digits also lands in
        // the second branch, because parse_number refuses it.
        if (!w.quoted && parse_number(w.text, &v) && v >= t.lo && v <= t.hi)
            f.rank = Variable;
        else if (!w.quoted && all_of(w.text, is_digit))
            f.why = Status::OutOfRange;
        return f;
    case Token::Word:
        // Takes any word, quoted or empty included; its low rank lets a keyword at the same
        // position win.
        f.rank = Variable;
        return f;
    case Token::Mac:
        if (!w.quoted && parse_mac_text(w.text))
            f.rank = Variable;
        else
            f.why = Status::BadMac;
        return f;
    }
    return f;
}

// A partly typed word can still become a value of the token.
bool may_become(const Token &t, const TypedWord &w)
{
    // Looser than fit(): for <10-20> a typed 1 is not yet a value but more digits may follow.
    // Keywords answer false because help() compares their prefixes itself.
    switch (t.kind) {
    case Token::Range:
        return !w.quoted && all_of(w.text, is_digit);
    case Token::Word:
        return true;
    case Token::Mac:
        return !w.quoted && w.text.find_first_not_of("0123456789abcdefABCDEF:") == std::string::npos;
    default:
        return false;
    }
}

// Several commands often share a word at one position. It is listed once, with the help of the
// command added first.
void add_item(std::vector<HelpItem> &items, std::string token, const std::string &help)
{
    for (const HelpItem &i : items)
        if (i.token == token)
            return;
    items.push_back({std::move(token), help});
}

// Returns a reference, so the empty fallback has to be static to outlive the call.
const std::string &help_line(const Token &t, size_t alt)
{
    static const std::string none;
    return alt < t.help.size() ? t.help[alt] : none;
}

} // namespace

std::string Token::text() const
{
    switch (kind) {
    case Range:
        return "<" + std::to_string(lo) + "-" + std::to_string(hi) + ">";
    case Mac:
        return "A:B:C:D:E:F";
    case Choice: {
        std::string s = "(";
        // The string already holds the opening bracket, so a size above 1 means that an
        // alternative has been written and a bar is due.
        for (const std::string &k : keywords)
            s += (s.size() > 1 ? "|" : "") + k;
        return s + ")";
    }
    default:
        return keywords.empty() ? std::string() : keywords[0];
    }
}

// Each of the six parts may have one or two hex digits, so 0:1:2:a:b:c is accepted. The text is
// only checked, not converted.
bool parse_mac_text(std::string_view text)
{
    std::vector<std::string_view> parts = split_by(text, ':');
    if (parts.size() != 6)
        return false;
    for (std::string_view p : parts)
        if (p.empty() || p.size() > 2 || !all_of(p, is_hex))
            return false;
    return true;
}

bool parse_syntax(std::string_view syntax, std::string_view help, std::vector<Token> &tokens,
                  std::string *error)
{
    tokens.clear();
    std::vector<std::string_view> lines = split_by(help, '\n');
    size_t line = 0;
    for (const TypedWord &w : split_line(syntax).words) {
        Token t;
        if (w.quoted || !parse_token(w.text, t, error))
            return w.quoted ? fail(error, "quote in syntax") : false;
        size_t count = t.kind == Token::Choice ? t.keywords.size() : 1;
        for (size_t i = 0; i < count; ++i, ++line)
            t.help.emplace_back(line < lines.size() ? lines[line] : std::string_view());
        tokens.push_back(std::move(t));
    }
    if (tokens.empty())
        return fail(error, "empty syntax");
    return true;
}

SplitLine split_line(std::string_view line)
{
    SplitLine out;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && is_blank(line[i]))
            ++i;
        if (i >= n)
            break;
        TypedWord w;
        w.column = i;
        if (line[i] == '"') {
            size_t k = i + 1;
            // A quote closes the word only before a blank or at the end of the line, so quotes
            // inside the text need no escape: "a"b c" is the single word a"b c.
            while (k < n && !(line[k] == '"' && (k + 1 == n || is_blank(line[k + 1]))))
                ++k;
            w.quoted = true;
            w.text.assign(line.substr(i + 1, k - i - 1));
            // Without a closing quote the scan stops at n, and the rest of the line becomes the
            // word. Setting i to k + 1 then passes the end, which also ends the outer loop.
            out.openQuote = k >= n;
            i = k + 1;
        } else {
            size_t k = i;
            while (k < n && !is_blank(line[k]))
                ++k;
            w.text.assign(line.substr(i, k - i));
            i = k;
        }
        out.words.push_back(std::move(w));
    }
    // An empty line counts as ending in a blank, since the next character starts a new word. If
    // this is false and no quote is open, there is at least one word; help() relies on that when
    // it takes the last one.
    out.endsInBlank = n == 0 || (is_blank(line[n - 1]) && !out.openQuote);
    return out;
}

// The index is the position in commands_, the same number that Match::command later carries. On a
// syntax error nothing is added and *index is left alone.
bool Engine::add(uint32_t nodes, bool hidden, std::string_view syntax, std::string_view help, size_t *index,
                 std::string *error)
{
    Command c{nodes, hidden, {}};
    if (!parse_syntax(syntax, help, c.tokens, error))
        return false;
    if (index != nullptr)
        *index = commands_.size();
    commands_.push_back(std::move(c));
    return true;
}

// Holds the positions of the commands still possible. On failure, word is the typed word at fault,
// and token, if set, is the one whose range or MAC form it missed.
struct Engine::Filter {
    std::vector<size_t> alive;
    Status status = Status::Ok;
    size_t word = 0;
    const Token *token = nullptr;
};

// Narrows the commands of the node word by word over the first `count` words.
Engine::Filter Engine::filter(uint32_t node, const std::vector<TypedWord> &words, size_t count, bool listed) const
{
    Filter f;
    // match() passes listed as false, so hidden commands still run; help() and complete() pass
    // true and leave them out.
    for (size_t c = 0; c < commands_.size(); ++c)
        if ((commands_[c].nodes & node) != 0 && !(listed && commands_[c].hidden))
            f.alive.push_back(c);
    for (size_t i = 0; i < count; ++i) {
        std::vector<std::pair<size_t, Fit>> fits;
        Rank best = None;
        Status why = Status::Unknown;
        const Token *whyToken = nullptr;
        for (size_t c : f.alive) {
            const std::vector<Token> &tokens = commands_[c].tokens;
            // A command with fewer tokens than typed words gets no entry in fits and so drops out.
            if (i >= tokens.size())
                continue;
            Fit ft = fit(tokens[i], words[i]);
            // OutOfRange is the most telling reason and, once found, is kept; a BadMac may still
            // be replaced by a later one.
            if (ft.rank == None && ft.why != Status::Unknown && why != Status::OutOfRange) {
                why = ft.why;
                whyToken = &tokens[i];
            }
            best = std::max(best, ft.rank);
            fits.emplace_back(c, std::move(ft));
        }
        if (best == None) {
            f.alive.clear();
            f.status = why;
            f.word = i;
            f.token = whyToken;
            return f;
        }
        f.alive.clear();
        std::vector<std::string_view> named;
        for (auto &[c, ft] : fits) {
            // Ranks are compared across all the commands left, so an exact keyword removes partial
            // ones, and a partial keyword removes a variable at the same position.
            if (ft.rank != best)
                continue;
            f.alive.push_back(c);
            for (std::string_view k : ft.keywords)
                if (std::find(named.begin(), named.end(), k) == named.end())
                    named.push_back(k);
        }
        // Counts distinct keywords, not commands. With "configure", "configure terminal" and "copy
        // ..." in the table, con names one keyword and goes on with two commands, while co names
        // two and is ambiguous. Later words are not used to decide it.
        if (best == Partial && named.size() > 1) {
            f.status = Status::Ambiguous;
            f.word = i;
            return f;
        }
    }
    return f;
}

Match Engine::match(uint32_t node, std::string_view line) const
{
    SplitLine s = split_line(line);
    if (s.openQuote) {
        Match m;
        m.status = Status::OpenQuote;
        m.word = s.words.size() - 1;
        return m;
    }
    return match(node, s.words);
}

Match Engine::match(uint32_t node, const std::vector<TypedWord> &words) const
{
    Match m;
    if (words.empty())
        return m;
    Filter f = filter(node, words, words.size(), false);
    if (f.status != Status::Ok) {
        m.status = f.status;
        m.word = f.word;
        m.token = f.token;
        return m;
    }
    std::vector<size_t> complete;
    for (size_t c : f.alive)
        if (commands_[c].tokens.size() == words.size())
            complete.push_back(c);
    // Longer commands may still be alive here, so only those with exactly the typed number of
    // words count. None means more words are needed; several mean that the words do not tell them
    // apart.
    if (complete.size() != 1) {
        m.status = complete.empty() ? Status::Incomplete : Status::Ambiguous;
        m.word = words.size() - 1;
        return m;
    }
    m.status = Status::Ok;
    m.command = complete[0];
    const std::vector<Token> &tokens = commands_[m.command].tokens;
    // Arguments are the typed texts without their enclosing quotes, in the order of the variable
    // tokens.
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].variable())
            m.args.push_back(words[i].text);
    return m;
}

std::vector<HelpItem> Engine::help(uint32_t node, std::string_view line, Status *status) const
{
    std::vector<HelpItem> items;
    SplitLine s = split_line(line);
    Status st = Status::Ok;
    if (s.openQuote) {
        st = Status::OpenQuote;
    } else {
        // Splits the line into finished words, which must fit, and a last one still being typed,
        // which need only be a beginning. After a blank there is no such word.
        size_t done = s.endsInBlank ? s.words.size() : s.words.size() - 1;
        const TypedWord *partial = s.endsInBlank ? nullptr : &s.words.back();
        Filter f = filter(node, s.words, done, true);
        st = f.status;
        // An ambiguous word leaves commands alive in the filter; they are dropped so that no help
        // is given for them.
        if (st != Status::Ok)
            f.alive.clear();
        bool cr = false;
        for (size_t c : f.alive) {
            const std::vector<Token> &tokens = commands_[c].tokens;
            // The filter keeps only commands with at least as many tokens as finished words, so
            // past this test tokens[done] exists. Enter is offered only after a blank, not while a
            // further word is being typed.
            if (tokens.size() == done) {
                cr = cr || partial == nullptr;
                continue;
            }
            const Token &t = tokens[done];
            if (t.variable() && t.kind != Token::Choice) {
                if (partial == nullptr || may_become(t, *partial))
                    add_item(items, t.text(), help_line(t, 0));
                continue;
            }
            for (size_t a = 0; a < t.keywords.size(); ++a)
                if (partial == nullptr || (!partial->quoted && starts_with(t.keywords[a], partial->text)))
                    add_item(items, t.keywords[a], help_line(t, a));
        }
        // Sorted before <cr> is added, which keeps <cr> last; by its first character it would come
        // before the letters.
        std::sort(items.begin(), items.end(),
                  [](const HelpItem &a, const HelpItem &b) { return a.token < b.token; });
        if (cr)
            items.push_back({"<cr>", ""});
        // The finished words fit, but nothing can follow them or begin with the partial word.
        if (st == Status::Ok && items.empty())
            st = Status::Unknown;
    }
    if (status != nullptr)
        *status = st;
    return items;
}

std::vector<std::string> Engine::complete(uint32_t node, std::string_view line) const
{
    std::vector<std::string> out;
    SplitLine s = split_line(line);
    if (s.openQuote)
        return out;
    TypedWord empty;
    std::vector<TypedWord> words = s.words;
    // The added empty word stands for the one about to start, so words is not empty even for an
    // empty line, and every keyword begins with it.
    if (s.endsInBlank)
        words.push_back(empty);
    const TypedWord &partial = words.back();
    if (partial.quoted)
        return out;
    Filter f = filter(node, words, words.size() - 1, true);
    if (f.status != Status::Ok)
        return out;
    for (size_t c : f.alive) {
        const std::vector<Token> &tokens = commands_[c].tokens;
        if (tokens.size() < words.size())
            continue;
        const Token &t = tokens[words.size() - 1];
        // Ranges, MAC addresses and free words have no fixed spelling to complete, so they add no
        // candidates.
        if (t.kind != Token::Keyword && t.kind != Token::Choice)
            continue;
        for (const std::string &k : t.keywords)
            if (starts_with(k, partial.text) && std::find(out.begin(), out.end(), k) == out.end())
                out.push_back(k);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the part that can be filled in without choosing: configure and copy share co. The prefix
// can only shrink, and it ends up empty when the candidates have no beginning in common.
std::string common_prefix(const std::vector<std::string> &candidates)
{
    if (candidates.empty())
        return {};
    std::string prefix = candidates[0];
    for (const std::string &c : candidates) {
        size_t n = 0;
        while (n < prefix.size() && n < c.size() && prefix[n] == c[n])
            ++n;
        prefix.resize(n);
    }
    return prefix;
}

} // namespace cli
