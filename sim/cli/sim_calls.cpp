// "sim call ...": the direct calls of exported services that the host would make. Each
// prints the result code and what changed; a service that this build of the library lacks is
// reported as not available.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "board.h"
#include "custom/sal.h"
#include "help.h"
#include "mcast.h"
#include "pkt_to_cpu.h"
#include "signals.h"
#include "sim_util.h"
#include "snmp.h"
#include "text.h"
#include "userfiles.h"

namespace switchsim::sim {
namespace {

// ---- direct service calls: versions ----

bool call_version_cmp(const Call &c)
{
    // Nothing ties the signature written here to the name in the string, so it has to agree with
    // the library's own function. A null call means that the library lacks the service, and the
    // handler then answers false before using it.
    auto svc = service<uint32_t (*)(const char *, const char *, uint32_t, int32_t *)>(c, "sal_sys_version_cmp");
    if (svc.call == nullptr)
        return false;
    // Set beforehand so that a success that wrote nothing shows 2147483647 and not an
    // uninitialized number.
    int32_t order = 0x7fffffff;
    // Two rows share this handler: "sim call version-compare A B" has 5 words, and the sixth can
    // only be "capver".
    uint32_t capverOnly = c.words.size() > 5 ? 1 : 0;
    uint32_t rc = svc.call(c.args[0].c_str(), c.args[1].c_str(), capverOnly, &order);
    result(c, svc.name, rc);
    if (rc == 0)
        c.session.print("order: %" PRId32 "\n", order);
    else
        c.session.print("order: untouched\n");
    return true;
}

bool call_capver(const Call &c)
{
    auto svc = service<uint32_t (*)(const char *, const char *, uint32_t *)>(c, "sal_sys_capver_cmpat");
    if (svc.call == nullptr)
        return false;
    // Only 0 counts as compatible, so with this starting value a success that wrote nothing reads
    // as incompatible.
    uint32_t verdict = 0xffffffffu;
    uint32_t rc = svc.call(c.args[0].c_str(), c.args[1].c_str(), &verdict);
    result(c, svc.name, rc);
    if (rc == 0)
        c.session.print("verdict: %" PRIu32 " (%s)\n", verdict, verdict == 0 ? "compatible" : "incompatible");
    else
        c.session.print("verdict: untouched\n");
    return true;
}

bool call_filter_ver(const Call &c)
{
    auto svc = service<uint32_t (*)(const char *, char *)>(c, "sal_filter_ver_get");
    if (svc.call == nullptr)
        return false;
    // The service is given no buffer size, so its input is bounded here: 255 characters and a
    // terminator are just the 256 bytes of out.
    if (c.args[0].size() > 255)
        return c.session.fail("Version text longer than 255 characters.");
    // The text is printed whatever the result code, so it starts zeroed: a buffer that the service
    // left alone shows as "".
    char out[256] = {};
    result(c, svc.name, svc.call(c.args[0].c_str(), out));
    c.session.print("shown: \"%s\"\n", out);
    return true;
}

// ---- locks ----

struct Lock {
    // The word typed in the command, then the names of the services that check, take and give back
    // that lock.
    const char *word;
    const char *check;
    const char *take;
    const char *give;
};

constexpr Lock kLocks[] = {
    {"traceroute", "sal_sys_tracerouteLock_check", "sal_sys_tracerouteLock_take", "sal_sys_tracerouteLock_give"},
    {"migration", "sal_sys_migrationLock_check", "sal_sys_migrationLock_take", "sal_sys_migrationLock_give"},
    {"apmanager", "sal_sys_apManagerLock_check", "sal_sys_apManagerLock_take", "sal_sys_apManagerLock_give"},
};

bool call_lock(const Call &c)
{
    // A lock added to the command's syntax needs a row in kLocks as well: a word without one falls
    // back to this first row.
    const Lock *lock = &kLocks[0];
    for (const Lock &l : kLocks)
        if (c.args[0] == l.word)
            lock = &l;
    const std::string &op = c.args[1];
    // The three operations differ in their first letter, so that letter decides, and anything but
    // 'c' or 't' means give. A further operation would need a letter of its own and a case here.
    const char *name = op[0] == 'c' ? lock->check : op[0] == 't' ? lock->take : lock->give;
    auto svc = service<uint32_t (*)()>(c, name);
    if (svc.call == nullptr)
        return false;
    // A check returns an answer and not an error code: non-zero means held. That is why it goes to
    // answer(), while take and give go to result().
    if (op[0] == 'c')
        answer(c, svc.name, svc.call());
    else
        result(c, svc.name, svc.call());
    // The state is read back after each operation, so a take that was refused still shows who is
    // right. The plain lookup is enough, since a missing check service costs only this one line.
    auto check = c.session.library().function<uint32_t (*)()>(lock->check);
    if (check != nullptr)
        c.session.print("%s lock: %s\n", lock->word, check() != 0 ? "held" : "free");
    return true;
}

// ---- identity, trap, multicast ----

bool call_mac_check(const Call &c)
{
    auto svc = service<uint32_t (*)(const char *)>(c, "sal_sys_mac_check");
    if (svc.call == nullptr)
        return false;
    // The service gets a pointer and no length, so the length is limited before the call.
    if (c.args[0].size() > 127)
        return c.session.fail("MAC text longer than 127 characters.");
    uint32_t rc = svc.call(c.args[0].c_str());
    // The return value is a verdict here: CUSTOM_E_FAIL says that the address is the switch's own,
    // 0 that it is not, and any other value that no check was made. The cast brings the constant
    // to the unsigned type of the return value.
    answer(c, svc.name, rc);
    c.session.print("%s\n", rc == static_cast<uint32_t>(CUSTOM_E_FAIL) ? "in the switch's own address block"
                            : rc == 0                                ? "not the switch's own address"
                                                                     : "not checked");
    return true;
}

bool call_engine_id(const Call &c)
{
    auto svc = service<uint32_t (*)(char *)>(c, "sal_snmp_kvdefaultEngineId_get");
    if (svc.call == nullptr)
        return false;
    // No size goes to the service, so its text has to fit in 63 characters and a terminator.
    char id[64] = {};
    uint32_t rc = svc.call(id);
    result(c, svc.name, rc);
    if (rc == 0)
        c.session.print("engine id: %s\n", id);
    return true;
}

bool call_stp_trap(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t, int32_t)>(c, "sal_custom_snmp_stpTopChg_trap");
    uint32_t lport = 0;
    // The order matters: the port text is looked at only once the service is known to exist, and a
    // port that is refused ends the command before anything is called.
    if (svc.call == nullptr || !port_of(c, c.args[0], &lport))
        return false;
    simhost::clear_snmp_traps(); // the record then holds this call's traps only
    result(c, svc.name, svc.call(lport, static_cast<int32_t>(number(c.args[1]))));
    const auto &traps = simhost::snmp_traps();
    // The traps are listed whatever the result code says, which shows whether a call that failed
    // sent one all the same.
    if (traps.empty())
        c.session.print("no trap sent\n");
    for (const simhost::SnmpTrap &t : traps)
        c.session.print("trap sent: \"%s\"\n", t.text.c_str());
    return true;
}

bool call_mcast_default(const Call &c)
{
    // Anything but "igmp" is taken as MLD, as the syntax offers no third word.
    const char *name = c.args[0] == "igmp" ? "sal_custom_igmp_set_to_default" : "sal_custom_mld_set_to_default";
    auto svc = service<uint32_t (*)(uint32_t)>(c, name);
    if (svc.call == nullptr)
        return false;
    result(c, svc.name, svc.call(number(c.args[1])));
    // Shown after a failure too, so that settings changed before the service gave up can be seen.
    show_mcast_vlan(c, number(c.args[1]), ip_type(c.args[0]));
    return true;
}

// ---- example feature ----

bool call_example_defaults(const Call &c)
{
    auto svc = service<uint32_t (*)()>(c, "fds_custom_default_init");
    // The short circuit matters: svc.call is null when the service is missing and must not be
    // called then.
    return svc.call != nullptr && result(c, svc.name, svc.call());
}

bool call_example_port_restore(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t)>(c, "fds_custom_port_restore");
    uint32_t lport = 0;
    if (svc.call == nullptr || !port_of(c, c.args[0], &lport))
        return false;
    return result(c, svc.name, svc.call(lport));
}

