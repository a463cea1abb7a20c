// The exported command and save tables. Every row is checked for what any row must be (its
// mode, attribute, syntax, help and an exported handler), whatever the table holds; the
// tables as a whole are compared with their listing in command_tables.txt, whose rows are
// the tables' rows: a new row is one more entry there and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "cases.h"
#include "custom/cmd.h"

namespace {

// ---- the tables as the host reads them ----

size_t set_table_rows()
{
    size_t n = 0;
    while (cmdCustomSetTbl[n].handler != nullptr || cmdCustomSetTbl[n].syntax != nullptr)
        ++n;
    return n;
}

template <typename Entry>
size_t save_table_rows(const Entry *table)
{
    size_t n = 0;
    while (table[n].selector != CMD_SAVE_END)
        ++n;
    return n;
}

// The name under which the library exports a function, or "" when it exports none at
// that address.
std::string exported_name(const void *function)
{
    Dl_info info{};
    if (function == nullptr || dladdr(function, &info) == 0 || info.dli_sname == nullptr ||
        info.dli_saddr != function)
        return "";
    return dlsym(RTLD_DEFAULT, info.dli_sname) == function ? info.dli_sname : "";
}

template <typename Fn>
std::string exported_name(Fn function)
{
    return exported_name(reinterpret_cast<const void *>(function));
}

// ---- the syntax notation ----

// One token of a syntax and the number of help lines it takes: one per keyword of a
// choice, one for anything else.
struct Token {
    std::string text;
    size_t helpLines;
};

bool is_keyword(const std::string &word)
{
    if (word.empty())
        return false;
    for (char c : word)
        if (isalnum(static_cast<unsigned char>(c)) == 0 && c != '-')
            return false;
    return true;
}

// "(a|b|...)": two keywords or more, none twice.
bool is_choice(const std::string &token, size_t *keywords)
{
    if (token.size() < 2 || token.front() != '(' || token.back() != ')')
        return false;
    std::set<std::string> seen;
    std::istringstream in(token.substr(1, token.size() - 2));
    for (std::string word; std::getline(in, word, '|');)
        if (!is_keyword(word) || !seen.insert(word).second)
            return false;
    *keywords = seen.size();
    return seen.size() >= 2 && token[token.size() - 2] != '|';
}

bool is_number(const std::string &text)
{
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// "<lo-hi>" with lo <= hi.
bool is_range(const std::string &token)
{
    size_t dash = token.find('-');
    if (token.size() < 5 || token.front() != '<' || token.back() != '>' || dash == std::string::npos)
        return false;
    std::string lo = token.substr(1, dash - 1), hi = token.substr(dash + 1, token.size() - dash - 2);
    return is_number(lo) && is_number(hi) && std::stoul(lo) <= std::stoul(hi);
}

// The tokens of a syntax, or false with the first that is none of keyword, choice, range,
// WORD or A:B:C:D:E:F. Tokens are separated by single blanks.
bool tokens_of(const std::string &syntax, std::vector<Token> *tokens, std::string *bad)
{
    size_t start = 0;
    while (start <= syntax.size()) {
        size_t end = syntax.find(' ', start);
        std::string text = syntax.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t lines = 1;
        if (!(is_keyword(text) || is_choice(text, &lines) || is_range(text) || text == "WORD" ||
              text == "A:B:C:D:E:F")) {
            *bad = "\"" + text + "\"";
            return false;
        }
        tokens->push_back({text, lines});
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> help_lines(const char *help)
{
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// ---- every row of the command table ----

struct Row {
    size_t index;
};

void PrintTo(const Row &row, std::ostream *os)
{
    const char *syntax = cmdCustomSetTbl[row.index].syntax;
    *os << "row " << row.index + 1 << " \"" << (syntax != nullptr ? syntax : "") << "\"";
}

std::vector<Row> all_rows()
{
    std::vector<Row> rows;
    for (size_t i = 0; i < set_table_rows(); ++i)
        rows.push_back({i});
    return rows;
}

const char *node_name(uint32_t node)
{
    switch (node) {
    case CMD_NODE_EXEC: return "Exec";
    case CMD_NODE_CONFIG: return "Config";
    case CMD_NODE_INTERFACE: return "Interface";
    default: return "Node";
    }
}

// "ExecShowPoe": the row's mode and syntax.
std::string row_name(const ::testing::TestParamInfo<Row> &info)
{
    const cmd_entry_t &e = cmdCustomSetTbl[info.param.index];
    return node_name(e.node) + case_name(e.syntax != nullptr ? e.syntax : "");
}

class CommandRow : public ::testing::TestWithParam<Row> {
protected:
    const cmd_entry_t &entry() const { return cmdCustomSetTbl[GetParam().index]; }
};

TEST_P(CommandRow, HasAModeAnAttributeAndAnExportedHandler)
{
    const cmd_entry_t &e = entry();
    EXPECT_TRUE(e.node == CMD_NODE_EXEC || e.node == CMD_NODE_CONFIG || e.node == CMD_NODE_INTERFACE)
        << "node " << e.node << ": 2 exec, 4 configuration, 8 interface";
    EXPECT_TRUE(e.attribute == CMD_ATTR_LISTED || e.attribute == CMD_ATTR_HIDDEN)
        << std::hex << "attribute 0x" << e.attribute << ": 0x8000 listed, 0x28002 hidden";
    EXPECT_EQ(e.reserved, 0u);
    std::string name = exported_name(e.handler);
    ASSERT_NE(name, "") << "the handler is not an exported function (CUSTOM_API, tests/elf/exports.txt)";
    EXPECT_EQ(name.rfind("cmd_", 0), 0u) << name << ": handlers are cmd_ functions";
}

// The host's notation, and for a listed row one help line per token (per keyword of a
// choice), in syntax order, each ending in a line feed. Hidden rows carry a short text.
TEST_P(CommandRow, SyntaxIsTheHostsNotationAndHelpHasOneLinePerToken)
{
    const cmd_entry_t &e = entry();
    ASSERT_NE(e.syntax, nullptr);
    ASSERT_NE(e.help, nullptr);
    std::vector<Token> tokens;
    std::string bad;
    ASSERT_TRUE(tokens_of(e.syntax, &tokens, &bad)) << bad << " is not a keyword, (a|b), <lo-hi>, WORD or A:B:C:D:E:F";
    if (e.attribute != CMD_ATTR_LISTED) {
        EXPECT_NE(e.help[0], '\0');
        return;
    }
    std::vector<std::string> lines = help_lines(e.help);
    size_t expected = 0;
    for (const Token &t : tokens)
        expected += t.helpLines;
    EXPECT_EQ(lines.size(), expected) << "one help line per token, one per keyword of a choice";
    EXPECT_EQ(e.help[strlen(e.help) - 1], '\n') << "the last help line ends in a line feed too";
    for (const std::string &line : lines)
        EXPECT_NE(line, "") << "an empty help line";
}

INSTANTIATE_TEST_SUITE_P(, CommandRow, ::testing::ValuesIn(all_rows()), row_name);

TEST(CommandTable, EndsInAnAllZeroEntryAndHoldsNoRowTwice)
{
    const size_t n = set_table_rows();
    const cmd_entry_t &end = cmdCustomSetTbl[n];
    EXPECT_EQ(end.node, 0u);
    EXPECT_EQ(end.attribute, 0u);
    EXPECT_EQ(end.reserved, 0u);
    EXPECT_EQ(end.help, nullptr);
    std::set<std::pair<uint32_t, std::string>> seen;
    for (size_t i = 0; i < n; ++i) {
        const cmd_entry_t &e = cmdCustomSetTbl[i];
        if (e.syntax != nullptr) {
            EXPECT_TRUE(seen.insert({e.node, e.syntax}).second) << e.syntax << " twice in node " << e.node;
        }
    }
}

// Every entry before the end carries the selector 4 and an exported writer; the end is
// {-1, null}.
template <typename Entry>
void expect_save_table(const char *name, const Entry *table)
{
    SCOPED_TRACE(name);
    const size_t n = save_table_rows(table);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(table[i].selector, CMD_SAVE_SELECTOR) << "entry " << i;
        std::string writer = exported_name(table[i].writer);
        EXPECT_EQ(writer.rfind("cmd_", 0), 0u) << "entry " << i << ": not an exported cmd_ writer";
    }
    EXPECT_EQ(table[n].writer, nullptr);
}

TEST(SaveTables, EveryEntryHasTheSelectorAndAnExportedWriter)
{
    expect_save_table("cmdCustomSaveTbl", cmdCustomSaveTbl);
    expect_save_table("cmdCustomSaveIntfPortTbl", cmdCustomSaveIntfPortTbl);
    expect_save_table("cmdCustomSaveLineTbl", cmdCustomSaveLineTbl);
}

// ---- the listing ----

// A command row as command_tables.txt lists it: node, attribute, reserved word, handler
// and syntax, then the help line by line, indented; "\n" marks a line end.
std::string listing(const cmd_entry_t &e)
{
    char head[64];
    snprintf(head, sizeof head, "%u 0x%x %u ", e.node, e.attribute, e.reserved);
    std::string text = head + exported_name(e.handler) + " \"" + (e.syntax != nullptr ? e.syntax : "") + "\"\n";
    for (const char *line = e.help != nullptr ? e.help : ""; *line != '\0';) {
        const char *end = strchrnul(line, '\n');
        text += "    " + std::string(line, end) + (*end == '\n' ? "\\n\n" : "\n");
        line = *end == '\n' ? end + 1 : end;
    }
    return text;
}

template <typename Entry>
std::string save_listing(const char *name, const Entry *table)
{
    std::string text = std::string(name) + ":\n";
    for (size_t i = 0; i < save_table_rows(table); ++i)
        text += "    " + std::to_string(table[i].selector) + " " + exported_name(table[i].writer) + "\n";
    return text;
}

std::string tables_listing()
{
    std::string text = "cmdCustomSetTbl:\n";
    for (size_t i = 0; i < set_table_rows(); ++i)
        text += listing(cmdCustomSetTbl[i]);
    text += save_listing("cmdCustomSaveTbl", cmdCustomSaveTbl);
    text += save_listing("cmdCustomSaveIntfPortTbl", cmdCustomSaveIntfPortTbl);
    text += save_listing("cmdCustomSaveLineTbl", cmdCustomSaveLineTbl);
    return text;
}

// The listing file: its comment lines and the listing.
struct ListingFile {
    std::string comments;
    std::string listing;
};

ListingFile read_listing_file()
{
    std::ifstream in(COMMAND_TABLES);
    ListingFile file;
    for (std::string line; std::getline(in, line);)
        (line.rfind('#', 0) == 0 ? file.comments : file.listing) += line + "\n";
    return file;
}

// A difference leaves the listing of the built tables beside the test, ready to replace
// the file once the difference is the one intended.
TEST(Tables, AreAsListedInCommandTablesTxt)
{
    ListingFile file = read_listing_file();
    ASSERT_NE(file.listing, "") << "cannot read " COMMAND_TABLES;
    std::string built = tables_listing();
    EXPECT_EQ(file.listing, built) << "the tables as built (+) differ from " COMMAND_TABLES;
    if (built != file.listing) {
        std::ofstream("command_tables.txt") << file.comments << built;
        char cwd[4096];
        std::cerr << "The built tables are listed in " << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".")
                  << "/command_tables.txt\n";
    }
}

} // namespace
