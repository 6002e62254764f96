#pragma once
// KLTOOLS_PROBE_OPTIONS=<png>: opens the options window through the
// window's "Options" command once the window shows, says "Options window
// shown: pages <n> modal <0|1>", saves the window with the options window
// over it ("Options window picture saved"), then closes it with Cancel
// ("Options window closed").
#include <QString>

class TKLMainForm;

void WatchOptionsWindow(TKLMainForm& window, const QString& picture);
