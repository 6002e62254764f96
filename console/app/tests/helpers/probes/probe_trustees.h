#pragma once
// The trustee work of the probe's Disk Manager page (KLTOOLS_PROBE_TRUSTEES=<folder>;
// what it does and says is told in probe_trustees.cpp).
class TKLMainForm;
class QString;

void WatchTrustees(TKLMainForm& window, const QString& folder);
