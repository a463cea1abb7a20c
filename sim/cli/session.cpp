// Running typed lines: matching, the error messages, calling a row's handler as the host does.
#include "session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "custom/host.h"
#include "filter.h"
#include "runconfig.h"
#include "signals.h"
#include "simhost.h"
#include "text.h"

namespace switchsim {
namespace {

// Takes a line from its text to a handler's output. An output filter is split off first, then a
// leading "do"; the rest is matched against the rows of the current mode, and the number of the
// matched row picks the entry whose handler runs, the library's or the simulator's. A
// configuration sends its lines down the same path with standard output captured. The current mode
// and the marks for a failed service and a running configuration are shared by these steps, so
// their order matters. build() has to come before the first line, because it fills the engine and
// the entries together.
constexpr char kHostname[] = "switch";

// Library rows whose handlers touch the switch's file system; they run only in the sandbox.
constexpr const char *kTargetPathRows[] = {"apcdbgfile", "ignore magic"};

// Compares the whole syntax text, so a row is caught only when its syntax is exactly one of those
// listed; a longer one that merely begins the same way is not.
bool touches_target_paths(const char *syntax)
{
    for (const char *s : kTargetPathRows)
        if (strcmp(s, syntax) == 0)
            return true;
    return false;
}

std::string vformat(const char *fmt, va_list ap)
{
    // A va_list can be walked only once, and the text is formatted twice: first to measure it,
    // then to write it.
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed includes the terminator, which lands on the string's own final NUL: for "ab"
    // the size is 2 and 3 bytes are written.
    vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}

// What a line that does not match is told; a caret marks the offending word, except where
// the line ends too early.
struct Problem {
    cli::Status status;
    bool caret;
    const char *text;          // a format: "%s" is the range that a value must lie in
};

// One row for each failure status. Every format is given the range as its argument, and printf
// ignores it where no "%s" asks for it.
constexpr Problem kProblems[] = {
    {cli::Status::Unknown, true, "Unknown command."},
    {cli::Status::Ambiguous, true, "Ambiguous command."},
    {cli::Status::Incomplete, false, "Incomplete command."},
    {cli::Status::OutOfRange, true, "Value out of range, expected %s."},
    {cli::Status::BadMac, true, "Invalid MAC address, expected A:B:C:D:E:F."},
    {cli::Status::OpenQuote, true, "Missing closing quote."},
};

// A line as a report shows it: a NUL byte as ^@.
std::string visible(std::string_view line)
{
    std::string shown;
    for (char ch : line) {
        if (ch == '\0')
            shown.append("^@");
        else
            shown.push_back(ch);
    }
    return shown;
}

// Blank lines count as comments: "  ! note" and a line of nothing but blanks, tabs and carriage
// returns are both skipped.
bool is_comment(std::string_view line)
{
    size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '!';
}

} // namespace

// The engine and entries_ grow in step, because a match names its row by the index into entries_.
// The entry is therefore appended only after the engine has taken the row; one without the other
// would pair later rows with the wrong handlers.
bool Session::add(uint32_t nodes, uint32_t attribute, const char *syntax, const char *help, Entry entry,
                  std::string *error)
{
    std::string why;
    // The sandbox bit is masked off first, so a hidden command that also needs the sandbox still
    // compares equal to CMD_ATTR_HIDDEN.
    bool hidden = (attribute & ~kTouchesTargetPaths) == CMD_ATTR_HIDDEN;
    if (!engine_.add(nodes, hidden, syntax, help != nullptr ? help : "", nullptr, &why)) {
        *error = std::string("\"") + syntax + "\": " + why;
        return false;
    }
    entries_.push_back(entry);
    return true;
}

bool Session::build(std::string *error)
{
    // The library's table ends at the first row without a handler.
    for (const cmd_entry_t *row = library_.commands(); row->handler != nullptr; ++row) {
        Entry e{row->handler, nullptr, row->syntax, touches_target_paths(row->syntax)};
        if (!add(row->node, row->attribute, row->syntax, row->help, e, error))
            return false;
    }
    for (const HostRow &r : host_rows()) {
        Entry e{library_.function<cmd_handler_fn>(r.handler), nullptr, r.syntax, touches_target_paths(r.syntax)};
        if (e.handler != nullptr && !add(r.nodes, r.attribute, r.syntax, r.help, e, error))
            return false;
    }
    for (std::span<const Command> table : {mode_commands(), sim_device_commands(), sim_call_commands()}) {
        for (const Command &c : table) {
            Entry e{nullptr, &c, c.syntax, (c.attribute & kTouchesTargetPaths) != 0};
            if (!add(c.nodes, c.attribute, c.syntax, c.help, e, error))
                return false;
        }
    }
    return true;
}

// The length of this text is also the column that run() starts from, so the caret under a bad word
// depends on it.
std::string Session::prompt() const
{
    switch (node_) {
    case kConfig: return std::string(kHostname) + "(config)# ";
    case kInterface: return std::string(kHostname) + "(config-if)# ";
    default: return std::string(kHostname) + "# ";
    }
}

void Session::print(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    pager_.write(s, false); // what a command did is shown even after Ctrl-C
}

bool Session::fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    printf("%% %s\n", s.c_str());
    return false;
}

