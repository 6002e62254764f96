/*
 * Shows the steps of a keyboard script as list rows and lets the user edit, insert, delete and
 * drag them. LoadScript turns a file into rows that hold the plain text and, under KindRole, the
 * kind; Steps reads them back, and SaveIfModified writes them when modified_ is set, which also
 * happens before another script is loaded. SetEditing puts one editor over the current row and
 * CloseEditor ends it, with or without storing. A drag runs from BeginDrag to DropOn and adds a
 * placeholder row at the end, which StepCount leaves out.
 */
#include "console/pages/scripts/ScrList.h"

#include "console/pages/scripts/ScriptFiles.h"
#include "ui/BusyCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Item data role for the kind of a row; the text is in the normal display role.
constexpr int KindRole = Qt::UserRole + 1;
// Marks the extra row that ShowPlaceholder adds. It is drawn without a picture.
constexpr int PlaceholderKind = 0;
// Names the drag format of these lists. The data is the address of the source list, which
// IsOwnDrag compares.
const QString DragMime = QStringLiteral("application/x-kalmora-script-step");

// Left indent in pixels. The delegate and SetEditing both use it, so that an editor opens exactly
// over the drawn text.
int IndentOf(int kind)
{
    switch (kind) {
    case TSCItem::Screen: return 2;
    case TSCItem::Key: return 40;
    default: return 21;
    }
}

// Adds the unit for display only. The row keeps the bare number, which SetEditing parses and Steps
// returns: "5" is drawn as "5 Sec.".
QString ShownText(int kind, const QString& text)
{
    return kind == TSCItem::Delay ? QStringLiteral("%1 Sec.").arg(text) : text;
}

} // namespace

// Draws a step row: indent and picture by kind, bold screens, blue keys,
// a bottom line, and the insertion bar above the drop target.
class TScrListDelegate : public QStyledItemDelegate {
public:
    explicit TScrListDelegate(TScrList* list) : QStyledItemDelegate(list), list_(list) {}

    // The editors are sized from the same ItemHeight, and the list is told that its rows are all
    // equally high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TScrList::ItemHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int kind = index.data(KindRole).toInt();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        // A key's text starts at 40 + 16 for the picture + 2 = 58 pixels. SetEditing repeats this
        // sum, so change both together.
        int x = option.rect.left() + IndentOf(kind);
        QIcon icon;
        switch (kind) {
        case TSCItem::Screen: icon = list_->style()->standardIcon(QStyle::SP_ComputerIcon); break;
        case TSCItem::Delay: icon = list_->style()->standardIcon(QStyle::SP_BrowserReload); break;
        case TSCItem::Key: icon = list_->style()->standardIcon(QStyle::SP_ArrowRight); break;
        default: break;
        }
        if (!icon.isNull()) {
            icon.paint(p, QRect(x, option.rect.top() + 2, 16, 16));
            x += 16;
        }
        QFont font = option.font;
        font.setBold(kind == TSCItem::Screen);
        p->setFont(font);
        p->setPen(selected ? pal.highlightedText().color() : kind == TSCItem::Key ? QColor(Qt::blue) : pal.text().color());
        p->drawText(QRect(x + 2, option.rect.top() + 3, option.rect.width() - x - 2, option.rect.height() - 3),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    ShownText(kind, index.data(Qt::DisplayRole).toString()));
        p->setPen(pal.button().color().darker(154)); // the button face darkened by 35 per cent
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        // The target is -1 when nothing is dragged over the list, which matches no row.
        if (index.row() == list_->DropTarget())
            p->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 3), pal.text());
        p->restore();
    }

private:
    TScrList* list_;
};

// The key names offered by the editor, built on first use: 4 + 4 * 10 function keys with and
// without a prefix + 8 = 52 names, such as "Ctrl-F1".
const QStringList& TScrList::KeyNames()
{
    static const QStringList names = [] {
        QStringList n{QStringLiteral("Enter"), QStringLiteral("Esc"), QStringLiteral("Backspace"), QStringLiteral("Tab")};
        for (const char* prefix : {"", "Ctrl-", "Shft-", "Alt-"})
            for (int f = 1; f <= 10; ++f)
                n << QStringLiteral("%1F%2").arg(QLatin1String(prefix)).arg(f);
        n << QStringLiteral("Ins") << QStringLiteral("Del") << QStringLiteral("Home") << QStringLiteral("Left")
          << QStringLiteral("Right") << QStringLiteral("Down") << QStringLiteral("PgUp") << QStringLiteral("PgDn");
        return n;
    }();
    return names;
}

