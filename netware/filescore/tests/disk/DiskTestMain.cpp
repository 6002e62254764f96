// The disk tests run against one simulator started for the program.
#include "DiskTestSupport.h"

#include "netware/NlmMgr.h"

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

// The agent road asks the module manager whether KLAGENT runs, which knows
// only the modules the program registered: register it as the console does.
[[maybe_unused]] const bool agentKnown = [] {
    NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
    return true;
}();
} // namespace

} // namespace disktest
