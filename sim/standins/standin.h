// Shared plumbing of the stand-in firmware programs: sandbox guard, event log,
// settings, daemon start-up and signal waits.
//
// Everything lives under /var/run/simtools/ inside the sandbox: <tool>.log holds one
// event per line, <tool>.<setting> holds a setting a test wrote (see README.md).
#ifndef STANDIN_H
#define STANDIN_H

#include <csignal>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace standin {

inline constexpr const char *kStateDir = "/var/run/simtools";

// Stops the program unless it runs inside sandbox-run: the stand-ins write the
// switch's paths and must never do so on the bare machine. Then logs "inherited": what the
// program got from whoever started it, before it changes any of it.
void begin(const char *tool);

// Appends one line "<pid> <kind> "<field>"..." to the tool's log with a single write.
void log_event(const char *tool, const char *kind, std::initializer_list<std::string_view> fields);
// Logs "argv" with every argument as received, and "cwd".
void log_start(const char *tool, int argc, char **argv);

// Settings: the content of /var/run/simtools/<tool>.<name>.
bool setting(const char *tool, const char *name, std::string *value);
long setting_number(const char *tool, const char *name, long fallback);

bool read_file(const std::string &path, std::string *text);
bool write_file(const std::string &path, std::string_view text);
// A file that holds this process's pid on one line (a pid file, ac's ready mark).
bool write_pid_file(const std::string &path);
// Removes the file when it still names this process, not one started after it.
void remove_own_pid_file(const std::string &path);

// Forks into the background. The child detaches (new session, stdio on /dev/null),
// runs started() and only then lets the foreground process exit with status 0, so
// that whoever started the daemon finds its pid file in place.
void daemonise(const std::function<void()> &started);

// Blocks every catchable signal so that wait_signal() receives them in order.
void block_signals();
// Waits up to timeout_ms (negative: forever); returns the signal or 0 on timeout.
int wait_signal(long timeout_ms);
std::string signal_name(int sig);

// Daemon body shared by the waiting stand-ins: records each signal; SIGTERM and SIGINT
// end the process after removing pid_file (when it still names this process).
[[noreturn]] void serve_until_terminated(const char *tool, const std::string &pid_file);

} // namespace standin

#endif
