// The simulator's state directory, kept outside the sandbox: the saved configuration
// (startup-config), the directory that backs the sandbox's /mnt (the switch's persistent
// flash), the configuration store file of --keep-store and the lock that keeps a second
// simulator out.
#ifndef SWITCHSIM_STATE_H
#define SWITCHSIM_STATE_H

#include <string>

#include "simhost.h"
#include "statefile.h"

namespace switchsim {

// $XDG_STATE_HOME/switchsim, else ~/.local/state/switchsim.
std::string default_state_dir();

class State {
public:
    // Creates the directory and its flash directory when missing. The directory must lie
    // outside the paths that the sandbox replaces (/tmp, /mnt, /var/run), wherever its
    // symbolic links, "." and ".." lead: checked before anything is made.
    bool open(const std::string &dir, std::string *error);
    // An advisory lock on the directory for as long as this process (or the program it
    // becomes by exec) lives; false, naming the holder's pid, when another simulator has it.
    // Once it is held, the temporaries that a killed write left are removed.
    bool lock(std::string *error);

    const std::string &dir() const { return dir_; }
    std::string store_file() const { return dir_ + "/store"; }
    std::string flash_dir() const { return dir_ + "/flash"; }
    std::string startup_file() const { return dir_ + "/startup-config"; }

    // --keep-store: the store is saved after every command and read back at start.
    void set_keep_store(bool keep) { keepStore_ = keep; }
    bool keeps_store() const { return keepStore_; }

    // Regular files only: a FIFO, device or symbolic link in their place is refused
    // (*error says why) and never opened in a way that blocks.
    Found read_startup_config(std::string *text, std::string *error) const;
    bool write_startup_config(const std::string &text, std::string *error) const;

    bool has_store() const;
    // The store file's intact records into the simulated host's store, the others at
    // factory contents (*what); a damaged file is first kept as store.damaged.N (*copy).
    Found load_store(simhost::StoreRestore *what, std::string *copy, std::string *error) const;
    bool save_store() const;

    // Removes the store file, the saved configuration and everything in the flash directory,
    // never following a symbolic link: a flash that is one is refused and nothing removed.
    bool wipe(std::string *error) const;

private:
    std::string dir_;
    bool keepStore_ = false;
};

// True when the path lies in one of the trees that the sandbox replaces.
bool under_target_path(const std::string &absolute);

} // namespace switchsim

#endif
