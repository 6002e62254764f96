/*
 * Moves a window into the disk manager page's dock site and back out; having a parent widget is
 * what marks it as docked, and both functions return false when there is nothing to move.
 */
#include "console/pages/files/DockWindow.h"

#include "console/pages/files/DiskManForm.h"

#include <QLayout>
#include <QWidget>

bool DockWindow(QWidget* window, IDiskManForm* owner)
{
    if (window->parentWidget() || !owner || !owner->GetDockSite())
        return false;
    QWidget* site = owner->GetDockSite();
    window->setParent(site, Qt::Widget);
    if (site->layout())
        site->layout()->addWidget(window);
    window->show();
    owner->ShowViewerPane();
    return true;
}

bool FloatWindow(QWidget* window)
{
    if (!window->parentWidget())
        return false;
    // Measured before the parent is removed, so the window reappears where it was docked.
    const QRect rect(window->mapToGlobal(QPoint(0, 0)), window->size());
    window->setParent(nullptr, Qt::Window);
    window->setGeometry(rect);
    window->show();
    return true;
}
