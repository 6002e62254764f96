// Child program for the named-event tests:
//   platform_event_child set <name> [delayMs]
//       sets the event after the delay, prints "set", then sleeps until
//       killed (at most two minutes, so a failed test leaves nothing behind)
//   platform_event_child wait <name> <timeoutMs>
//       prints "waiting", waits for the event and prints "woke" (exit code
//       0) or "timed out" (exit code 1)
#include "platform/NamedEvent.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int number = argc > 3 ? std::atoi(argv[3]) : 0;
    try {
        platform::NamedEvent event = platform::NamedEvent::createOrOpen(name);
        if (mode == QLatin1String("set")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(number));
            event.set();
            say("set");
            std::this_thread::sleep_for(std::chrono::minutes(2));
            return 0;
        }
        if (mode == QLatin1String("wait")) {
            say("waiting");
            const bool woke = event.wait(number);
            say(woke ? "woke" : "timed out");
            return woke ? 0 : 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
    return 2;
}
