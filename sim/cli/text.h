// Whole texts: written to and read from file descriptors, split into lines.
#ifndef SWITCHSIM_TEXT_H
#define SWITCHSIM_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace switchsim {

// Writes every byte, going on after a short write or a signal; false on an error (errno).
bool write_all(int fd, std::string_view bytes);

// Appends what the descriptor gives up to its end, or until *bytes holds more than limit
// bytes (the caller refuses such a text); false on a read error (errno).
bool read_up_to(int fd, size_t limit, std::string *bytes);

// The lines of a text without their line feeds; a last line may lack one.
std::vector<std::string> split_lines(std::string_view text);

} // namespace switchsim

#endif
