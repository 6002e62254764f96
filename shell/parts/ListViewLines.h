#pragma once
// Keeps a report-style list view (a QTreeWidget of top-level items with
// columns) in step with text lines without rebuilding it. A line is the
// item's caption and its sub-items, each field ended by "|" (a missing last
// "|" is supplied); at most 101 fields are read.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class ImageList;
class QTreeWidget;
class QTreeWidgetItem;

// A line with the data its item carries (Qt::UserRole of column 0).
struct ListViewLine {
    QString text;
    QVariant data;
};

// The item's image index is kept under this role of column 0.
inline constexpr int ListImageIndexRole = Qt::UserRole + 1;

QStringList SplitListLine(const QString& line);
// Caption = field 1, every further field a sub-item (column).
void SetListItemFromLine(const QString& line, QTreeWidgetItem* item);
// Replaces the sub-items whose text differs; the caption stays.
void UpdateListItemFromLine(const QString& line, QTreeWidgetItem* item);
QString ListItemToLine(const QTreeWidgetItem* item);

// Updates the view from the lines: items whose caption starts a line are
// updated from the first such line, the others removed, the lines left over
// added. Lines that matched an item are removed from the list. A selected
// item whose line is unchanged stays selected. images, when given, gives
// new items their icon.
void UpdateListViewItems(QTreeWidget* view, QList<ListViewLine>& lines, int imageIndex,
                         const ImageList* images = nullptr);
