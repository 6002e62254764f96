/*
 * Fetches a portal page through the monitor, dropping the previous text first and wording an error
 * for both failures; success leaves lastError_ as it was.
 */
#include "shell/health/KlMonitorHealthProvider.h"

bool TklMonitorHealthProvider::GetPage(const QString& path)
{
    pageText_.clear();
    const IKlMonitorPtr monitor = monitor_ ? monitor_() : nullptr;
    if (!monitor) {
        lastError_ = QStringLiteral("No server is selected");
        return false;
    }
    if (!monitor->GetPortalPage(path, pageText_)) {
        lastError_ = QStringLiteral("The monitor has no page %1").arg(path);
        return false;
    }
    return true;
}
