#pragma once
// The panel's owner-drawn lists: health lines ("status,description,value",
// drawn with the status's bullet) and name/value lines ("name,value", the
// value bold and right-aligned), and the choice of the five busiest
// processes.
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStyledItemDelegate>

// Lines are drawn this high in every list of the panel.
constexpr int PanelItemHeight = 14;

class TImagesModule;

// A list of the panel: no frame, no scroll bars, fixed-height lines.
class TPanelList : public QListWidget {
    Q_OBJECT
public:
    enum Kind { NameValueLines, HealthLines };
    // images: the program's pictures for the health bullets; none, no
    // bullets.
    TPanelList(Kind kind, QWidget* parent = nullptr, const TImagesModule* images = nullptr);
    // Replaces the lines between one update bracket.
    void SetLines(const QStringList& lines);
    QStringList Lines() const;
};

class TPanelLineDelegate : public QStyledItemDelegate {
public:
    TPanelLineDelegate(TPanelList::Kind kind, const TImagesModule* images, QObject* parent)
        : QStyledItemDelegate(parent), kind_(kind), images_(images)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The health bullet a line is drawn with: its status less one; -1 for
    // none.
    static int BulletIndex(const QString& healthLine);

private:
    TPanelList::Kind kind_;
    const TImagesModule* images_;
};

struct TProcessLoad {
    QString executable;
    int cpu = 0;
};

// The five records with the highest load, the busiest first; of equal
// loads the earlier record stays first.
QList<TProcessLoad> TopProcesses(const QList<TProcessLoad>& records, int count = 5);
