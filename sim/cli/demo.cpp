// A first look at libcustom as the host loads it: dlopen the library, find its tables,
// run "show banner motd" and write the running configuration.
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "custom/cmd.h"
#include "simhost.h"

namespace {

const cmd_entry_t *find_row(const cmd_entry_t *table, const char *syntax)
{
    for (; table->handler != nullptr; ++table)
        if (strcmp(table->syntax, syntax) == 0)
            return table;
    return nullptr;
}

uint32_t run(const cmd_entry_t *table, const char *syntax, const char *const *words, uint32_t nwords,
             uint32_t argc, char **argv)
{
    const cmd_entry_t *row = find_row(table, syntax);
    if (row == nullptr)
        return 1;
    printf("switch# %s\n", syntax);
    cmd_ctx_t ctx{nwords, words};
    return row->handler(&ctx, nullptr, argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : LIBCUSTOM_PATH;
    simhost::reset();
    void *lib = dlopen(path, RTLD_NOW);
    if (lib == nullptr) {
        fprintf(stderr, "switchsim-demo: %s\n", dlerror());
        return 1;
    }
    auto *table = static_cast<const cmd_entry_t *>(dlsym(lib, "cmdCustomSetTbl"));
    auto *save = static_cast<const cmd_save_entry_t *>(dlsym(lib, "cmdCustomSaveTbl"));
    auto *savePort = static_cast<const cmd_save_port_entry_t *>(dlsym(lib, "cmdCustomSaveIntfPortTbl"));
    if (table == nullptr || save == nullptr || savePort == nullptr) {
        fprintf(stderr, "switchsim-demo: tables missing in %s\n", path);
        return 1;
    }

    const char *setWords[] = {"banner", "motd", "Welcome to the simulated switch"};
    char banner[] = "Welcome to the simulated switch";
    char *setArgs[] = {banner, nullptr};
    run(table, "banner motd WORD", setWords, 3, 1, setArgs);
    const char *showWords[] = {"show", "banner", "motd"};
    run(table, "show banner motd", showWords, 3, 0, nullptr);

    printf("switch# show running-config\n!\n");
    fflush(stdout);
    for (const cmd_save_entry_t *e = save; e->selector != CMD_SAVE_END; ++e)
        e->writer(stdout);
    for (uint32_t p = 0; p < sys_logic_port_num_ret(); ++p) {
        for (const cmd_save_port_entry_t *e = savePort; e->selector != CMD_SAVE_END; ++e)
            e->writer(stdout, p);
    }
    printf("!\n");
    dlclose(lib);
    return 0;
}