// ---- access-point controller ----

bool call_apc_install(const Call &c)
{
    // The first letter is enough to tell the two words apart: "agent" installs wtp, "controller"
    // installs ac.
    const char *name = c.args[0][0] == 'a' ? "sal_apc_wtp_init" : "sal_apc_ac_init";
    auto svc = service<uint32_t (*)()>(c, name);
    return svc.call != nullptr && result(c, svc.name, svc.call());
}

// Both lookups may give null and are then passed over without a message, so this can follow any
// role command whichever of the two services the library has. The role and the daemon are asked
// for separately, because a role that is set does not prove that its daemon runs.
void show_role(const Call &c)
{
    auto get = c.session.library().function<uint32_t (*)(uint32_t *)>("sal_apc_enable_get");
    auto wtp = c.session.library().function<uint32_t (*)()>("_sal_wtp_is_running");
    uint32_t role = 0;
    // Any role other than APC_ROLE_CONTROLLER is shown as agent, and a read that fails prints no
    // role at all.
    if (get != nullptr && get(&role) == 0)
        c.session.print("role: %s\n", role == APC_ROLE_CONTROLLER ? "controller" : "agent");
    if (wtp != nullptr)
        c.session.print("agent daemon: %s\n", wtp() != 0 ? "running" : "not running");
}

