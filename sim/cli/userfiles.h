// The user's files, named as typed on the machine where switchsim was started: a relative
// name from the directory it was started in, an absolute one from the machine's root, also
// inside the sandbox, whose /tmp, /mnt and /var/run are the switch's own. The two
// directories are held open across the start of the sandbox.
#ifndef SWITCHSIM_USERFILES_H
#define SWITCHSIM_USERFILES_H

#include <string>
#include <sys/stat.h>

namespace switchsim::userfiles {

// Before entering the sandbox: the directories as an option for the process inside
// ("--caller-dirs CWD,ROOT", the two descriptors kept open over exec).
bool hand_over(std::string *option, std::string *error);
// Inside: the descriptors of that option; without it, this process's own directories.
bool take_over(const std::string &option, std::string *error);

// The whole file, at most kMaxSize bytes; false with the reason.
constexpr size_t kMaxSize = 1 << 20;
bool read(const std::string &name, std::string *text, std::string *error);
// Opens the file for reading without waiting (a FIFO does not block); -1 with the reason.
int open_to_read(const std::string &name, std::string *error);
// The directory that holds the named file, open for reading, and the file's name in it; -1
// with the reason.
int open_parent(const std::string &name, std::string *leaf, std::string *error);
// From now on read() and open_to_read() refuse this file: the transcript being recorded,
// which replaces it at the end of the session.
void refuse_reads_of(const struct stat &file);

} // namespace switchsim::userfiles

#endif