// The text a new step starts with. The delay and the key are values their editors offer: 1 is the
// lowest delay, and "Enter" is in KeyNames.
QString TScrList::NewStepText(TSCItem::Kind kind)
{
    switch (kind) {
    case TSCItem::Screen: return QStringLiteral("Insert screen name here");
    case TSCItem::Delay: return QStringLiteral("1");
    case TSCItem::Key: return QStringLiteral("Enter");
    default: return {};
    }
}

TScrList::TScrList(QWidget* parent) : QListWidget(parent), scrollTimer_(new QTimer(this))
{
    setItemDelegate(new TScrListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's own item editing stays off, because SetEditing opens an editor that depends on the kind
    // of step.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Single shot, as AutoScrollTick starts the timer again with a new interval each time.
    scrollTimer_->setSingleShot(true);
    connect(scrollTimer_, &QTimer::timeout, this, &TScrList::AutoScrollTick);
}

// Rows can be dragged but have no edit or drop flag; the list's own handlers do both. The list
// takes ownership of the row.
void TScrList::AddRow(int at, const TSCItem& item)
{
    auto* row = new QListWidgetItem(item.text);
    row->setData(KindRole, int(item.kind));
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    insertItem(at, row);
}

void TScrList::LoadScript(ConnRef ref, const QString& fileName)
{
    // Must come before ref_ and fileName_ change, or the old steps would be written to the new
    // file. Text in an open editor is dropped by the next line and isn't part of this save.
    SaveIfModified();
    CloseEditor(false);
    ref_ = ref;
    fileName_ = fileName;
    BusyCursor busy;
    const TSCList steps = LoadScriptFile(ref, fileName);
    setUpdatesEnabled(false);
    clear();
    // The clear above has deleted a placeholder row along with the others, so just the flag is
    // reset.
    placeholder_ = false;
    dropTarget_ = -1;
    for (const TSCItem& item : steps.items) {
        AddRow(count(), item);
        // Screen names are collected over all scripts loaded into this list, without duplicates
        // and sorted, for the choices of the screen editor.
        if (item.kind == TSCItem::Screen && !screenNames_.contains(item.text)) {
            screenNames_ << item.text;
            screenNames_.sort();
        }
    }
    setUpdatesEnabled(true);
}

// Leaves the list without a file name, and without one SaveIfModified writes nothing.
void TScrList::ClearScript()
{
    SaveIfModified();
    CloseEditor(false);
    clear();
    placeholder_ = false;
    dropTarget_ = -1;
    fileName_.clear();
}

// The flag is cleared after the write, so an exception from it would leave the steps marked as
// unsaved.
void TScrList::SaveIfModified()
{
    if (!modified_ || fileName_.isEmpty())
        return;
    SaveScriptFile(ref_, fileName_, Steps());
    modified_ = false;
}

TSCList TScrList::Steps() const
{
    TSCList list;
    for (int i = 0; i < StepCount(); ++i)
        list.items << TSCItem{static_cast<TSCItem::Kind>(item(i)->data(KindRole).toInt()), item(i)->text()};
    return list;
}

// The placeholder is the last row, so the steps are the rows from 0 to StepCount() - 1. The other
// methods check their row numbers against this.
int TScrList::StepCount() const
{
    return count() - (placeholder_ ? 1 : 0);
}

// Inserts before the step at index. An empty list takes any index as 0; otherwise it must be an
// existing step: with three steps, 0 to 2 work and 3 is ignored.
void TScrList::InsertItem(int index, TSCItem::Kind kind, bool edit)
{
    if (StepCount() == 0)
        index = 0;
    else if (index < 0 || index >= StepCount())
        return;
    // Stores the open edit first, because editedRow_ is a row number that the new row could shift.
    CloseEditor(true);
    AddRow(index, TSCItem{kind, NewStepText(kind)});
    modified_ = true;
    setCurrentRow(index);
    if (StepCount() == 1)
        setFocus();
    if (edit)
        SetEditing(true);
}

void TScrList::DeleteItem(int index)
{
    if (index < 0 || index >= StepCount())
        return;
    // The edit is dropped, and the editor is gone before row numbers change.
    CloseEditor(false);
    modified_ = true;
    // takeItem hands the row over to the caller, who must delete it.
    delete takeItem(index);
}

// An index outside the steps, the placeholder's included, is ignored.
void TScrList::SetStepText(int index, const QString& text)
{
    if (index >= 0 && index < StepCount())
        item(index)->setText(text);
}

// Opens an editor over the current row, or closes the open one without storing. It does nothing
// when an editor is already open or the current row is no step.
void TScrList::SetEditing(bool start)
{
    if (!start) {
        CloseEditor(false);
        return;
    }
    const int row = currentRow();
    if (editor_ || row < 0 || row >= StepCount())
        return;
    editedRow_ = row;
    const int kind = item(row)->data(KindRole).toInt();
    const QString text = item(row)->text();
    const QRect rect = visualItemRect(item(row));
    // The text's left edge as the delegate draws it: a delay starts at 21 + 16 + 2 = 39, a text
    // step has no picture and starts at 21 + 2 = 23.
    const int left = rect.left() + IndentOf(kind) + (kind == TSCItem::Text ? 0 : 16) + 2;
    const int right = viewport()->width() - 24;
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('A'));
    QWidget* editor = nullptr;
    switch (kind) {
    case TSCItem::Screen: {
        auto* box = new QComboBox(viewport());
        box->setEditable(true);
        box->addItems(screenNames_);
        box->setEditText(text);
        box->setGeometry(left - 1, rect.top(), std::min(46 * charWidth, right - left), ItemHeight - 1);
        editor = box;
        break;
    }
    case TSCItem::Delay: {
        auto* spin = new QSpinBox(viewport());
        spin->setRange(1, 86400);
        bool ok = false;
        const int seconds = text.toInt(&ok);
        // Text that is no number leaves the box at its lowest value, 1.
        if (ok)
            spin->setValue(seconds);
        spin->setGeometry(left - 1, rect.top(), 64, ItemHeight - 1);
        editor = spin;
        break;
    }
    case TSCItem::Key: {
        auto* box = new QComboBox(viewport());
        box->addItems(KeyNames());
        // This box can't be typed into, so a name missing from its list couldn't be selected.
        // Without adding it, closing the editor would replace the script's key with the first one.
        if (!KeyNames().contains(text))
            box->addItem(text);
        box->setCurrentText(text);
        box->setMaxVisibleItems(15);
        box->setGeometry(left - 1, rect.top(), 12 * charWidth + 24, ItemHeight - 1);
        editor = box;
        break;
    }
    default: {
        auto* edit = new QLineEdit(text, viewport());
        edit->setFrame(false);
        edit->setGeometry(left, rect.top() + 1, std::max(40, right - left), ItemHeight - 4);
        editor = edit;
    }
    }
    // Set before the editor gets the focus, since eventFilter ignores events while this is null.
    editor_ = editor;
    editor->installEventFilter(this);
    // In an editable box the inner line edit has the focus, so keys and focus changes must be
    // watched there too.
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    // The spin box's line edit isn't publicly accessible, so it is looked up as a child.
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->findChild<QLineEdit*>()->installEventFilter(this);
    editor->raise();
    editor->show();
    editor->setFocus();
    clearSelection();
    Q_EMIT editingChanged(true);
}

