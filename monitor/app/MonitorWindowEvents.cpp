/*
 * Creates the single shared event object on the first call to Instance.
 */
#include "monitor/app/MonitorWindowEvents.h"

TMonitorWindowEvents& TMonitorWindowEvents::Instance()
{
    static TMonitorWindowEvents events;
    return events;
}
