// The command engine of switchsim: syntax notation, matching of typed words with unique-prefix
// abbreviation, argument words, help listing and completion. Pure: no terminal, no host.
//
// Syntax notation: plain keywords; "(a|b|c)" a choice of keywords; "<lo-hi>" a decimal number
// in that range; "WORD" a free word (so is any other all-capital name, such as PORTS, which
// the simulator's own rows use to say what the word is); "A:B:C:D:E:F" a MAC address. The help
// text has one line per keyword, alternative or value, in syntax order.
#ifndef SWITCHSIM_ENGINE_H
#define SWITCHSIM_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Token {
    enum Kind { Keyword, Choice, Range, Word, Mac } kind = Keyword;
    std::vector<std::string> keywords; // Keyword: one; Choice: the alternatives
    std::vector<std::string> help;     // per keyword, or one line for a value
    uint64_t lo = 0;
    uint64_t hi = 0;

    bool variable() const { return kind != Keyword; }
    std::string text() const;          // as listed: the keyword, "<lo-hi>", "WORD", "A:B:C:D:E:F"
};

// Parses a syntax and its help into tokens; false (with a reason) for a malformed syntax.
bool parse_syntax(std::string_view syntax, std::string_view help, std::vector<Token> &tokens,
                  std::string *error = nullptr);

// A typed word: blanks separate words; a word that begins with a double quote runs to the
// next double quote that is followed by a blank or the end of the line, and is delivered
// without the two quotes. Other double quotes are ordinary characters.
struct TypedWord {
    std::string text;
    size_t column = 0;                 // where the word starts in the line
    bool quoted = false;
};

struct SplitLine {
    std::vector<TypedWord> words;
    bool openQuote = false;            // a quoted word is not closed at the end of the line
    bool endsInBlank = true;           // the last word is complete (also for an empty line)
};

SplitLine split_line(std::string_view line);

bool parse_mac_text(std::string_view text);

enum class Status { Ok, Empty, Unknown, Ambiguous, Incomplete, OutOfRange, BadMac, OpenQuote };

struct Match {
    Status status = Status::Empty;
    size_t command = 0;                // index of the matched command (Ok)
    size_t word = 0;                   // the offending word (Unknown, Ambiguous, OutOfRange, BadMac)
    std::vector<std::string> args;     // the typed words of the variable parts, in syntax order
    const Token *token = nullptr;      // the range of an OutOfRange
};

struct HelpItem {
    std::string token;                 // keyword, value notation, or "<cr>"
    std::string help;
};

class Engine {
public:
    // nodes: bit mask of the modes in which the command exists. Returns the command's index.
    bool add(uint32_t nodes, bool hidden, std::string_view syntax, std::string_view help,
             size_t *index = nullptr, std::string *error = nullptr);

    Match match(uint32_t node, std::string_view line) const;
    Match match(uint32_t node, const std::vector<TypedWord> &words) const;

    // What may follow the text before the cursor: the next tokens (after a blank) or the
    // tokens that the last, unfinished word may become. Sorted, "<cr>" last. Hidden commands
    // are never listed. status is Ok, or why nothing can follow.
    std::vector<HelpItem> help(uint32_t node, std::string_view line, Status *status = nullptr) const;

    // The keywords that the last, unfinished word may become (nothing after a blank:
    // the candidates are then those of an empty word).
    std::vector<std::string> complete(uint32_t node, std::string_view line) const;

    size_t size() const { return commands_.size(); }
    const std::vector<Token> &tokens(size_t index) const { return commands_[index].tokens; }

private:
    struct Command {
        uint32_t nodes;
        bool hidden;
        std::vector<Token> tokens;
    };

    struct Filter;
    Filter filter(uint32_t node, const std::vector<TypedWord> &words, size_t count, bool listed) const;

    std::vector<Command> commands_;
};

// The longest common prefix of the candidates.
std::string common_prefix(const std::vector<std::string> &candidates);

} // namespace cli

#endif
