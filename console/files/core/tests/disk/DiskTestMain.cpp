// The disk tests run against one simulator started for the program.
#include "DiskTestSupport.h"

namespace disktest {

testsupport::SimEnvironment& sim()
{
    static auto* environment = [] {
        auto* e = new testsupport::SimEnvironment();
        ::testing::AddGlobalTestEnvironment(e);
        return e;
    }();
    return *environment;
}

namespace {
// Registered before main runs the tests.
[[maybe_unused]] testsupport::SimEnvironment& registered = sim();
} // namespace

} // namespace disktest