bool call_apc_role_set(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t)>(c, "sal_apc_enable_set");
    if (svc.call == nullptr)
        return false;
    result(c, svc.name, svc.call(c.args[0][0] == 'c' ? APC_ROLE_CONTROLLER : APC_ROLE_AGENT));
    // Reads the role back from the library, so the lines show the state reached and not the one
    // asked for.
    show_role(c);
    return true;
}

bool call_apc_role_get(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t *)>(c, "sal_apc_enable_get");
    if (svc.call == nullptr)
        return false;
    uint32_t role = 0;
    // This call is made for its result code only; show_role() asks again for the value that it
    // prints.
    result(c, svc.name, svc.call(&role));
    show_role(c);
    return true;
}

bool call_apc_pkt_to_cpu(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t)>(c, "sal_apc_enable_pkt_to_cpu_set");
    if (svc.call == nullptr)
        return false;
    result(c, svc.name, svc.call(c.args[0] == "on" ? 1 : 0));
    // Taken from the simulated host and not from the typed word, so it shows what the call really
    // changed.
    c.session.print("packet-to-CPU switch: %s\n", simhost::pkt_to_cpu() != 0 ? "on" : "off");
    return true;
}

bool call_switch_upgrade(const Call &c)
{
    auto svc = service<uint32_t (*)()>(c, "sal_switch_upg_get");
    if (svc.call == nullptr)
        return false;
    uint32_t rc = svc.call();
    // The value is itself the answer, with any non-zero number meaning an upgrade, so it is
    // printed directly and not as a result code.
    c.session.print("%s: %" PRIu32 " (%s)\n", svc.name, rc, rc != 0 ? "upgrade under way" : "no upgrade");
    return true;
}

void show_fw_info(const Call &c, const sal_apc_ap_fw_info_t &i)
{
    // The name, time and digest are printed with their array size as the precision, so a field
    // that fills its array without a terminator ends where it should. The five parts have no such
    // limit and must end in a NUL.
    c.session.print("  %s  %s  %s  %s  %s  file \"%.*s\"  size %" PRId32 "  time \"%.*s\"  md5 %.*s\n",
                    i.part1, i.part2, i.part3, i.part4, i.part5, static_cast<int>(sizeof i.file_name), i.file_name,
                    i.size, static_cast<int>(sizeof i.time_text), i.time_text, static_cast<int>(sizeof i.md5), i.md5);
}

