/*
 * Docks and floats a window by changing its parent: having a parent widget counts as docked,
 * having none as floating. A call that doesn't fit the current state returns false and changes
 * nothing.
 */
#include "console/pages/files/FileWindows.h"

#include "console/widgets/DiskManForm.h"

#include <QFontDialog>
#include <QLayout>
#include <QTabWidget>
#include <QWidget>

bool DockWindow(QWidget* window, IDiskManForm* owner)
{
    if (window->parentWidget() || !owner || !owner->GetInfoPages())
        return false;
    QWidget* site = owner->GetInfoPages();
    // A tab control takes the window as its last tab.
    if (auto* tabs = qobject_cast<QTabWidget*>(site)) {
        tabs->addTab(window, window->windowTitle());
        window->show();
        owner->ShowLastInfoPage();
        return true;
    }
    window->setParent(site, Qt::Widget);
    if (site->layout())
        site->layout()->addWidget(window);
    // Changing the parent hides a widget, so it has to be shown again.
    window->show();
    owner->ShowLastInfoPage();
    return true;
}

bool FloatWindow(QWidget* window)
{
    if (!window->parentWidget())
        return false;
    // Taken before the parent changes, because mapToGlobal gives the docked place only while the
    // window still sits there.
    const QRect rect(window->mapToGlobal(QPoint(0, 0)), window->size());
    window->setParent(nullptr, Qt::Window);
    window->setGeometry(rect);
    window->show();
    return true;
}

bool RunFixedFontDialog(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Font"), QFontDialog::MonospacedFonts);
    if (ok)
        font = chosen;
    return ok;
}