void Session::caret(size_t column)
{
    // An empty string padded to the column: 9 prints nine blanks and puts the caret under the
    // tenth character.
    printf("%*s^\n", static_cast<int>(column), "");
}

void Session::report(const cli::Match &m, const cli::SplitLine &typed, size_t base)
{
    // base is where the line starts on the screen: after "switch# ", 8 characters, a word at
    // column 5 is marked at 13. An index past the last typed word gives 0.
    size_t column = m.word < typed.words.size() ? base + typed.words[m.word].column : 0;
    std::string range = m.token != nullptr ? m.token->text() : "a number";
    for (const Problem &p : kProblems) {
        if (p.status != m.status)
            continue;
        if (p.caret)
            caret(column);
        fail(p.text, range.c_str());
    }
}

bool Session::run_library_row(const Entry &row, const cli::Match &m, const cli::SplitLine &typed)
{
    std::vector<const char *> words;
    for (const cli::TypedWord &w : typed.words)
        words.push_back(w.text.c_str());
    // The handler takes writable pointers, so it works on a copy and the match keeps its own
    // words.
    std::vector<std::string> args = m.args;
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    // The closing null pointer is not part of the count that the handler gets: two arguments make
    // three entries.
    argv.push_back(nullptr);
    // The context carries every typed word, fixed ones included, while argv holds only the
    // arguments of the match.
    cmd_ctx_t ctx{static_cast<uint32_t>(words.size()), words.data()};
    uint32_t rc = row.handler(&ctx, nullptr, static_cast<uint32_t>(args.size()), argv.data());
    fflush(stdout);
    if (rc != 0)
        return fail("%s", sys_errStr_ret(rc));
    return true;
}

// "do LINE" in configuration and interface mode runs LINE as in exec mode; *rest is LINE.
bool Session::exec_prefix(std::string_view line, size_t *rest) const
{
    if (node_ == kExec)
        return false;
    cli::SplitLine typed = cli::split_line(line);
    // A quoted "do" is no prefix, nor is a bare "do" without a blank after it, so that '?' there
    // still asks about the word itself. For "do show x" *rest is 3; for "do " it is the length of
    // the line, which leaves LINE empty.
    if (typed.words.empty() || typed.words[0].quoted || typed.words[0].text != "do" ||
        (typed.words.size() == 1 && typed.endsInBlank == false))
        return false;
    *rest = typed.words.size() > 1 ? typed.words[1].column : line.size();
    return true;
}

bool Session::run(std::string_view line)
{
    return execute(line, prompt().size());
}

