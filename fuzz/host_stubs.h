// What the fuzzers' stand-in host hands to the library (host_stubs.cpp).
#ifndef FUZZ_HOST_STUBS_H
#define FUZZ_HOST_STUBS_H

#include <string>

namespace fuzz {

// Text answered by the host's text services (current time, MAC text), cut to their buffers.
extern std::string host_text;

} // namespace fuzz

#endif
