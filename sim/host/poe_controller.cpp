// The simulated PoE controller: settings, powered devices, budget and measurements.
#include "poe_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace simhost::poe {
namespace {

// Power a PSE allocates per class (IEEE 802.3at, at the PSE), 0.1 W.
constexpr std::array<uint16_t, kMaxClass + 1> kClassPower = {154, 40, 70, 154, 300};

constexpr double kNominalVolts = 53.4;
constexpr double kLoopOhms = 0.5;       // PSE output and cable, for a believable voltage drop
constexpr double kVoltStep = 0.06445;   // volts per voltage unit

// Enabled, low priority, class-base, 31 W limit, nothing attached.
constexpr Channel kFactoryChannel = {1, 0, 1, 1, kMaxLimit, 0, 0, false, 0, 0};

struct Source {
    uint16_t budget = kFactoryBudget;
    uint16_t aux = kFactoryAux;
};

struct Controller {
    std::array<Channel, kChannels> channels{};
    std::array<Source, kSources> sources{};
    uint8_t globalEnable = 1;
    uint8_t source = 0;
    uint8_t class1Tolerance = 0;
};

Controller factory_controller()
{
    Controller c;
    c.channels.fill(kFactoryChannel);
    return c;
}

// The function-local static is built on first use, so a query made before any reset() already
// finds the factory settings.
Controller &ctl()
{
    static Controller c = factory_controller();
    return c;
}

// Rounds to the nearest 0.1 W, halves away from zero. Draws are capped at 100 W by valid_draw, so
// the result is at most 1000 and fits 16 bits.
uint16_t tenths(double watts)
{
    return static_cast<uint16_t>(std::lround(watts * 10));
}

// Doubling turns the user limit from 0.2 W units into 0.1 W units: 155 becomes 310, that is 31 W.
uint16_t wanted_allocation(const Channel &c)
{
    if (c.thresholdType == 2)
        return static_cast<uint16_t>(c.maxPower * 2);
    return class_power(c.pdClass);
}

// The state before the budget is applied: Delivering stands for "wants power".
Status unbudgeted_status(uint32_t p)
{
    // The channel is looked up before p is compared with kPorts, so callers must keep p below
    // kChannels.
    const Channel &c = ctl().channels[p];
    if (ctl().globalEnable == 0 || c.pseEnable == 0 || p >= kPorts)
        return Disabled;
    if (!c.attached)
        return Searching;
    // The comparison is made in rounded tenths: on a class 0 port (154), a draw of 15.44 W rounds
    // to 154 and passes, while 15.46 W rounds to 155 and is a fault.
    if (tenths(c.pdWatts) > wanted_allocation(c))
        return Fault;
    return Delivering;
}

// Ports from the first to be shed to the last: lowest priority, then highest port number.
bool sheds_before(uint32_t a, uint32_t b)
{
    // Port numbers are distinct, so two ports never tie and the sort gives one fixed order. Ports
    // 3 and 7 at priority 0 and port 1 at priority 2 are shed in the order 7, 3, 1.
    uint8_t pa = ctl().channels[a].priority, pb = ctl().channels[b].priority;
    return pa != pb ? pa < pb : a > b;
}

struct Plan {
    std::array<Status, kPorts> status{};
};

// Works in two passes: the first sums what all healthy ports want, the second takes ports off in
// shedding order until the sum fits. With 27 class 0 devices on ports 0 to 26 and equal
// priorities, 27 * 154 = 4158 exceeds the factory budget of 4100; shedding port 26 leaves 4004 and
// the loop stops.
Plan plan()
{
    Plan pl;
    std::array<uint32_t, kPorts> wanting{};
    size_t n = 0;
    uint32_t total = 0;
    for (uint32_t p = 0; p < kPorts; ++p) {
        pl.status[p] = unbudgeted_status(p);
        if (pl.status[p] == Delivering) {
            wanting[n++] = p;
            total += wanted_allocation(ctl().channels[p]);
        }
    }
    // Just the first n entries hold ports. Sorting the whole array would mix in the zero filler,
    // which reads as port 0.
    std::sort(wanting.begin(), wanting.begin() + n, sheds_before);
    uint32_t budget = ctl().sources[ctl().source].budget;
    // A sum equal to the budget still fits. Each amount subtracted was added above, so total
    // cannot wrap below zero.
    for (size_t i = 0; i < n && total > budget; ++i) {
        pl.status[wanting[i]] = RequestingPower;
        total -= wanted_allocation(ctl().channels[wanting[i]]);
    }
    return pl;
}

// Estimates the current at nominal voltage, derives the voltage drop from it, then recomputes the
// current at the lowered voltage. For 15.4 W: 0.288 A drops 0.144 V, leaving 53.256 V, reported as
// 826 units and 289 mA.
void measure(Port &v, const Channel &c)
{
    double amps = c.pdWatts / kNominalVolts;
    double volts = kNominalVolts - amps * kLoopOhms;
    amps = c.pdWatts / volts;
    v.voltage = static_cast<uint16_t>(std::lround(volts / kVoltStep));
    v.current = static_cast<uint16_t>(std::lround(amps * 1000));
    v.power = tenths(c.pdWatts);
    v.allocated = wanted_allocation(c);
}

Port view(uint32_t p, Status status)
{
    const Channel &c = ctl().channels[p];
    Port v{};
    // Copies just the Channel part of the Port; the live fields stay zero from the initialization
    // above until the status fills them in.
    static_cast<Channel &>(v) = c;
    v.status = status;
    // A device on a disabled port keeps its pdClass in the copied part, but detectedClass stays 0
    // because classification needs an enabled port.
    if (status == Delivering || status == Fault || status == RequestingPower)
        v.detectedClass = c.pdClass;
    if (status == Delivering)
        measure(v, c);
    return v;
}

// Shared by the one-byte channel settings: the member pointer picks the field, and highest is the
// largest value accepted. Both checks come before the write, so a refused request changes nothing.
uint32_t set_channel(uint32_t channel, uint8_t value, uint8_t highest, uint8_t Channel::*field)
{
    if (channel >= kChannels || value > highest)
        return E_INVALID;
    ctl().channels[channel].*field = value;
    return 0;
}

bool valid_draw(double watts)
{
    // isfinite turns away NaN and infinity. The upper limit also keeps the voltage in measure()
    // well above zero: 100 W gives about 52.5 V.
    return std::isfinite(watts) && watts >= 0 && watts <= 100;
}

} // namespace

