// The demo switch's powered devices.
#include "demo.h"

namespace switchsim {

void attach_demo_devices()
{
}

} // namespace switchsim