// Shared by two checks: the size known before the copy and the bytes counted during it.
constexpr char kTooLarge[] = "is larger than the room left in /tmp";

// Why the open source cannot be the upload (null: it can), and the room it must fit in.
const char *upload_refusal(int in, uint64_t *room)
{
    struct stat st;
    struct statvfs tmp;
    // Asks about the open descriptor and not the name, so the checks hold for the very file that
    // is read afterwards.
    if (fstat(in, &st) != 0)
        return "cannot be read";
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    // Room that cannot be found out counts as none. *room stays unset then, and the caller uses it
    // only after a null answer.
    if (statvfs("/tmp", &tmp) != 0)
        return kTooLarge;
    *room = static_cast<uint64_t>(tmp.f_bavail) * tmp.f_frsize;
    // The room is the blocks open to unprivileged users times the fragment size: 1000 blocks of
    // 4096 bytes make 4096000 bytes. A file of exactly that size is still accepted.
    return static_cast<uint64_t>(st.st_size) > *room ? kTooLarge : nullptr;
}

// Failed is the one outcome whose message is built from errno; TooLarge has a fixed text, and
// Interrupted prints nothing here.
enum class Copied { Whole, TooLarge, Interrupted, Failed };

// Copies in to out, at most room bytes; Ctrl-C stops it.
Copied copy_within(int in, int out, uint64_t room)
{
    char buf[65536];
    uint64_t copied = 0;
    for (;;) {
        // Asked before each block of at most 65536 bytes, so a key pressed during a long copy
        // takes effect at the next block.
        if (signals::interrupted())
            return Copied::Interrupted;
        ssize_t n = read(in, buf, sizeof buf);
        if (n <= 0)
            return n == 0 ? Copied::Whole : Copied::Failed;
        copied += static_cast<uint64_t>(n);
        // Tested before the write, so the block that would exceed the room is never written: with
        // a room of 100000, the second full block brings the count to 131072 and the copy stops
        // with 65536 bytes written.
        if (copied > room)
            return Copied::TooLarge;
        if (!write_all(out, std::string_view(buf, static_cast<size_t>(n))))
            return Copied::Failed;
    }
}

