// Linked into a suite whose every test runs the library as the guest of a hostile host
// (hostile.h): the threads, the held socket and file, and the blocked and ignored signals
// are there from before the first test to after the last.
#include <gtest/gtest.h>

#include "hostile.h"

namespace {

class GuestOfAHostileHost : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(host_.enter()) << "the hostile host could not be set up"; }
    void TearDown() override { host_.leave(); }

private:
    hostile::Host host_;
};

[[maybe_unused]] ::testing::Environment *const kGuest = ::testing::AddGlobalTestEnvironment(new GuestOfAHostileHost);

} // namespace