bool Session::execute(std::string_view line, size_t column)
{
    if (is_comment(line))
        return true;
    Filter filter;
    size_t bar = 0;
    size_t after = 0;
    if (find_filter(line, &bar, &after)) {
        std::string why;
        if (!filter.parse(line.substr(after), &why))
            return fail("%s", why.c_str());
        line = line.substr(0, bar);
        // Without this check a filter with nothing before it would pass as a comment and succeed.
        if (is_comment(line))
            return fail("Incomplete command: no command before the filter.");
    }
    size_t rest = 0;
    if (!exec_prefix(line, &rest))
        return run_command(line, column, &filter);
    uint32_t saved = node_;
    node_ = kExec;
    // Adding rest keeps the caret under the word as typed: after "switch(config)# ", 16
    // characters, the second word of "do shw" is marked at 19.
    bool ok = run_command(line.substr(rest), column + rest, &filter);
    // The saved mode comes back only if the command stayed in exec mode; a command that entered
    // another mode keeps it.
    if (node_ == kExec)
        node_ = saved;
    return ok;
}

bool Session::run_command(std::string_view line, size_t column, Filter *filter)
{
    // Needed again for what follows "do": "do " and "do ! note" arrive here as an empty line and a
    // comment.
    if (is_comment(line))
        return true;
    cli::SplitLine typed = cli::split_line(line);
    cli::Match m = typed.openQuote ? engine_.match(node_, line) : engine_.match(node_, typed.words);
    if (m.status != cli::Status::Ok && node_ == kInterface) {
        // As in a configuration file: a global command ends the interface section.
        cli::Match global = engine_.match(kConfig, typed.words);
        // Only a full match leaves the interface; otherwise m keeps the interface mode's own
        // failure for the report.
        if (global.status == cli::Status::Ok) {
            node_ = kConfig;
            m = global;
        }
    }
    if (m.status != cli::Status::Ok) {
        report(m, typed, column);
        return false;
    }
    pager_.begin(filter->active() ? filter : nullptr);
    simhost::clear_more();
    // Cleared for each command, since a handler can raise it through service_failed() and still
    // answer true.
    serviceFailed_ = false;
    bool ok;
    {
        signals::CommandScope scope;
        // The scope covers the handler alone. When it closes and no outer command is running, the
        // timer that cuts sleeps short is off before the pager finishes.
        ok = dispatch(entries_[m.command], m, typed);
    }
    pager_.finish();
    fflush(stdout);
    simhost::clear_more();
    ok = ok && !serviceFailed_ && !signals::interrupted();
    // The save comes before ok is looked at, because a command that failed may still have changed
    // the store.
    return (applying_ || save_kept_store()) && ok;
}

// --keep-store: the store as the command left it.
bool Session::save_kept_store()
{
    // Having nothing to save counts as success, so callers can simply join this with their own
    // result.
    if (state_ == nullptr || !state_->keeps_store() || state_->save_store())
        return true;
    return fail("Cannot save the configuration store in %s.", state_->dir().c_str());
}

bool Session::dispatch(const Entry &e, const cli::Match &m, const cli::SplitLine &typed)
{
    // Checked ahead of both kinds of handler, so library rows and simulator commands obey the same
    // rule.
    if (!sandboxed_ && e.touchesTargetPaths)
        return fail("\"%s\" touches the switch's files and runs only inside the sandbox.", e.syntax);
    if (e.handler != nullptr)
        return run_library_row(e, m, typed);
    // Call holds references only; these copies live here until the handler returns.
    std::vector<std::string> words;
    for (const cli::TypedWord &w : typed.words)
        words.push_back(w.text);
    return e.own->handler(Call{*this, m.args, words});
}

std::vector<std::string> Session::complete(std::string_view line) const
{
    size_t bar = 0;
    size_t after = 0;
    if (find_filter(line, &bar, &after)) {
        cli::SplitLine typed = cli::split_line(line.substr(after));
        std::vector<std::string> names;
        // Only the filter's name is completed: after the bar, "inc" offers names and "include "
        // offers nothing.
        if (typed.words.size() > 1 || (typed.words.size() == 1 && typed.endsInBlank))
            return names;
        for (const FilterName &f : filters_from(typed.words.empty() ? "" : typed.words[0].text))
            names.emplace_back(f.name);
        return names;
    }
    size_t rest = 0;
    if (exec_prefix(line, &rest))
        return engine_.complete(kExec, line.substr(rest));
    return engine_.complete(node_, line);
}

