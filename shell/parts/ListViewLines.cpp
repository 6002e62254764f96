/*
 * Turns lines of fields separated by "|" into rows of a tree widget and back. UpdateListViewItems
 * brings a filled view in step with new lines without rebuilding it: rows are matched by their
 * first field, updated in place or deleted, and the lines left over become new rows. Matched lines
 * are taken out of the caller's list on the way.
 */
#include "shell/parts/ListViewLines.h"

#include "shell/parts/ImageList.h"

#include <QTreeWidget>

namespace {

constexpr int MaxFields = 101;

void addItem(QTreeWidget* view, const ListViewLine& line, int imageIndex, const ImageList* images)
{
    auto* item = new QTreeWidgetItem(view);
    SetListItemFromLine(line.text, item);
    item->setData(0, Qt::UserRole, line.data);
    item->setData(0, ListImageIndexRole, imageIndex);
    if (images)
        item->setIcon(0, images->icon(imageIndex));
}

} // namespace

QStringList SplitListLine(const QString& line)
{
    QString text = line;
    // With the closing "|" added, "a|b" and "a|b|" both give two fields, and an empty line gives
    // one empty field.
    if (!text.endsWith(QLatin1Char('|')))
        text += QLatin1Char('|');
    QStringList fields = text.split(QLatin1Char('|'));
    fields.removeLast(); // after the last "|"
    if (fields.size() > MaxFields)
        fields.resize(MaxFields);
    return fields;
}

void SetListItemFromLine(const QString& line, QTreeWidgetItem* item)
{
    const QStringList fields = SplitListLine(line);
    for (int i = 0; i < fields.size(); ++i)
        item->setText(i, fields[i]);
}

void UpdateListItemFromLine(const QString& line, QTreeWidgetItem* item)
{
    const QStringList fields = SplitListLine(line);
    // Starts at 1 because field 0 is the key by which the row was matched.
    for (int i = 1; i < fields.size(); ++i)
        if (item->text(i) != fields[i])
            item->setText(i, fields[i]);
}

QString ListItemToLine(const QTreeWidgetItem* item)
{
    QString line;
    for (int i = 0; i < qMax(1, item->columnCount()); ++i)
        line += item->text(i) + QLatin1Char('|');
    return line;
}

void UpdateListViewItems(QTreeWidget* view, QList<ListViewLine>& lines, int imageIndex,
                         const ImageList* images)
{
    if (view->topLevelItemCount() == 0) {
        for (const ListViewLine& line : lines)
            addItem(view, line, imageIndex, images);
        return;
    }
    if (lines.isEmpty()) {
        view->clear();
        return;
    }

    const QTreeWidgetItem* selected = view->currentItem();
    // The current row counts only if it is also selected.
    if (selected && !selected->isSelected())
        selected = nullptr;
    // Kept as text, because the item itself may be deleted in the loop below.
    const QString selectedLine = selected ? ListItemToLine(selected) : QString();

    int index = 0;
    while (index < view->topLevelItemCount()) {
        QTreeWidgetItem* item = view->topLevelItem(index);
        // The "|" makes the whole first field count, so a row "SYS" does not match the line
        // "SYS2|5|".
        const QString prefix = item->text(0) + QLatin1Char('|');
        int match = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].text.startsWith(prefix)) {
                match = i;
                break;
            }
        if (match < 0) {
            // Taking the item out passes its ownership here, so it must be deleted. The next row
            // moves to this index, which therefore stays.
            delete view->takeTopLevelItem(index);
            continue;
        }
        UpdateListItemFromLine(lines[match].text, item);
        item->setData(0, Qt::UserRole, lines[match].data);
        // A line is used once, so rows with equal first fields pair with separate lines.
        lines.removeAt(match);
        ++index;
    }
    for (const ListViewLine& line : lines)
        addItem(view, line, imageIndex, images);

    view->clearSelection();
    view->setCurrentItem(nullptr);
    // A row's line has at least one "|", so an empty text can only mean that nothing was selected.
    if (selectedLine.isEmpty())
        return;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = view->topLevelItem(i);
        if (ListItemToLine(item) == selectedLine) {
            view->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}
