#include "console/pages/config/stats/StatPages.h"

#include "console/pages/config/stats/KnownToServer.h"
#include "console/pages/config/stats/StatForm.h"

void RegisterStatisticsSubPages()
{
    TConfigSubPages::Register(subpage::Statistics, [](QWidget* owner) { return new TStatForm(owner); });
    TConfigSubPages::Register(subpage::KnownObjects, [](QWidget* owner) { return new TKnownToServer(owner); });
}
