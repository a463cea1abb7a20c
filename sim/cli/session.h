// A CLI session on the simulated switch: the modes, the command rows of libcustom and of the
// simulator itself, running a typed line, help and completion.
#ifndef SWITCHSIM_SESSION_H
#define SWITCHSIM_SESSION_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "custom/cmd.h"
#include "engine.h"
#include "history.h"
#include "library.h"
#include "pager.h"
#include "state.h"

namespace switchsim {

enum Node : uint32_t {
    kExec = CMD_NODE_EXEC,
    kConfig = CMD_NODE_CONFIG,
    kInterface = CMD_NODE_INTERFACE,
    kAnyNode = CMD_NODE_EXEC | CMD_NODE_CONFIG | CMD_NODE_INTERFACE,
};

class Session;

// What a simulator command's handler gets: the session, the typed words of the variable
// parts in syntax order, and every typed word.
struct Call {
    Session &session;
    const std::vector<std::string> &args;
    const std::vector<std::string> &words;
};

// Attribute bit of a simulator command that touches the switch's file system: such commands
// run only inside the sandbox.
constexpr uint32_t kTouchesTargetPaths = 0x1;

// A handler answers false when the command failed (after printing why, on a "% " line).
using Handler = bool (*)(const Call &call);

// A simulator command, defined like the library's rows: syntax, help and handler together.
struct Command {
    uint32_t nodes;                    // bit mask of Node
    uint32_t attribute;                // CMD_ATTR_LISTED or CMD_ATTR_HIDDEN, kTouchesTargetPaths
    Handler handler;
    const char *syntax;
    const char *help;
};

// A row that the host itself offers for a handler that the library exports but no table
// names; the handler is found by name and the row left out when the library lacks it.
struct HostRow {
    uint32_t nodes;
    uint32_t attribute;
    const char *handler;
    const char *syntax;
    const char *help;
};

std::span<const Command> mode_commands(); // modes, running configuration, saving
std::span<const HostRow> host_rows();     // the library's handlers that no table names
// Writers that the library exports but no save table names, by name.
std::span<const char *const> host_global_writers();
std::span<const char *const> host_port_writers();
std::span<const Command> sim_device_commands(); // "sim ...": the simulated devices
std::span<const Command> sim_call_commands();   // "sim call ...": direct service calls

class Session {
public:
    Session(const Library &library, const State *state, Pager &pager, bool sandboxed)
        : library_(library), state_(state), pager_(pager), sandboxed_(sandboxed) {}

    // Offers the library's rows and the simulator's own commands; false on a malformed row.
    bool build(std::string *error);

    // Runs one line as typed at the prompt; false when it failed (a "% " line, a service
    // that a "sim call" made failed, or Ctrl-C, which the caller reports). Blank lines and lines starting with '!' are
    // comments. A line may end in an output filter ("| include REGEX", filter.h).
    bool run(std::string_view line);
    // Prints what may follow the text (the '?' key).
    void help(std::string_view line);
    std::vector<std::string> complete(std::string_view line) const;

    std::string prompt() const;
    bool done() const { return done_; }
    uint32_t node() const { return node_; }

    // ---- for the commands' handlers ----
    void enter(uint32_t node) { node_ = node; }
    void quit() { done_ = true; }
    Pager &pager() { return pager_; }
    History &history() { return history_; }
    const Library &library() const { return library_; }
    const State *state() const { return state_; }
    bool sandboxed() const { return sandboxed_; }
    // Paged output of the simulator's own listings.
    void print(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // Prints "% text" and answers false.
    bool fail(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // A service that the command called answered a failure: the line fails.
    void service_failed() { serviceFailed_ = true; }

    // The running configuration as the host writes it; false (with the text so far) when a
    // writer failed, the error code in *code.
    bool running_config(std::string &text, uint32_t *code) const;
    // Replays the stored configuration quietly so that the devices follow the store again,
    // as a switch applies its configuration at start. False when a line failed.
    bool apply_stored_config();
    // The configuration that the next start brings back (booted with, or last written);
    // a running configuration that differs from it is lost at the end of the session.
    void set_saved_config(std::string text) { savedConfig_ = std::move(text); }
    bool unsaved_changes() const;
    // Applies a configuration, the text that "show running-config" prints, in configuration
    // mode as the switch applies its configuration at boot ("end" and "exit" do not end
    // it). A line fails when it is refused, holds a NUL byte or prints anything (the
    // library's handlers refuse a setting with a message and a result of 0); each one that
    // fails is written to report (null: nowhere) as "ORIGIN:N: LINE" and what it printed, and
    // the others still apply. False when a line failed. A configuration being applied
    // cannot apply another (a "do copy" line in it).
    bool apply_config(const std::string &text, const std::string &origin, FILE *report);

private:
    struct Entry {
        cmd_handler_fn handler;        // a handler of the library, or
        const Command *own;            // a command of the simulator
        const char *syntax;
        bool touchesTargetPaths;       // runs only inside the sandbox
    };

    bool add(uint32_t nodes, uint32_t attribute, const char *syntax, const char *help, Entry entry,
             std::string *error);
    bool exec_prefix(std::string_view line, size_t *rest) const;
    // Runs the line; column: where it starts on the screen, for the caret under a bad word.
    bool execute(std::string_view line, size_t column);
    bool run_command(std::string_view line, size_t column, Filter *filter);
    void filter_help(std::string_view after);
    bool dispatch(const Entry &e, const cli::Match &m, const cli::SplitLine &typed);
    bool run_library_row(const Entry &row, const cli::Match &m, const cli::SplitLine &typed);
    void report(const cli::Match &m, const cli::SplitLine &typed, size_t base);
    void caret(size_t column);
    bool apply_line(std::string_view line, size_t column, simhost::StdoutCapture &capture, std::string *said);
    bool save_kept_store();

    const Library &library_;
    const State *state_;
    Pager &pager_;
    bool sandboxed_;
    cli::Engine engine_;
    std::vector<Entry> entries_;
    History history_;
    uint32_t node_ = kExec;
    bool done_ = false;
    std::string savedConfig_;
    bool serviceFailed_ = false;
    bool applying_ = false; // a configuration: the kept store is saved once, at its end
};

} // namespace switchsim

#endif
