// Child process of the monitor lock tests: takes its home's monitor lock
// as klmon does and holds it until it is killed; exits 1 at once when
// another process of the home holds it.
#include "foundation/MonitorInstance.h"

#include <unistd.h>

int main()
{
    MonitorInstanceLock lock;
    if (!lock.TryLock())
        return 1;
    for (int i = 0; i < 600; ++i)
        ::usleep(100000);
    return 0;
}