// '?' after the "|" of a filter: the filters, or the end of the line after "count".
void Session::filter_help(std::string_view after)
{
    cli::SplitLine typed = cli::split_line(after);
    if (typed.words.size() > 1 || (typed.words.size() == 1 && typed.endsInBlank)) {
        printf("  <cr>\n");
        return;
    }
    for (const FilterName &f : filters_from(typed.words.empty() ? "" : typed.words[0].text))
        printf("  %-7s  %s\n", f.name, f.help);
}

void Session::help(std::string_view line)
{
    size_t bar = 0;
    size_t after = 0;
    if (find_filter(line, &bar, &after)) {
        filter_help(line.substr(after));
        return;
    }
    size_t rest = 0;
    bool exec = exec_prefix(line, &rest);
    cli::Status st = cli::Status::Ok;
    std::vector<cli::HelpItem> items = engine_.help(exec ? kExec : node_, line.substr(exec ? rest : 0), &st);
    if (st != cli::Status::Ok) {
        fail("%s", st == cli::Status::Ambiguous ? "Ambiguous command." : "Unknown command.");
        return;
    }
    // The longest token sets the column of the help texts: with "vlan" and "interface" each help
    // text begins after 2 + 9 + 2 = 13 characters.
    size_t width = 0;
    for (const cli::HelpItem &i : items)
        width = std::max(width, i.token.size());
    for (const cli::HelpItem &i : items) {
        if (i.help.empty())
            printf("  %s\n", i.token.c_str());
        else
            printf("  %-*s  %s\n", static_cast<int>(width), i.token.c_str(), i.help.c_str());
    }
}

bool Session::running_config(std::string &text, uint32_t *code) const
{
    return write_running_config(library_, &text, code);
}

bool Session::unsaved_changes() const
{
    std::string text;
    uint32_t code = 0;
    // A writer that failed counts as a change, since its partial text proves nothing.
    return !running_config(text, &code) || text != savedConfig_;
}

bool Session::apply_stored_config()
{
    std::string text;
    uint32_t code = 0;
    // With a null report the failing lines are not listed; only the result tells of them.
    return running_config(text, &code) && apply_config(text, "store", nullptr);
}

// One line of a configuration; false when it failed or printed anything (*said).
bool Session::apply_line(std::string_view line, size_t column, simhost::StdoutCapture &capture, std::string *said)
{
    // Refused before matching, because handlers get words as C strings, which a NUL would cut
    // short.
    if (line.find('\0') != std::string_view::npos) {
        *said = "% The line holds a NUL byte.\n";
        return false;
    }
    // An "end" on an earlier line may have left exec mode behind; the next line still has to be
    // read as configuration.
    if (node_ == kExec)
        node_ = kConfig;
    bool ok = execute(line, column);
    *said = capture.take();
    return ok && said->empty();
}

bool Session::apply_config(const std::string &text, const std::string &origin, FILE *report)
{
    // A nested run would clear applying_ when it ended, and the outer one would then save the
    // store after each remaining line.
    if (applying_)
        return fail("A configuration being applied cannot apply another.");
    uint32_t saved = node_;
    node_ = kConfig;
    applying_ = true;
    bool ok = true;
    std::string shown;
    {
        simhost::StdoutCapture quiet;
        std::vector<std::string> lines = split_lines(text);
        for (size_t i = 0; i < lines.size() && !signals::interrupted(); ++i) {
            std::string &line = lines[i];
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The prefix also sets the caret's column: "store:12: " has 10 characters, so a bad
            // word at column 0 is marked at 10, right below it in the report.
            std::string where = origin + ":" + std::to_string(i + 1) + ": ";
            std::string said;
            if (apply_line(line, where.size(), quiet, &said))
                continue;
            ok = false;
            if (report != nullptr)
                shown.append(where).append(visible(line)).append("\n").append(said);
        }
    }
    applying_ = false;
    // Written only now that the capture is closed, since report may be standard output itself.
    if (report != nullptr)
        fwrite(shown.data(), 1, shown.size(), report);
    node_ = saved;
    simhost::clear_selection();
    // Saved first, so that one failed line does not keep the settings that did apply out of the
    // store.
    return save_kept_store() && ok;
}

} // namespace switchsim
