// switchsim: the switch simulator. Loads libcustom as the switch's host does and offers its
// commands in exec, configuration and interface modes; interactive with line editing on a
// terminal, line by line (echoing prompt and command) from a script or a pipe.
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <getopt.h>
#include <histedit.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "boot.h"
#include "check.h"
#include "custom/host.h"
#include "demo.h"
#include "filter.h"
#include "library.h"
#include "locate.h"
#include "pager.h"
#include "sandbox.h"
#include "session.h"
#include "signals.h"
#include "simhost.h"
#include "state.h"
#include "transcript.h"
#include "userfiles.h"

namespace {

using switchsim::Recorder;
using switchsim::Session;
namespace signals = switchsim::signals;

struct Options {
    std::string library = switchsim::default_library();
    bool libraryGiven = false;
    std::string stateDir;
    bool factory = false;
    bool keepStore = false;
    bool demo = false;
    bool sandbox = true;
    bool inside = false;
    uint32_t ports = simhost::kDefaultPorts;
    std::vector<std::string> commands; // -c, in order
    std::string config;                // -f
    bool check = false;
    std::vector<std::string> transcripts; // of --check
    unsigned jobs = 1;                 // -j: replays at once
    bool jobsGiven = false;
    std::string replay;                // a check's replay of one transcript, in this process
    std::string record;
    std::string callerDirs;            // inside the sandbox: see userfiles.h
};

// Router port lists of the multicast services hold 96 ports.
constexpr unsigned long kMaxPorts = 96;
// Each replay of --check runs a simulator and, usually, a sandbox of its own.
constexpr unsigned long kMaxJobs = 64;

void usage(FILE *out)
{
    fprintf(out,
            "usage: switchsim [options]\n"
            "  -c, --command LINE  run LINE in exec mode (repeatable, in order), echoed as from a\n"
            "                      pipe, then exit with the status of the lines\n"
            "  -f, --config FILE   apply a saved configuration (show running-config) in\n"
            "                      configuration mode first, each failing line reported with\n"
            "                      its line number; then go on as usual\n"
            "  --check TRANSCRIPT...\n"
            "                      replay recorded sessions, each on a factory switch of its own\n"
            "                      (or in turn on the one of --state): one line per transcript,\n"
            "                      the first difference of each, a summary for several\n"
            "  -j, --jobs N        with --check: N replays at once (default 1)\n"
            "  --record TRANSCRIPT write the session as a transcript (paging is off)\n"
            "  --library PATH      libcustom to load (default: the built one)\n"
            "  --state DIR         state directory: saved configuration and flash (default: %s)\n"
            "  --factory           start from factory state: clears the state directory first\n"
            "  --keep-store        keep the configuration store over restarts (saved after every\n"
            "                      command) instead of starting from the written startup-config\n"
            "  --demo              a demo switch: a few powered devices attached\n"
            "  --ports N           number of logical ports, the last 8 without PoE (default 56)\n"
            "  --no-sandbox        run outside the sandbox (commands that touch the switch's\n"
            "                      files are then refused)\n"
            "  -h, --help          this text\n"
            "  --version           the version of switchsim and libcustom's project\n"
            "Commands are read from the terminal, or line by line from standard input. From a\n"
            "pipe and with -c the exit status is 1 when a line failed: a \"%% \" line, or a\n"
            "sim call whose service answered a failure.\n",
            switchsim::default_state_dir().c_str());
}

enum LongOnly { kLibrary = 1, kState, kFactory, kKeepStore, kDemo, kPorts, kNoSandbox, kInside, kCallerDirs,
                kCheck, kRecord, kReplay, kVersion };

constexpr option kOptions[] = {
    {"command", required_argument, nullptr, 'c'},
    {"config", required_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {"check", no_argument, nullptr, kCheck},
    {"jobs", required_argument, nullptr, 'j'},
    {"record", required_argument, nullptr, kRecord},
    {"replay", required_argument, nullptr, kReplay},
    {"library", required_argument, nullptr, kLibrary},
    {"state", required_argument, nullptr, kState},
    {"factory", no_argument, nullptr, kFactory},
    {"keep-store", no_argument, nullptr, kKeepStore},
    {"demo", no_argument, nullptr, kDemo},
    {"ports", required_argument, nullptr, kPorts},
    {"no-sandbox", no_argument, nullptr, kNoSandbox},
    {"inside-sandbox", no_argument, nullptr, kInside},
    {"caller-dirs", required_argument, nullptr, kCallerDirs},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A number from 1 to max; false (after saying so) for anything else.
bool parse_count(const char *option, const char *text, unsigned long max, unsigned long *n)
{
    char *end = nullptr;
    *n = strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || *n == 0 || *n > max) {
        fprintf(stderr, "switchsim: %s takes 1 to %lu\n", option, max);
        return false;
    }
    return true;
}

bool parse_ports(const char *text, uint32_t *ports)
{
    unsigned long n = 0;
    if (!parse_count("--ports", text, kMaxPorts, &n))
        return false;
    *ports = static_cast<uint32_t>(n);
    return true;
}

bool parse_jobs(const char *text, unsigned *jobs)
{
    unsigned long n = 0;
    if (!parse_count("-j", text, kMaxJobs, &n))
        return false;
    *jobs = static_cast<unsigned>(n);
    return true;
}

// One option as getopt_long returns it; false for a bad one (after saying why).
bool take_option(int c, const char *arg, Options &o)
{
    switch (c) {
    case 'c': o.commands.emplace_back(arg); return true;
    case 'f': o.config = arg; return true;
    case kCheck: o.check = true; return true;
    case 'j':
        o.jobsGiven = true;
        return parse_jobs(arg, &o.jobs);
    case kRecord: o.record = arg; return true;
    case kReplay: o.replay = arg; return true;
    case kLibrary:
        o.library = arg;
        o.libraryGiven = true;
        return true;
    case kState: o.stateDir = arg; return true;
    case kFactory: o.factory = true; return true;
    case kKeepStore: o.keepStore = true; return true;
    case kDemo: o.demo = true; return true;
    case kPorts: return parse_ports(arg, &o.ports);
    case kNoSandbox: o.sandbox = false; return true;
    case kInside: o.inside = true; return true;
    case kCallerDirs: o.callerDirs = arg; return true;
    case 'h': usage(stdout); exit(0);
    case kVersion: printf("switchsim %s\n", SWITCHSIM_VERSION); exit(0);
    default: usage(stderr); return false;
    }
}

// The options that go together: --check takes the transcripts (the words after the
// options) and nothing that runs other lines.
bool check_combination(const Options &o)
{
    const char *wrong = nullptr;
    if ((o.check || !o.replay.empty()) && (!o.commands.empty() || !o.config.empty() || !o.record.empty()))
        wrong = "--check replays the transcripts alone: no -c, -f or --record with it";
    else if (o.check && o.transcripts.empty())
        wrong = "--check takes one or more transcripts";
    else if (o.jobsGiven && !o.check)
        wrong = "-j goes with --check";
    else if (!o.replay.empty() && o.stateDir.empty())
        wrong = "--replay runs on the state directory of --state";
    if (wrong != nullptr)
        fprintf(stderr, "switchsim: %s\n", wrong);
    return wrong == nullptr;
}

bool parse_options(int argc, char **argv, Options &o)
{
    optind = 0; // a replay of --check parses its own arguments again
    int c;
    while ((c = getopt_long(argc, argv, "c:f:hj:", kOptions, nullptr)) != -1)
        if (!take_option(c, optarg, o))
            return false;
    if (optind < argc && !o.check) {
        usage(stderr);
        return false;
    }
    o.transcripts.assign(argv + optind, argv + argc);
    return check_combination(o);
}

// The options of the switch that a transcript recorded with these options replays on; its
// header names them.
std::vector<std::string> recorded_options(const Options &o)
{
    std::vector<std::string> args;
    if (o.ports != simhost::kDefaultPorts)
        args.insert(args.end(), {"--ports", std::to_string(o.ports)});
    if (o.demo)
        args.emplace_back("--demo");
    if (!o.sandbox)
        args.emplace_back("--no-sandbox");
    return args;
}

// The options of the switch that --check replays a transcript on: those a recording names,
// and how this run loads and starts it.
std::vector<std::string> replay_options(const Options &o)
{
    std::vector<std::string> args = recorded_options(o);
    if (o.libraryGiven)
        args.insert(args.end(), {"--library", o.library});
    if (o.factory)
        args.emplace_back("--factory");
    if (o.keepStore)
        args.emplace_back("--keep-store");
    return args;
}

winsize terminal_size()
{
    winsize ws{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 ? ws : winsize{};
}

int terminal_rows() { return terminal_size().ws_row; }

// ---- Every mode ----

// '?' is text inside a quoted word and in a filter's expression; elsewhere it asks for help.
bool question_is_text(const std::string &before)
{
    return cli::split_line(before).openQuote || switchsim::in_expression(before);
}

// A line that ends in a '?' that asks for help, as the key does.
bool asks_help(const std::string &line)
{
    return !line.empty() && line.back() == '?' && !question_is_text(line.substr(0, line.size() - 1));
}

bool run_or_help(Session &s, const std::string &line)
{
    if (!asks_help(line))
        return s.run(line);
    s.help(line.substr(0, line.size() - 1));
    return true;
}

// One line, kept in the history; with a transcript being written, the line after its prompt
// and what it printed go there too.
bool run_line(Session &s, const std::string &line, Recorder &rec, bool remember = true)
{
    if (remember)
        s.history().add(line);
    if (!rec.active())
        return run_or_help(s, line);
    rec.command(s.prompt(), line);
    std::string said;
    bool ok = false;
    {
        simhost::StdoutCapture capture;
        ok = run_or_help(s, line);
        said = capture.take();
    }
    fputs(said.c_str(), stdout);
    fflush(stdout);
    rec.output(said);
    return ok;
}

std::string without_line_end(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// After the "^C" that a terminal shows.
void report_interrupt()
{
    printf("%s%% Interrupted.\n", isatty(STDOUT_FILENO) ? "\n" : "");
    fflush(stdout);
}

// ---- Pipe mode and -c ----

// Echoes the line after its prompt, as a terminal would have shown it, and runs it.
bool echo_and_run(Session &s, const std::string &typed, Recorder &rec)
{
    std::string line = without_line_end(typed);
    printf("%s%s\n", s.prompt().c_str(), line.c_str());
    bool ok = run_line(s, line, rec);
    fflush(stdout);
    return ok;
}

// Status of a script: 130 when Ctrl-C stopped it (said once), 1 when a line failed.
int script_status(bool ok)
{
    if (!signals::interrupted())
        return ok ? 0 : 1;
    report_interrupt();
    return 128 + SIGINT;
}

// 128 + the signal that asked the simulator to end, if one did; else the status given.
int ending_status(int status)
{
    int sig = signals::ending();
    return sig != 0 ? 128 + sig : status;
}

// The next line of standard input, read as it comes so that a signal can end the wait; false
// at the end of the input or on a signal mark.
bool next_line(std::string &pending, std::string *line)
{
    for (;;) {
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            *line = pending.substr(0, nl + 1);
            pending.erase(0, nl + 1);
            return true;
        }
        char buf[4096];
        ssize_t n = signals::wait_readable(STDIN_FILENO) ? read(STDIN_FILENO, buf, sizeof buf) : -1;
        if (n > 0) {
            pending.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR && !signals::interrupted())
            continue;
        *line = pending; // a last line without a line feed
        pending.clear();
        return n == 0 && !line->empty();
    }
}

int run_pipe(Session &s, Recorder &rec)
{
    bool ok = true;
    std::string pending;
    std::string line;
    while (!s.done() && !signals::interrupted() && next_line(pending, &line))
        ok = echo_and_run(s, line, rec) && ok;
    return script_status(ok);
}

// The -c lines in order; one may hold several lines.
int run_commands(Session &s, const std::vector<std::string> &commands, Recorder &rec)
{
    bool ok = true;
    for (const std::string &command : commands) {
        for (size_t start = 0; start <= command.size() && !s.done() && !signals::interrupted();) {
            size_t end = command.find('\n', start);
            ok = echo_and_run(s, command.substr(start, end == std::string::npos ? end : end - start), rec) && ok;
            start = end == std::string::npos ? command.size() + 1 : end + 1;
        }
    }
    return script_status(ok);
}

// ---- A replay of --check ----

// What pipe mode prints for each command of the transcript, compared as it goes.
int run_replay(Session &s, const std::string &file)
{
    switchsim::Transcript t;
    std::string error;
    if (!switchsim::read_transcript(file, &t, &error)) {
        fprintf(stderr, "switchsim: %s\n", error.c_str());
        return 2;
    }
    Recorder none;
    switchsim::Replayer r;
    r.run = [&](const std::string &command) {
        simhost::StdoutCapture capture;
        echo_and_run(s, command, none);
        return capture.take();
    };
    r.done = [&] { return s.done(); };
    r.interrupted = signals::interrupted;
    return switchsim::replay_transcript(file, t, r);
}

// ---- Interactive mode ----

// What the key functions of the line editor reach.
struct Editor {
    Session *session;
    bool keyedEnd = false; // the line is the "end" of Ctrl-Z
};

Editor *editor_of(EditLine *el)
{
    void *data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return static_cast<Editor *>(data);
}

Session *session_of(EditLine *el) { return editor_of(el)->session; }

std::string before_cursor(EditLine *el)
{
    const LineInfo *li = el_line(el);
    return std::string(li->buffer, static_cast<size_t>(li->cursor - li->buffer));
}

const char *prompt_text(EditLine *el)
{
    static std::string text;
    text = session_of(el)->prompt();
    return text.c_str();
}

unsigned char help_key(EditLine *el, int)
{
    std::string line = before_cursor(el);
    if (question_is_text(line)) {
        el_insertstr(el, "?");
        return CC_REFRESH;
    }
    printf("?\n");
    session_of(el)->help(line);
    fflush(stdout);
    return CC_REDISPLAY;
}

unsigned char complete_key(EditLine *el, int)
{
    Session *s = session_of(el);
    std::string line = before_cursor(el);
    cli::SplitLine typed = cli::split_line(line);
    std::string partial = typed.endsInBlank || typed.words.empty() ? "" : typed.words.back().text;
    std::vector<std::string> candidates = s->complete(line);
    if (candidates.size() == 1) {
        el_insertstr(el, (candidates[0].substr(partial.size()) + " ").c_str());
        return CC_REFRESH;
    }
    std::string prefix = cli::common_prefix(candidates);
    if (prefix.size() > partial.size()) {
        el_insertstr(el, prefix.substr(partial.size()).c_str());
        return CC_REFRESH;
    }
    printf("\n");
    if (candidates.empty()) {
        s->help(line);
    } else {
        for (const std::string &c : candidates)
            printf("%s  ", c.c_str());
        printf("\n");
    }
    fflush(stdout);
    return CC_REDISPLAY;
}

// Ends the line as shown with the key's mark ("^C") and empties it. The rest of the line is
// written again so that the mark follows it; el_line gives a copy, read again after each
// change.
void drop_line(EditLine *el, const char *mark)
{
    const LineInfo *li = el_line(el);
    printf("%.*s%s\n", static_cast<int>(li->lastchar - li->cursor), li->cursor, mark);
    fflush(stdout);
    el_cursor(el, static_cast<int>(li->lastchar - li->cursor));
    li = el_line(el);
    el_deletestr(el, static_cast<int>(li->cursor - li->buffer));
}

// Ctrl-Z: in the configuration modes the line typed is dropped and "end" runs, as in the
// shells of network operating systems; in exec mode the key does nothing.
unsigned char end_key(EditLine *el, int)
{
    Editor *e = editor_of(el);
    if (e->session->node() == switchsim::kExec)
        return CC_NORM;
    drop_line(el, "^Z");
    el_insertstr(el, "end");
    e->keyedEnd = true;
    return CC_NEWLINE;
}

// The editor's keys: a character from the terminal, or -1 (EINTR) when a signal mark comes
// first, without the race of a signal just before a blocking read.
int read_key(EditLine *, wchar_t *key)
{
    mbstate_t state{};
    for (;;) {
        char byte = 0;
        if (!signals::wait_readable(STDIN_FILENO)) {
            errno = EINTR;
            return -1;
        }
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return static_cast<int>(n);
        }
        size_t used = mbrtowc(key, &byte, 1, &state);
        if (used == static_cast<size_t>(-2)) // more bytes of one character to come
            continue;
        if (used == static_cast<size_t>(-1)) // not a character of the locale: the byte itself
            *key = static_cast<unsigned char>(byte);
        return 1;
    }
}

// Ctrl-C (or Ctrl-\) while a line is typed: the line is dropped, as in a shell.
unsigned char drop_key(EditLine *el, int key)
{
    const char mark[] = {'^', static_cast<char>(key + '@'), '\0'};
    drop_line(el, mark);
    return CC_REDISPLAY;
}

// Emacs keys and history; '?' lists, Tab completes, Ctrl-Z ends the configuration modes,
// Ctrl-C and Ctrl-\ drop the line. While a line is edited the terminal sends no signals, so
// that Ctrl-Z reaches the editor as a key: suspended inside the sandbox, the simulator could
// not be resumed from the shell, whose job is the sandbox's launcher. While a command runs
// Ctrl-C and Ctrl-\ are signals again (SIGQUIT acts as SIGINT) and Ctrl-Z is nothing.
EditLine *make_editor(Editor &e, History *hist)
{
    EditLine *el = el_init("switchsim", stdin, stdout, stderr);
    el_set(el, EL_CLIENTDATA, &e);
    el_set(el, EL_GETCFN, read_key);
    el_set(el, EL_PROMPT, prompt_text);
    el_set(el, EL_EDITOR, "emacs");
    el_set(el, EL_HIST, history, hist);
    el_set(el, EL_ADDFN, "switchsim-help", "List what may follow", help_key);
    el_set(el, EL_ADDFN, "switchsim-complete", "Complete the word", complete_key);
    el_set(el, EL_ADDFN, "switchsim-end", "Leave the configuration modes", end_key);
    el_set(el, EL_ADDFN, "switchsim-drop", "Drop the line", drop_key);
    el_set(el, EL_BIND, "?", "switchsim-help", nullptr);
    el_set(el, EL_BIND, "^I", "switchsim-complete", nullptr);
    el_set(el, EL_BIND, "^Z", "switchsim-end", nullptr);
    el_set(el, EL_BIND, "^C", "switchsim-drop", nullptr);
    el_set(el, EL_BIND, "^\\", "switchsim-drop", nullptr);
    el_set(el, EL_SETTY, "-d", "-isig", nullptr);
    // The programs of a command start with the default signals: the suspend key would stop
    // them, and the command would wait for them.
    el_set(el, EL_SETTY, "-x", "susp=", nullptr);
    return el;
}

// The editor's history, beginning with the lines of the sessions before.
History *editor_history(Session &s)
{
    HistEvent ev;
    History *hist = history_init();
    history(hist, &ev, H_SETSIZE, static_cast<int>(switchsim::History::kKept));
    for (const std::string &line : s.history().lines())
        history(hist, &ev, H_ENTER, line.c_str());
    return hist;
}

// The line that el_gets gave: count, not the end of the text, since a line that a key
// function ended carries no line feed and may be followed by older text.
std::string typed_line(const char *got, int count)
{
    return without_line_end(std::string(got, static_cast<size_t>(count > 0 ? count : 0)));
}

int run_interactive(Session &s, switchsim::Pager &pager, Recorder &rec)
{
    setlocale(LC_CTYPE, ""); // the editor's characters: a banner may say "café"
    HistEvent ev;
    History *hist = editor_history(s);
    Editor editor{&s};
    EditLine *el = make_editor(editor, hist);
    // Paging would wait for keys while a recorded command's output is held back.
    pager.set_paging(!rec.active());
    bool ok = true;
    int count = 0;
    while (!s.done() && signals::ending() == 0) {
        signals::clear();
        // The editor's terminal modes before the prompt shows, not at its first key: a key
        // pressed as soon as the prompt is seen would be the line discipline's (Ctrl-D a lost
        // end of input, Ctrl-C and Ctrl-Z signals).
        el_set(el, EL_PREP_TERM, 1);
        errno = 0;
        const char *got = el_gets(el, &count);
        if (got == nullptr && errno == EINTR) { // SIGTERM, SIGHUP: the loop ends
            printf("\n");
            continue;
        }
        if (got == nullptr) { // Ctrl-D on an empty line: up one level, out of exec mode
            printf("\n");
            if (s.node() == switchsim::kExec)
                break;
            ok = run_line(s, "exit", rec, false) && ok;
            continue;
        }
        std::string line = typed_line(got, count);
        bool keyed = editor.keyedEnd;
        editor.keyedEnd = false;
        if (!keyed && line.find_first_not_of(" \t") != std::string::npos)
            history(hist, &ev, H_ENTER, line.c_str());
        winsize size = terminal_size();
        pager.set_rows(size.ws_row);
        pager.set_columns(size.ws_col);
        ok = run_line(s, line, rec, !keyed) && ok;
        if (signals::interrupted()) // the command was cut short
            report_interrupt();
        fflush(stdout);
    }
    el_end(el);
    history_end(hist);
    return ok ? 0 : 1;
}

void show_banner(const switchsim::Library &lib)
{
    auto get = lib.function<uint32_t (*)(char *)>("sal_motd_get");
    char text[256] = {};
    if (get != nullptr && get(text) == 0 && text[0] != '\0')
        printf("%s\n\n", text);
}

int fail(const std::string &error)
{
    fprintf(stderr, "switchsim: %s\n", error.c_str());
    return 2;
}

// The session on the switch once it is up: -f first, then the -c lines, the pipe or the
// terminal. Status: that of the lines, non-zero too when -f failed; 128 + the signal that
// ended the simulator.
int run_session(const Options &o, Session &s, const switchsim::Library &lib, switchsim::Pager &pager,
                bool interactive)
{
    pager.set_interrupt(signals::interrupted);
    std::string error;
    Recorder rec;
    if (!o.record.empty() && !rec.open(o.record, recorded_options(o), &error))
        return fail(error);
    bool configured = true;
    if (!o.config.empty()) {
        std::string text;
        if (!switchsim::userfiles::read(o.config, &text, &error))
            return fail(error);
        configured = s.apply_config(text, o.config, stdout);
        fflush(stdout);
    }
    int status = 0;
    if (!o.replay.empty()) {
        status = run_replay(s, o.replay);
    } else if (!o.commands.empty()) {
        pager.set_rows(0);
        status = run_commands(s, o.commands, rec);
    } else if (!interactive) {
        status = run_pipe(s, rec);
    } else {
        if (s.state() != nullptr)
            s.history().keep_in(s.state()->dir() + "/history");
        show_banner(lib);
        status = run_interactive(s, pager, rec);
    }
    bool recorded = rec.finish();
    return ending_status(!recorded ? 2 : status == 0 && !configured ? 1 : status);
}

int run_switch(const Options &o, const switchsim::State &state, bool sandboxed)
{
    signals::install();
    simhost::reset();
    simhost::set_port_count(o.ports);
    simhost::set_record_bound(1024); // a session may run for days; a listing needs the latest
    switchsim::Library lib;
    std::string error;
    if (!lib.load(o.library, &error))
        return fail(error);
    bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    switchsim::Pager pager(stdout, interactive ? terminal_rows() : 0, STDIN_FILENO);
    simhost::set_more_sink([&pager](std::string_view text) { return pager.write(text); });
    Session s(lib, &state, pager, sandboxed);
    if (!s.build(&error))
        return fail("malformed command row " + error);
    switchsim::Start start = switchsim::boot(s, state, &error);
    if (start == switchsim::Start::Stopped)
        return fail(error);
    if (signals::interrupted()) // cut short: no session on half a configuration
        return ending_status(script_status(false));
    if (o.demo)
        switchsim::attach_demo_devices();
    simhost::clear_driver_log(); // what the start sent is no news to the user
    int status = run_session(o, s, lib, pager, interactive);
    if (interactive)
        switchsim::shut_down(s);
    return status == 0 && start == switchsim::Start::UpWithFailedLines ? 1 : status;
}

int run_program(int argc, char **argv);

// A replay of --check, in a process of its own.
int start_replay(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return run_program(static_cast<int>(args.size()), argv.data());
}

int run_program(int argc, char **argv)
{
    signals::hold(); // until the process that runs the switch can take them
    Options o;
    if (!parse_options(argc, argv, o))
        return 2;
    if (o.check)
        return switchsim::check_transcripts({o.transcripts, o.jobs, o.stateDir, replay_options(o)}, start_replay);
    std::string error;
    switchsim::State state;
    if (!state.open(o.stateDir.empty() ? switchsim::default_state_dir() : o.stateDir, &error))
        return fail(error);
    state.set_keep_store(o.keepStore);
    // Library code that touches the switch's paths runs only where they are the sandbox's.
    bool sandboxed = switchsim::in_sandbox();
    if (o.inside && !sandboxed)
        return fail("--inside-sandbox outside the sandbox; use --no-sandbox");
    // Inside the sandbox the launcher, this very process before its exec, holds the lock
    // and has cleared the state for --factory.
    if (!o.inside && !state.lock(&error))
        return fail(error);
    if (!o.inside && o.factory && !state.wipe(&error))
        return fail(error);
    char resolved[PATH_MAX];
    if (realpath(o.library.c_str(), resolved) != nullptr)
        o.library = resolved;
    if (o.sandbox && !o.inside && !sandboxed) {
        // The files the user names are found from the directories outside (userfiles.h).
        std::string dirs;
        if (!switchsim::userfiles::hand_over(&dirs, &error))
            return fail(error);
        std::vector<char *> args = {argv[0], const_cast<char *>("--caller-dirs"), dirs.data()};
        args.insert(args.end(), argv + 1, argv + argc + 1);
        signals::release(); // the sandbox's launcher passes them on from its start
        switchsim::enter_sandbox(args.data(), state, o.library, &error);
        return fail(error);
    }
    if (!switchsim::userfiles::take_over(o.inside ? o.callerDirs : "", &error))
        return fail(error);
    if (sandboxed)
        switchsim::prepare_target();
    return run_switch(o, state, sandboxed);
}

} // namespace

// Sanitizer builds: libedit keeps wide copies of history lines (wcsdup) that history_end does
// not release.
extern "C" const char *__lsan_default_suppressions() { return "leak:wcsdup\n"; }

int main(int argc, char **argv)
{
    return run_program(argc, argv);
}
