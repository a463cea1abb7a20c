// The demo switch: a few powered devices on the PoE ports.
#ifndef SWITCHSIM_DEMO_H
#define SWITCHSIM_DEMO_H

namespace switchsim {

void attach_demo_devices();

} // namespace switchsim

#endif
