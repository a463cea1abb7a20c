// "sim ..." commands: what no command row reaches. They drive the simulated devices (reset
// button, firmware partitions) and make the direct calls of exported services that the host
// would make, printing the result code and what changed. A service that this build of the
// library lacks is reported as not available.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "board.h"
#include "log_services.h"
#include "mcast.h"
#include "pkt_to_cpu.h"
#include "snmp.h"
#include "poe_controller.h"
#include "custom/host.h"
#include "custom/sal.h"
#include "demo.h"
#include "session.h"
#include "simhost.h"

namespace switchsim {
namespace {

// ---- helpers ----

uint32_t number(const std::string &word) { return static_cast<uint32_t>(strtoul(word.c_str(), nullptr, 10)); }

// The service by name, or null after telling the user that it is not available.
template <typename Fn> Fn service(const Call &c, const char *name)
{
    // The type argument at the call site is the signature the export gets called through. The
    // lookup passes the name alone at run time, so name and signature must be kept in step by
    // hand; a mismatch would compile and then call the function with the wrong arguments.
    Fn fn = c.session.library().function<Fn>(name);
    // The message goes out here, so a caller that gets null just returns false without printing
    // anything more. Code that can do without an export asks the library directly instead, as
    // show_role and the last step of call_lock do.
    if (fn == nullptr)
        c.session.fail("%s is not available in this build of libcustom.", name);
    return fn;
}

// "name: result 0 (Success)"; true for result 0.
bool result(const Call &c, const char *name, uint32_t rc)
{
    // Result codes travel as unsigned numbers, so this one is matched after the same cast and
    // written as -1; through PRIu32 a negative code would come out as a number above two billion.
    if (rc == static_cast<uint32_t>(CUSTOM_E_FAIL))
        c.session.print("%s: result -1 (%s)\n", name, sys_errStr_ret(rc));
    else
        c.session.print("%s: result %" PRIu32 " (%s)\n", name, rc, sys_errStr_ret(rc));
    // The return value does not depend on rc: a service that answered with an error still counts
    // as a command that ran, and the printed line carries the outcome.
    return true;
}

// Resolves a port name into *lport. On an unknown name the value of fail becomes the result, so
// callers can chain this with || and leave at the first bad argument after one message.
bool port_of(const Call &c, const std::string &name, uint32_t *lport)
{
    return simhost::port_from_name(name, lport) || c.session.fail("Unknown port \"%s\".", name.c_str());
}

// ---- PoE controller ----

namespace poe = simhost::poe;

// The position in the list is the status number that poe::Port carries, so entries cannot be
// reordered, and a new status belongs at its own index.
constexpr const char *kPoeStatus[] = {"Disabled", "Searching", "Delivering", "Test Mode",
                                      "Fault", "Others Fault", "Requesting Power", "Applying"};

// Eight texts cover status 0 to 7; a status of 8 or more yields "?" instead of reading past the
// array.
const char *poe_status(uint8_t s) { return s < std::size(kPoeStatus) ? kPoeStatus[s] : "?"; }

// A draw in watts: a decimal number such as 4 or 6.5.
bool draw_of(const Call &c, const std::string &word, double *watts)
{
    // strtod leaves end at the first character it did not use, which is how bad input is told
    // apart from a real zero.
    char *end = nullptr;
    *watts = strtod(word.c_str(), &end);
    // Two conditions are needed: "abc" or an empty word leaves end at the start, and "6.5W" leaves
    // it at the W. "6.5" passes with end on the terminator. The range is not looked at here, so
    // "-1" passes too and is left to poe::attach and poe::set_draw.
    return (end != word.c_str() && *end == '\0') || c.session.fail("Invalid draw \"%s\": watts, such as 6.5.", word.c_str());
}

// Adds the PoE limit to port_of. The port handlers call this before poe::attach, poe::detach or
// poe::set_draw, so those receive a port number below poe::kPorts.
bool poe_port_of(const Call &c, const std::string &name, uint32_t *lport)
{
    if (!port_of(c, name, lport))
        return false;
    // PoE ports are the lowest logical ports, 0 to kPorts - 1, so one comparison settles it.
    // *lport is already written when this fails, and callers must not use it then.
    return *lport < poe::kPorts || c.session.fail("%s has no PoE.", name.c_str());
}

// Prints one table row. The attach, detach and draw handlers end with it, so the user sees the
// state the controller model holds after the change and not an echo of what was typed.
void show_poe_port(const Call &c, uint32_t lport)
{
    // Takes a copy of the port's state, so all columns of the row come from the same moment.
    poe::Port p = poe::port(lport);
    c.session.print("%-6s %-16s %-7s", simhost::port_name(lport).c_str(), poe_status(p.status),
                    p.attached ? "yes" : "no");
    // The units differ: allocated and power are kept in tenths of a watt and divided here, so 65
    // prints as 6.5 W, while pdWatts is already in watts. Without a device the row ends after
    // "no".
    if (p.attached)
        c.session.print(" class %u  draw %5.1f W  allocated %5.1f W  power %5.1f W", p.pdClass, p.pdWatts,
                        p.allocated / 10.0, p.power / 10.0);
    c.session.print("\n");
}

// args holds the variable parts of the template, not its fixed words. For "sim poe attach ge1
// class 3 draw 6.5" they are "ge1", "3" and "6.5", which is why the draw is args[2].
bool poe_attach(const Call &c)
{
    uint32_t lport = 0;
    double watts = 0;
    // Both arguments are parsed before the controller is touched, and || stops at the first bad
    // one, so a typing error changes nothing and prints one message.
    if (!poe_port_of(c, c.args[0], &lport) || !draw_of(c, c.args[2], &watts))
        return false;
    // The narrowing cast relies on the range <0-4> in the command template. The limits of the draw
    // are enforced by poe::attach, whose refusal is reported as a draw out of range.
    if (!poe::attach(lport, static_cast<uint8_t>(number(c.args[1])), watts))
        return c.session.fail("Cannot attach: the draw must lie between 0 and 100 W.");
    show_poe_port(c, lport);
    return true;
}

// Counterpart of poe_attach. The row printed at the end shows the port without its device, hence
// without class and watt figures.
bool poe_detach(const Call &c)
{
    uint32_t lport = 0;
    if (!poe_port_of(c, c.args[0], &lport))
        return false;
    // A false answer means that no device was there to pull, so a second detach of the same port
    // ends in this message.
    if (!poe::detach(lport))
        return c.session.fail("Nothing is attached to %s.", c.args[0].c_str());
    show_poe_port(c, lport);
    return true;
}

// Changes the consumption of a device that is already attached; its class stays as poe_attach set
// it.
bool poe_draw(const Call &c)
{
    uint32_t lport = 0;
    double watts = 0;
    if (!poe_port_of(c, c.args[0], &lport) || !draw_of(c, c.args[1], &watts))
        return false;
    // One false answer covers two causes, an empty port and a draw out of range, so the message
    // has to name both.
    if (!poe::set_draw(lport, watts))
        return c.session.fail("Cannot change the draw: no device on %s, or outside 0 to 100 W.", c.args[0].c_str());
    show_poe_port(c, lport);
    return true;
}

// The source number is handed over before anything is printed, so the budget line appears only for
// a source that the controller accepted.
bool poe_source(const Call &c)
{
    if (!poe::set_active_source(static_cast<uint8_t>(number(c.args[0]))))
        return c.session.fail("No such power source.");
    // The budget is looked up for the number just activated and comes in tenths of a watt: 3700
    // prints as 370.0 W.
    c.session.print("Active power source %s, budget %.1f W\n", c.args[0].c_str(),
                    poe::source_budget(static_cast<uint8_t>(number(c.args[0]))) / 10.0);
    return true;
}

// Prints totals first and then the ports worth a look. The watt figures in poe::System are tenths,
// like those of a port, and are divided by 10.0 so that the fraction is kept.
bool show_poe_controller(const Call &c)
{
    poe::System s = poe::system();
    c.session.print("PoE controller: %s, source %u, budget %.1f W (aux %.1f W), allocated %.1f W, "
                    "consumed %.1f W, %u ports delivering, class 1 tolerance %u\n",
                    s.globalEnable != 0 ? "enabled" : "disabled", s.source, s.budget / 10.0, s.aux / 10.0,
                    s.allocated / 10.0, s.consumed / 10.0, s.delivering, s.class1Tolerance);
    // The heading is spaced for the field widths 6 and 16 in show_poe_port; changing one means
    // changing the other.
    c.session.print("Port   Status           Device\n");
    // Both limits are needed: kPorts is what the controller model covers, port_count what the
    // simulated switch has, and the smaller one ends the loop.
    for (uint32_t p = 0; p < poe::kPorts && p < simhost::port_count(); ++p) {
        // An empty port that is merely searching is the idle case and is left out. A disabled or
        // faulty port is listed even without a device, because its status differs from Searching.
        poe::Port port = poe::port(p);
        if (port.attached || port.status != poe::Searching)
            show_poe_port(c, p);
    }
    return true;
}

// ---- reset button and partitions ----

bool button(const Call &c)
{
    // The first letter is enough, since the template allows press and release and nothing else. A
    // further choice beginning with p would need a full comparison.
    bool press = c.args[0][0] == 'p';
    // The pin is active low: level 0 means pressed and level 1 released. show_board reads the same
    // level back.
    simhost::set_reset_button_level(press ? 0 : 1);
    c.session.print("Reset button %s: pin level %s\n", press ? "pressed" : "released", press ? "low" : "high");
    return true;
}

bool show_board(const Call &c)
{
    // A reference to the live board state, not a copy, so the command shows what the services and
    // the other sim commands have set so far.
    const simhost::Board &b = simhost::board();
    c.session.print("System LED mode       : %" PRIu32 "\n"
                    "System LED test mode  : %" PRIu32 "\n"
                    "Port LED mode         : %" PRIu32 "\n"
                    "Reset button function : %s\n"
                    "Reset button pin      : %s\n"
                    "CPU rate limit        : %" PRIu32 "\n"
                    "Example global flag   : %" PRIu32 "\n",
                    b.sysLedMode, b.sysLedTestMode, b.portLedMode, b.rstBtnFunc != 0 ? "on" : "off",
                    b.rstBtnLevel != 0 ? "high (released)" : "low (pressed)", b.cpuRateLimit, b.exampleGlobal);
    // Written as a loop over a key list so that another key is one more string. A key without a
    // value prints as "-" instead of ending the command.
    for (const char *key : {"ethaddr"})
        c.session.print("Board info %-10s : %s\n", key, simhost::board_info(key).value_or("-").c_str());
    // System information comes from a lookup of its own, separate from the board information
    // above, so a key belongs in the list of the store that holds it.
    for (const char *key : {"sn"})
        c.session.print("System info %-9s : %s\n", key, simhost::system_info(key).value_or("-").c_str());
    return true;
}

// Also the closing step of partition_field and partition_select, so a change to one partition is
// shown next to the other partition and the selection.
bool show_partitions(const Call &c)
{
    c.session.print("Selected partition: %" PRIu32 "\n", simhost::selected_partition());
    // Two partitions, numbered 0 and 1, matching the range <0-1> in the command templates.
    for (uint32_t n = 0; n < 2; ++n) {
        const simhost::ImageHeader &h = simhost::partition(n);
        c.session.print("Partition %" PRIu32 ": version \"%s\", size %" PRIu32 ", created %" PRId32 "\n", n,
                        h.version.c_str(), h.size, h.created);
    }
    return true;
}

// "sim partition N version|size|created VALUE": one header field of a partition.
bool partition_field(const Call &c)
{
    uint32_t n = number(c.args[0]);
    // Works on a copy of the whole header, because set_partition takes a complete one. Starting
    // from the stored header keeps the two fields that are not being changed.
    simhost::ImageHeader h = simhost::partition(n);
    // The field name is a fixed word of the template and so is not in args. In "sim partition 1
    // size 4096" the words count from sim as 0, which puts "size" at index 3, while args holds "1"
    // and "4096".
    const std::string &field = c.words[3];
    const std::string &value = c.args[1];
    // Three template rows share this handler, and their field words version, size and created
    // differ in the first letter; whatever is neither v nor s is taken as created.
    if (field[0] == 'v') {
        h.version = value;
    } else if (field[0] == 's') {
        h.size = number(value);
    } else {
        // The creation time is signed, unlike the size. The template ends its range at 2147483647,
        // the largest value that fits into int32_t.
        h.created = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    }
    // Nothing is stored before this call, so the partition changes in one step.
    simhost::set_partition(n, h);
    return show_partitions(c);
}

// Makes reading a partition's header fail, or work again, without editing the header: the version,
// size and creation time set by partition_field are not touched here.
bool partition_readable(const Call &c)
{
    uint32_t n = number(c.args[0]);
    bool readable = c.args[1][0] == 'r';
    // Code 0 stands for no failure and so clears an earlier one; otherwise E_IMAGE_HEADER is
    // registered as the error for this partition.
    simhost::fail_partition(n, readable ? 0u : static_cast<uint32_t>(simhost::E_IMAGE_HEADER));
    c.session.print("Partition %" PRIu32 " header: %s\n", n, readable ? "readable" : "unreadable");
    return true;
}

// Changes the selection alone; the image headers stay as they are, as the listing printed
// afterwards shows.
bool partition_select(const Call &c)
{
    simhost::set_selected_partition(number(c.args[0]));
    return show_partitions(c);
}

// ---- factory state ----

bool factory_reset(const Call &c)
{
    std::string error;
    // A session may run without a state object, and then there is nothing to wipe. The wipe comes
    // first because it can fail: leaving here keeps the simulated devices as they were instead of
    // resetting half of the system.
    if (c.session.state() != nullptr && !c.session.state()->wipe(&error))
        return c.session.fail("%s", error.c_str());
    simhost::reset();
    // g_selLpm lives outside the simulated host, so it is cleared separately after simhost::reset.
    // The size taken here covers it as long as it is declared as an array or object and not as a
    // pointer.
    memset(g_selLpm, 0, sizeof g_selLpm);
    // Puts the session in the kExec node, the same node that this command's row in kSimCommands is
    // bound to; the other rows use kAnyNode.
    c.session.enter(kExec);
    c.session.print("Factory state: configuration store, flash and devices reset.\n");
    return true;
}

// ---- direct service calls: versions ----

bool call_version_cmp(const Call &c)
{
    auto fn = service<uint32_t (*)(const char *, const char *, uint32_t, int32_t *)>(c, "sal_sys_version_cmp");
    if (fn == nullptr)
        return false;
    // A start value that is not a plausible ordering, so that the variable is never uninitialised
    // when its address goes to the service. It is printed only after result 0.
    int32_t order = 0x7fffffff;
    // Tells the two template rows apart by length: "sim call version-compare A B" has five words
    // and gives 0, and with capver at the end there are six and the flag is 1. Adding a word to
    // either template breaks this test.
    uint32_t capverOnly = c.words.size() > 5 ? 1 : 0;
    uint32_t rc = fn(c.args[0].c_str(), c.args[1].c_str(), capverOnly, &order);
    // The answer has two parts, the result code and the order written through the pointer, and
    // they are printed on separate lines.
    result(c, "sal_sys_version_cmp", rc);
    if (rc == 0)
        c.session.print("order: %" PRId32 "\n", order);
    else
        c.session.print("order: untouched\n");
    return true;
}

bool call_capver(const Call &c)
{
    auto fn = service<uint32_t (*)(const char *, const char *, uint32_t *)>(c, "sal_sys_capver_cmpat");
    if (fn == nullptr)
        return false;
    // Starts with all bits set, which would read as incompatible, and is looked at only when the
    // service answers 0.
    uint32_t verdict = 0xffffffffu;
    uint32_t rc = fn(c.args[0].c_str(), c.args[1].c_str(), &verdict);
    result(c, "sal_sys_capver_cmpat", rc);
    // The code says whether the comparison took place, the verdict how it ended: verdict 0 is
    // compatible, any other number incompatible. Result 0 alone therefore does not mean that the
    // versions match.
    if (rc == 0)
        c.session.print("verdict: %" PRIu32 " (%s)\n", verdict, verdict == 0 ? "compatible" : "incompatible");
    else
        c.session.print("verdict: untouched\n");
    return true;
}

bool call_filter_ver(const Call &c)
{
    auto fn = service<uint32_t (*)(const char *, char *)>(c, "sal_filter_ver_get");
    if (fn == nullptr)
        return false;
    // The service receives two bare pointers and no length, so the text is bounded before the
    // call: 255 characters and a terminator fill the 256 bytes of out exactly.
    if (c.args[0].size() > 255)
        return c.session.fail("Version text longer than 255 characters.");
    // Zeroed because the line below prints it whatever the result is; a service that writes
    // nothing then shows as an empty text.
    char out[256] = {};
    result(c, "sal_filter_ver_get", fn(c.args[0].c_str(), out));
    c.session.print("shown: \"%s\"\n", out);
    return true;
}

// ---- locks ----

struct Lock {
    // The word as the user types it. It has to equal an alternative in the template of "sim call
    // lock", because call_lock compares whole words.
    const char *word;
    // Name of the export that asks about the lock; a non-zero answer means held.
    const char *check;
    const char *take;
    const char *give;
};

// Holds export names instead of pointers, because the functions are looked up in the loaded
// library at call time and may be absent there.
constexpr Lock kLocks[] = {
    {"traceroute", "sal_sys_tracerouteLock_check", "sal_sys_tracerouteLock_take", "sal_sys_tracerouteLock_give"},
    {"migration", "sal_sys_migrationLock_check", "sal_sys_migrationLock_take", "sal_sys_migrationLock_give"},
    {"apmanager", "sal_sys_apManagerLock_check", "sal_sys_apManagerLock_take", "sal_sys_apManagerLock_give"},
};

// Runs the chosen operation and then asks for the lock state anew, so "take" or "give" shows its
// effect and not just its result code.
bool call_lock(const Call &c)
{
    // Starting from the first entry keeps the pointer valid whatever the word is. The template
    // admits exactly the three words of the table, so the loop finds a match.
    const Lock *lock = &kLocks[0];
    for (const Lock &l : kLocks)
        if (c.args[0] == l.word)
            lock = &l;
    const std::string &op = c.args[1];
    // check, take and give differ in the first letter, and what is neither c nor t is taken as
    // give.
    const char *name = op[0] == 'c' ? lock->check : op[0] == 't' ? lock->take : lock->give;
    auto fn = service<uint32_t (*)()>(c, name);
    if (fn == nullptr)
        return false;
    result(c, name, fn());
    // Looked up without service() on purpose: the operation has already run, so a missing check
    // function just drops the state line instead of turning the command into a failure.
    auto check = c.session.library().function<uint32_t (*)()>(lock->check);
    if (check != nullptr)
        c.session.print("%s lock: %s\n", lock->word, check() != 0 ? "held" : "free");
    return true;
}

// ---- identity, trap, multicast ----

bool call_mac_check(const Call &c)
{
    auto fn = service<uint32_t (*)(const char *)>(c, "sal_sys_mac_check");
    if (fn == nullptr)
        return false;
    // The service gets a bare pointer without a length, so the length is bounded on this side.
    if (c.args[0].size() > 127)
        return c.session.fail("MAC text longer than 127 characters.");
    uint32_t rc = fn(c.args[0].c_str());
    result(c, "sal_sys_mac_check", rc);
    // The code is an answer here and not just success or failure: CUSTOM_E_FAIL means that the
    // address belongs to the switch, 0 that it does not. Any other value means that no comparison
    // was made.
    c.session.print("%s\n", rc == static_cast<uint32_t>(CUSTOM_E_FAIL) ? "in the switch's own address block"
                            : rc == 0                                ? "not the switch's own address"
                                                                     : "not checked");
    return true;
}

bool call_engine_id(const Call &c)
{
    auto fn = service<uint32_t (*)(char *)>(c, "sal_snmp_kvdefaultEngineId_get");
    if (fn == nullptr)
        return false;
    // The service is not told the size of this buffer, so it must stay large enough for the
    // longest identifier plus terminator. It is zeroed, and shown only after result 0.
    char id[64] = {};
    uint32_t rc = fn(id);
    result(c, "sal_snmp_kvdefaultEngineId_get", rc);
    if (rc == 0)
        c.session.print("engine id: %s\n", id);
    return true;
}

bool call_stp_trap(const Call &c)
{
    auto fn = service<uint32_t (*)(uint32_t, int32_t)>(c, "sal_custom_snmp_stpTopChg_trap");
    uint32_t lport = 0;
    // The missing service is tested first, so its message wins over one about the port name, and
    // just one of the two is printed.
    if (fn == nullptr || !port_of(c, c.args[0], &lport))
        return false;
    // The host keeps a list of the traps sent so far. Noting its length before the call lets the
    // traps caused by this call be told from older ones.
    size_t before = simhost::snmp_traps().size();
    result(c, "sal_custom_snmp_stpTopChg_trap", fn(lport, static_cast<int32_t>(number(c.args[1]))));
    const auto &traps = simhost::snmp_traps();
    // An unchanged length means that the service returned without sending, whatever its result
    // code says; both facts are printed, so they can be compared.
    if (traps.size() == before)
        c.session.print("no trap sent\n");
    // New traps are appended, so they start at the old length. With 3 traps before and 4 after,
    // the loop prints index 3 and nothing else.
    for (size_t i = before; i < traps.size(); ++i)
        c.session.print("trap sent: \"%s\"\n", traps[i].text.c_str());
    return true;
}

bool snmp_enable(const Call &c)
{
    // enabled and disabled differ in the first letter, so e is enough to tell them apart.
    bool on = c.args[0][0] == 'e';
    simhost::set_snmp_enabled(on);
    c.session.print("SNMP %s\n", on ? "enabled" : "disabled");
    return true;
}

// Turns the protocol word into the index used by the multicast state: 1 for mld, 0 for igmp and
// for anything else. show_mcast_vlan translates the same numbers back.
uint32_t ip_type(const std::string &word) { return word == "mld" ? 1 : 0; }

// Turns a port bitmap into a text such as "ge1,ge3", or "none" if no bit is set.
std::string router_ports(const sys_router_portlist_t &list)
{
    std::string names;
    // The map is three 32-bit words, hence 96 bits. Port 35 sits in word 35 / 32 = 1 at bit 35 %
    // 32 = 3. A set bit beyond the last port of the switch has no name and is printed as its
    // number, so that a stray bit stays visible.
    for (uint32_t p = 0; p < 96; ++p)
        if ((list.bits[p / 32] >> (p % 32)) & 1u)
            names += (names.empty() ? "" : ",") + (p < simhost::port_count() ? simhost::port_name(p) : std::to_string(p));
    return names.empty() ? "none" : names;
}

// Takes the VLAN and the type as values and not from the command, because its callers have them at
// different places in args.
void show_mcast_vlan(const Call &c, uint32_t vid, uint32_t type)
{
    const simhost::McastVlanState &v = simhost::mcast_vlan(vid, type);
    c.session.print("VLAN %" PRIu32 " %s snooping:", vid, type == 0 ? "IGMP" : "MLD");
    // settings is empty until something has stored values for this VLAN and protocol, so it must
    // be tested before it is dereferenced below.
    if (!v.settings) {
        c.session.print(" never set\n");
    } else {
        const sal_mcast_vlan_t &s = *v.settings;
        // The nine words are printed raw and in order, without a meaning attached to them.
        c.session.print("\n  host words %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32
                        " %" PRIu32 " %" PRIu32 "\n",
                        s.hostSetting[0], s.hostSetting[1], s.hostSetting[2], s.hostSetting[3], s.hostSetting[4],
                        s.hostSetting[5], s.hostSetting[6], s.hostSetting[7], s.hostSetting[8]);
        // These fields hold two values apiece, printed as first/second, so a difference between
        // the two shows at once.
        c.session.print("  group membership interval %" PRIu32 "/%" PRIu32 ", robustness %" PRIu32 "/%" PRIu32
                        ", query response interval %" PRIu32 "/%" PRIu32 "\n",
                        s.groupMembershipInterval[0], s.groupMembershipInterval[1], s.robustness[0], s.robustness[1],
                        s.queryResponseInterval[0], s.queryResponseInterval[1]);
        c.session.print("  query interval %" PRIu32 "/%" PRIu32 ", last member query interval %" PRIu32 "/%" PRIu32
                        ", last member query count %" PRIu32 "/%" PRIu32 ", other querier present %" PRIu32 "\n",
                        s.queryInterval[0], s.queryInterval[1], s.lastMemberQueryInterval[0],
                        s.lastMemberQueryInterval[1], s.lastMemberQueryCount[0], s.lastMemberQueryCount[1],
                        s.otherQuerierPresentInterval);
    }
    // Stands outside the branch because the router ports are kept apart from the settings: they
    // can be set by mcast_routers while the VLAN still prints "never set".
    c.session.print("  static router ports: %s\n  forbidden router ports: %s\n", router_ports(v.staticRouterPorts).c_str(),
                    router_ports(v.forbiddenRouterPorts).c_str());
}

// mcast_routers ends by calling this with its own command, so both templates must keep the VLAN as
// the first argument and the protocol as the second.
bool show_mcast(const Call &c)
{
    show_mcast_vlan(c, number(c.args[0]), ip_type(c.args[1]));
    return true;
}

bool portlist_of(const Call &c, const std::string &word, sys_router_portlist_t *list)
{
    // Parsing goes into a type of its own first, so *list is left alone when the text is bad.
    custom_lpm_t mask{};
    if (!simhost::parse_portlist(word, mask))
        return c.session.fail("Invalid port list \"%s\".", word.c_str());
    // The two types are distinct, so the three words that make up a router port list are copied
    // one by one.
    for (size_t w = 0; w < 3; ++w)
        list->bits[w] = mask.bits[w];
    return true;
}

bool mcast_routers(const Call &c)
{
    sys_router_portlist_t fixed{};
    sys_router_portlist_t forbidden{};
    // Both lists are parsed before either is stored, so a mistake in the second one leaves the
    // VLAN unchanged.
    if (!portlist_of(c, c.args[2], &fixed) || !portlist_of(c, c.args[3], &forbidden))
        return false;
    // Hands over both lists together: the command replaces them and does not add to them, so ports
    // to be kept have to be typed again.
    simhost::set_router_ports(number(c.args[0]), ip_type(c.args[1]), fixed, forbidden);
    return show_mcast(c);
}

bool call_mcast_default(const Call &c)
{
    // The two protocols have separate exports with the same signature. The full name is kept in a
    // variable because it serves for the lookup, for the message on a missing service and for the
    // result line.
    const char *name = c.args[0] == "igmp" ? "sal_custom_igmp_set_to_default" : "sal_custom_mld_set_to_default";
    auto fn = service<uint32_t (*)(uint32_t)>(c, name);
    if (fn == nullptr)
        return false;
    result(c, name, fn(number(c.args[1])));
    // Here the protocol is args[0] and the VLAN args[1], the reverse of show_mcast, so that
    // handler cannot be reused and the values are passed on directly. The state is shown after a
    // failed call as well.
    show_mcast_vlan(c, number(c.args[1]), ip_type(c.args[0]));
    return true;
}

// ---- example feature ----

bool call_example_defaults(const Call &c)
{
    auto fn = service<uint32_t (*)()>(c, "fds_custom_default_init");
    // && keeps the null pointer from being called; the message about the missing service has
    // already been printed by service().
    return fn != nullptr && result(c, "fds_custom_default_init", fn());
}

bool call_example_port_restore(const Call &c)
{
    auto fn = service<uint32_t (*)(uint32_t)>(c, "fds_custom_port_restore");
    uint32_t lport = 0;
    // Both conditions must hold before the call: an existing export and a known port, whose number
    // is then passed on.
    if (fn == nullptr || !port_of(c, c.args[0], &lport))
        return false;
    return result(c, "fds_custom_port_restore", fn(lport));
}

// ---- access-point controller ----

bool call_apc_install(const Call &c)
{
    // a stands for agent, which installs wtp; the other word the template allows is controller,
    // which installs ac.
    const char *name = c.args[0][0] == 'a' ? "sal_apc_wtp_init" : "sal_apc_ac_init";
    auto fn = service<uint32_t (*)()>(c, name);
    return fn != nullptr && result(c, name, fn());
}

// Reads the role and the daemon state back from the library. The handlers that change or query the
// role end with it, so what they show comes from the library and not from the typed word.
void show_role(const Call &c)
{
    // Looked up without service(), so an absent export leaves out its line without an error; the
    // command that called this has already printed its own result.
    auto get = c.session.library().function<uint32_t (*)(uint32_t *)>("sal_apc_enable_get");
    auto wtp = c.session.library().function<uint32_t (*)()>("_sal_wtp_is_running");
    uint32_t role = 0;
    // The role is printed only if reading it succeeded; otherwise the start value 0 would pass for
    // a real answer. Any value other than APC_ROLE_CONTROLLER reads as agent.
    if (get != nullptr && get(&role) == 0)
        c.session.print("role: %s\n", role == APC_ROLE_CONTROLLER ? "controller" : "agent");
    // Independent of the role line above: the daemon is asked directly, so a role that is set
    // while its daemon is not running can be seen.
    if (wtp != nullptr)
        c.session.print("agent daemon: %s\n", wtp() != 0 ? "running" : "not running");
}

bool call_apc_role_set(const Call &c)
{
    auto fn = service<uint32_t (*)(uint32_t)>(c, "sal_apc_enable_set");
    if (fn == nullptr)
        return false;
    // c selects the controller role, and the other word of the template, agent, selects the agent
    // role.
    result(c, "sal_apc_enable_set", fn(c.args[0][0] == 'c' ? APC_ROLE_CONTROLLER : APC_ROLE_AGENT));
    show_role(c);
    return true;
}

bool call_apc_role_get(const Call &c)
{
    auto fn = service<uint32_t (*)(uint32_t *)>(c, "sal_apc_enable_get");
    if (fn == nullptr)
        return false;
    uint32_t role = 0;
    // Called here for its result code; the role itself is printed by show_role, which asks the
    // library a second time and stays silent if that call fails.
    result(c, "sal_apc_enable_get", fn(&role));
    show_role(c);
    return true;
}

bool call_apc_pkt_to_cpu(const Call &c)
{
    auto fn = service<uint32_t (*)(uint32_t)>(c, "sal_apc_enable_pkt_to_cpu_set");
    if (fn == nullptr)
        return false;
    // Compared as a whole word, because on and off begin with the same letter.
    result(c, "sal_apc_enable_pkt_to_cpu_set", fn(c.args[0] == "on" ? 1 : 0));
    // Read from the simulated host and not from the argument, so the line shows whether the call
    // really reached the switch setting.
    c.session.print("packet-to-CPU switch: %s\n", simhost::pkt_to_cpu() != 0 ? "on" : "off");
    return true;
}

bool call_switch_upgrade(const Call &c)
{
    auto fn = service<uint32_t (*)()>(c, "sal_switch_upg_get");
    if (fn == nullptr)
        return false;
    uint32_t rc = fn();
    // The number is a yes or no answer and not a result code, so it does not go through result(),
    // which would attach an error text to a 1.
    c.session.print("sal_switch_upg_get: %" PRIu32 " (%s)\n", rc, rc != 0 ? "upgrade under way" : "no upgrade");
    return true;
}

// One line per image, used for a fresh upload and for the list alike.
void show_fw_info(const Call &c, const sal_apc_ap_fw_info_t &i)
{
    // The precisions stop file_name, time_text and md5 at the size of their fields, so one that
    // fills its field without a terminator prints correctly. sizeof gives that size only while the
    // fields are arrays. The five part texts have no such limit and must be terminated.
    c.session.print("  %s  %s  %s  %s  %s  file \"%.*s\"  size %" PRId32 "  time \"%.*s\"  md5 %.*s\n",
                    i.part1, i.part2, i.part3, i.part4, i.part5, static_cast<int>(sizeof i.file_name), i.file_name,
                    i.size, static_cast<int>(sizeof i.time_text), i.time_text, static_cast<int>(sizeof i.md5), i.md5);
}

// The upload is consumed by the store, so the user's file is copied into the sandbox first.
bool call_apfw_upload(const Call &c)
{
    auto fn = service<uint32_t (*)(const char *, const char *, sal_apc_ap_fw_info_t *)>(c, "sal_apc_ap_fw_save");
    if (fn == nullptr)
        return false;
    // Opened before the copy is created, so a wrong path ends here with nothing left behind.
    FILE *in = fopen(c.args[0].c_str(), "rb");
    if (in == nullptr)
        return c.session.fail("Cannot read %s.", c.args[0].c_str());
    char upload[64];
    // The process id in the name keeps two simulators that run at the same time from writing to
    // the same copy.
    snprintf(upload, sizeof upload, "/tmp/switchsim-upload.%d", static_cast<int>(getpid()));
    FILE *out = fopen(upload, "wb");
    char buf[65536];
    size_t n;
    // Carries the state of the copy through the steps below, beginning with whether the target
    // could be opened; if not, the loop does not run at all.
    bool ok = out != nullptr;
    // Copies in blocks of up to 64 KiB, so the size of the image does not matter. A short write
    // ends the loop with ok false.
    while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0)
        ok = fwrite(buf, 1, n, out) == n;
    fclose(in);
    // The order matters: fclose runs whenever out was opened, even after a failed write, and ok
    // comes last. With ok in front, a failed write would skip the close. Its result counts too,
    // because buffered data may not reach the disk until then.
    ok = out != nullptr && fclose(out) == 0 && ok;
    if (!ok)
        return c.session.fail("Cannot copy the upload to %s.", upload);
    sal_apc_ap_fw_info_t info{};
    // The service gets the path of the copy, the name to store it under and a record to fill in.
    // The record is shown only after result 0.
    uint32_t rc = fn(upload, c.args[1].c_str(), &info);
    result(c, "sal_apc_ap_fw_save", rc);
    if (rc == 0)
        show_fw_info(c, info);
    return true;
}

bool call_apfw_list(const Call &c)
{
    auto fn = service<uint32_t (*)(sal_apc_ap_fw_info_t **, uint32_t *)>(c, "sal_apc_ap_fw_info_get");
    if (fn == nullptr)
        return false;
    // The service sets this pointer to a block that it allocates; until then null and a count of 0
    // describe an empty list.
    sal_apc_ap_fw_info_t *list = nullptr;
    uint32_t count = 0;
    result(c, "sal_apc_ap_fw_info_get", fn(&list, &count));
    c.session.print("%" PRIu32 " image(s)\n", count);
    // Guards against a count without a list. The records lie one after another in a single block,
    // so they are indexed directly.
    for (uint32_t i = 0; list != nullptr && i < count; ++i)
        show_fw_info(c, list[i]);
    // Ownership of the block passes to the caller. One free releases all records, and on a null
    // pointer, after an empty or failed answer, it does nothing.
    free(list);
    return true;
}

bool call_apfw_upgrades(const Call &c)
{
    auto fn = service<uint32_t (*)()>(c, "sal_apc_ap_upg_num_get");
    if (fn == nullptr)
        return false;
    // The return value is the count itself, so it is printed directly and not as a result code.
    c.session.print("sal_apc_ap_upg_num_get: %" PRIu32 " access point(s) upgrading\n", fn());
    return true;
}

bool call_cert_days(const Call &c)
{
    auto fn = service<uint32_t (*)(int32_t *, uint32_t *)>(c, "sal_apc_GetCertValidDays");
    if (fn == nullptr)
        return false;
    int32_t days = 0;
    uint32_t invalid = 0;
    uint32_t rc = fn(&days, &invalid);
    c.session.print("sal_apc_GetCertValidDays: %" PRIu32 "\n", rc);
    // The certificate services answer 1 for success, the opposite of the result codes elsewhere,
    // which is why result() is not used. The day count and the flag are read only in that case,
    // and flag 0 means valid now.
    if (rc == 1)
        c.session.print("days: %" PRId32 ", %s\n", days, invalid == 0 ? "valid now" : "not valid now");
    return true;
}

bool call_cert_dates(const Call &c)
{
    auto fn = service<uint32_t (*)(char *, char *)>(c, "sal_apc_ParseCertExpire");
    if (fn == nullptr)
        return false;
    // Two separate buffers, whose sizes the service does not learn. They are zeroed and printed
    // only if the service answers 1, as in call_cert_days.
    char notBefore[128] = {};
    char notAfter[128] = {};
    uint32_t rc = fn(notBefore, notAfter);
    c.session.print("sal_apc_ParseCertExpire: %" PRIu32 "\n", rc);
    if (rc == 1)
        c.session.print("%s\n%s\n", notBefore, notAfter);
    return true;
}

bool call_restore_defaults(const Call &c)
{
    auto fn = service<uint32_t (*)()>(c, "sal_korvo_restore_defaults");
    if (fn == nullptr)
        return false;
    result(c, "sal_korvo_restore_defaults", fn());
    // Shows the role and the daemon afterwards, since restoring the defaults may affect them.
    show_role(c);
    return true;
}

bool call_compact_time(const Call &c)
{
    auto fn = service<uint32_t (*)(char *)>(c, "sal_korvo_curtimestr_get");
    if (fn == nullptr)
        return false;
    // Passed without its size, so it must hold the longest time text and its terminator.
    char out[160] = {};
    uint32_t rc = fn(out);
    result(c, "sal_korvo_curtimestr_get", rc);
    if (rc == 0)
        c.session.print("time: %s\n", out);
    return true;
}

bool call_log(const Call &c)
{
    // The ellipsis has to be part of the pointer type: calling a variadic function through a type
    // without it is undefined behaviour.
    auto fn = service<uint32_t (*)(int32_t, const char *, int32_t, const char *, ...)>(c, "sal_apc_log_msg");
    if (fn == nullptr)
        return false;
    // The template limits both numbers to 2147483647, so the conversion to int32_t cannot turn
    // them negative.
    int32_t a = static_cast<int32_t>(number(c.args[0]));
    int32_t b = static_cast<int32_t>(number(c.args[2]));
    // The message goes in as the argument of a fixed "%s" and not as the format itself, so a
    // percent sign typed by the user is logged as it stands.
    return result(c, "sal_apc_log_msg", fn(a, c.args[1].c_str(), b, "%s", c.args[3].c_str()));
}

// The serial console of the sandbox, where the debug bundle announces itself.
bool show_console(const Call &c)
{
    FILE *f = fopen("/dev/ttyS0", "r");
    if (f == nullptr)
        return c.session.fail("No console.");
    char buf[4096];
    size_t n;
    // Reads one byte less than the buffer holds, 4095 at most, so that the terminator written
    // below fits even after a full block. The loop ends when nothing more can be read.
    while ((n = fread(buf, 1, sizeof buf - 1, f)) > 0) {
        buf[n] = '\0';
        // Printed through "%s", so percent signs in the console text are not taken as format
        // directives.
        c.session.print("%s", buf);
    }
    fclose(f);
    return true;
}

bool set_time(const Call &c)
{
    // Hands the text over as typed, without checking that it looks like a date, so odd texts can
    // be tried on the services that use it.
    simhost::set_time_text(c.args[0]);
    c.session.print("current time text: \"%s\"\n", c.args[0].c_str());
    return true;
}

// ---- faults ----

bool fault_driver(const Call &c)
{
    uint32_t code = number(c.args[0]);
    uint32_t err = number(c.args[1]);
    // Error 0 takes the fault back, so one command both sets and clears it. The fault applies to
    // this request code; others are not affected by the call.
    simhost::fail_driver(code, err);
    if (err == 0)
        c.session.print("Driver request %" PRIu32 ": accepted again\n", code);
    else
        c.session.print("Driver request %" PRIu32 ": refused with %" PRIu32 " (%s)\n", code, err, sys_errStr_ret(err));
    return true;
}

bool fault_store(const Call &c)
{
    uint32_t id = number(c.args[0]);
    // Opening and closing a record fail independently. The expression below picks one of two host
    // functions and calls it with the same arguments, so both must keep the same signature.
    bool open = c.args[1][0] == 'o';
    uint32_t err = number(c.args[2]);
    (open ? simhost::fail_store_open : simhost::fail_store_close)(id, err);
    // As with driver requests, 0 ends the fault; any other number is shown with the text the host
    // has for it.
    if (err == 0)
        c.session.print("Store record %" PRIu32 " %s: works again\n", id, open ? "open" : "close");
    else
        c.session.print("Store record %" PRIu32 " %s: fails with %" PRIu32 " (%s)\n", id, open ? "open" : "close", err,
                        sys_errStr_ret(err));
    return true;
}

// A row gives node, attributes, handler, template and help. The help has one line per word of the
// template and one per alternative, in order: "sim button (press|release)" needs four. Handlers
// pick arguments by position and often by first letter, and rely on the ranges written here for
// their casts, so a changed template means checking its handler.
constexpr Command kSimCommands[] = {
    {kAnyNode, CMD_ATTR_LISTED, fault_driver,
     "sim fault driver <1025-1105> <0-4294967295>",
     "Simulated switch: devices and direct service calls\n"
     "Make a host service fail\n"
     "Driver requests with a code\n"
     "Request code\n"
     "Error code to answer, 0 to accept again\n"},
    {kAnyNode, CMD_ATTR_LISTED, fault_store,
     "sim fault store (25|33|34) (open|close) <0-4294967295>",
     "Simulated switch: devices and direct service calls\n"
     "Make a host service fail\n"
     "Configuration store\n"
     "Example record\n"
     "PoE record\n"
     "Banner record\n"
     "Opening the record\n"
     "Closing the record\n"
     "Error code to answer, 0 to work again\n"},
    {kAnyNode, CMD_ATTR_LISTED, snmp_enable,
     "sim snmp (enabled|disabled)",
     "Simulated switch: devices and direct service calls\n"
     "SNMP agent of the host\n"
     "SNMP on: traps are sent\n"
     "SNMP off\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_mcast,
     "sim show mcast <1-4094> (igmp|mld)",
     "Simulated switch: devices and direct service calls\n"
     "Show the simulated devices\n"
     "Multicast snooping settings of the host\n"
     "VLAN identifier\n"
     "IGMP\n"
     "MLD\n"},
    {kAnyNode, CMD_ATTR_LISTED, mcast_routers,
     "sim mcast routers <1-4094> (igmp|mld) PORTS PORTS",
     "Simulated switch: devices and direct service calls\n"
     "Multicast snooping settings of the host\n"
     "Set the router ports of a VLAN\n"
     "VLAN identifier\n"
     "IGMP\n"
     "MLD\n"
     "Static router ports, for example ge1,ge3 (\"\" for none)\n"
     "Forbidden router ports (\"\" for none)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, show_console,
     "sim show console",
     "Simulated switch: devices and direct service calls\n"
     "Show the simulated devices\n"
     "What was written to the serial console /dev/ttyS0\n"},
    {kAnyNode, CMD_ATTR_LISTED, set_time,
     "sim time WORD",
     "Simulated switch: devices and direct service calls\n"
     "Set the host's current-time text (sal_sys_currentTimeStr_get)\n"
     "Text such as \"10:20:30 UTC Mar 5 2026\"; \"\" for the real clock\n"},
    {kAnyNode, CMD_ATTR_LISTED, poe_attach,
     "sim poe attach PORT class <0-4> draw WORD",
     "Simulated switch: devices and direct service calls\n"
     "Simulated PoE controller\n"
     "Attach a powered device\n"
     "Port name, for example ge1\n"
     "Class the device signals\n"
     "IEEE 802.3at class\n"
     "Power the device draws\n"
     "Watts, for example 6.5\n"},
    {kAnyNode, CMD_ATTR_LISTED, poe_detach,
     "sim poe detach PORT",
     "Simulated switch: devices and direct service calls\n"
     "Simulated PoE controller\n"
     "Pull the powered device\n"
     "Port name, for example ge1\n"},
    {kAnyNode, CMD_ATTR_LISTED, poe_draw,
     "sim poe draw PORT WORD",
     "Simulated switch: devices and direct service calls\n"
     "Simulated PoE controller\n"
     "Change what the attached device draws\n"
     "Port name, for example ge1\n"
     "Watts, for example 6.5\n"},
    {kAnyNode, CMD_ATTR_LISTED, poe_source,
     "sim poe source <0-3>",
     "Simulated switch: devices and direct service calls\n"
     "Simulated PoE controller\n"
     "Make a power source the active one\n"
     "Power source number\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_poe_controller,
     "sim show poe",
     "Simulated switch: devices and direct service calls\n"
     "Show the simulated devices\n"
     "PoE controller: budget, allocation, ports with devices or not searching\n"},
    {kAnyNode, CMD_ATTR_LISTED, button,
     "sim button (press|release)",
     "Simulated switch: devices and direct service calls\n"
     "Reset button\n"
     "Press the button: its pin goes low\n"
     "Release the button: its pin goes high\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_board,
     "sim show board",
     "Simulated switch: devices and direct service calls\n"
     "Show the simulated devices\n"
     "LEDs, reset button, CPU rate limit, example flags, board information\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_partitions,
     "sim show partition",
     "Simulated switch: devices and direct service calls\n"
     "Show the simulated devices\n"
     "Firmware partitions: selection and image headers\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_field,
     "sim partition <0-1> version WORD",
     "Simulated switch: devices and direct service calls\n"
     "Firmware partition of the simulated flash\n"
     "Partition number\n"
     "Firmware version of the image header\n"
     "Version text, for example 1.2.3-c1.0.0\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_field,
     "sim partition <0-1> size <0-4294967295>",
     "Simulated switch: devices and direct service calls\n"
     "Firmware partition of the simulated flash\n"
     "Partition number\n"
     "Image size of the image header\n"
     "Bytes\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_field,
     "sim partition <0-1> created <0-2147483647>",
     "Simulated switch: devices and direct service calls\n"
     "Firmware partition of the simulated flash\n"
     "Partition number\n"
     "Creation time of the image header\n"
     "Seconds since 1970-01-01 00:00:00 UTC\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_readable,
     "sim partition <0-1> (readable|unreadable)",
     "Simulated switch: devices and direct service calls\n"
     "Firmware partition of the simulated flash\n"
     "Partition number\n"
     "The image header can be read\n"
     "The image header cannot be read\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_select,
     "sim partition select <0-1>",
     "Simulated switch: devices and direct service calls\n"
     "Firmware partition of the simulated flash\n"
     "Select the active partition\n"
     "Partition number\n"},
    {kExec, CMD_ATTR_LISTED, factory_reset,
     "sim factory-reset",
     "Simulated switch: devices and direct service calls\n"
     "Return everything to factory state: configuration, flash, devices\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_version_cmp,
     "sim call version-compare WORD WORD",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Order two version texts (sal_sys_version_cmp)\n"
     "First version text\n"
     "Second version text\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_version_cmp,
     "sim call version-compare WORD WORD capver",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Order two version texts (sal_sys_version_cmp)\n"
     "First version text\n"
     "Second version text\n"
     "Compare the capver only\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_capver,
     "sim call capver-compatible WORD WORD",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Whether two versions are compatible (sal_sys_capver_cmpat)\n"
     "First version text\n"
     "Second version text\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_filter_ver,
     "sim call filter-version WORD",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "The shown form of a version text (sal_filter_ver_get)\n"
     "Version text\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_lock,
     "sim call lock (traceroute|migration|apmanager) (check|take|give)",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Process lock files\n"
     "Traceroute lock\n"
     "Migration lock\n"
     "Access-point manager lock\n"
     "Whether the lock is held\n"
     "Take the lock\n"
     "Give the lock back\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_mac_check,
     "sim call mac-check WORD",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Whether a MAC address is one of the switch's own (sal_sys_mac_check)\n"
     "MAC address text\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_engine_id,
     "sim call engine-id",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Default SNMP engine identifier (sal_snmp_kvdefaultEngineId_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_stp_trap,
     "sim call stp-trap PORT <0-3>",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Spanning-tree topology-change trap (sal_custom_snmp_stpTopChg_trap)\n"
     "Port name, for example ge1\n"
     "Spanning-tree state: 0 disabled, 1 blocking, 2 learning, 3 forwarding\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_mcast_default,
     "sim call mcast-default (igmp|mld) <1-4094>",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Multicast snooping defaults of a VLAN\n"
     "IGMP (sal_custom_igmp_set_to_default)\n"
     "MLD (sal_custom_mld_set_to_default)\n"
     "VLAN identifier\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_example_defaults,
     "sim call example-defaults",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Factory defaults of the example feature (fds_custom_default_init)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_example_port_restore,
     "sim call example-port-restore PORT",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Factory default of one port's example flag (fds_custom_port_restore)\n"
     "Port name, for example ge1\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apc_install,
     "sim call apc install (agent|controller)",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Install a daemon with its certificates\n"
     "The agent daemon wtp (sal_apc_wtp_init)\n"
     "The controller daemon ac (sal_apc_ac_init)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apc_role_set,
     "sim call apc role (controller|agent)",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Switch the role (sal_apc_enable_set)\n"
     "Controller: ac runs\n"
     "Agent: wtp runs\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apc_role_get,
     "sim call apc role",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "The role (sal_apc_enable_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_apc_pkt_to_cpu,
     "sim call apc pkt-to-cpu (on|off)",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Packets of the services to the CPU (sal_apc_enable_pkt_to_cpu_set)\n"
     "On\n"
     "Off\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_switch_upgrade,
     "sim call apc switch-upgrade",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Whether a switch firmware upgrade is under way (sal_switch_upg_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apfw_upload,
     "sim call apfw upload FILE WORD",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point firmware store\n"
     "Store an uploaded image (sal_apc_ap_fw_save); the file itself is left alone\n"
     "Image file on this machine\n"
     "File name to store it under\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apfw_list,
     "sim call apfw list",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point firmware store\n"
     "The stored images (sal_apc_ap_fw_info_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_apfw_upgrades,
     "sim call apfw upgrades",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point firmware store\n"
     "How many access points are upgrading (sal_apc_ap_upg_num_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_cert_days,
     "sim call cert valid-days",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Controller certificate\n"
     "Days of validity left (sal_apc_GetCertValidDays)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_cert_dates,
     "sim call cert dates",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Controller certificate\n"
     "Validity start and end lines (sal_apc_ParseCertExpire)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_restore_defaults,
     "sim call apc restore-defaults",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Controller data and log settings to factory state (sal_korvo_restore_defaults)\n"},
    {kAnyNode, CMD_ATTR_LISTED, call_compact_time,
     "sim call apc time",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Compact date and time (sal_korvo_curtimestr_get)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, call_log,
     "sim call apc log <0-2147483647> WORD <0-2147483647> WORD",
     "Simulated switch: devices and direct service calls\n"
     "Call an exported service as the host does\n"
     "Access-point controller services\n"
     "Add a log entry through AddKorvoLog (sal_apc_log_msg)\n"
     "First number\n"
     "Text\n"
     "Second number\n"
     "Message\n"},
};

} // namespace

// The span points straight at the constant table, which exists for the whole run of the program,
// so callers may keep it. Its length comes from the array, and a new row needs no change here.
std::span<const Command> sim_commands() { return kSimCommands; }

} // namespace switchsim
