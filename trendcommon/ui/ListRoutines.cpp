/*
 * Helpers that read the state of list widgets by scanning their rows in order, and that switch
 * groups of widgets or tool bar actions on and off. Each accepts a null pointer and then does
 * nothing or returns an empty result.
 */
#include "trendcommon/ui/ListRoutines.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>

int SelectedIndexOf(const QListWidget* list)
{
    if (!list)
        return -1;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            return row;
    return -1;
}

QList<std::pair<QString, QVariant>> GetCheckedItems(const QListWidget* list)
{
    QList<std::pair<QString, QVariant>> items;
    if (!list)
        return items;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        // A partially checked item does not count, here or in AnyChecked.
        if (item->checkState() == Qt::Checked)
            items.append({item->text().trimmed(), item->data(Qt::UserRole)});
    }
    return items;
}

bool AnyChecked(const QListWidget* list)
{
    if (!list)
        return false;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            return true;
    return false;
}

void EnableChildControls(QWidget* control, bool enabled, bool recursive, const TControlFilter& filter)
{
    if (!control)
        return;
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // A rejected child is skipped together with everything below it, even when recursive is
        // set.
        if (filter && !filter(child))
            continue;
        child->setEnabled(enabled);
        // Leaving out the filter here makes it apply to the first level only.
        if (recursive)
            EnableChildControls(child, enabled, true);
    }
}

void EnableToolBar(QToolBar* bar, bool enabled)
{
    if (!bar)
        return;
    for (QAction* action : bar->actions())
        action->setEnabled(enabled);
    bar->setEnabled(enabled);
}
