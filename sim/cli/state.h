// The simulator's state directory, kept outside the sandbox: the configuration store file and
// the directory that backs the sandbox's /mnt (the switch's persistent flash).
#ifndef SWITCHSIM_STATE_H
#define SWITCHSIM_STATE_H

#include <string>

namespace switchsim {

// $XDG_STATE_HOME/switchsim, else ~/.local/state/switchsim.
std::string default_state_dir();

class State {
public:
    // Creates the directory and its flash directory when missing. The directory must lie
    // outside the paths that the sandbox replaces (/tmp, /mnt, /var/run).
    bool open(const std::string &dir, std::string *error);

    const std::string &dir() const { return dir_; }
    std::string store_file() const { return dir_ + "/store"; }
    std::string flash_dir() const { return dir_ + "/flash"; }
    std::string startup_file() const { return dir_ + "/startup-config"; }

    bool has_store() const;
    // The stored configuration into the simulated host's store; false when it cannot be read
    // (the store may then be partly overwritten).
    bool load_store() const;
    bool save_store() const;
    // Removes the store file, the saved configuration and everything in the flash directory.
    bool wipe(std::string *error) const;

private:
    std::string dir_;
};

// True when the path lies in one of the trees that the sandbox replaces.
bool under_target_path(const std::string &absolute);

} // namespace switchsim

#endif
