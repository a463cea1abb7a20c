// Running other programs: fixed lines through the system shell, argument lists without
// one, pid files, per-process scratch names and the process-list test of the daemon code.
#ifndef CUSTOM_SAL_SHELL_H
#define CUSTOM_SAL_SHELL_H

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace custom::shell {

// Fixed texts packed into one constant, each ended by '\0', the list by an empty text:
//   constexpr char kLines[] = "first\0" "second\0";
// Unlike an array of pointers it needs no relocation when the library is loaded.
class TextList {
public:
    struct End {};
    struct Iterator {
        const char *text;
        const char *operator*() const { return text; }
        Iterator &operator++()
        {
            text += strlen(text) + 1;
            return *this;
        }
        bool operator!=(End) const { return *text != '\0'; }
    };
    constexpr TextList(const char *texts) : first_(texts) {}
    Iterator begin() const { return {first_}; }
    End end() const { return {}; }

private:
    const char *first_;
};

// Every program starts the same way: the program is found before the fork, and the child
// does only async-signal-safe work before exec. It starts with no signal blocked or ignored
// and with the caller's descriptors 0 to 2 only (after the redirections asked for).

// False when the host ignores SIGCHLD (SIG_IGN or SA_NOCLDWAIT): the library then could not
// learn how its programs end, and starts none (custom/host.h).
bool children_waitable();

// Runs a fixed command line with /bin/sh -c, as system() does, and waits for it. Result: the
// shell's exit status, or -1 when it could not be started or did not exit.
int run(const char *line);

// Runs each line of a list in order, as run() does; their results are not looked at.
void run_all(TextList lines);

// Where run_args sends a standard stream: an open descriptor, or one of these.
constexpr int KEEP = -1;    // the caller's own
constexpr int DISCARD = -2; // /dev/null

// Runs argv[0] (looked up on PATH) with the null-terminated argument list argv and no shell,
// and waits for it; its standard output goes to out, its standard error to err. Result: the
// exit status, or -1 when it could not be started or did not exit.
int run_args(const char *const argv[], int out = KEEP, int err = KEEP);

// Runs argv as run_args does with its standard output going to a scratch file made fresh at
// scratch (see files::create_scratch), and hands that file back for reading from its start.
// Null when the file cannot be made. *status, when given, gets the tool's result.
FILE *run_to_scratch(const char *const argv[], const char *scratch, int *status, int err = KEEP);

// Closes a file of run_to_scratch and removes it.
void close_scratch(FILE *f, const char *scratch);

// Starts argv[0] with the argument list argv and no shell, in the background. The program
// runs as a grandchild that the system's init inherits, so the caller is left no zombie.
// Result: 0 once the program was started, -1 when it could not be.
int start_args(const char *const argv[]);

// The process a pid file names by its leading decimal number, when that process started
// before the file was last written; -1 when the file is missing, names no single process,
// or names one that started later (its number was handed out again).
int pid_file_process(const char *path);

// Writes prefix followed by the calling process's id in decimal into buf.
// False when it did not fit (buf then holds a cut, unusable name).
bool pid_name(char *buf, size_t size, const char *prefix);

// Writes the process list ("ps > scratch") into prefix + process id, scans it in pieces of at
// most 255 characters and removes it. True when a piece contains text and, with skip set,
// does not contain skip. A list that cannot be written or read gives false.
bool ps_has(const char *scratch_prefix, const char *text, const char *skip);

} // namespace custom::shell

#endif
