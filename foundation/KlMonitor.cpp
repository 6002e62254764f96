/*
 * Defines the two interfaces' virtual destructors out of line, in a single unit.
 */
#include "foundation/KlMonitor.h"

IKlMonitor::~IKlMonitor() = default;
IKlMonitorList::~IKlMonitorList() = default;
