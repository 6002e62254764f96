/*
 * Merges a plug-in's menu tree into a main menu and takes it out again, pairing items by tag at
 * each level. Merging puts in copies whose clicks trigger the plug-in's items. Unmerging walks
 * both trees once more and removes what MenuItemsEqual finds alike, so the plug-in's menu must
 * still exist then, with the compared properties as they were at the merge. Sub menus made for the
 * merge carry a property that tells them from those the main menu had before.
 */
#include "shell/PluginMenus.h"

#include "ui/BarMerging.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kClickHandler = "clickHandler";
const char* const kHelpContext = "helpContext";
// Sub menus made here for copied items, freed with their item.
const char* const kMergedMenu = "mergedMenu";

// Removes every "&", both of a doubled one too: "R&&D" becomes "RD".
QString plainCaption(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

QList<QAction*> childrenOf(const QAction* item)
{
    return item && item->menu() ? item->menu()->actions() : QList<QAction*>();
}

QAction* findByTag(const QList<QAction*>& items, int tag, bool exact)
{
    for (QAction* item : items)
        if (ActionTag(item) == tag)
            return item;
    if (exact || items.isEmpty())
        return nullptr;
    // The first item is the candidate even if its tag is above the one sought. With tags 10, 20,
    // 40 and 30 sought, 10 gives way to 20, and 40 is passed over; with 40, 50 the result stays
    // 40. Callers must therefore compare the tags to learn on which side of the result the new
    // item belongs.
    QAction* candidate = items.first();
    for (QAction* item : items) {
        const int itemTag = ActionTag(item);
        if (itemTag < tag && itemTag > ActionTag(candidate))
            candidate = item;
    }
    return candidate;
}

QAction* findByCaption(const QList<QAction*>& items, const QString& caption)
{
    // Only the items' captions are stripped: "File" finds "&File", but "&File" as the caption
    // sought finds nothing.
    for (QAction* item : items)
        if (plainCaption(item->text()).compare(caption, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

// QAction::setMenu does not take ownership, so a new menu is given a parent. The mark lets
// freeItem and unmergeItems delete it later while leaving unmarked menus alone.
QMenu* subMenuOf(QAction* item, QWidget* menuParent)
{
    if (!item->menu()) {
        auto* menu = new QMenu(menuParent);
        menu->setProperty(kMergedMenu, true);
        item->setMenu(menu);
    }
    return item->menu();
}

// The action after item in parent, or null when item is the last.
QAction* nextOf(QWidget* parent, QAction* item)
{
    const QList<QAction*> items = parent->actions();
    const qsizetype at = items.indexOf(item);
    return at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
}

void mergeItems(QWidget* target, const QList<QAction*>& pluginItems, QWidget* menuParent)
{
    for (QAction* source : pluginItems) {
        // The target's actions are read anew for each source, so copies put in earlier count as
        // well. Two plug-in items with the same tag thus end up as one, with the children of both.
        // An exact match gets no copy; only its children are merged.
        QAction* item = findByTag(target->actions(), ActionTag(source), false);
        if (!item) {
            item = CopyMenuItem(source, target);
            target->addAction(item);
        } else if (ActionTag(item) != ActionTag(source)) {
            QAction* copy = CopyMenuItem(source, target);
            // With 10, 20, 40 in the target and a source of 30, the near match is 20 and the copy
            // goes before 40. With 40, 50 it goes before 40. When nextOf returns null,
            // insertAction appends.
            target->insertAction(ActionTag(source) < ActionTag(item) ? item : nextOf(target, item), copy);
            item = copy;
        }
        const QList<QAction*> children = childrenOf(source);
        if (!children.isEmpty())
            mergeItems(subMenuOf(item, menuParent), children, menuParent);
    }
}

void freeItem(QWidget* parent, QAction* item)
{
    parent->removeAction(item);
    QMenu* menu = item->menu();
    if (menu && menu->property(kMergedMenu).toBool()) {
        item->setMenu(nullptr);
        delete menu;
    }
    delete item;
}

void unmergeItems(QWidget* target, QWidget* plugin)
{
    // The index moves on only when an item stays, because a removal shifts the next item into its
    // place.
    for (int index = 0; index < target->actions().size();) {
        QAction* item = target->actions()[index];
        QAction* source = findByTag(plugin->actions(), ActionTag(item), true);
        if (source && source->menu() && item->menu()) {
            // Children go first, so an item emptied here can itself be removed in the same pass.
            unmergeItems(item->menu(), source->menu());
            // A sub menu made for the merge goes once it is empty again.
            QMenu* menu = item->menu();
            if (menu->actions().isEmpty() && menu->property(kMergedMenu).toBool()) {
                item->setMenu(nullptr);
                delete menu;
            }
        }
        // The plug-in's own item was never put in the main menu; should it be
        // there it is only taken out.
        if (source && childrenOf(item).isEmpty() && MenuItemsEqual(source, item)) {
            if (item == source)
                target->removeAction(item);
            else
                freeItem(target, item);
        } else {
            ++index;
        }
    }
}

} // namespace

void SetClickHandler(QAction* item, const QString& handlerName, QObject* receiver, std::function<void()> handler)
{
    item->setProperty(kClickHandler, handlerName);
    // The connection ends with the receiver, so the handler is not called after that object is
    // gone. Without a receiver the item itself takes that part.
    QObject::connect(item, &QAction::triggered, receiver ? receiver : item, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
}

QString ClickHandlerName(const QAction* item)
{
    return item ? item->property(kClickHandler).toString() : QString();
}

QAction* FindMenuItemByTag(QWidget* parent, int tag, bool exact)
{
    return parent ? findByTag(parent->actions(), tag, exact) : nullptr;
}

QAction* FindMenuItemByTag(QAction* parent, int tag, bool exact)
{
    return parent ? findByTag(childrenOf(parent), tag, exact) : nullptr;
}

QAction* FindMenuItemByCaption(QAction* parent, const QString& caption)
{
    return parent ? findByCaption(childrenOf(parent), caption) : nullptr;
}

QAction* FindMenuItemByCaption(QWidget* parent, const QString& caption)
{
    return parent ? findByCaption(parent->actions(), caption) : nullptr;
}

bool MenuItemsEqual(const QAction* a, const QAction* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Enabled, visible and checked are left out, so a copy whose state has changed since the merge
    // still matches its source. Icons compare by cache key: a copied QIcon shares it, while the
    // same picture loaded twice does not.
    return plainCaption(a->text()).compare(plainCaption(b->text()), Qt::CaseInsensitive) == 0
        && ClickHandlerName(a) == ClickHandlerName(b) && a->isCheckable() == b->isCheckable()
        && ActionTag(a) == ActionTag(b) && a->icon().cacheKey() == b->icon().cacheKey()
        && a->isSeparator() == b->isSeparator() && a->property(kHelpContext) == b->property(kHelpContext)
        && a->statusTip() == b->statusTip() && a->shortcut() == b->shortcut();
}

// The state is taken once. Later changes to the source, such as disabling it, do not reach the
// copy; only clicks are linked, from copy to source.
QAction* CopyMenuItem(QAction* source, QObject* owner)
{
    auto* copy = new QAction(owner);
    copy->setText(source->text());
    copy->setCheckable(source->isCheckable());
    copy->setChecked(source->isChecked());
    SetActionTag(copy, ActionTag(source));
    copy->setIcon(source->icon());
    copy->setVisible(source->isVisible());
    copy->setEnabled(source->isEnabled());
    copy->setSeparator(source->isSeparator());
    copy->setProperty(kHelpContext, source->property(kHelpContext));
    copy->setStatusTip(source->statusTip());
    copy->setToolTip(source->toolTip());
    copy->setShortcut(source->shortcut());
    copy->setProperty(kClickHandler, source->property(kClickHandler));
    // The plug-in's handling runs for clicks on the copy.
    QObject::connect(copy, &QAction::triggered, source, &QAction::trigger);
    return copy;
}

void MergePluginMenu(QWidget* mainMenu, QWidget* pluginMenu)
{
    // The main menu also serves as parent of the sub menus made at any depth. Merging the same
    // menu twice adds nothing, as every tag is then found.
    if (mainMenu && pluginMenu && mainMenu != pluginMenu)
        mergeItems(mainMenu, pluginMenu->actions(), mainMenu);
}

void UnmergePluginMenu(QWidget* mainMenu, QWidget* pluginMenu)
{
    if (mainMenu && pluginMenu && mainMenu != pluginMenu)
        unmergeItems(mainMenu, pluginMenu);
}
