// switchsim: the switch simulator. Loads libcustom as the switch's host does and offers its
// commands in exec, configuration and interface modes; interactive with line editing on a
// terminal, line by line (echoing prompt and command) from a script or a pipe.
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <getopt.h>
#include <histedit.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "boot.h"
#include "custom/host.h"
#include "demo.h"
#include "library.h"
#include "locate.h"
#include "pager.h"
#include "sandbox.h"
#include "session.h"
#include "simhost.h"
#include "state.h"

namespace {

using switchsim::Session;

struct Options {
    std::string library = switchsim::default_library();
    std::string stateDir;
    bool factory = false;
    bool keepStore = false;
    bool demo = false;
    bool sandbox = true;
    bool inside = false;
    uint32_t ports = simhost::kDefaultPorts;
};

// Router port lists of the multicast services hold 96 ports.
constexpr unsigned long kMaxPorts = 96;

void usage(FILE *out)
{
    fprintf(out,
            "usage: switchsim [options]\n"
            "  --library PATH   libcustom to load (default: the built one)\n"
            "  --state DIR      state directory: saved configuration and flash (default: %s)\n"
            "  --factory        start from factory state: clears the state directory first\n"
            "  --keep-store     keep the configuration store over restarts (saved after every\n"
            "                   command) instead of starting from the written startup-config\n"
            "  --demo           a demo switch: a few powered devices attached\n"
            "  --ports N        number of logical ports, the last 8 without PoE (default 56)\n"
            "  --no-sandbox     run outside the sandbox (commands that touch the switch's\n"
            "                   files are then refused)\n"
            "  --help           this text\n"
            "Commands are read from the terminal, or line by line from standard input; the\n"
            "exit status is non-zero when a command failed.\n",
            switchsim::default_state_dir().c_str());
}

bool parse_options(int argc, char **argv, Options &o)
{
    enum { kLibrary = 1, kState, kFactory, kKeepStore, kDemo, kPorts, kNoSandbox, kInside, kHelp };
    static const option longs[] = {
        {"library", required_argument, nullptr, kLibrary},
        {"state", required_argument, nullptr, kState},
        {"factory", no_argument, nullptr, kFactory},
        {"keep-store", no_argument, nullptr, kKeepStore},
        {"demo", no_argument, nullptr, kDemo},
        {"ports", required_argument, nullptr, kPorts},
        {"no-sandbox", no_argument, nullptr, kNoSandbox},
        {"inside-sandbox", no_argument, nullptr, kInside},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "", longs, nullptr)) != -1) {
        switch (c) {
        case kLibrary: o.library = optarg; break;
        case kState: o.stateDir = optarg; break;
        case kFactory: o.factory = true; break;
        case kKeepStore: o.keepStore = true; break;
        case kDemo: o.demo = true; break;
        case kPorts: {
            char *end = nullptr;
            unsigned long n = strtoul(optarg, &end, 10);
            if (*optarg == '\0' || *end != '\0' || n == 0 || n > kMaxPorts) {
                fprintf(stderr, "switchsim: --ports takes 1 to %lu\n", kMaxPorts);
                return false;
            }
            o.ports = static_cast<uint32_t>(n);
            break;
        }
        case kNoSandbox: o.sandbox = false; break;
        case kInside: o.inside = true; break;
        case kHelp: usage(stdout); exit(0);
        default: usage(stderr); return false;
        }
    }
    if (optind < argc) {
        usage(stderr);
        return false;
    }
    return true;
}

int terminal_rows()
{
    winsize ws{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 ? ws.ws_row : 0;
}

// ---- Pipe mode ----

// A line that ends in '?' (outside a quoted word) asks for help, as the key does.
bool asks_help(const std::string &line)
{
    return !line.empty() && line.back() == '?' && !cli::split_line(line.substr(0, line.size() - 1)).openQuote;
}

int run_pipe(Session &s)
{
    bool ok = true;
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while (!s.done() && (n = getline(&buf, &cap, stdin)) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        printf("%s%s\n", s.prompt().c_str(), line.c_str());
        if (asks_help(line))
            s.help(line.substr(0, line.size() - 1));
        else
            ok = s.run(line) && ok;
        fflush(stdout);
    }
    free(buf);
    return ok ? 0 : 1;
}

// ---- Interactive mode ----

Session *session_of(EditLine *el)
{
    void *data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return static_cast<Session *>(data);
}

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
    if (cli::split_line(line).openQuote) {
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

void ignore_signal(int) {}

// Emacs keys and history; '?' lists, Tab completes.
EditLine *make_editor(Session &s, History *hist)
{
    EditLine *el = el_init("switchsim", stdin, stdout, stderr);
    el_set(el, EL_CLIENTDATA, &s);
    el_set(el, EL_PROMPT, prompt_text);
    el_set(el, EL_EDITOR, "emacs");
    el_set(el, EL_HIST, history, hist);
    el_set(el, EL_ADDFN, "switchsim-help", "List what may follow", help_key);
    el_set(el, EL_ADDFN, "switchsim-complete", "Complete the word", complete_key);
    el_set(el, EL_BIND, "?", "switchsim-help", nullptr);
    el_set(el, EL_BIND, "^I", "switchsim-complete", nullptr);
    return el;
}

int run_interactive(Session &s, switchsim::Pager &pager)
{
    // Ctrl-C drops the line being typed, as in a shell, instead of ending the simulator.
    struct sigaction sa = {};
    sa.sa_handler = ignore_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    HistEvent ev;
    History *hist = history_init();
    history(hist, &ev, H_SETSIZE, 500);
    EditLine *el = make_editor(s, hist);
    bool ok = true;
    int count = 0;
    while (!s.done()) {
        errno = 0;
        const char *got = el_gets(el, &count);
        if (got == nullptr && errno == EINTR) {
            printf("\n");
            continue;
        }
        if (got == nullptr) {
            printf("\n");
            break;
        }
        std::string line(got);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            history(hist, &ev, H_ENTER, line.c_str());
        pager.set_rows(terminal_rows());
        ok = s.run(line) && ok;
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

// The switch itself: a fresh host, the library, a session, the saved configuration.
int run_switch(const Options &o, const switchsim::State &state, bool sandboxed)
{
    simhost::reset();
    simhost::set_port_count(o.ports);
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
    if (!switchsim::boot(s, state, &error))
        return fail(error);
    if (o.demo)
        switchsim::attach_demo_devices();
    simhost::clear_driver_log(); // what the start sent is no news to the user
    int status = 0;
    if (interactive) {
        show_banner(lib);
        status = run_interactive(s, pager);
    } else {
        status = run_pipe(s);
    }
    switchsim::shut_down(s);
    return status;
}

} // namespace

// Sanitizer builds: libedit keeps wide copies of history lines (wcsdup) that history_end does
// not release.
extern "C" const char *__lsan_default_suppressions() { return "leak:wcsdup\n"; }

int main(int argc, char **argv)
{
    Options o;
    if (!parse_options(argc, argv, o))
        return 2;
    switchsim::State state;
    std::string error;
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
    if (o.sandbox && !o.inside && !sandboxed && !switchsim::enter_sandbox(argv, state, o.library, &error))
        return fail(error);
    if (sandboxed)
        switchsim::prepare_target();
    return run_switch(o, state, sandboxed);
}
