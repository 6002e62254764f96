#pragma once
// Drag and drop of the disk manager page: the folder tree and the file list
// start drags, only the tree takes drops. A drag carries the view it came
// from (a folder of the tree: its server path) and is taken only from this
// page's own views. Its picture is the shell's copy picture while Ctrl is
// held, else the move picture.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractItemView;
class QMimeData;
class TNWDisksView;
class TNWFileListView;

class TDiskManDrag : public QObject {
    Q_OBJECT
public:
    // fromList: the list's selected files (source empty), else the tree's
    // folder source; target is the folder under the drop point.
    using DropHandler =
        std::function<void(const QString& source, const QString& target, bool fromList, bool ctrlHeld)>;

    TDiskManDrag(TNWDisksView* tree, TNWFileListView* list, DropHandler onDrop, QObject* parent);

    static constexpr const char* MimeType = "application/x-kalmora-disk-drag";

    // What a drag pressed at pos (viewport coordinates) carries; null with
    // nothing under the press.
    QMimeData* MimeFor(QAbstractItemView* view, const QPoint& pos) const;
    // The action a drag over the tree takes.
    static Qt::DropAction ActionFor(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Carried {
        bool ours = false;
        bool fromList = false;
        QString source;
    };
    Carried Read(const QMimeData* mime) const;
    QString Token() const;
    void StartDrag(QAbstractItemView* view);

    QPointer<TNWDisksView> tree_;
    QPointer<TNWFileListView> list_;
    DropHandler onDrop_;
    QPointer<QAbstractItemView> pressed_;
    QPoint pressPos_;
};
