// Files of the state directory, which outlive the simulator: opened only as regular files
// (never through a symbolic link, never waiting for a FIFO's other end), replaced whole
// through a fresh temporary beside them, and the temporaries of a killed write removed.
#ifndef SWITCHSIM_STATEFILE_H
#define SWITCHSIM_STATEFILE_H

#include <string>
#include <string_view>

namespace switchsim {

// What opening or reading a file of the state directory found.
enum class Found { File, Missing, Refused };

// Opens path with flags (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT) if it is a regular file
// or, with O_CREAT, none yet: anything else (a link, a FIFO, a device, a directory) is
// refused without being opened. -1 with *found Missing or Refused (*error says why).
int open_regular(const std::string &path, int flags, Found *found, std::string *error);

// At most limit + 1 bytes of the regular file at path (the caller refuses a longer one).
Found read_regular(const std::string &path, size_t limit, std::string *bytes, std::string *error);

// dir/name replaced whole by the bytes: written to a fresh temporary dir/.name.XXXXXX (made
// with O_EXCL), synced, renamed over the old file, the directory synced. A symbolic link at
// dir/name is replaced, not written through. False when any step failed (*error says which):
// the old file is then still there, or the new one could not be made durable.
bool write_atomically(const std::string &dir, const std::string &name, std::string_view bytes,
                      std::string *error);

// Removes the temporaries of write_atomically for dir/name that a killed write left. Only
// for the one process that may write the directory (the holder of its lock).
void remove_temporaries(const std::string &dir, const std::string &name);

} // namespace switchsim

#endif
