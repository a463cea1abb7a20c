// File helpers of the system functions: bounded texts and paths, new and scratch files,
// trees removed without following links.
#ifndef CUSTOM_SAL_FILES_H
#define CUSTOM_SAL_FILES_H

#include <cstddef>
#include <string_view>

namespace custom::files {

// Paths of the switch's own trees; the longest is an image in the firmware store, whose
// parts the name check bounds.
constexpr size_t PATH_LEN = 512;
using Path = char[PATH_LEN];

// snprintf into out; false when the text did not fit (out then holds a cut, unusable text).
bool format(char *out, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// dir + "/" + name into out; false when it did not fit.
bool join(Path out, const char *dir, const char *name);

// s into a field of size bytes, zero-filled, cut so that it always ends in a zero.
void copy_field(char *field, size_t size, std::string_view s);

// prefix + the calling thread's id in decimal into out: the process id in a single-threaded
// process, and in a threaded one a name that no other call running at the same time has.
// False when it did not fit.
bool thread_name(Path out, const char *prefix);

// True when something exists at path (existence only, no access check).
bool exists(const char *path);

// True when path is a directory itself, not a link to one.
bool is_real_dir(const char *path);

// Creates a new file holding exactly text; false when path exists or the text is not all
// written. A link at path is never followed.
bool write_new(const char *path, std::string_view text);

// Creates a scratch file at path for reading and writing: whatever is there is removed first
// (a planted link goes, its target is untouched) and the file is made exclusively, so it is
// never reached through a link. Result: the descriptor, or -1.
int create_scratch(const char *path);

// Removes path and everything below it on its file system; links are removed, never followed.
void remove_tree(const char *path);

} // namespace custom::files

#endif
