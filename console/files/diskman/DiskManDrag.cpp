/*
 * Starts drags from the viewports of the tree and the list, and takes drops on the tree. A left
 * press is remembered until the mouse has moved far enough, then StartDrag packs the source with
 * MimeFor and runs the drag. On the way back Read unpacks the same data and checks the token, and
 * a drop that passes goes to the handler given to the constructor.
 */
#include "console/files/diskman/DiskManDrag.h"

#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/DragPictures.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

const QString TreeKind = QStringLiteral("tree");
const QString ListKind = QStringLiteral("list");

} // namespace

TDiskManDrag::TDiskManDrag(TNWDisksView* tree, TNWFileListView* list, DropHandler onDrop, QObject* parent)
    : QObject(parent), tree_(tree), list_(list), onDrop_(std::move(onDrop))
{
    // Dragging on: a press on a selected file keeps the selection for the
    // drag. The drags themselves start here, never in the views.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(tree), static_cast<QAbstractItemView*>(list)}) {
        view->setDragEnabled(true);
        // Mouse and drag events of an item view arrive at its viewport, so the filter sits there
        // and not on the view.
        view->viewport()->installEventFilter(this);
    }
    tree->viewport()->setAcceptDrops(true);
}

// The object's own address in hex: it differs between two pages alive in one process, so a drag
// from another page fails the comparison in Read.
QString TDiskManDrag::Token() const
{
    return QString::number(reinterpret_cast<quintptr>(this), 16);
}

Qt::DropAction TDiskManDrag::ActionFor(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction;
}

QMimeData* TDiskManDrag::MimeFor(QAbstractItemView* view, const QPoint& pos) const
{
    const QModelIndex at = view ? view->indexAt(pos) : QModelIndex();
    if (!at.isValid())
        return nullptr;
    QString kind, source;
    if (view == tree_.data()) {
        kind = TreeKind;
        source = tree_->NodePath(at);
        if (source.isEmpty())
            return nullptr;
    } else if (view == list_.data()) {
        kind = ListKind;
    } else {
        return nullptr;
    }
    auto* mime = new QMimeData;
    // Three lines, in the order Read expects: token, kind, source. A folder gives for example
    // "7f3a10", "tree", "SYS:PUBLIC"; a list drag leaves the third line empty, and the split still
    // yields three parts.
    mime->setData(QLatin1String(MimeType), QStringList{Token(), kind, source}.join(u'\n').toUtf8());
    return mime;
}

TDiskManDrag::Carried TDiskManDrag::Read(const QMimeData* mime) const
{
    Carried c;
    if (!mime || !mime->hasFormat(QLatin1String(MimeType)))
        return c;
    const QStringList parts = QString::fromUtf8(mime->data(QLatin1String(MimeType))).split(u'\n');
    if (parts.size() != 3 || parts[0] != Token() || (parts[1] != TreeKind && parts[1] != ListKind))
        return c;
    c.ours = true;
    c.fromList = parts[1] == ListKind;
    c.source = parts[2];
    return c;
}

void TDiskManDrag::StartDrag(QAbstractItemView* view)
{
    QMimeData* mime = MimeFor(view, pressPos_);
    // Cleared before exec, which runs its own event loop and may take the button release; a press
    // left standing could start a second drag on the next move.
    pressed_ = nullptr;
    if (!mime)
        return;
    auto* drag = new QDrag(view);
    drag->setMimeData(mime);
    drag->setDragCursor(ShellDragPicture(TDragPicture::Copy), Qt::CopyAction);
    drag->setDragCursor(ShellDragPicture(TDragPicture::Move), Qt::MoveAction);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

bool TDiskManDrag::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* view = nullptr;
    if (tree_ && watched == tree_->viewport())
        view = tree_.data();
    else if (list_ && watched == list_->viewport())
        view = list_.data();
    if (!view)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressed_ = view;
            pressPos_ = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = nullptr;
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: with a start distance of 10, a press at 40,40
        // moved to 45,46 gives 5 + 6 = 11 and starts the drag.
        if (pressed_.data() == view && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            StartDrag(view);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        if (view != tree_.data())
            break;
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (Read(drag->mimeData()).ours) {
            drag->setDropAction(ActionFor(drag->modifiers()));
            drag->accept();
        } else {
            drag->ignore();
        }
        // Returning true keeps the tree's own drag handling from changing the answer just given.
        return true;
    }
    case QEvent::Drop: {
        if (view != tree_.data())
            break;
        auto* drop = static_cast<QDropEvent*>(event);
        const Carried c = Read(drop->mimeData());
        if (!c.ours) {
            drop->ignore();
            return true;
        }
        const bool ctrl = drop->modifiers() & Qt::ControlModifier;
        drop->setDropAction(ActionFor(drop->modifiers()));
        drop->accept();
        const QString target = tree_->NodePath(tree_->indexAt(drop->position().toPoint()));
        if (onDrop_)
            onDrop_(c.source, target, c.fromList, ctrl);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
