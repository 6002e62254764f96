#include "ui/GoToWeb.h"

#include <QDesktopServices>
#include <QUrl>

bool TGoToWeb::Execute() const
{
    const QUrl url = QUrl::fromUserInput(Url.trimmed());
    if (!url.isValid() || Url.trimmed().isEmpty())
        return false;
    // Only what a browser or mail program should open: no local programs.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return false;
    return QDesktopServices::openUrl(url);
}
