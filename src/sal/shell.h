// Running other programs: fixed lines through the system shell, argument lists without
// one, per-process scratch names and the process-list test of the daemon code.
#ifndef CUSTOM_SAL_SHELL_H
#define CUSTOM_SAL_SHELL_H

#include <cstddef>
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

// Runs a fixed command line through the system shell; its exit status is not looked at.
void run(const char *line);

// Runs each line of a list in order, as run() does.
void run_all(TextList lines);

// Runs argv[0] (looked up on PATH) with the null-terminated argument list argv and no shell,
// and waits for it. With out_path set, its standard output goes to that file (created or
// truncated). Result: the exit status, or -1 when it could not be started or did not exit.
int run_args(const char *const argv[], const char *out_path);

// As run_args, with standard output going to the open descriptor out_fd and standard error
// to err_fd, or left as it is when err_fd is negative.
int run_args_fd(const char *const argv[], int out_fd, int err_fd);

// Creates a scratch file at path for reading and writing: whatever is there is removed first
// (a planted link goes, its target is untouched) and the file is made exclusively, so it is
// never reached through a link. Result: the descriptor, or -1.
int create_scratch(const char *path);

// Starts argv[0] with the argument list argv and no shell, in the background. The program
// runs as a grandchild that the system's init inherits, so the caller is left no zombie.
// Result: 0 once the program was started, -1 when it could not be.
int start_args(const char *const argv[]);

// True when something exists at path (existence only, no access check).
bool exists(const char *path);

// Writes prefix followed by the calling process's id in decimal into buf.
// False when it did not fit (buf then holds a cut, unusable name).
bool pid_name(char *buf, size_t size, const char *prefix);

// Writes the process list ("ps > scratch") into prefix + process id, scans it in pieces of at
// most 255 characters and removes it. True when a piece contains text and, with skip set,
// does not contain skip. A list that cannot be written or read gives false.
bool ps_has(const char *scratch_prefix, const char *text, const char *skip);

} // namespace custom::shell

#endif