// The way out for each editor. With store set, the value is checked by StepTextError: a refused
// text is reported and the row keeps its old one, but the editor closes all the same. Equal text
// doesn't mark the script as modified.
void TScrList::CloseEditor(bool store)
{
    if (!editor_ || closing_)
        return;
    // The signals and focus changes below can lead back into this method; the flag makes such a
    // call return at once.
    closing_ = true;
    QWidget* editor = editor_;
    const int row = editedRow_;
    if (store && row >= 0 && row < StepCount()) {
        const int kind = item(row)->data(KindRole).toInt();
        QString text;
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            text = QString::number(spin->value());
        else if (auto* box = qobject_cast<QComboBox*>(editor))
            text = box->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            text = edit->text();
        const QString reason = StepTextError(static_cast<TSCItem::Kind>(kind), text);
        if (!reason.isEmpty()) {
            Q_EMIT stepRefused(reason);
        } else if (text != item(row)->text()) {
            item(row)->setText(text);
            modified_ = true;
        }
    }
    // Cleared before the editor is hidden, so the focus event that hiding causes is no longer
    // taken as leaving an open editor.
    editor_ = nullptr;
    editedRow_ = -1;
    editor->removeEventFilter(this);
    editor->hide();
    // Deleted later, because this can be called from within the handling of one of the editor's
    // own events.
    editor->deleteLater();
    Q_EMIT editingChanged(false);
    setFocus();
    if (row >= 0 && row < StepCount())
        setCurrentRow(row);
    closing_ = false;
}

