// Running configuration: the library's writers first, then those of the rows the host adds.
#include "runconfig.h"

#include <cstdio>
#include <cstdlib>

#include "custom/host.h"
#include "session.h"
#include "simhost.h"

namespace switchsim {
namespace {

// Runs the writers in table order, then the host's, and returns the first nonzero result at once,
// so later writers add nothing after a failure.
uint32_t write_global(const Library &lib, FILE *out)
{
    for (const cmd_save_entry_t *e = lib.global_writers(); e->selector != CMD_SAVE_END; ++e)
        if (uint32_t rc = e->writer(out); rc != 0)
            return rc;
    // A name the library lookup gives nullptr for is skipped and does not count as a failure.
    for (const char *name : host_global_writers())
        if (auto writer = lib.function<cmd_save_fn>(name); writer != nullptr)
            if (uint32_t rc = writer(out); rc != 0)
                return rc;
    return 0;
}

uint32_t write_port(const Library &lib, FILE *out, uint32_t lport)
{
    // The entry with CMD_SAVE_END only marks the end of the table; its writer is not called.
    for (const cmd_save_port_entry_t *e = lib.port_writers(); e->selector != CMD_SAVE_END; ++e)
        if (uint32_t rc = e->writer(out, lport); rc != 0)
            return rc;
    for (const char *name : host_port_writers())
        if (auto writer = lib.function<cmd_save_port_fn>(name); writer != nullptr)
            if (uint32_t rc = writer(out, lport); rc != 0)
                return rc;
    return 0;
}

uint32_t write_lines(const Library &lib, FILE *out)
{
    for (const cmd_save_entry_t *e = lib.line_writers(); e->selector != CMD_SAVE_END; ++e)
        if (uint32_t rc = e->writer(out); rc != 0)
            return rc;
    return 0;
}

struct Section {
    // Text written before a failure is kept here too, along with the nonzero rc.
    std::string lines;
    bool written = false;   // a writer set g_cmdIsDiff
    uint32_t rc = 0;
};

// One section's writers into a memory stream; g_cmdIsDiff is cleared first, as the host does.
template <typename Write> Section capture(Write write)
{
    Section s;
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    if (f == nullptr) {
        s.rc = simhost::E_GENERIC;
        return s;
    }
    g_cmdIsDiff = 0;
    s.rc = write(f);
    // The stream must be closed before buf and len are used: fclose flushes and sets their final
    // values. The buffer then belongs to the caller, hence the free.
    fclose(f);
    s.lines.assign(buf, len);
    free(buf);
    s.written = g_cmdIsDiff != 0;
    return s;
}

// Stores the result on success too, so *code is 0 after a complete run.
bool failed(const Section &s, uint32_t *code)
{
    *code = s.rc;
    return s.rc != 0;
}

} // namespace

bool write_running_config(const Library &lib, std::string *text, uint32_t *code)
{
    Section global = capture([&](FILE *f) { return write_global(lib, f); });
    *text = "!\n" + global.lines + "!\n";
    if (failed(global, code))
        return false;
    // Ports count from 0: with 3 ports, p runs 0, 1, 2.
    for (uint32_t p = 0; p < sys_logic_port_num_ret(); ++p) {
        Section port = capture([&](FILE *f) { return write_port(lib, f, p); });
        // Text is appended before the failure check, so a failing port's partial lines stay in
        // *text if its flag was set.
        if (port.written)
            *text += "interface " + simhost::port_name(p) + "\n" + port.lines + "!\n";
        if (failed(port, code))
            return false;
    }
    Section lines = capture([&](FILE *f) { return write_lines(lib, f); });
    if (lines.written)
        *text += "line console\n" + lines.lines + "!\n";
    if (failed(lines, code))
        return false;
    *text += "end\n";
    return true;
}

} // namespace switchsim
