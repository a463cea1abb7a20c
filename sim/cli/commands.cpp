// The simulator's own commands for modes, the running configuration and saving it.
#include <cstdio>
#include <cstdlib>

#include "board.h"
#include "custom/host.h"
#include "help.h"
#include "session.h"
#include "simhost.h"
#include "userfiles.h"

namespace switchsim {
namespace {

// Registered twice in kModeCommands, as "configure" and "configure terminal", because a line
// matches only a command with exactly as many tokens as it has words.
bool configure(const Call &c)
{
    c.session.enter(kConfig);
    return true;
}

// "interface ge1-4,ge7": the ports of the list become the selection of interface mode.
bool interface(const Call &c)
{
    custom_lpm_t mask{};
    // The list is parsed into a local mask, so a refused list leaves both the current selection
    // and the mode as they were.
    if (!simhost::parse_portlist(c.args[0], mask))
        return c.session.fail("Invalid port list \"%s\": use port names such as ge1, ge1-4 or ge1,ge3,xe1.",
                              c.args[0].c_str());
    // A list can parse and still name no port. The mask spans several 32-bit words, so all of them
    // are tested before interface mode is entered with nothing selected.
    bool any = false;
    for (uint32_t w : mask.bits)
        any = any || w != 0;
    if (!any)
        return c.session.fail("No port selected.");
    // The selection is set before the mode changes, so the session enters interface mode with the
    // new ports already in place. Typing the command again inside interface mode replaces them.
    simhost::select_mask(mask);
    c.session.enter(kInterface);
    return true;
}

// Goes up one level for each call: interface to config, config to exec, and from exec out of the
// session. Both "exit" and the hidden "quit" end here, so "quit" in interface mode does not end
// the session.
bool exit_mode(const Call &c)
{
    switch (c.session.node()) {
    case kInterface:
        c.session.enter(kConfig);
        break;
    case kConfig:
        c.session.enter(kExec);
        break;
    default:
        c.session.quit();
    }
    return true;
}

// Goes straight to exec mode from config or interface mode, where exit_mode would need two calls
// from interface mode.
bool end(const Call &c)
{
    c.session.enter(kExec);
    return true;
}

// "do" alone; "do LINE" never reaches a handler (the session runs LINE in exec mode).
bool do_alone(const Call &c)
{
    return c.session.fail("Incomplete command.");
}

// Also serves "write terminal". The text is shown even when it is incomplete, and the error
// follows it, so the user still sees the part that could be collected.
bool show_running_config(const Call &c)
{
    std::string text;
    uint32_t code = 0;
    bool ok = c.session.running_config(text, &code);
    c.session.pager().write(text);
    return ok || c.session.fail("Running configuration incomplete: %s", sys_errStr_ret(code));
}

// The running configuration as STATE/startup-config, which the next start applies.
bool write_memory(const Call &c)
{
    // The session may run without a state directory; the null test must come before any use of
    // state.
    const State *state = c.session.state();
    if (state == nullptr)
        return c.session.fail("No state directory.");
    std::string text;
    uint32_t code = 0;
    // Unlike show_running_config, a partial text is refused here, before the startup file is
    // touched; otherwise the next start would apply a configuration with settings missing.
    if (!c.session.running_config(text, &code))
        return c.session.fail("Running configuration incomplete: %s", sys_errStr_ret(code));
    std::string error;
    if (!state->write_startup_config(text, &error))
        return c.session.fail("Cannot write %s.", error.c_str());
    // Told to the session only after the file is written, so a failed write does not make it take
    // unsaved text for the saved configuration.
    c.session.set_saved_config(text);
    printf("Building configuration...\n[OK]\n");
    return true;
}

// STATE/startup-config, read as at start; false (after saying why) when there is none.
bool read_startup(const Call &c, std::string *text)
{
    const State *state = c.session.state();
    if (state == nullptr)
        return c.session.fail("No state directory.");
    std::string error;
    // There are three outcomes: Missing gets a hint how to create the file, File succeeds, and any
    // other result reports the reason in error.
    Found found = state->read_startup_config(text, &error);
    if (found == Found::Missing)
        return c.session.fail("No startup configuration: none was written (write memory).");
    return found == Found::File || c.session.fail("%s.", error.c_str());
}

// Shows the file as it was saved, which may differ from what show_running_config prints after
// later changes.
bool show_startup_config(const Call &c)
{
    std::string text;
    if (!read_startup(c, &text))
        return false;
    c.session.pager().write(text);
    return true;
}

// "copy FILE running-config": the file as the user named it on the machine.
bool copy_file(const Call &c)
{
    // Only variable tokens of the syntax become arguments, so args[0] is the FILE word although it
    // is the second word typed. The same name is handed to apply_config along with the text.
    std::string text;
    std::string error;
    if (!userfiles::read(c.args[0], &text, &error))
        return c.session.fail("Cannot read %s.", error.c_str());
    return c.session.apply_config(text, c.args[0], stdout);
}

// The && keeps an unread configuration from being applied; read_startup has by then told the user
// why.
bool copy_startup(const Call &c)
{
    std::string text;
    return read_startup(c, &text) && c.session.apply_config(text, "startup-config", stdout);
}

// The engine has checked the range of the number.
int small_number(const std::string &word) { return static_cast<int>(strtol(word.c_str(), nullptr, 10)); }

// "terminal length N" (0: no paging) and "terminal width N" for this session.
bool terminal_length(const Call &c)
{
    // The syntax limits the number to 0-512, so the conversion to int cannot overflow. 0 is passed
    // on as it is and means no paging.
    c.session.pager().set_length(small_number(c.args[0]));
    return true;
}

// Passes -1 because 0 is already taken: "terminal length 0" turns paging off, while this command
// goes back to the terminal's own length.
bool terminal_no_length(const Call &c)
{
    c.session.pager().set_length(-1);
    return true;
}

bool terminal_width(const Call &c)
{
    c.session.pager().set_width(small_number(c.args[0]));
    return true;
}

// Width needs no separate marker: 0 already means the terminal's own width, so this does the same
// as "terminal width 0".
bool terminal_no_width(const Call &c)
{
    c.session.pager().set_width(0);
    return true;
}

bool show_history(const Call &c)
{
    for (const std::string &line : c.session.history().lines())
        c.session.print("  %s\n", line.c_str());
    return true;
}

// Each row gives the modes as a bit mask, the attribute, the handler, the syntax and the help. The
// help needs one line for each token, in order: "copy FILE running-config" has three tokens and so
// three lines. A line left out would shift the later texts onto the wrong words. Short forms such
// as "write" need rows of their own beside "write memory".
constexpr Command kModeCommands[] = {
    {kExec, CMD_ATTR_LISTED, configure,
     "configure",
     CONFIGURE_STR},
    {kExec, CMD_ATTR_LISTED, configure,
     "configure terminal",
     CONFIGURE_STR
     "Configure from the terminal\n"},
    {kConfig | kInterface, CMD_ATTR_LISTED, interface,
     "interface PORTS",
     "Select ports to configure\n"
     PORTS_STR},
    {kAnyNode, CMD_ATTR_LISTED, exit_mode,
     "exit",
     "Leave the mode (in exec mode: end the session)\n"},
    {kAnyNode, CMD_ATTR_HIDDEN, exit_mode,
     "quit",
     "Leave the mode\n"},
    {kConfig | kInterface, CMD_ATTR_LISTED, do_alone,
     "do",
     "Run an exec-mode command, for example do show poe\n"},
    {kConfig | kInterface, CMD_ATTR_LISTED, end,
     "end",
     "Return to exec mode\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_running_config,
     "show running-config",
     SHOW_STR
     "Current operating configuration\n"},
    {kExec, CMD_ATTR_LISTED, write_memory,
     "write",
     WRITE_STR},
    {kExec, CMD_ATTR_LISTED, write_memory,
     "write memory",
     WRITE_STR
     "To the state directory (startup-config)\n"},
    {kExec, CMD_ATTR_LISTED, show_running_config,
     "write terminal",
     WRITE_STR
     "To the terminal\n"},
    {kExec, CMD_ATTR_LISTED, show_startup_config,
     "show startup-config",
     SHOW_STR
     "The configuration that the switch starts with (written by write memory)\n"},
    {kExec, CMD_ATTR_LISTED, write_memory,
     "copy running-config startup-config",
     COPY_STR
     "The running configuration\n"
     "To the startup configuration: the same as write memory\n"},
    {kExec, CMD_ATTR_LISTED, copy_startup,
     "copy startup-config running-config",
     COPY_STR
     "The startup configuration\n"
     INTO_RUNNING_CONFIG_STR},
    {kExec, CMD_ATTR_LISTED, copy_file,
     "copy FILE running-config",
     COPY_STR
     "A saved configuration on this machine, relative to the directory switchsim started in\n"
     INTO_RUNNING_CONFIG_STR},
    {kExec, CMD_ATTR_LISTED, terminal_length,
     "terminal length <0-512>",
     TERMINAL_STR
     "Lines on a screen, for the --More-- pager\n"
     "Number of lines; 0: no paging\n"},
    {kExec, CMD_ATTR_LISTED, terminal_no_length,
     "terminal no length",
     TERMINAL_STR
     NO_STR
     "Lines on a screen: the terminal's own again\n"},
    {kExec, CMD_ATTR_LISTED, terminal_width,
     "terminal width <0-512>",
     TERMINAL_STR
     "Characters on a line, for counting wrapped lines\n"
     "Number of characters; 0: the terminal's own\n"},
    {kExec, CMD_ATTR_LISTED, terminal_no_width,
     "terminal no width",
     TERMINAL_STR
     NO_STR
     "Characters on a line: the terminal's own again\n"},
    {kExec, CMD_ATTR_LISTED, show_history,
     "show history",
     SHOW_STR
     "The lines entered in this session and the ones before\n"},
};

// The example feature and the class 1 tolerance: the library exports their handlers and
// writers but names them in no table, so the host chooses their rows.
constexpr HostRow kHostRows[] = {
    {kConfig, CMD_ATTR_LISTED, "cmd_custom_enableExample_set",
     "custom",
     CUSTOM_GLOBAL_STR},
    {kConfig, CMD_ATTR_LISTED, "cmd_custom_enableExample_set",
     "no custom",
     NO_STR
     CUSTOM_GLOBAL_STR},
    {kInterface, CMD_ATTR_LISTED, "cmd_custom_portEnableExample_set",
     "custom",
     CUSTOM_PORT_STR},
    {kInterface, CMD_ATTR_LISTED, "cmd_custom_portEnableExample_set",
     "no custom",
     NO_STR
     CUSTOM_PORT_STR},
    {kExec, CMD_ATTR_LISTED, "cmd_custom_enableExample_show",
     "show custom",
     SHOW_STR
     CUSTOM_SHOW_STR},
    {kExec, CMD_ATTR_LISTED, "cmd_custom_portEnableExample_show",
     "show custom interface PORTS",
     SHOW_STR
     CUSTOM_SHOW_STR
     "The flags of ports\n"
     PORTS_STR},
    {kConfig, CMD_ATTR_LISTED, "cmd_custom_poe_class1_tolerance_set",
     "poe class1-tolerance <0-255>",
     "Power Over Ethernet Configuration\n"
     "Class 1 tolerance of the PoE controller (not kept in the configuration)\n"
     "Tolerance value\n"},
};

// Writers are given by name, like the handlers in kHostRows. Global and port writers stay in
// separate lists because they are handed out by separate functions.
constexpr const char *kHostGlobalWriters[] = {"cmd_custom_enableExample_save"};
constexpr const char *kHostPortWriters[] = {"cmd_custom_portEnableExample_save"};

} // namespace

// The spans point at constant arrays that last as long as the program, so a caller may keep them
// without copying the rows.
std::span<const Command> mode_commands() { return kModeCommands; }
std::span<const HostRow> host_rows() { return kHostRows; }
std::span<const char *const> host_global_writers() { return kHostGlobalWriters; }
std::span<const char *const> host_port_writers() { return kHostPortWriters; }

} // namespace switchsim
