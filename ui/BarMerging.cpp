/*
 * Shows a component's actions inside a host window's menu bar and tool bar, and takes them out
 * again. Merging finds the bars, hides the component's own and walks its actions: sub menus with
 * equal captions are joined recursively, other actions are placed by tag. Nothing records what was
 * merged; removal recognises the component's actions by walking their parents, so ownership by the
 * component is what ties the two halves together.
 */
#include "ui/BarMerging.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVariant>

namespace {

// The tag lives on the action as a dynamic property; an action without it reads as 0.
const char* const kTagProperty = "tag";

QString plainCaption(QString caption)
{
    // "&File" and "FILE" both become "file", so mnemonics and case do not keep menus apart.
    return caption.remove(QLatin1Char('&')).toCaseFolded();
}

template <typename Bar>
Bar* findBar(QObject* owner, const QString& name)
{
    if (!owner || name.isEmpty())
        return nullptr;
    // The search covers all descendants, not just direct children, and the first match wins.
    for (Bar* bar : owner->findChildren<Bar*>())
        if (bar->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return bar;
    return nullptr;
}

QMenuBar* componentMenuBar(QObject* component)
{
    const auto bars = component->findChildren<QMenuBar*>();
    return bars.isEmpty() ? nullptr : bars.first();
}

bool ownedBy(const QObject* object, const QObject* owner)
{
    // The object itself counts as owned, then each parent up to the top.
    for (; object; object = object->parent())
        if (object == owner)
            return true;
    return false;
}

QMenu* matchingSubMenu(QWidget* host, const QAction* source)
{
    const QString caption = plainCaption(source->text());
    for (QAction* action : host->actions())
        if (action->menu() && plainCaption(action->text()) == caption)
            return action->menu();
    return nullptr;
}

// Inserts the action before the first host action with a greater tag.
void insertByTag(QWidget* host, QAction* action, QAction* groupSeparator)
{
    // A null position makes insertAction append at the end.
    QAction* before = nullptr;
    for (QAction* existing : host->actions()) {
        // Only a greater tag stops the search, so equal tags keep their order of arrival: 20 put
        // into 10, 20, 30 lands before 30. The action itself is skipped in case the host already
        // shows it.
        if (existing != action && existing != groupSeparator && ActionTag(existing) > ActionTag(action)) {
            before = existing;
            break;
        }
    }
    // Both go in before the same action, separator first, which leaves the separator directly
    // ahead of the new action.
    if (groupSeparator)
        host->insertAction(before, groupSeparator);
    host->insertAction(before, action);
}

void mergeActions(QWidget* host, const QList<QAction*>& sourceActions, bool startGroup, QObject* component)
{
    bool first = true;
    for (QAction* action : sourceActions) {
        if (action->menu()) {
            if (QMenu* hostMenu = matchingSubMenu(host, action)) {
                // The host's menu takes the entries and the source's own menu action is not
                // inserted. The first flag stays set, so the separator waits for the first action
                // that is.
                mergeActions(hostMenu, action->menu()->actions(), false, component);
                continue;
            }
        }
        QAction* separator = nullptr;
        if (first && startGroup) {
            // The component is made the parent so that removeOwnedActions recognises the separator
            // later.
            separator = new QAction(component);
            separator->setSeparator(true);
            SetActionTag(separator, ActionTag(action));
        }
        first = false;
        insertByTag(host, action, separator);
    }
}

void removeOwnedActions(QWidget* host, QObject* component)
{
    // The loop walks a copy of the list, as removeAction changes the host's own.
    const QList<QAction*> actions = host->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        QAction* action = *it;
        if (ownedBy(action, component)) {
            host->removeAction(action);
            if (action->isSeparator() && action->parent() == component)
                action->deleteLater();
        } else if (action->menu()) {
            // A menu the host owns stays, but may hold entries merged into it, so it is searched
            // too.
            removeOwnedActions(action->menu(), component);
        }
    }
}

} // namespace

int ActionTag(const QAction* action) { return action ? action->property(kTagProperty).toInt() : 0; }

void SetActionTag(QAction* action, int tag) { action->setProperty(kTagProperty, tag); }

void MergeComponentBar(QMainWindow* host, QObject* component, const QString& hostBarName, bool mergeMainMenus,
                       const QString& sourceBarName)
{
    if (!host || !component)
        return;
    if (mergeMainMenus) {
        if (QMenuBar* source = componentMenuBar(component)) {
            source->hide();
            mergeActions(host->menuBar(), source->actions(), false, component);
        }
    }
    QToolBar* hostBar = findBar<QToolBar>(host, hostBarName);
    QToolBar* sourceBar = findBar<QToolBar>(component, sourceBarName);
    if (!sourceBar || !hostBar)
        return;
    sourceBar->hide();
    // The actions take the host bar's look; matching the source bar keeps its size and style in
    // line with it.
    sourceBar->setIconSize(hostBar->iconSize());
    sourceBar->setToolButtonStyle(hostBar->toolButtonStyle());
    hostBar->setUpdatesEnabled(false);
    // The group separator is asked for when the host bar already holds at least two actions,
    // counted before the merge adds any.
    mergeActions(hostBar, sourceBar->actions(), hostBar->actions().size() > 1, component);
    hostBar->setUpdatesEnabled(true);
    sourceBar->hide();
}

void UnmergeComponentBar(QMainWindow* host, QObject* component, const QString& hostBarName,
                         const QString& /*sourceBarName*/)
{
    if (!host || !component)
        return;
    // Ownership alone decides what goes, which is why the source bar's name is not needed.
    removeOwnedActions(host->menuBar(), component);
    if (QToolBar* hostBar = findBar<QToolBar>(host, hostBarName))
        removeOwnedActions(hostBar, component);
}

void CheckSubItemButton(QMenu* subMenu, int tag)
{
    if (!subMenu)
        return;
    for (QAction* action : subMenu->actions()) {
        if (ActionTag(action) == tag) {
            // Checkable comes first, as only a checkable action reads as checked. Other actions of
            // the menu keep their state.
            action->setCheckable(true);
            action->setChecked(true);
            return;
        }
    }
}
