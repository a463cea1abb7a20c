// The demo switch's powered devices: a phone, two access points, a camera and a sensor.
#include "demo.h"

#include "poe_controller.h"

namespace switchsim {
namespace {

struct Device {
    uint32_t port;
    uint8_t pdClass;
    double watts;
};

constexpr Device kDemoDevices[] = {
    {0, 2, 5.2},   // ge1: IP phone
    {1, 4, 21.5},  // ge2: access point
    {2, 4, 18.0},  // ge3: access point
    {4, 3, 9.8},   // ge5: camera
    {7, 1, 2.4},   // ge8: sensor
};

} // namespace

void attach_demo_devices()
{
    for (const Device &d : kDemoDevices)
        simhost::poe::attach(d.port, d.pdClass, d.watts);
}

} // namespace switchsim
