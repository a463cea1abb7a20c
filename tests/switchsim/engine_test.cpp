// The simulator's command engine: notation, quoting, matching, argument words, help, completion.
#include <gtest/gtest.h>

#include "engine.h"

namespace {

using cli::Status;

// Checks the command engine at two levels. The free functions that parse a syntax string, split a
// typed line, test MAC text and find a common prefix are called directly, while matching, help and
// completion run against a small command table that the fixture registers before each test. A
// typed line is looked up among the rows of one node, so the same words can succeed in one mode
// and be unknown in another. The constants are those modes. The rows share prefixes on purpose,
// which makes ambiguity, exact matches and optional continuations reachable with short lines.
enum : uint32_t { kExec = 2, kConfig = 4, kIf = 8 };

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The help text holds one line for each keyword or variable part, in syntax order, so
        // these three words take three lines.
        add(kExec, "show partition image", "Show\nFlah partition\nImage information\n");
        add(kExec, "show poe", "Show\nPower Over Ethernet Configuration\n");
        add(kExec, "show banner motd", "Show\nbanner Configuration\nmotd Configuration\n");
        add(kConfig, "banner motd WORD", "banner Configuration\nmotd Configuration\nMotd text\n");
        add(kConfig, "no banner motd", "Negate command\nbanner Configuration\nmotd Configuration\n");
        add(kConfig, "poe power-budget <6-740>", "PoE\nBudget\nPower budget in watts\n");
        add(kIf, "poe limit <1-31>", "PoE\nLimit\nPower limit in watts\n");
        // A choice takes one help line per alternative: after the lines for poe and priority, c,
        // h, m and l belong to critical, high, medium and low.
        add(kIf, "poe priority (critical|high|medium|low)", "PoE\nPriority\nc\nh\nm\nl\n");
        add(kExec, "mphiddenmac A:B:C:D:E:F", "Negate command\nhidden cmd\n", true);
        // Two help lines cover only the first two words. The three speeds have none, and the row
        // must still be accepted.
        add(kExec, "mphiddenforcelink speed (10|100|1000)", "Negate command\nhidden cmd\n", true);
        // This row is a complete command and also the start of the next one, so "conf" has to run
        // while help after "configure " still offers "terminal".
        add(kExec, "configure", "Enter configuration mode\n");
        add(kExec, "configure terminal", "Enter configuration mode\nFrom the terminal\n");
    }

    // The assertion leaves only this helper when a row is refused, so the caller goes on to its
    // next row. The streamed syntax and error text tell which row it was.
    void add(uint32_t node, const char *syntax, const char *help, bool hidden = false)
    {
        std::string error;
        ASSERT_TRUE(engine.add(node, hidden, syntax, help, nullptr, &error)) << syntax << ": " << error;
    }

    // Keeps the order the engine returns and drops the help texts. The status is not asked for, so
    // a line that fails and a line with nothing to list both give an empty vector; tests that need
    // the reason call engine.help themselves.
    std::vector<std::string> listed(uint32_t node, const std::string &line)
    {
        std::vector<std::string> tokens;
        for (const cli::HelpItem &i : engine.help(node, line))
            tokens.push_back(i.token);
        return tokens;
    }

    // gtest builds a new fixture object for each test, so a row added inside one test does not
    // reach the others.
    cli::Engine engine;
};

TEST(Syntax, TokensAndHelpLinesInOrder)
{
    std::vector<cli::Token> t;
    ASSERT_TRUE(cli::parse_syntax("poe state (enabled|disabled) <1-31> WORD A:B:C:D:E:F",
                                  "poe\nstate\non\noff\nwatts\nword\nmac\n", t));
    // Fatal on a mismatch, because the lines below index up to t[5].
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[2].kind, cli::Token::Choice);
    EXPECT_EQ(t[2].keywords, (std::vector<std::string>{"enabled", "disabled"}));
    // The choice uses up lines three and four of the help text, which moves "watts" to the range
    // and leaves the seventh line, "mac", for the last token.
    EXPECT_EQ(t[2].help, (std::vector<std::string>{"on", "off"}));
    EXPECT_EQ(t[3].kind, cli::Token::Range);
    EXPECT_EQ(t[3].text(), "<1-31>");
    EXPECT_EQ(t[3].help[0], "watts");
    EXPECT_EQ(t[4].kind, cli::Token::Word);
    EXPECT_EQ(t[5].kind, cli::Token::Mac);
    EXPECT_EQ(t[5].help[0], "mac");
}

