/*
 * Creates an action owned by the widget and also adds it there, since ownership alone would not
 * activate the shortcut.
 */
#include "ui/WidgetActions.h"

#include <QAction>
#include <QWidget>

QAction* AddWidgetAction(QWidget* owner, const char* name, const QString& text, const QKeySequence& key)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    return action;
}