// The user's file as the upload: a regular file that fits in the sandbox's /tmp, copied
// there (the store consumes its upload). It is read within that room whatever its size says
// (a file in /proc has size 0). False, with nothing left behind, when it cannot be.
bool copy_upload(const Call &c, const char *upload)
{
    const char *src = c.args[0].c_str();
    std::string error;
    int in = userfiles::open_to_read(c.args[0], &error); // named as on the machine
    if (in < 0)
        return c.session.fail("Cannot read %s.", error.c_str());
    uint64_t room = 0;
    if (const char *refused = upload_refusal(in, &room)) {
        close(in);
        return c.session.fail("%s %s.", src, refused);
    }
    int out = open(upload, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed open takes the same way out as a failed copy, with its cause still in errno.
    Copied copied = out >= 0 ? copy_within(in, out, room) : Copied::Failed;
    // close() can be the first call to report a failed write, so the copy is whole only once it
    // succeeds. An outcome that was bad already is kept, because it names the first cause.
    if (out >= 0 && close(out) != 0 && copied == Copied::Whole)
        copied = Copied::Failed;
    // Kept now, because the close() and unlink() that follow may overwrite errno before the
    // message is built.
    int saved = errno;
    close(in);
    if (copied == Copied::Whole)
        return true;
    unlink(upload);
    if (copied == Copied::TooLarge)
        return c.session.fail("%s %s.", src, kTooLarge);
    if (copied == Copied::Interrupted) // the session says so
        return false;
    return c.session.fail("Cannot copy %s to %s: %s.", src, upload, strerror(saved));
}

// Runs fn with standard error caught, and gives the first line it received: the store says
// why an upload failed there, after the messages of the tools it ran.
std::string first_error_line(const std::function<void()> &fn)
{
    // Text buffered earlier has to reach the real standard error, not the caught file.
    fflush(stderr);
    FILE *caught = tmpfile();
    int saved = caught != nullptr ? dup(STDERR_FILENO) : -1;
    // Without a temporary file or a spare descriptor fn still runs, with its messages going where
    // they always go. The empty text then means that no reason was caught.
    if (saved < 0) {
        if (caught != nullptr)
            fclose(caught);
        fn();
        return {};
    }
    // Swaps the descriptor and not just the stream, so the programs that fn starts inherit the
    // caught file as well.
    dup2(fileno(caught), STDERR_FILENO);
    fn();
    // What fn left in the stream's buffer must be in the file before the descriptor points back to
    // the old place.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    char line[512] = "";
    // The writes went through a duplicate that shares the file's offset, so reading has to go back
    // to the start. Only the first line is wanted, cut at 511 characters.
    rewind(caught);
    if (fgets(line, sizeof line, caught) == nullptr)
        line[0] = '\0';
    fclose(caught);
    std::string s = line;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    // rfind() with position 0 matches at the very start only, and 6 is the length of "apfw: ":
    // "apfw: disk full" becomes "disk full", while any other line stays whole.
    return s.rfind("apfw: ", 0) == 0 ? s.substr(6) : s;
}

bool call_apfw_upload(const Call &c)
{
    auto svc = service<uint32_t (*)(const char *, const char *, sal_apc_ap_fw_info_t *)>(c, "sal_apc_ap_fw_save");
    if (svc.call == nullptr)
        return false;
    char upload[64];
    // The process id keeps the uploads of two running simulators apart. The prefix has 22
    // characters, so the number and the terminator fit easily in 64 bytes.
    snprintf(upload, sizeof upload, "/tmp/switchsim-upload.%d", static_cast<int>(getpid()));
    if (!copy_upload(c, upload))
        return false;
    sal_apc_ap_fw_info_t info{};
    uint32_t rc = 0;
    // rc and info are captured by reference, which is how the service's code and data get out
    // although first_error_line() returns only text.
    std::string why = first_error_line([&] { rc = svc.call(upload, c.args[1].c_str(), &info); });
    unlink(upload); // consumed by the store; gone in any case
    result(c, svc.name, rc);
    if (rc == 0)
        show_fw_info(c, info);
    else
        c.session.print("why: %s\n", why.empty() ? "not given" : why.c_str());
    return true;
}

bool call_apfw_list(const Call &c)
{
    auto svc = service<uint32_t (*)(sal_apc_ap_fw_info_t **, uint32_t *)>(c, "sal_apc_ap_fw_info_get");
    if (svc.call == nullptr)
        return false;
    // The service allocates the list and this handler releases it with free(), so the memory must
    // come from malloc(). A list that stays null is fine for both the loop and free().
    sal_apc_ap_fw_info_t *list = nullptr;
    uint32_t count = 0;
    result(c, svc.name, svc.call(&list, &count));
    c.session.print("%" PRIu32 " image(s)\n", count);
    for (uint32_t i = 0; list != nullptr && i < count; ++i)
        show_fw_info(c, list[i]);
    free(list);
    return true;
}

bool call_apfw_upgrades(const Call &c)
{
    auto svc = service<uint32_t (*)()>(c, "sal_apc_ap_upg_num_get");
    if (svc.call == nullptr)
        return false;
    // The service returns a count, which has to be printed as it is: treated as a result code, 2
    // access points would look like an error.
    c.session.print("%s: %" PRIu32 " access point(s) upgrading\n", svc.name, svc.call());
    return true;
}

// The certificate services answer 1 for success: "name: 1"; false (the line fails) otherwise.
bool cert_result(const Call &c, const char *name, uint32_t rc)
{
    c.session.print("%s: %" PRIu32 "\n", name, rc);
    // Needed because the certificate handlers answer true in either case; this mark is what makes
    // the line fail.
    if (rc != 1)
        c.session.service_failed();
    return rc == 1;
}

bool call_cert_days(const Call &c)
{
    auto svc = service<uint32_t (*)(int32_t *, uint32_t *)>(c, "sal_apc_GetCertValidDays");
    if (svc.call == nullptr)
        return false;
    int32_t days = 0;
    uint32_t invalid = 0;
    // The second value is a flag of the opposite sense: 0 means valid now. Both values are printed
    // only after a 1, so the zeros set above never pass for a real answer.
    if (cert_result(c, svc.name, svc.call(&days, &invalid)))
        c.session.print("days: %" PRId32 ", %s\n", days, invalid == 0 ? "valid now" : "not valid now");
    return true;
}

bool call_cert_dates(const Call &c)
{
    auto svc = service<uint32_t (*)(char *, char *)>(c, "sal_apc_ParseCertExpire");
    if (svc.call == nullptr)
        return false;
    // The service is given no sizes, so each of its two lines has to fit in 127 characters and a
    // terminator.
    char notBefore[128] = {};
    char notAfter[128] = {};
    if (cert_result(c, svc.name, svc.call(notBefore, notAfter)))
        c.session.print("%s\n%s\n", notBefore, notAfter);
    return true;
}

bool call_restore_defaults(const Call &c)
{
    auto svc = service<uint32_t (*)()>(c, "sal_korvo_restore_defaults");
    if (svc.call == nullptr)
        return false;
    result(c, svc.name, svc.call());
    // Shown whatever the code says, so that an effect of the reset on the role or the daemon can
    // be seen.
    show_role(c);
    return true;
}

bool call_compact_time(const Call &c)
{
    auto svc = service<uint32_t (*)(char *)>(c, "sal_korvo_curtimestr_get");
    if (svc.call == nullptr)
        return false;
    // Filled by the service without knowing its size: the text may have 159 characters at most,
    // and it is printed only on success.
    char out[160] = {};
    uint32_t rc = svc.call(out);
    result(c, svc.name, rc);
    if (rc == 0)
        c.session.print("time: %s\n", out);
    return true;
}

bool call_log(const Call &c)
{
    auto svc = service<uint32_t (*)(int32_t, const char *, int32_t, const char *, ...)>(c, "sal_apc_log_msg");
    if (svc.call == nullptr)
        return false;
    // The syntax limits both numbers to 2147483647, the largest int32_t, so the casts keep their
    // values.
    int32_t a = static_cast<int32_t>(number(c.args[0]));
    int32_t b = static_cast<int32_t>(number(c.args[2]));
    // The typed message is the argument of a fixed "%s" and never the format itself, so a percent
    // sign in it asks for no further argument.
    return result(c, svc.name, svc.call(a, c.args[1].c_str(), b, "%s", c.args[3].c_str()));
}

// ---- board controls without a command ----

bool call_system_led_set(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t)>(c, "sal_swctrl_system_led_mode_set");
    if (svc.call == nullptr)
        return false;
    result(c, svc.name, svc.call(number(c.args[0])));
    // Read from the simulated board, so it shows whether the mode got through the library to the
    // driver.
    c.session.print("system LED mode: %" PRIu32 "\n", simhost::board().sysLedMode);
    return true;
}

