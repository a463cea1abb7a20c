// libcustom as the switch's host sees it: loaded with dlopen, its tables and services found
// by name with dlsym.
#ifndef SWITCHSIM_LIBRARY_H
#define SWITCHSIM_LIBRARY_H

#include <string>

#include "custom/cmd.h"

namespace switchsim {

class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // False with a reason when the file cannot be loaded or lacks one of the four tables.
    bool load(const std::string &path, std::string *error);

    const cmd_entry_t *commands() const { return commands_; }
    const cmd_save_entry_t *global_writers() const { return global_; }
    const cmd_save_port_entry_t *port_writers() const { return port_; }
    const cmd_save_entry_t *line_writers() const { return line_; }

    // An exported function by name, null when this build of the library lacks it.
    template <typename Fn> Fn function(const char *name) const { return reinterpret_cast<Fn>(symbol(name)); }
    void *symbol(const char *name) const;

private:
    void *handle_ = nullptr;
    const cmd_entry_t *commands_ = nullptr;
    const cmd_save_entry_t *global_ = nullptr;
    const cmd_save_port_entry_t *port_ = nullptr;
    const cmd_save_entry_t *line_ = nullptr;
};

} // namespace switchsim

#endif
