#pragma once
// The "Deleted" tab and the statistics window of the probe's Disk Manager
// page (KLTOOLS_PROBE_ERASED=<folder>): on the server of the command line
// a file of DATA:PROJECTS\Website Redesign is written and erased, listed on
// the "Deleted" tab ("Deleted tab: <n> entries", "kltools-deleted.png"),
// salvaged through the page's "Erased" menu ("Salvaged: <name> <content>",
// "Deleted tab after salvage: <n> entries"); then the "Statistics" command
// of SYS: runs a scan in its window ("Statistics: <title> files <n> rows
// <n>", "kltools-statistics.png") and closes it ("Statistics closed").
class TKLMainForm;
class QString;

void WatchErasedFiles(TKLMainForm& window, const QString& folder);
