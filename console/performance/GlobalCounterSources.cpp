/*
 * Builds each counter source inside a static initialiser, so the first call creates and loads it
 * and later calls return the same object.
 */
#include "console/performance/GlobalCounterSources.h"

#include "console/performance/LinuxCounterSrc.h"
#include "counters/CounterSourceHooks.h"
#include "counters/NWCounterSrc.h"
#include "foundation/MessageLog.h"

#include <memory>
#include <stdexcept>

TNWCounterSrc& GlobalNWCounterSource()
{
    static const std::unique_ptr<TNWCounterSrc> source = [] {
        auto s = std::make_unique<TNWCounterSrc>(false);
        try {
            s->LoadFromFile(NWCounterDefinitionsFileName());
        } catch (const std::exception& e) {
            // A failed load is logged and not passed on, so callers still get a source object.
            LogMessage(tmsException, QStringLiteral("NetWare Counter Source"), QString::fromStdString(e.what()));
        }
        return s;
    }();
    return *source;
}

TLinuxCounterSrc& GlobalLinuxCounterSource()
{
    static const std::unique_ptr<TLinuxCounterSrc> source = [] {
        auto s = std::make_unique<TLinuxCounterSrc>();
        // Nothing is caught here: an exception reaches the caller, the static stays unset and the
        // next call tries again.
        s->LoadFromFile(QString());
        return s;
    }();
    return *source;
}