TEST(Syntax, HelpWithoutFinalLineFeedOrTooFewLines)
{
    std::vector<cli::Token> t;
    ASSERT_TRUE(cli::parse_syntax("apcdbgfile", "tarball ap controller debug files", t));
    EXPECT_EQ(t[0].help[0], "tarball ap controller debug files");
    // The vector still holds the token of the first parse. The index below is right only if
    // parsing replaces the contents instead of appending to them.
    ASSERT_TRUE(cli::parse_syntax("mphiddenled sys (on|off)", "Negate command\nhidden cmd\n", t));
    // Index 2 is the choice. Both help lines went to the two words before it, yet its help list
    // keeps an entry for each alternative, empty where the text ran out.
    EXPECT_EQ(t[3 - 1].help[1], "");
}

TEST(Syntax, MalformedSyntaxIsRefused)
{
    std::vector<cli::Token> t;
    // Covers a syntax without tokens, an unclosed choice, empty alternatives, a range whose bounds
    // are reversed, not numeric, absent or negative, and quotes inside a word or around it.
    for (const char *bad : {"", "   ", "poe (a|b", "poe (a||b)", "poe ()", "poe <5-1>", "poe <1-x>", "poe <1->",
                            "poe <-3-3>", "a\"b", "\"quoted\""}) {
        std::string error;
        EXPECT_FALSE(cli::parse_syntax(bad, "", t, &error)) << bad;
    }
}