bool call_system_led_get(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t *)>(c, "sal_swctrl_system_led_mode_get");
    if (svc.call == nullptr)
        return false;
    uint32_t mode = 0;
    // Asks the library, where the set command looks at the board, so the two commands together
    // cover both directions.
    uint32_t rc = svc.call(&mode);
    result(c, svc.name, rc);
    if (rc == 0)
        c.session.print("system LED mode: %" PRIu32 "\n", mode);
    return true;
}

bool call_smi_write(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t, uint32_t, uint32_t)>(c, "sal_smi_write_set");
    if (svc.call == nullptr)
        return false;
    uint32_t s1 = number(c.args[0]);
    // The typed order is selector, data word, selector, so the second selector is argument 2; the
    // service takes the three in that same order.
    uint32_t s2 = number(c.args[2]);
    result(c, svc.name, svc.call(s1, number(c.args[1]), s2));
    // The register is read back with the same two selectors and padded to eight digits: 255 shows
    // as 0x000000FF.
    c.session.print("SMI register %" PRIu32 "/%" PRIu32 ": 0x%08" PRIX32 "\n", s1, s2, simhost::smi_register(s1, s2));
    return true;
}

bool call_smi_read(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t, uint32_t *, uint32_t)>(c, "sal_smi_write_get");
    if (svc.call == nullptr)
        return false;
    uint32_t data = 0;
    // No data word is typed for a read, so the second selector is argument 1 here, while the
    // service still has the data in the middle.
    uint32_t rc = svc.call(number(c.args[0]), &data, number(c.args[1]));
    result(c, svc.name, rc);
    if (rc == 0)
        c.session.print("data: 0x%08" PRIX32 "\n", data);
    return true;
}

