// Loading libcustom the way the switch's host does.
#include "library.h"

#include <dlfcn.h>

namespace switchsim {

Library::~Library()
{
    // The table pointers handed out point into the loaded library and are invalid once it is
    // unloaded.
    if (handle_ != nullptr)
        dlclose(handle_);
}

bool Library::load(const std::string &path, std::string *error)
{
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        *error = dlerror();
        return false;
    }
    commands_ = static_cast<const cmd_entry_t *>(symbol("cmdCustomSetTbl"));
    global_ = static_cast<const cmd_save_entry_t *>(symbol("cmdCustomSaveTbl"));
    port_ = static_cast<const cmd_save_port_entry_t *>(symbol("cmdCustomSaveIntfPortTbl"));
    line_ = static_cast<const cmd_save_entry_t *>(symbol("cmdCustomSaveLineTbl"));
    if (commands_ == nullptr || global_ == nullptr || port_ == nullptr || line_ == nullptr) {
        *error = path + ": the command and save tables are missing";
        return false;
    }
    return true;
}

void *Library::symbol(const char *name) const
{
    // A null handle may mean RTLD_DEFAULT to dlsym, which would search the whole program.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

} // namespace switchsim
