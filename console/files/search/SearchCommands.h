#pragma once
// Joins the search results tab, the "Search" and "Print" commands and the
// tab's export and send to the disk manager page.
class TDiskManExtensions;

void RegisterDiskSearchCommands(TDiskManExtensions& extensions);
