#pragma once
// The start of the probe's Disk Manager scripts: on a 100 ms timer the
// console is put on its Disk Manager page, the page's connection bound to
// the server of the command line, and once the page shows that server's
// volumes `step` runs, once.
#include <functional>

class TDiskManForm;
class TKLMainForm;

void WhenDiskManagerShows(TKLMainForm& window, std::function<void(TKLMainForm&, TDiskManForm&)> step);
