#pragma once
// Joins the trustee and space-limit work to the disk manager page: the
// "Trustees" tab, "Add Trustee Rights" / "Add trustee right", "Backup",
// "Restore" and "Restrictions" / "Disk Restrictions" (which the volume
// window's "Manage Volume Restrictions" runs too).
class TDiskManExtensions;
class TDiskManForm;
class TTrusteesForm;

void RegisterTrusteeCommands(TDiskManExtensions& extensions);

// The page's trustees tab, when registered and made.
TTrusteesForm* TrusteesTabOf(TDiskManForm& page);