// Watches the open editor and its inner line edit. Escape drops the edit and Enter stores it; both
// return true so that the key goes no further.
bool TScrList::eventFilter(QObject* watched, QEvent* event)
{
    if (editor_ && (watched == editor_ || editor_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                CloseEditor(false);
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CloseEditor(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the editor stores, unless the focus only moved
            // within it (a combo box's pop-up).
            QWidget* now = QApplication::focusWidget();
            const bool inside = now && (now == editor_ || editor_->isAncestorOf(now));
            auto* box = qobject_cast<QComboBox*>(editor_);
            const bool popup = box && box->view() && box->view()->isVisible();
            if (!inside && !popup)
                QTimer::singleShot(0, this, [this, editor = editor_] {
                    if (editor_ == editor)
                        CloseEditor(true);
                });
        }
    }
    return QListWidget::eventFilter(watched, event);
}

// Enter opens the editor on the current row; other keys keep their list behaviour.
void TScrList::keyPressEvent(QKeyEvent* event)
{
    if (!editor_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        SetEditing(true);
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The editor was placed over its row once, so it is closed before the rows move. The edit is
// dropped.
void TScrList::scrollContentsBy(int dx, int dy)
{
    CloseEditor(false);
    QListWidget::scrollContentsBy(dx, dy);
}

// The editor's width was taken from the old viewport width, so it is closed here too, without
// storing.
void TScrList::resizeEvent(QResizeEvent* event)
{
    CloseEditor(false);
    QListWidget::resizeEvent(event);
}

void TScrList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    SetEditing(true);
}

// Starts a drag's state. No placeholder row may be in the list at this point, since the flag is
// reset without removing a row.
void TScrList::BeginDrag(int row)
{
    dropTarget_ = -1;
    placeholder_ = false;
    draggedRow_ = row;
}

// Adds or removes the row that stands for the end of the list. Steps are inserted above the drop
// target, so without it nothing could be dropped behind the last step. The early return keeps it
// to one such row.
void TScrList::ShowPlaceholder(bool on)
{
    if (on == placeholder_)
        return;
    if (on) {
        AddRow(count(), TSCItem{TSCItem::Text, QStringLiteral(".")});
        item(count() - 1)->setData(KindRole, PlaceholderKind);
    } else {
        delete takeItem(count() - 1);
    }
    placeholder_ = on;
}

// Moves the dragged step above the target row, or cancels when either row is invalid, as with -1.
// With steps A B C D, dropping A on C gives B A C D, D on B gives A D B C, and A on the
// placeholder gives B C D A.
void TScrList::DropOn(int targetRow)
{
    const int from = draggedRow_;
    const int steps = StepCount();
    if (from >= 0 && from < steps && targetRow >= 0 && targetRow < count()) {
        int to = targetRow;
        if (placeholder_ && targetRow == count() - 1)
            to = steps - 1; // the placeholder: to the end
        else if (from < to)
            --to;
        // Dropping a step on itself or on the one right after it changes nothing and doesn't mark
        // the script as modified.
        if (to != from) {
            // Taking the row out moves the later ones up by one, which is why a downward move has
            // lowered the target already.
            QListWidgetItem* moved = takeItem(from);
            insertItem(to, moved);
            modified_ = true;
        }
        // The placeholder is still the last row, behind the moved step, so this removes the right
        // one.
        ShowPlaceholder(false);
        setCurrentRow(to);
    } else {
        ShowPlaceholder(false);
    }
    dropTarget_ = -1;
    draggedRow_ = -1;
    scrollTimer_->stop();
    viewport()->update();
}

// Milliseconds until the next scroll step, shorter with each tick: 92 for counter 0, 84 for 8,
// down to 4 for 88 and for each higher value.
int TScrList::AutoScrollInterval(int counter)
{
    return counter + 8 < 100 ? 92 - counter : 4;
}

// Accepts drags that began in this very list. DropOn moves draggedRow_, which means nothing for
// rows of another list.
bool TScrList::IsOwnDrag(const QMimeData* mime) const
{
    return mime && mime->hasFormat(DragMime) &&
           mime->data(DragMime) == QByteArray::number(reinterpret_cast<quintptr>(this));
}

void TScrList::startDrag(Qt::DropActions)
{
    // Stores the edit before the row is moved.
    CloseEditor(true);
    BeginDrag(currentRow());
    if (draggedRow_ < 0)
        return;
    auto* mime = new QMimeData;
    mime->setData(DragMime, QByteArray::number(reinterpret_cast<quintptr>(this)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Blocks until the drag ends, so dropEvent has already run when it returns.
    drag->exec(Qt::MoveAction);
    // A drop elsewhere leaves no placeholder behind.
    if (placeholder_)
        DropOn(-1);
}

void TScrList::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // The placeholder stays when the drag leaves the list, so coming back adds no second one.
    ShowPlaceholder(true);
    event->acceptProposedAction();
}

void TScrList::dragMoveEvent(QDragMoveEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!IsOwnDrag(event->mimeData()) || !at.isValid()) {
        event->ignore();
        return;
    }
    // Repaints just when the insertion bar has to move to another row.
    if (dropTarget_ != at.row()) {
        dropTarget_ = at.row();
        viewport()->update();
    }
    CheckAutoScroll(event->position().toPoint());
    event->acceptProposedAction();
}

void TScrList::dragLeaveEvent(QDragLeaveEvent*)
{
    dropTarget_ = -1;
    scrollTimer_->stop();
    viewport()->update();
}

void TScrList::dropEvent(QDropEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (IsOwnDrag(event->mimeData()) && at.isValid()) {
        DropOn(at.row());
        event->setDropAction(Qt::IgnoreAction); // moved here; the source removes nothing
        event->accept();
    } else {
        // A drop below the last row or from elsewhere moves nothing and clears the drag state.
        DropOn(-1);
        event->ignore();
    }
}

// Finds the edges the pointer is near, within half a row, as bits: 1 left, 2 up, 4 right, 8 down.
// An edge counts only while its scroll bar can still move that way.
void TScrList::CheckAutoScroll(const QPoint& pos)
{
    const int zone = ItemHeight > 0 ? ItemHeight / 2 : font().pointSize();
    const QRect r = viewport()->rect();
    int dirs = 0;
    if (pos.x() < zone && horizontalScrollBar()->value() > horizontalScrollBar()->minimum())
        dirs |= 1;
    if (pos.y() < zone && verticalScrollBar()->value() > verticalScrollBar()->minimum())
        dirs |= 2;
    if (pos.x() > r.width() - zone && horizontalScrollBar()->value() < horizontalScrollBar()->maximum())
        dirs |= 4;
    if (pos.y() > r.height() - zone && verticalScrollBar()->value() < verticalScrollBar()->maximum())
        dirs |= 8;
    // Starts the timer only on entering an edge zone. Moves within the zone must not restart it,
    // or scrolling would be put off and would not speed up.
    if (dirs && !scrollDirections_) {
        scrollCounter_ = 0;
        scrollTimer_->start(100);
    } else if (!dirs) {
        scrollTimer_->stop();
    }
    scrollDirections_ = dirs;
}

// Scrolls one step in each active direction. The waits are 100 ms before the first tick, then 92,
// 84 and so on, because the interval is taken from the counter before it was raised.
void TScrList::AutoScrollTick()
{
    const int before = scrollCounter_;
    scrollCounter_ += 8;
    struct Dir {
        int bit;
        QScrollBar* bar;
        int step;
    } const dirs[] = {{1, horizontalScrollBar(), -1}, {2, verticalScrollBar(), -1},
                      {4, horizontalScrollBar(), 1},  {8, verticalScrollBar(), 1}};
    for (const Dir& d : dirs) {
        if (!(scrollDirections_ & d.bit))
            continue;
        d.bar->setValue(d.bar->value() + d.step);
        // The end of the bar is reached, so this direction is dropped. When none is left, the
        // timer isn't started again.
        if (d.bar->value() == (d.step < 0 ? d.bar->minimum() : d.bar->maximum()))
            scrollDirections_ &= ~d.bit;
    }
    if (scrollDirections_)
        scrollTimer_->start(AutoScrollInterval(before));
}
