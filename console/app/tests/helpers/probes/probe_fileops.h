#pragma once
// The file operations of the probe's Disk Manager page
// (KLTOOLS_PROBE_FILEOPS=<folder>; what it does and says is told in
// probe_fileops.cpp).
class TKLMainForm;
class QString;

void WatchFileOperations(TKLMainForm& window, const QString& folder);