bool call_cpu_rate_limit(const Call &c)
{
    auto svc = service<uint32_t (*)(uint32_t)>(c, "sal_cpu_rateLimit_set");
    if (svc.call == nullptr)
        return false;
    result(c, svc.name, svc.call(number(c.args[0])));
    // The board's value after the call, not the typed number, so a rate that never arrived can be
    // noticed.
    c.session.print("CPU rate limit: %" PRIu32 "\n", simhost::board().cpuRateLimit);
    return true;
}

// Handlers index their arguments by the variable parts of the syntax, fixed words not counted: in
// the lock row argument 0 is the lock and argument 1 the operation. Changing a syntax therefore
// means checking its handler. The help lines follow the syntax in order, with one for each
// alternative, as the three locks and three operations show. Rows with kTouchesTargetPaths are
// refused by the session's dispatch outside the sandbox, so a new row whose service uses the
// switch's files needs that bit.
constexpr Command kCallCommands[] = {
    {kAnyNode, CMD_ATTR_LISTED, call_system_led_set,
     "sim call system-led <0-4294967295>",
     SIM_STR
     SIM_CALL_STR
     SYSTEM_LED_STR
     "Mode, as the driver knows it\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_system_led_get,
     "sim call system-led",
     SIM_STR
     SIM_CALL_STR
     SYSTEM_LED_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_smi_write,
     "sim call smi write <0-4294967295> <0-4294967295> <0-4294967295>",
     SIM_STR
     SIM_CALL_STR
     SMI_STR
     "Write a data word (sal_smi_write_set)\n"
     SELECTOR1_STR
     "Data word\n"
     SELECTOR2_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_smi_read,
     "sim call smi read <0-4294967295> <0-4294967295>",
     SIM_STR
     SIM_CALL_STR
     SMI_STR
     "Read a data word (sal_smi_write_get)\n"
     SELECTOR1_STR
     SELECTOR2_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_cpu_rate_limit,
     "sim call cpu-rate-limit <0-4294967295>",
     SIM_STR
     SIM_CALL_STR
     "CPU rate limit (sal_cpu_rateLimit_set)\n"
     "Rate, in the driver's unit\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_version_cmp,
     "sim call version-compare WORD WORD",
     SIM_STR
     SIM_CALL_STR
     VERSION_CMP_STR
     VERSION1_STR
     VERSION2_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_version_cmp,
     "sim call version-compare WORD WORD capver",
     SIM_STR
     SIM_CALL_STR
     VERSION_CMP_STR
     VERSION1_STR
     VERSION2_STR
     "Compare the capver only\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_capver,
     "sim call capver-compatible WORD WORD",
     SIM_STR
     SIM_CALL_STR
     "Whether two versions are compatible (sal_sys_capver_cmpat)\n"
     VERSION1_STR
     VERSION2_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_filter_ver,
     "sim call filter-version WORD",
     SIM_STR
     SIM_CALL_STR
     "The shown form of a version text (sal_filter_ver_get)\n"
     "Version text\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_lock,
     "sim call lock (traceroute|migration|apmanager) (check|take|give)",
     SIM_STR
     SIM_CALL_STR
     "Process lock files\n"
     "Traceroute lock\n"
     "Migration lock\n"
     "Access-point manager lock\n"
     "Whether the lock is held\n"
     "Take the lock\n"
     "Give the lock back\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_mac_check,
     "sim call mac-check WORD",
     SIM_STR
     SIM_CALL_STR
     "Whether a MAC address is one of the switch's own (sal_sys_mac_check)\n"
     "MAC address text\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_engine_id,
     "sim call engine-id",
     SIM_STR
     SIM_CALL_STR
     "Default SNMP engine identifier (sal_snmp_kvdefaultEngineId_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_stp_trap,
     "sim call stp-trap PORT <0-3>",
     SIM_STR
     SIM_CALL_STR
     "Spanning-tree topology-change trap (sal_custom_snmp_stpTopChg_trap)\n"
     PORT_STR
     "Spanning-tree state: 0 disabled, 1 blocking, 2 learning, 3 forwarding\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_mcast_default,
     "sim call mcast-default (igmp|mld) <1-4094>",
     SIM_STR
     SIM_CALL_STR
     "Multicast snooping defaults of a VLAN\n"
     "IGMP (sal_custom_igmp_set_to_default)\n"
     "MLD (sal_custom_mld_set_to_default)\n"
     VLAN_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_example_defaults,
     "sim call example-defaults",
     SIM_STR
     SIM_CALL_STR
     "Factory defaults of the example feature (fds_custom_default_init)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_example_port_restore,
     "sim call example-port-restore PORT",
     SIM_STR
     SIM_CALL_STR
     "Factory default of one port's example flag (fds_custom_port_restore)\n"
     PORT_STR},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apc_install,
     "sim call apc install (agent|controller)",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     "Install a daemon with its certificates\n"
     "The agent daemon wtp (sal_apc_wtp_init)\n"
     "The controller daemon ac (sal_apc_ac_init)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apc_role_set,
     "sim call apc role (controller|agent)",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     APC_ROLE_STR
     "Controller: ac runs\n"
     "Agent: wtp runs\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apc_role_get,
     "sim call apc role",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     APC_ROLE_STR},
    {kAnyNode, CMD_ATTR_LISTED, call_apc_pkt_to_cpu,
     "sim call apc pkt-to-cpu (on|off)",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     "Packets of the services to the CPU (sal_apc_enable_pkt_to_cpu_set)\n"
     "On\n"
     "Off\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_switch_upgrade,
     "sim call apc switch-upgrade",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     "Whether a switch firmware upgrade is under way (sal_switch_upg_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apfw_upload,
     "sim call apfw upload FILE WORD",
     SIM_STR
     SIM_CALL_STR
     APFW_STR
     "Store an uploaded image (sal_apc_ap_fw_save); the file itself is left alone\n"
     "Image file on this machine: a regular file that fits in the sandbox's /tmp\n"
     "File name to store it under\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apfw_list,
     "sim call apfw list",
     SIM_STR
     SIM_CALL_STR
     APFW_STR
     "The stored images (sal_apc_ap_fw_info_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apfw_upgrades,
     "sim call apfw upgrades",
     SIM_STR
     SIM_CALL_STR
     APFW_STR
     "How many access points are upgrading (sal_apc_ap_upg_num_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_cert_days,
     "sim call cert valid-days",
     SIM_STR
     SIM_CALL_STR
     CERT_STR
     "Days of validity left (sal_apc_GetCertValidDays)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_cert_dates,
     "sim call cert dates",
     SIM_STR
     SIM_CALL_STR
     CERT_STR
     "Validity start and end lines (sal_apc_ParseCertExpire)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_restore_defaults,
     "sim call apc restore-defaults",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     "Controller data and log settings to factory state (sal_korvo_restore_defaults)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_compact_time,
     "sim call apc time",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     "Compact date and time (sal_korvo_curtimestr_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_log,
     "sim call apc log <0-2147483647> WORD <0-2147483647> WORD",
     SIM_STR
     SIM_CALL_STR
     APC_STR
     "Add a log entry through AddKorvoLog (sal_apc_log_msg)\n"
     "First number\n"
     "Text\n"
     "Second number\n"
     "Message\n"},
};

} // namespace
} // namespace switchsim::sim

namespace switchsim {

// The session keeps pointers to these rows after building its entries, which works because the
// table has static storage and outlives it.
std::span<const Command> sim_call_commands() { return sim::kCallCommands; }

} // namespace switchsim
