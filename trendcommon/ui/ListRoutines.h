#pragma once
// Small list and enabling helpers of the trend programs' dialogs.
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

class QListWidget;
class QToolBar;
class QWidget;

// The first selected row; -1 when none is selected or there is no list.
int SelectedIndexOf(const QListWidget* list);
// The trimmed text and the data (Qt::UserRole) of every checked item.
QList<std::pair<QString, QVariant>> GetCheckedItems(const QListWidget* list);
bool AnyChecked(const QListWidget* list);
// Enables or disables every direct child widget the filter accepts (every
// one without a filter); with Recursive also everything below the
// children, there without the filter.
using TControlFilter = std::function<bool(QWidget* control)>;
void EnableChildControls(QWidget* control, bool enabled, bool recursive, const TControlFilter& filter = {});
// Every action and button of the bar, then the bar.
void EnableToolBar(QToolBar* bar, bool enabled);
