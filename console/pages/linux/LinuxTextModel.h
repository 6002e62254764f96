#pragma once
// The grid's face of a Linux page's data set: the values as the page
// shows them (per-column texts, alignment and captions) while the edit
// role keeps the raw values for grouping and sorting.
#include <QIdentityProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

class TLinuxTextModel : public QIdentityProxyModel {
public:
    using Format = std::function<QString(const QVariant& value)>;
    using Align = std::function<Qt::Alignment(const QVariant& value)>;

    explicit TLinuxTextModel(QAbstractItemModel* source, QObject* parent = nullptr);

    void SetFormat(int column, Format format) { formats_[column] = std::move(format); }
    void SetAlignment(int column, Align align) { alignments_[column] = std::move(align); }
    void SetAlignment(int column, Qt::Alignment alignment);
    void SetCaption(int column, const QString& caption) { captions_[column] = caption; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Read-only: nothing of a Linux list is edited in the grid.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::map<int, Format> formats_;
    std::map<int, Align> alignments_;
    std::map<int, QString> captions_;
};