TEST(Split, BlanksQuotesAndColumns)
{
    struct Case {
        const char *line;
        std::vector<std::string> words;
        bool openQuote;
        bool endsInBlank;
    };
    // An empty line counts as ending in a blank, since the next character would start a new word.
    // A blank inside an open quote belongs to the text, so "open text " keeps it and endsInBlank
    // stays false. In the "say" row the quote before hi is followed by a letter and stays in the
    // text, the one after hi is followed by a blank and closes the word, and now" is then an
    // ordinary word with a literal quote.
    const Case cases[] = {
        {"", {}, false, true},
        {"  show   poe ", {"show", "poe"}, false, true},
        {"banner motd \"Hello lab switch\"", {"banner", "motd", "Hello lab switch"}, false, false},
        {"banner motd \"\"", {"banner", "motd", ""}, false, false},
        {"banner motd a\"b", {"banner", "motd", "a\"b"}, false, false},
                // A double quote followed by a blank closes the quoted word.
        {"banner motd \"say \"hi\" now\" x", {"banner", "motd", "say \"hi", "now\"", "x"}, false, false},
        {"banner motd \"a\"b c\"", {"banner", "motd", "a\"b c"}, false, false},
        {"banner motd \"open text ", {"banner", "motd", "open text "}, true, false},
        {"banner motd \"", {"banner", "motd", ""}, true, false},
        {"\tshow\tpoe", {"show", "poe"}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        cli::SplitLine s = cli::split_line(c.line);
        std::vector<std::string> words;
        for (const auto &w : s.words)
            words.push_back(w.text);
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(s.openQuote, c.openQuote);
        EXPECT_EQ(s.endsInBlank, c.endsInBlank);
    }
    cli::SplitLine s = cli::split_line("  show  \"a b\"");
    // Columns count from zero in the raw line, leading blanks included. The second word starts at
    // its opening quote, column 8, not at the letter after it.
    EXPECT_EQ(s.words[0].column, 2u);
    EXPECT_EQ(s.words[1].column, 8u);
    EXPECT_TRUE(s.words[1].quoted);
}

TEST(Mac, SixColonSeparatedHexPairs)
{
    // A group may have one or two hex digits in either case.
    for (const char *good : {"00:11:22:AA:bb:cc", "0:1:2:a:b:c", "FF:FF:FF:FF:FF:FF"})
        EXPECT_TRUE(cli::parse_mac_text(good)) << good;
    // The last entry has the five colons of a valid address but no digits between them, so
    // counting separators is not enough.
    for (const char *bad : {"", "00:11:22:33:44", "00:11:22:33:44:55:66", "00-11-22-33-44-55", "000:11:22:33:44:55",
                            "00:11:22:33:44:5g", "00:11::33:44:55", ":::::"})
        EXPECT_FALSE(cli::parse_mac_text(bad)) << bad;
}

TEST_F(EngineTest, MatchesWithUniquePrefixes)
{
    struct Case {
        uint32_t node;
        const char *line;
        Status status;
        const char *syntaxWord0; // first keyword of the matched command
        std::vector<std::string> args;
        size_t word;             // the offending word when not Ok
    };
    // For an incomplete line the word index is that of the last word typed, so "banner motd" gives
    // 1; for a surplus word it is that word, so "show poe now" gives 2. Numbers too long for an
    // integer type must be out of range and not wrap into it. An argument keeps its typed form:
    // "015" is accepted as 15 but handed on as "015". An exact alternative wins over longer ones,
    // so speed 100 matches although 1000 starts with it, while speed 1 fits all three.
    const Case cases[] = {
        {kExec, "show poe", Status::Ok, "show", {}, 0},
        {kExec, "sh po", Status::Ok, "show", {}, 0},
        {kExec, "s b m", Status::Ok, "show", {}, 0},
        {kExec, "sh p", Status::Ambiguous, nullptr, {}, 1},
        {kExec, "sh pa i", Status::Ok, "show", {}, 0},
        {kExec, "show", Status::Incomplete, nullptr, {}, 0},
        {kExec, "show poe now", Status::Unknown, nullptr, {}, 2},
        {kExec, "shw poe", Status::Unknown, nullptr, {}, 0},
        {kExec, "conf", Status::Ok, "configure", {}, 0},
        {kExec, "conf t", Status::Ok, "configure", {}, 0},
        {kExec, "", Status::Empty, nullptr, {}, 0},
        {kConfig, "show poe", Status::Unknown, nullptr, {}, 0},  // exec only
        {kConfig, "n banner motd", Status::Ok, "no", {}, 0},
        {kConfig, "no ban mo", Status::Ok, "no", {}, 0},
        {kConfig, "banner motd \"a b\"", Status::Ok, "banner", {"a b"}, 0},
        {kConfig, "banner motd", Status::Incomplete, nullptr, {}, 1},
        {kConfig, "banner motd a b", Status::Unknown, nullptr, {}, 3},
        {kConfig, "poe power-budget 6", Status::Ok, "poe", {"6"}, 0},
        {kConfig, "poe power-budget 740", Status::Ok, "poe", {"740"}, 0},
        {kConfig, "poe power-budget 5", Status::OutOfRange, nullptr, {}, 2},
        {kConfig, "poe power-budget 741", Status::OutOfRange, nullptr, {}, 2},
        {kConfig, "poe power-budget 99999999999999999999999", Status::OutOfRange, nullptr, {}, 2},
        {kConfig, "poe power-budget 1x", Status::Unknown, nullptr, {}, 2},
        {kConfig, "poe power-budget \"100\"", Status::Unknown, nullptr, {}, 2},
        {kIf, "poe limit 015", Status::Ok, "poe", {"015"}, 0},
        {kIf, "poe pri cr", Status::Ok, "poe", {"cr"}, 0},      // the typed word, as typed
        {kIf, "poe pri critical", Status::Ok, "poe", {"critical"}, 0},
        {kIf, "poe pri x", Status::Unknown, nullptr, {}, 2},
        {kIf, "poe \"limit\" 5", Status::Unknown, nullptr, {}, 1}, // a quoted word is never a keyword
        {kExec, "mphiddenmac 00:11:22:33:44:55", Status::Ok, "mphiddenmac", {"00:11:22:33:44:55"}, 0},
        {kExec, "mphiddenmac 00:11:22", Status::BadMac, nullptr, {}, 1},
        {kExec, "mphiddenforcelink speed 100", Status::Ok, "mphiddenforcelink", {"100"}, 0},
        {kExec, "mphiddenforcelink speed 1", Status::Ambiguous, nullptr, {}, 2},
        {kExec, "mphiddenforcelink speed 1000", Status::Ok, "mphiddenforcelink", {"1000"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        cli::Match m = engine.match(c.node, c.line);
        EXPECT_EQ(m.status, c.status);
        // With another status than expected, the fields below describe a different outcome, and an
        // Ok row would look up the tokens of a command that was never matched.
        if (m.status != c.status)
            continue;
        if (c.status == Status::Ok) {
            EXPECT_EQ(engine.tokens(m.command)[0].keywords[0], c.syntaxWord0);
            // An empty line has no offending word, so its index in the table is only a filler and
            // is not compared.
            EXPECT_EQ(m.args, c.args);
        } else if (c.status != Status::Empty) {
            EXPECT_EQ(m.word, c.word);
        }
    }
}

TEST_F(EngineTest, OutOfRangeNamesTheRange)
{
    cli::Match m = engine.match(kIf, "poe limit 32");
    ASSERT_EQ(m.status, Status::OutOfRange);
    // Fatal, because the next line dereferences the token.
    ASSERT_NE(m.token, nullptr);
    EXPECT_EQ(m.token->text(), "<1-31>");
    // Both bounds are inclusive: 1 and 31 pass, while 0 and 32 do not.
    EXPECT_EQ(engine.match(kIf, "poe limit 0").status, Status::OutOfRange);
    EXPECT_EQ(engine.match(kIf, "poe limit 1").status, Status::Ok);
    EXPECT_EQ(engine.match(kIf, "poe limit 31").status, Status::Ok);
}

TEST_F(EngineTest, UnclosedQuoteIsReported)
{
    // The same command with a closed quote matches, so the missing quote alone decides the status
    // here, even though WORD could take the text.
    EXPECT_EQ(engine.match(kConfig, "banner motd \"unclosed").status, Status::OpenQuote);
}

TEST_F(EngineTest, ExactKeywordBeatsLongerOne)
{
    // With this row present, "poe" is both a whole keyword and a prefix of "poex". The shorter
    // "po" now fits two keywords and turns ambiguous, where the standard table resolves it to
    // "poe".
    add(kExec, "show poex", "Show\nOther\n");
    cli::Match m = engine.match(kExec, "show poe");
    ASSERT_EQ(m.status, Status::Ok);
    EXPECT_EQ(engine.tokens(m.command)[1].keywords[0], "poe");
    EXPECT_EQ(engine.match(kExec, "show po").status, Status::Ambiguous);
}

TEST_F(EngineTest, HelpListsNextTokensWithTheirHelpLines)
{
    std::vector<cli::HelpItem> items = engine.help(kIf, "poe priority ");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].token, "critical");
    EXPECT_EQ(items[0].help, "c");
    // Items come sorted by keyword and not in syntax order, where low is last: critical, high,
    // low, medium. The help text must move with its keyword, so medium still shows "m".
    EXPECT_EQ(items[3].token, "medium");
    EXPECT_EQ(items[3].help, "m");

    // The trailing blank decides what is listed: with it, the words that can come next; without
    // it, those that fit the word being typed.
    EXPECT_EQ(listed(kExec, "show "), (std::vector<std::string>{"banner", "partition", "poe"}));
    EXPECT_EQ(listed(kExec, "show p"), (std::vector<std::string>{"partition", "poe"}));
    EXPECT_EQ(listed(kExec, "show poe "), (std::vector<std::string>{"<cr>"}));
    // The end-of-line marker comes after the keywords; a plain character sort would put it first,
    // because "<" precedes letters.
    EXPECT_EQ(listed(kExec, "configure "), (std::vector<std::string>{"terminal", "<cr>"}));
    EXPECT_EQ(listed(kIf, "poe limit "), (std::vector<std::string>{"<1-31>"}));
    // A number that is already valid still lists its range, since more digits may follow.
    EXPECT_EQ(listed(kIf, "poe limit 1"), (std::vector<std::string>{"<1-31>"}));
    EXPECT_EQ(listed(kConfig, "banner motd "), (std::vector<std::string>{"WORD"}));
    EXPECT_EQ(engine.help(kConfig, "banner motd ")[0].help, "Motd text");
}

TEST_F(EngineTest, HiddenRowsRunButAreNeverListedOrCompleted)
{
    EXPECT_EQ(engine.match(kExec, "mphiddenforcelink speed 10").status, Status::Ok);
    EXPECT_EQ(listed(kExec, ""), (std::vector<std::string>{"configure", "show"}));
    EXPECT_EQ(listed(kExec, "mph"), (std::vector<std::string>{}));
    Status st = Status::Ok;
    // Help treats a hidden command like a word that does not exist, status included, although
    // matching accepts it.
    EXPECT_TRUE(engine.help(kExec, "mphiddenforcelink ", &st).empty());
    EXPECT_EQ(st, Status::Unknown);
    EXPECT_TRUE(engine.complete(kExec, "mph").empty());
    EXPECT_TRUE(engine.complete(kExec, "mphiddenforcelink sp").empty());
}

TEST_F(EngineTest, HelpReportsWhyNothingFollows)
{
    Status st = Status::Ok;
    // Each word is resolved before the next is considered. Only "partition" is followed by
    // "image", but the "i" does not settle whether "p" means partition or poe.
    EXPECT_TRUE(engine.help(kExec, "sh p i ", &st).empty());
    EXPECT_EQ(st, Status::Ambiguous);
    // The status variable is reused, and each call expects a value different from the one before,
    // so a call that left it unchanged would be noticed.
    EXPECT_TRUE(engine.help(kExec, "bogus ", &st).empty());
    EXPECT_EQ(st, Status::Unknown);
    EXPECT_TRUE(engine.help(kConfig, "banner motd \"open ", &st).empty());
    EXPECT_EQ(st, Status::OpenQuote);
}

TEST_F(EngineTest, CompletesKeywordsOnly)
{
    // Completion returns whole keywords, not just the characters still to be typed.
    EXPECT_EQ(engine.complete(kExec, "sh"), (std::vector<std::string>{"show"}));
    EXPECT_EQ(engine.complete(kExec, "show p"), (std::vector<std::string>{"partition", "poe"}));
    EXPECT_EQ(engine.complete(kExec, "show "), (std::vector<std::string>{"banner", "partition", "poe"}));
    EXPECT_EQ(engine.complete(kIf, "poe pri m"), (std::vector<std::string>{"medium"}));
    // A range has no fixed text to fill in, so nothing is offered, although help lists it at the
    // same position.
    EXPECT_TRUE(engine.complete(kIf, "poe limit ").empty());
    EXPECT_TRUE(engine.complete(kExec, "show x").empty());
    // The shared prefix is as far as a line can be extended while several candidates remain. A
    // single candidate yields itself, and an empty list yields an empty string.
    EXPECT_EQ(cli::common_prefix({"partition", "poe"}), "p");
    EXPECT_EQ(cli::common_prefix({"configure"}), "configure");
    EXPECT_EQ(cli::common_prefix({}), "");
}

} // namespace
