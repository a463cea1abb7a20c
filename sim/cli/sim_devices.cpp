// "sim ..." commands for the simulated devices and host services: powered devices and the PoE
// controller, the reset button, the firmware partitions, SNMP, multicast settings, the
// console, the time text, faults and the factory state.
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board.h"
#include "boot.h"
#include "help.h"
#include "log_services.h"
#include "mcast.h"
#include "poe_controller.h"
#include "sim_util.h"
#include "snmp.h"

namespace switchsim::sim {
namespace {

// ---- PoE controller ----

namespace poe = simhost::poe;

// Indexed by the status number a port reports, 0 to 7, so the order of the names is part of their
// meaning; a new status goes at the end with its name.
constexpr const char *kPoeStatus[] = {"Disabled", "Searching", "Delivering", "Test Mode",
                                      "Fault", "Others Fault", "Requesting Power", "Applying"};

// The bounds check keeps a status outside the table from reading past its end: 7 gives "Applying",
// 8 gives "?".
const char *poe_status(uint8_t s) { return s < std::size(kPoeStatus) ? kPoeStatus[s] : "?"; }

// A draw in watts: a decimal number such as 4 or 6.5.
bool draw_of(const Call &c, const std::string &word, double *watts)
{
    // strtod leaves end at the first character it could not use. The range is not looked at here:
    // poe::attach and poe::set_draw refuse a draw they do not accept.
    char *end = nullptr;
    *watts = strtod(word.c_str(), &end);
    // Two tests are needed. If nothing was converted, end still equals the start of the word; if
    // something follows the number, end does not reach the terminator. So "6.5" passes, while
    // "abc" fails the first test and "6.5W" fails the second, with end on the W. The value of
    // fail() becomes the result, as in the other handlers.
    return (end != word.c_str() && *end == '\0') || c.session.fail("Invalid draw \"%s\": watts, such as 6.5.", word.c_str());
}

// Turns a port word into a logical port that the PoE controller has. The handlers call this before
// any poe:: function, so the number they pass on is below poe::kPorts.
bool poe_port_of(const Call &c, const std::string &name, uint32_t *lport)
{
    if (!port_of(c, name, lport))
        return false;
    // A port may exist on the switch and still lie beyond the PoE ports, hence a second check with
    // its own message.
    return *lport < poe::kPorts || c.session.fail("%s has no PoE.", name.c_str());
}

// Prints one row under the heading of show_poe_controller; attach, detach and draw also use it to
// show the state that results from their change.
void show_poe_port(const Call &c, uint32_t lport)
{
    poe::Port p = poe::port(lport);
    c.session.print("%-6s %-16s %-7s", simhost::port_name(lport).c_str(), poe_status(p.status),
                    p.attached ? "yes" : "no");
    // Allocated and power are held in tenths of a watt, pdWatts in watts, so just the first two
    // are divided: an allocation of 154 prints as 15.4 W. Without a device these columns are left
    // out.
    if (p.attached)
        c.session.print(" class %u  draw %5.1f W  allocated %5.1f W  power %5.1f W", p.pdClass, p.pdWatts,
                        p.allocated / 10.0, p.power / 10.0);
    c.session.print("\n");
}

bool poe_attach(const Call &c)
{
    // args holds the words that matched the variable parts of the syntax, not the fixed keywords:
    // for "sim poe attach PORT class <0-4> draw WORD" these are the port, the class and the draw,
    // so the draw is args[2].
    uint32_t lport = 0;
    double watts = 0;
    if (!poe_port_of(c, c.args[0], &lport) || !draw_of(c, c.args[2], &watts))
        return false;
    // The cast loses nothing, because the command syntax limits the class to 0 to 4. The port and
    // the number format have been checked by now, so a refusal here is reported as a draw out of
    // range.
    if (!poe::attach(lport, static_cast<uint8_t>(number(c.args[1])), watts))
        return c.session.fail("Cannot attach: the draw must lie between 0 and 100 W.");
    show_poe_port(c, lport);
    return true;
}

bool poe_detach(const Call &c)
{
    uint32_t lport = 0;
    if (!poe_port_of(c, c.args[0], &lport))
        return false;
    // The controller's answer tells whether a device was there; a port with nothing attached is an
    // error, not a silent success.
    if (!poe::detach(lport))
        return c.session.fail("Nothing is attached to %s.", c.args[0].c_str());
    show_poe_port(c, lport);
    return true;
}

bool poe_draw(const Call &c)
{
    uint32_t lport = 0;
    double watts = 0;
    // Both words are checked before the controller is touched, so a bad port or number leaves the
    // device's draw as it was.
    if (!poe_port_of(c, c.args[0], &lport) || !draw_of(c, c.args[1], &watts))
        return false;
    // One false result stands for two causes, no device or a draw out of range, which is why the
    // message names both.
    if (!poe::set_draw(lport, watts))
        return c.session.fail("Cannot change the draw: no device on %s, or outside 0 to 100 W.", c.args[0].c_str());
    show_poe_port(c, lport);
    return true;
}

bool poe_source(const Call &c)
{
    // The syntax admits 0 to 3, which fits the cast; whether that source exists is for the
    // controller to say. The budget is read after the switch and, like the other controller
    // figures, is in tenths of a watt.
    if (!poe::set_active_source(static_cast<uint8_t>(number(c.args[0]))))
        return c.session.fail("No such power source.");
    c.session.print("Active power source %s, budget %.1f W\n", c.args[0].c_str(),
                    poe::source_budget(static_cast<uint8_t>(number(c.args[0]))) / 10.0);
    return true;
}

bool show_poe_controller(const Call &c)
{
    // The totals come from one copy of the controller's state, taken before the ports are read one
    // by one below.
    poe::System s = poe::system();
    c.session.print("PoE controller: %s, source %u, budget %.1f W (aux %.1f W), allocated %.1f W, "
                    "consumed %.1f W, %u ports delivering, class 1 tolerance %u\n",
                    s.globalEnable != 0 ? "enabled" : "disabled", s.source, s.budget / 10.0, s.aux / 10.0,
                    s.allocated / 10.0, s.consumed / 10.0, s.delivering, s.class1Tolerance);
    c.session.print("Port   Status           Device\n");
    // Stops at the smaller of the PoE port count and the switch's port count, so a port the switch
    // does not have is not listed.
    for (uint32_t p = 0; p < poe::kPorts && p < simhost::port_count(); ++p) {
        poe::Port port = poe::port(p);
        // An empty port that is searching is the idle case and is skipped. An empty port in
        // another state, such as disabled, still gets a row.
        if (port.attached || port.status != poe::Searching)
            show_poe_port(c, p);
    }
    return true;
}

// ---- reset button and partitions ----

bool button(const Call &c)
{
    // The first letter is enough, since the syntax lets through just "press" or "release". The pin
    // is active low: pressing sets level 0, releasing sets level 1.
    bool press = c.args[0][0] == 'p';
    simhost::set_reset_button_level(press ? 0 : 1);
    c.session.print("Reset button %s: pin level %s\n", press ? "pressed" : "released", press ? "low" : "high");
    return true;
}

bool show_board(const Call &c)
{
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
    // The board and system information are looked up by key, and a missing key prints as "-". The
    // temporary string behind c_str() lives until the print call has returned. Another key can be
    // shown by adding it to the list.
    for (const char *key : {"ethaddr"})
        c.session.print("Board info %-10s : %s\n", key, simhost::board_info(key).value_or("-").c_str());
    for (const char *key : {"sn"})
        c.session.print("System info %-9s : %s\n", key, simhost::system_info(key).value_or("-").c_str());
    return true;
}

bool show_partitions(const Call &c)
{
    // Partition numbers are 0 and 1, the same range the "sim partition" commands accept.
    c.session.print("Selected partition: %" PRIu32 "\n", simhost::selected_partition());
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
    // Works on a copy of the header: read it, change one field, write the whole back. The fields
    // not named by the command thus keep their values.
    uint32_t n = number(c.args[0]);
    simhost::ImageHeader h = simhost::partition(n);
    // The field name is a fixed keyword and so is not in args; it is taken from words, where
    // "sim", "partition" and the number come first, which puts it at index 3. Moving it in the
    // command syntax would need a change here.
    const std::string &field = c.words[3];
    const std::string &value = c.args[1];
    // The three command forms that share this handler differ in this keyword, and its first letter
    // tells version, size and created apart. Another field whose name starts with one of these
    // letters would need a longer comparison.
    if (field[0] == 'v') {
        h.version = value;
    } else if (field[0] == 's') {
        h.size = number(value);
    } else {
        // The syntax caps the value at 2147483647, the largest int32_t, so the conversion and the
        // cast both keep it intact.
        h.created = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    }
    simhost::set_partition(n, h);
    return show_partitions(c);
}

bool partition_readable(const Call &c)
{
    // Unreadable is modelled as an error code set for the partition: E_IMAGE_HEADER turns the
    // failure on, 0 turns it off. The header fields are not changed here.
    uint32_t n = number(c.args[0]);
    bool readable = c.args[1][0] == 'r';
    simhost::fail_partition(n, readable ? 0u : static_cast<uint32_t>(simhost::E_IMAGE_HEADER));
    c.session.print("Partition %" PRIu32 " header: %s\n", n, readable ? "readable" : "unreadable");
    return true;
}

bool partition_select(const Call &c)
{
    simhost::set_selected_partition(number(c.args[0]));
    return show_partitions(c);
}

// ---- factory state ----

// Configuration, flash and devices go back to factory state, as after a start with nothing
// saved; what is plugged in stays: the powered devices and the number of ports.
bool factory_reset(const Call &c)
{
    // The steps depend on their order. Saved state is wiped first, and if that fails the command
    // stops with the simulated host untouched. A session may have no saved state at all, in which
    // case there is nothing to wipe.
    std::string error;
    if (c.session.state() != nullptr && !c.session.state()->wipe(&error))
        return c.session.fail("%s", error.c_str());
    // The ports and the port count are copied before simhost::reset(), which would otherwise take
    // away what has to be put back.
    std::vector<poe::Port> plugged;
    for (uint32_t p = 0; p < poe::kPorts; ++p)
        plugged.push_back(poe::port(p));
    uint32_t ports = simhost::port_count();
    simhost::reset();
    simhost::set_port_count(ports);
    // Just the class and the draw of each device are put back, through the same attach call that
    // "sim poe attach" uses; status and allocation are not copied from before the reset. The port
    // count is restored first.
    for (uint32_t p = 0; p < poe::kPorts; ++p)
        if (plugged[p].attached)
            poe::attach(p, plugged[p].pdClass, plugged[p].pdWatts);
    // The defaults are applied once the host is reset and the devices are attached again.
    // take_as_saved comes after them, so it works on the finished factory configuration and not on
    // the one before.
    factory_defaults(c.session.library());
    take_as_saved(c.session);
    c.session.enter(kExec);
    c.session.print("Factory state: configuration store, flash and devices reset.\n");
    return true;
}

bool snmp_enable(const Call &c)
{
    // The syntax allows "enabled" or "disabled", so the first letter decides.
    bool on = c.args[0][0] == 'e';
    simhost::set_snmp_enabled(on);
    c.session.print("SNMP %s\n", on ? "enabled" : "disabled");
    return true;
}

// Turns a port bitmap into a comma-separated list of names, or "none" if no bit is set.
std::string router_ports(const sys_router_portlist_t &list)
{
    std::string names;
    // The list is three 32-bit words, 96 ports. Port p is bit p % 32 of word p / 32: port 40 is
    // bit 8 of word 1.
    for (uint32_t p = 0; p < 96; ++p) {
        if (((list.bits[p / 32] >> (p % 32)) & 1u) == 0)
            continue;
        if (!names.empty())
            names += ',';
        // A bit beyond the switch's port count has no name to show and is printed as its number,
        // so that stray bits stay visible.
        names += p < simhost::port_count() ? simhost::port_name(p) : std::to_string(p);
    }
    return names.empty() ? "none" : names;
}

} // namespace

// Defined between the two unnamed namespaces so that it has external linkage and can be called
// from other source files; the helpers around it are local to this one. A type of 0 prints as
// IGMP, any other value as MLD.
void show_mcast_vlan(const Call &c, uint32_t vid, uint32_t type)
{
    const simhost::McastVlanState &v = simhost::mcast_vlan(vid, type);
    c.session.print("VLAN %" PRIu32 " %s snooping:", vid, type == 0 ? "IGMP" : "MLD");
    // The settings are optional and must be tested before they are dereferenced. The router ports
    // further down are kept apart from them and are printed in both cases.
    if (!v.settings) {
        c.session.print(" never set\n");
    } else {
        const sal_mcast_vlan_t &s = *v.settings;
        c.session.print("\n  host words %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32 " %" PRIu32
                        " %" PRIu32 " %" PRIu32 "\n",
                        s.hostSetting[0], s.hostSetting[1], s.hostSetting[2], s.hostSetting[3], s.hostSetting[4],
                        s.hostSetting[5], s.hostSetting[6], s.hostSetting[7], s.hostSetting[8]);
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
    c.session.print("  static router ports: %s\n  forbidden router ports: %s\n", router_ports(v.staticRouterPorts).c_str(),
                    router_ports(v.forbiddenRouterPorts).c_str());
}

namespace {

// Reads the VLAN from args[0] and the protocol from args[1]. mcast_routers hands its own call on
// to this function, so both commands must keep these two in the same places.
bool show_mcast(const Call &c)
{
    show_mcast_vlan(c, number(c.args[0]), ip_type(c.args[1]));
    return true;
}

// Parses into the general port mask and copies its first three words, the 96 ports that
// router_ports walks. On a parse error the message is printed and the caller's list is left alone.
bool portlist_of(const Call &c, const std::string &word, sys_router_portlist_t *list)
{
    custom_lpm_t mask{};
    if (!simhost::parse_portlist(word, mask))
        return c.session.fail("Invalid port list \"%s\".", word.c_str());
    for (size_t w = 0; w < 3; ++w)
        list->bits[w] = mask.bits[w];
    return true;
}

bool mcast_routers(const Call &c)
{
    // Both lists are parsed before either is stored, so a mistake in the second does not leave the
    // VLAN with half of the change. They are stored together, and each command therefore gives
    // both lists anew.
    sys_router_portlist_t fixed{};
    sys_router_portlist_t forbidden{};
    if (!portlist_of(c, c.args[2], &fixed) || !portlist_of(c, c.args[3], &forbidden))
        return false;
    simhost::set_router_ports(number(c.args[0]), ip_type(c.args[1]), fixed, forbidden);
    return show_mcast(c);
}

// The serial console of the sandbox, where the debug bundle announces itself.
bool show_console(const Call &c)
{
    // Opens the path as an ordinary file for reading. Because a fixed system path is used, the
    // command's table entry carries kTouchesTargetPaths.
    FILE *f = fopen("/dev/ttyS0", "r");
    if (f == nullptr)
        return c.session.fail("No console.");
    char buf[4096];
    size_t n;
    // One byte of the buffer is kept back for the terminator, so a full read of 4095 bytes still
    // has room for it. The text goes through "%s" so that a percent sign in it is not taken as a
    // format.
    while ((n = fread(buf, 1, sizeof buf - 1, f)) > 0) {
        buf[n] = '\0';
        c.session.print("%s", buf);
    }
    fclose(f);
    return true;
}

bool set_time(const Call &c)
{
    // The text is passed on as typed, with no check that it looks like a time.
    simhost::set_time_text(c.args[0]);
    c.session.print("current time text: \"%s\"\n", c.args[0].c_str());
    return true;
}

// ---- faults ----

bool fault_driver(const Call &c)
{
    // The syntax bounds the request code to 1025 to 1105, while the error may be any 32-bit value.
    // An error of 0 is not a failure but the way to lift an earlier one.
    uint32_t code = number(c.args[0]);
    uint32_t err = number(c.args[1]);
    simhost::fail_driver(code, err);
    if (err == 0)
        c.session.print("Driver request %" PRIu32 ": accepted again\n", code);
    else
        c.session.print("Driver request %" PRIu32 ": refused with %" PRIu32 " (%s)\n", code, err, sys_errStr_ret(err));
    return true;
}

bool fault_store(const Call &c)
{
    // The record number is one of the three the syntax lists. Opening and closing have separate
    // faults, so setting or clearing one is a different call from the other; the first letter of
    // the keyword picks which.
    uint32_t id = number(c.args[0]);
    bool open = c.args[1][0] == 'o';
    uint32_t err = number(c.args[2]);
    (open ? simhost::fail_store_open : simhost::fail_store_close)(id, err);
    if (err == 0)
        c.session.print("Store record %" PRIu32 " %s: works again\n", id, open ? "open" : "close");
    else
        c.session.print("Store record %" PRIu32 " %s: fails with %" PRIu32 " (%s)\n", id, open ? "open" : "close", err,
                        sys_errStr_ret(err));
    return true;
}

// ---- what crossed the driver channel ----

struct Field {
    // Describes one member of drv_req_t, so that a record kept as raw bytes can be printed by
    // name.
    const char *name;
    size_t offset;
    size_t size;
};

// Builds the entry from the member's name alone, so name, offset and size cannot drift apart when
// the structure changes. sizeof does not evaluate its operand, so no object is needed.
#define FIELD(f) Field{#f, offsetof(drv_req_t, f), sizeof(drv_req_t::f)}
// The table order is the print order. A member that is not listed here does not appear in the
// listing, so a new request field has to be added by hand.
constexpr Field kRequestFields[] = {
    FIELD(port), FIELD(value), FIELD(ledMode), FIELD(ledTestMode), FIELD(rstBtnFunc), FIELD(rstBtnStatus),
    FIELD(poePort), FIELD(poeStatus), FIELD(poeStatusInfo1), FIELD(poeStatusInfo2), FIELD(poeClass),
    FIELD(poeStatusInfo3), FIELD(poeStatusInfo4), FIELD(poeAllocated), FIELD(poeAllocatedInfo1), FIELD(poeSource),
    FIELD(poeAllocatedInfo2), FIELD(poeSelector), FIELD(poeBudget), FIELD(poeBudgetAux), FIELD(poePmInfo1),
    FIELD(poePmInfo2), FIELD(poePriority), FIELD(poeMaxPower), FIELD(poeThresholdType),
    FIELD(poeClassificationType), FIELD(poePseEnable), FIELD(poeExtInfo1), FIELD(poeCfgInfo1), FIELD(poeExtInfo2),
    FIELD(poeCfgInfo2), FIELD(poeCfgInfo3), FIELD(poeCfgInfo4), FIELD(poeCfgInfo5), FIELD(poeGlobalEnable),
    FIELD(poeVoltage), FIELD(poeCurrent), FIELD(poeMeasureInfo), FIELD(poePower), FIELD(poeClass1Tolerance),
    FIELD(smiArg1), FIELD(smiData), FIELD(smiArg2),
};
#undef FIELD

// Reads one member out of the raw record and widens it to 32 bits. memcpy is used because the byte
// buffer need not be aligned for the member's type.
uint32_t field_value(const simhost::DriverRequest &r, const Field &f)
{
    uint32_t v = 0;
    uint8_t v8 = 0;
    uint16_t v16 = 0;
    // Each size is copied into a variable of that same width, which keeps the host's byte order
    // right: on a little-endian host the bytes 2C 01 give 300. Sizes other than 1 and 2 are read
    // as four bytes, so entries in the table should be 1, 2 or 4 bytes wide.
    if (f.size == 1)
        memcpy(&v8, r.bytes.data() + f.offset, 1), v = v8;
    else if (f.size == 2)
        memcpy(&v16, r.bytes.data() + f.offset, 2), v = v16;
    else
        memcpy(&v, r.bytes.data() + f.offset, 4);
    return v;
}

// Each request since the last listing: its code, its result and the non-zero fields of the
// record as the library sent it.
bool show_driver_requests(const Call &c)
{
    // This is a reference to the live log, not a copy, so the log must not be cleared until the
    // loop below is done.
    const auto &log = simhost::driver_log();
    // The "no requests" line needs both an empty log and no dropped requests; otherwise it would
    // contradict the count of those not kept.
    if (size_t dropped = simhost::driver_requests_dropped(); dropped != 0)
        c.session.print("(%zu earlier requests not kept)\n", dropped);
    else if (log.empty())
        c.session.print("No driver requests since the last listing.\n");
    for (const simhost::DriverRequest &r : log) {
        c.session.print("%" PRIu32 " -> %" PRIu32 ":", r.code, r.result);
        // Zero fields are left out to keep the line short, so a field the library set to 0 looks
        // the same as one it never touched.
        for (const Field &f : kRequestFields)
            if (uint32_t v = field_value(r, f); v != 0)
                c.session.print(" %s=%" PRIu32, f.name, v);
        c.session.print("\n");
    }
    // Listing empties the log, which is what makes the next listing start from here.
    simhost::clear_driver_log();
    return true;
}

// Each entry gives the node where the command works, its attributes, the handler, the syntax and
// the help text. The help has one line per word, and one per alternative inside brackets, in
// syntax order: "(open|close)" takes two. The ranges in the syntax matter to the handlers, which
// convert and cast numbers without checking them again. Nearly every command is open in any node;
// factory_reset is bound to kExec.
constexpr Command kDeviceCommands[] = {
    {kAnyNode, CMD_ATTR_LISTED, show_driver_requests,
     "sim show driver-requests",
     SIM_STR
     SIM_SHOW_STR
     "The driver requests since the last listing, with the fields the library set\n"},
    {kAnyNode, CMD_ATTR_LISTED, fault_driver,
     "sim fault driver <1025-1105> <0-4294967295>",
     SIM_STR
     SIM_FAULT_STR
     "Driver requests with a code\n"
     "Request code\n"
     "Error code to answer, 0 to accept again\n"},
    {kAnyNode, CMD_ATTR_LISTED, fault_store,
     "sim fault store (25|33|34) (open|close) <0-4294967295>",
     SIM_STR
     SIM_FAULT_STR
     "Configuration store\n"
     "Example record\n"
     "PoE record\n"
     "Banner record\n"
     "Opening the record\n"
     "Closing the record\n"
     "Error code to answer, 0 to work again\n"},
    {kAnyNode, CMD_ATTR_LISTED, snmp_enable,
     "sim snmp (enabled|disabled)",
     SIM_STR
     "SNMP agent of the host\n"
     "SNMP on: traps are sent\n"
     "SNMP off\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_mcast,
     "sim show mcast <1-4094> (igmp|mld)",
     SIM_STR
     SIM_SHOW_STR
     SIM_MCAST_STR
     VLAN_STR
     IGMP_STR
     MLD_STR},
    {kAnyNode, CMD_ATTR_LISTED, mcast_routers,
     "sim mcast routers <1-4094> (igmp|mld) PORTS PORTS",
     SIM_STR
     SIM_MCAST_STR
     "Set the router ports of a VLAN\n"
     VLAN_STR
     IGMP_STR
     MLD_STR
     "Static router ports, for example ge1,ge3 (\"\" for none)\n"
     "Forbidden router ports (\"\" for none)\n"},
    {kAnyNode, CMD_ATTR_LISTED | kTouchesTargetPaths, show_console,
     "sim show console",
     SIM_STR
     SIM_SHOW_STR
     "What was written to the serial console /dev/ttyS0\n"},
    {kAnyNode, CMD_ATTR_LISTED, set_time,
     "sim time WORD",
     SIM_STR
     "Set the host's current-time text (sal_sys_currentTimeStr_get)\n"
     "Text such as \"10:20:30 UTC Mar 5 2026\"; \"\" for the real clock\n"},
    {kAnyNode, CMD_ATTR_LISTED, poe_attach,
     "sim poe attach PORT class <0-4> draw WORD",
     SIM_STR
     SIM_POE_STR
     "Attach a powered device\n"
     PORT_STR
     "Class the device signals\n"
     "IEEE 802.3at class\n"
     "Power the device draws\n"
     WATTS_STR},
    {kAnyNode, CMD_ATTR_LISTED, poe_detach,
     "sim poe detach PORT",
     SIM_STR
     SIM_POE_STR
     "Pull the powered device\n"
     PORT_STR},
    {kAnyNode, CMD_ATTR_LISTED, poe_draw,
     "sim poe draw PORT WORD",
     SIM_STR
     SIM_POE_STR
     "Change what the attached device draws\n"
     PORT_STR
     WATTS_STR},
    {kAnyNode, CMD_ATTR_LISTED, poe_source,
     "sim poe source <0-3>",
     SIM_STR
     SIM_POE_STR
     "Make a power source the active one\n"
     "Power source number\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_poe_controller,
     "sim show poe",
     SIM_STR
     SIM_SHOW_STR
     "PoE controller: budget, allocation, ports with devices or not searching\n"},
    {kAnyNode, CMD_ATTR_LISTED, button,
     "sim button (press|release)",
     SIM_STR
     "Reset button\n"
     "Press the button: its pin goes low\n"
     "Release the button: its pin goes high\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_board,
     "sim show board",
     SIM_STR
     SIM_SHOW_STR
     "LEDs, reset button, CPU rate limit, example flags, board information\n"},
    {kAnyNode, CMD_ATTR_LISTED, show_partitions,
     "sim show partition",
     SIM_STR
     SIM_SHOW_STR
     "Firmware partitions: selection and image headers\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_field,
     "sim partition <0-1> version WORD",
     SIM_STR
     SIM_PARTITION_STR
     PARTITION_NUMBER_STR
     "Firmware version of the image header\n"
     "Version text, for example 1.2.3-c1.0.0\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_field,
     "sim partition <0-1> size <0-4294967295>",
     SIM_STR
     SIM_PARTITION_STR
     PARTITION_NUMBER_STR
     "Image size of the image header\n"
     "Bytes\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_field,
     "sim partition <0-1> created <0-2147483647>",
     SIM_STR
     SIM_PARTITION_STR
     PARTITION_NUMBER_STR
     "Creation time of the image header\n"
     "Seconds since 1970-01-01 00:00:00 UTC\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_readable,
     "sim partition <0-1> (readable|unreadable)",
     SIM_STR
     SIM_PARTITION_STR
     PARTITION_NUMBER_STR
     "The image header can be read\n"
     "The image header cannot be read\n"},
    {kAnyNode, CMD_ATTR_LISTED, partition_select,
     "sim partition select <0-1>",
     SIM_STR
     SIM_PARTITION_STR
     "Select the active partition\n"
     PARTITION_NUMBER_STR},
    {kExec, CMD_ATTR_LISTED, factory_reset,
     "sim factory-reset",
     SIM_STR
     "Return everything to factory state: configuration, flash, devices\n"},
};

} // namespace
} // namespace switchsim::sim

namespace switchsim {

// The span refers to the constant table itself, which lasts as long as the program, and takes its
// length from the array, so a new entry needs no count to be updated.
std::span<const Command> sim_device_commands() { return sim::kDeviceCommands; }

} // namespace switchsim
