// The simulator's command engine: typed lines against rows in every notation (keywords,
// choices, ranges, WORD, MAC, hidden rows), plus a row whose syntax and help come from the
// input. Input: syntax line, help line ("|" between help lines), then typed lines, each
// starting with a byte that picks the mode.
#include "engine.h"
#include "fuzz.h"

namespace {

// Checks a command engine through properties that must hold for whatever line is typed, so no
// expected output is stored. The entry point cuts the input into lines, copies a shared engine
// built from the fixed rows, and tries to append one row made of the first two lines. Later lines
// go to typed(), which passes the same text through splitting, matching, help and completion and
// compares their answers with each other and with the matched row's tokens. A failed property
// aborts the run.
struct Row {
    uint32_t nodes;
    bool hidden;
    const char *syntax;
    const char *help;
};

// One bit per mode, so a row can serve several: kExec | kConfig is 6.
constexpr uint32_t kExec = 2, kConfig = 4, kInterface = 8;

constexpr Row kRows[] = {
    {kExec, false, "show poe", "Show\nPoE\n"},
    {kExec, false, "show partition image", "Show\nFlah partition\nImage\n"},
    {kExec, false, "show banner motd", "Show\nbanner\nmotd\n"},
    {kConfig, false, "poe power-budget <6-740>", "PoE\nBudget\nWatts\n"},
    {kConfig, false, "banner motd WORD", "banner\nmotd\nText\n"},
    {kConfig, false, "no banner motd", "Negate\nbanner\nmotd\n"},
    {kInterface, false, "poe state (enabled|disabled)", "PoE\nState\nOn\nOff\n"},
    {kInterface, false, "poe priority (critical|high|medium|low)", "PoE\nPriority\nc\nh\nm\nl\n"},
    {kInterface, false, "poe limit <1-31>", "PoE\nLimit\nWatts\n"},
    {kInterface, false, "no poe limit", "Negate\nPoE\nLimit\n"},
    {kExec, true, "mphiddenmac A:B:C:D:E:F", "Negate command\nhidden cmd\n"},
    {kExec, true, "mphiddenled port (green|amber|off|auto|linkAct|linkSpeed)", "x\ny\n"},
    {kExec, true, "apcdbgfile", "tarball ap controller debug files"},
    {kExec | kConfig, false, "sim poe attach <1-48> <0-4>", "Sim\nPoE\nAttach\nPort\nClass\n"},
};

const cli::Engine &base()
{
    // Built on the first call and kept for the process; a row that add() refuses aborts there.
    static const cli::Engine engine = [] {
        cli::Engine e;
        for (const Row &r : kRows)
            if (!e.add(r.nodes, r.hidden, r.syntax, r.help))
                abort();
        return e;
    }();
    return engine;
}

size_t variables(const std::vector<cli::Token> &tokens)
{
    size_t n = 0;
    for (const cli::Token &t : tokens)
        n += t.variable() ? 1 : 0;
    return n;
}

// Columns must rise strictly: "show  poe" with two blanks gives 0 and 6. A quoted word is checked
// only for its opening quote.
void words_are_where_they_stand(std::string_view line)
{
    cli::SplitLine s = cli::split_line(line);
    size_t last = 0;
    for (size_t i = 0; i < s.words.size(); ++i) {
        const cli::TypedWord &w = s.words[i];
        FUZZ_REQUIRE(w.column < line.size() && (i == 0 || w.column > last));
        last = w.column;
        if (w.quoted)
            FUZZ_REQUIRE(line[w.column] == '"');
        else
            FUZZ_REQUIRE(line.substr(w.column, w.text.size()) == w.text && !w.text.empty());
    }
}

void typed(const cli::Engine &e, uint32_t node, std::string_view line)
{
    words_are_where_they_stand(line);
    cli::Match m = e.match(node, line);
    if (m.status == cli::Status::Ok) {
        FUZZ_REQUIRE(m.command < e.size());
        const std::vector<cli::Token> &tokens = e.tokens(m.command);
        FUZZ_REQUIRE(m.args.size() == variables(tokens));
        // Indexes the arguments apart from the tokens, as keywords yield none: "sim poe attach 3
        // 2" has five tokens but two arguments.
        size_t a = 0;
        for (const cli::Token &t : tokens) {
            if (!t.variable())
                continue;
            const std::string &arg = m.args[a++];
            if (t.kind == cli::Token::Range) {
                // Must precede stoull, which throws on text without digits or on overflow; 19
                // digits always fit in 64 bits.
                FUZZ_REQUIRE(!arg.empty() && arg.size() <= 19 && arg.find_first_not_of("0123456789") == std::string::npos);
                uint64_t v = std::stoull(arg);
                FUZZ_REQUIRE(v >= t.lo && v <= t.hi);
            }
            if (t.kind == cli::Token::Mac)
                FUZZ_REQUIRE(cli::parse_mac_text(arg));
        }
    }
    if (m.status == cli::Status::OutOfRange)
        FUZZ_REQUIRE(m.token != nullptr && m.token->kind == cli::Token::Range);

    cli::Status st;
    std::vector<cli::HelpItem> items = e.help(node, line, &st);
    for (size_t i = 0; i < items.size(); ++i) {
        // "<cr>" may only come last and is exempt from the order; the other tokens rise strictly,
        // so a duplicate fails too.
        if (items[i].token == "<cr>")
            FUZZ_REQUIRE(i + 1 == items.size());
        else if (i > 0)
            FUZZ_REQUIRE(items[i - 1].token < items[i].token);
    }

    std::vector<std::string> candidates = e.complete(node, line);
    cli::SplitLine s = cli::split_line(line);
    // After a blank, or with no words, a new word begins and any candidate fits: "show p" gives
    // "p", "show " gives an empty text.
    std::string partial = s.endsInBlank || s.words.empty() ? std::string() : s.words.back().text;
    for (const std::string &c : candidates)
        FUZZ_REQUIRE(c.compare(0, partial.size(), partial) == 0);
    std::string prefix = cli::common_prefix(candidates);
    for (const std::string &c : candidates)
        FUZZ_REQUIRE(c.compare(0, prefix.size(), prefix) == 0);
}

// The views point into the caller's text, which must outlive them. Empty input still gives one
// empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string_view> lines_of(std::string_view all)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string all(reinterpret_cast<const char *>(data), size);
    std::vector<std::string_view> lines = lines_of(all);
    // A copy, so that the row added below does not stay for later inputs.
    cli::Engine e = base();
    if (lines.size() >= 2) {
        std::string help(lines[1]);
        for (char &c : help)
            c = c == '|' ? '\n' : c;
        std::vector<cli::Token> tokens;
        // Parsed separately first, to check that add() accepts the same rows and stores as many
        // tokens.
        bool parsed = cli::parse_syntax(lines[0], help, tokens);
        size_t index = 0;
        bool added = e.add(kExec | kConfig | kInterface, false, lines[0], help, &index);
        FUZZ_REQUIRE(parsed == added);
        if (added)
            FUZZ_REQUIRE(index + 1 == e.size() && e.tokens(index).size() == tokens.size());
    }
    constexpr uint32_t kNodes[] = {kExec, kConfig, kInterface};
    for (size_t i = 2; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The cast keeps the index from going negative for bytes above 0x7f; 'a' is 97, and 97 % 3
        // = 1 picks kConfig.
        uint32_t node = kNodes[line.empty() ? 0 : static_cast<unsigned char>(line[0]) % 3];
        typed(e, node, line.empty() ? line : line.substr(1));
    }
    // Without typed lines the syntax line itself is typed, so short inputs reach the matcher too.
    if (lines.size() < 3)
        typed(e, kExec, lines[0]);
    return 0;
}
