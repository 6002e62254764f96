/*
 * Lays per-column texts, alignments and captions over a source model without changing its values.
 * data() and headerData() look the column up in the maps and pass whatever has no entry on to the
 * source, so the edit role still gives raw values.
 */
#include "console/pages/linux/LinuxTextModel.h"

TLinuxTextModel::TLinuxTextModel(QAbstractItemModel* source, QObject* parent) : QIdentityProxyModel(parent)
{
    setSourceModel(source);
}

void TLinuxTextModel::SetAlignment(int column, Qt::Alignment alignment)
{
    alignments_[column] = [alignment](const QVariant&) { return alignment; };
}

QVariant TLinuxTextModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const auto format = formats_.find(index.column());
        if (format != formats_.end()) {
            // The format is given the raw value rather than the source's display text. An invalid
            // value stays empty instead of being formatted as 0.
            const QVariant raw = QIdentityProxyModel::data(index, Qt::EditRole);
            return raw.isValid() ? QVariant(format->second(raw)) : QVariant();
        }
        // A column without a format shows its plain cell text as the tooltip too.
        if (role == Qt::ToolTipRole)
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
    }
    if (role == Qt::TextAlignmentRole) {
        const auto align = alignments_.find(index.column());
        if (align != alignments_.end())
            return QVariant::fromValue(align->second(QIdentityProxyModel::data(index, Qt::EditRole)) | Qt::AlignVCenter);
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant TLinuxTextModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const auto caption = captions_.find(section);
        if (caption != captions_.end())
            return caption->second;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags TLinuxTextModel::flags(const QModelIndex& index) const
{
    // Takes away the editable flag alone and keeps the source's other flags.
    return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
}