uint16_t class_power(uint8_t pdClass)
{
    return pdClass <= kMaxClass ? kClassPower[pdClass] : 0;
}

// Replaces a device that is already attached and leaves the port's settings alone. A draw above
// the class power is accepted here and shows up as Fault at the next query.
bool attach(uint32_t port, uint8_t pdClass, double watts)
{
    if (port >= kPorts || pdClass > kMaxClass || !valid_draw(watts))
        return false;
    Channel &c = ctl().channels[port];
    c.attached = true;
    c.pdClass = pdClass;
    c.pdWatts = watts;
    return true;
}

bool detach(uint32_t port)
{
    if (port >= kPorts || !ctl().channels[port].attached)
        return false;
    Channel &c = ctl().channels[port];
    c.attached = false;
    c.pdClass = 0;
    c.pdWatts = 0;
    return true;
}

bool set_draw(uint32_t port, double watts)
{
    if (port >= kPorts || !ctl().channels[port].attached || !valid_draw(watts))
        return false;
    ctl().channels[port].pdWatts = watts;
    return true;
}

bool set_active_source(uint8_t source)
{
    if (source >= kSources)
        return false;
    ctl().source = source;
    return true;
}

uint16_t source_budget(uint8_t source)
{
    return source < kSources ? ctl().sources[source].budget : 0;
}

Port port(uint32_t channel)
{
    if (channel >= kChannels)
        return Port{};
    // A Plan has entries for the wired ports alone, so channels 48 to 63 must not index it.
    if (channel >= kPorts)
        return view(channel, Disabled);
    return view(channel, plan().status[channel]);
}

// Takes one plan for the whole summary, so the totals and the port states agree. Delivering ports
// fit the budget, which is at most 7400, and none draws more than its allocation, so both 16-bit
// sums cannot overflow.
System system()
{
    System s{};
    Plan pl = plan();
    s.globalEnable = ctl().globalEnable;
    s.source = ctl().source;
    s.budget = ctl().sources[s.source].budget;
    s.aux = ctl().sources[s.source].aux;
    s.class1Tolerance = ctl().class1Tolerance;
    for (uint32_t p = 0; p < kPorts; ++p) {
        if (pl.status[p] != Delivering)
            continue;
        Port v = view(p, Delivering);
        s.allocated = static_cast<uint16_t>(s.allocated + v.allocated);
        s.consumed = static_cast<uint16_t>(s.consumed + v.power);
        ++s.delivering;
    }
    return s;
}

uint32_t set_pse_enable(uint32_t channel, uint8_t value) { return set_channel(channel, value, 1, &Channel::pseEnable); }
uint32_t set_priority(uint32_t channel, uint8_t value) { return set_channel(channel, value, 3, &Channel::priority); }
uint32_t set_max_power(uint32_t channel, uint8_t value) { return set_channel(channel, value, kMaxLimit, &Channel::maxPower); }
uint32_t set_classification_type(uint32_t channel, uint8_t value)
{
    return set_channel(channel, value, 1, &Channel::classificationType);
}

uint32_t set_threshold_type(uint32_t channel, uint8_t value)
{
    // set_channel checks just the upper limit, so 0, which is no valid type, is refused here.
    if (value == 0)
        return E_INVALID;
    return set_channel(channel, value, 2, &Channel::thresholdType);
}

uint32_t set_source_budget(uint8_t source, uint16_t budget, uint16_t aux)
{
    if (source >= kSources || budget > kMaxBudget)
        return E_INVALID;
    // Statuses are not stored, so a lower budget sheds ports from the next query on. The aux value
    // is kept without a range check.
    ctl().sources[source] = Source{budget, aux};
    return 0;
}

uint32_t set_global_enable(uint8_t value)
{
    if (value > 1)
        return E_INVALID;
    ctl().globalEnable = value;
    return 0;
}

uint32_t set_class1_tolerance(uint8_t value)
{
    ctl().class1Tolerance = value;
    return 0;
}

uint32_t reset_port(uint32_t channel, uint8_t value)
{
    if (channel >= kChannels)
        return E_INVALID;
    // A port reset is counted and its value remembered; the settings and the attached device stay
    // as they are.
    ++ctl().channels[channel].resets;
    ctl().channels[channel].lastResetValue = value;
    return 0;
}

void reset()
{
    // Assigns over the existing object, so attached devices, reset counters and source budgets all
    // go back at once.
    ctl() = factory_controller();
}

} // namespace simhost::poe
