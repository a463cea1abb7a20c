// The switch's start and end: factory defaults, the saved configuration, unsaved changes.
#include "boot.h"

#include <cstdio>
#include <cstring>

#include "custom/host.h"
#include "simhost.h"

namespace switchsim {
namespace {

// In the order the host calls them on a factory store.
constexpr const char *kFactoryHooks[] = {"cfg_custom_init", "fds_custom_default_init"};

// Joins the records as "3 (name), 7 (name)": the separator is added only once the list holds
// something, so an empty input gives an empty string.
std::string record_list(const std::vector<uint32_t> &ids)
{
    std::string list;
    for (uint32_t id : ids)
        list += (list.empty() ? "" : ", ") + std::to_string(id) + " (" + simhost::store_record_name(id) + ")";
    return list;
}

void report_damage(const State &state, const simhost::StoreRestore &what, const std::string &copy)
{
    std::string text = state.store_file() + " is damaged, kept as " + copy;
    // The two clauses are independent: a single damaged store may have some records reset and
    // others left out, and then both are named.
    if (!what.reset.empty())
        text += "; reset to factory contents: record " + record_list(what.reset);
    if (!what.dropped.empty())
        text += "; left out: record " + record_list(what.dropped);
    // Damage can lie outside the records, so the message says explicitly that none was lost.
    if (what.reset.empty() && what.dropped.empty())
        text += "; every record was intact";
    fprintf(stderr, "switchsim: %s\n", text.c_str());
}

// --keep-store: the records as the last command left them, replayed so that the devices
// follow them again.
Start boot_from_store(Session &s, const State &state, std::string *error)
{
    simhost::StoreRestore what;
    std::string copy;
    Found found = state.load_store(&what, &copy, error);
    if (found == Found::Refused)
        return Start::Stopped;
    // No store file yet is a normal first start: the factory defaults that boot() has just applied
    // stand.
    if (found == Found::Missing)
        return Start::Up;
    if (what.damaged) {
        // Reported before the rewrite, so the user learns where the damaged copy is even if saving
        // then fails.
        report_damage(state, what, copy);
        // Writes the repaired records back at once; otherwise the damaged contents would still be
        // in place at the next start.
        if (!state.save_store()) {
            *error = "cannot rewrite " + state.store_file();
            return Start::Stopped;
        }
    }
    // The records are the store's whatever the replay makes of them: said, not failed.
    if (!s.apply_stored_config())
        fprintf(stderr, "switchsim: the stored configuration did not apply cleanly\n");
    return Start::Up;
}

Start boot_from_startup_config(Session &s, const State &state, std::string *error)
{
    std::string text;
    Found found = state.read_startup_config(&text, error);
    if (found == Found::Refused)
        return Start::Stopped;
    // A failing line does not stop the switch: it comes up, and the distinct result lets the exit
    // status tell of it later.
    if (found == Found::File)
        return s.apply_config(text, "switchsim: " + state.startup_file(), stderr) ? Start::Up
                                                                                 : Start::UpWithFailedLines;
    // Reached only without a startup configuration. A store left in the state directory is not
    // used in this mode, so the user is told why its settings do not appear.
    if (state.has_store())
        fprintf(stderr,
                "switchsim: %s is not read: the switch starts from %s, which \"write memory\" writes "
                "(--keep-store starts from the store)\n",
                state.store_file().c_str(), state.startup_file().c_str());
    return Start::Up;
}

} // namespace

void factory_defaults(const Library &library)
{
    for (const char *name : kFactoryHooks) {
        auto hook = library.function<uint32_t (*)()>(name);
        // A hook the library does not export is skipped; one that fails is reported, and the loop
        // still goes on to the next.
        if (hook == nullptr)
            continue;
        if (uint32_t rc = hook(); rc != 0)
            fprintf(stderr, "switchsim: %s: %s\n", name, sys_errStr_ret(rc));
    }
}

Start boot(Session &s, const State &state, std::string *error)
{
    // Must come first: the saved configuration is applied on top of the defaults, and running the
    // hooks later could overwrite it.
    factory_defaults(s.library());
    Start start = state.keeps_store() ? boot_from_store(s, state, error) : boot_from_startup_config(s, state, error);
    // Taken after the configuration is in, so that what the start itself applied does not count as
    // an unsaved change.
    take_as_saved(s);
    return start;
}

void take_as_saved(Session &s)
{
    std::string text;
    uint32_t code = 0;
    // The code is not looked at: whatever text was produced becomes the baseline that later
    // changes are measured against.
    s.running_config(text, &code);
    s.set_saved_config(text);
}

void shut_down(const Session &s)
{
    // Nothing to warn of without a state directory, with --keep-store, where the store carries the
    // records to the next start, or when nothing differs from the baseline.
    if (s.state() == nullptr || s.state()->keeps_store() || !s.unsaved_changes())
        return;
    fprintf(stderr, "switchsim: the running configuration has changes that were not saved with \"write "
                    "memory\"; they are lost\n");
}

} // namespace switchsim
