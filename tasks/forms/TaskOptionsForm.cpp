/*
 * Reports whether a wizard page is complete, and builds the menu of variables that text fields can
 * take. Showing the page or activating its window runs the page's own IsValid and passes the
 * answer to the handler, if one is set. Each menu entry carries a tag, which VariableMarker turns
 * into text such as "$Date".
 */
#include "tasks/forms/TaskOptionsForm.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

TTaskOptionsForm::TTaskOptionsForm(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption)
{
    setWindowTitle(caption);
}

void TTaskOptionsForm::DoValidChange(bool valid)
{
    if (OnValidChange)
        OnValidChange(this, valid);
}

void TTaskOptionsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CheckValid();
}

bool TTaskOptionsForm::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        CheckValid();
    return handled;
}

QString VariableMarker(int tag)
{
    static const char* const names[] = {"Server", "Date", "RunPath"};
    return tag >= 0 && tag < 3 ? QStringLiteral("$") + QLatin1String(names[tag]) : QString();
}

void AddVariableMenu(QMenu* menu, const QString& caption, const std::function<void(int tag)>& onClick)
{
    QMenu* target = menu;
    if (!caption.isEmpty()) {
        // Clearing the target first makes a missing submenu detectable, so "&Insert" and "insert"
        // share one submenu over repeated calls.
        target = nullptr;
        const QString wanted = QString(caption).remove(u'&');
        for (QAction* action : menu->actions())
            if (action->menu() && action->text().remove(u'&').compare(wanted, Qt::CaseInsensitive) == 0)
                target = action->menu();
        if (!target)
            target = menu->addMenu(caption);
    }
    for (int tag = 0; tag < 3; ++tag) {
        QAction* item = target->addAction(VariableMarker(tag).mid(1));
        item->setData(tag);
        // With the menu as context, the connection ends when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, menu, [onClick, tag] { onClick(tag); });
    }
}
