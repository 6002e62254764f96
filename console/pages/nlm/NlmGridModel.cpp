/*
 * Serves a list of modules to a grid view. Each cell has a raw value in the edit role and a text
 * in the display role, both taken from the same module when asked for, so nothing is cached beside
 * the rows. Column numbers tie the value, the text, the alignment and the caption together.
 */
#include "console/pages/nlm/NlmGridModel.h"

#include "console/pages/nlm/NlmFormats.h"

#include <QBrush>
#include <QColor>

const char* TNlmGridModel::TypeText(int nlmType)
{
    switch (nlmType) {
    case nkNlm:
        return "NLM";
    case nkLanDriver:
        return "Driver";
    case nkPatch:
        return "Patch";
    case nkDiskDriver:
        return "Disk Driver";
    // Other kinds, such as nkNameSpace, get an empty text.
    default:
        return "";
    }
}

void TNlmGridModel::SetRows(const QList<TNlmObject>& rows)
{
    // The reset makes attached views drop their indexes. Pointers from Module must not be kept
    // across it either.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

// Ignores case and returns the first match, -1 if there is none.
int TNlmGridModel::RowOf(const QString& name) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TNlmGridModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, so it ends here as well.
    const TNlmObject* m = Module(index.row());
    if (!m)
        return {};
    const int column = index.column();
    if (role == Qt::EditRole) {
        switch (column) {
        case RecNo: return index.row();
        case NlmType: return m->NlmType;
        case Name: return m->Name;
        case Version: return m->Version();
        case Date: return m->Date;
        case Description: return m->Description;
        case Code: return m->Code;
        case Data: return m->Data;
        case AllocMem: return m->AllocMem;
        case TotalMem: return m->TotalMem();
        case Utilization: return m->Utilization;
        case IsNovell: return m->IsNovell();
        case Extension: return m->Extension();
        default: return {};
        }
    }
    if (role == Qt::DisplayRole) {
        switch (column) {
        case NlmType: return QString::fromLatin1(TypeText(m->NlmType));
        case Name: return m->Name.left(20);
        case Version: return FormatModuleVersion(m->Version());
        case Date: return m->Date.isValid() ? m->Date.toString(Qt::ISODate) : QString();
        case Description: return m->Description.left(255);
        case Code: return FormatModuleSize(m->Code);
        case Data: return FormatModuleSize(m->Data);
        case AllocMem: return FormatModuleSize(m->AllocMem);
        case TotalMem: return FormatModuleSize(m->TotalMem());
        case Utilization: return FormatUtilization(m->Utilization);
        case Extension: return m->Extension();
        // RecNo and IsNovell have no text of their own and show the raw value. The edit branch
        // always returns, so this goes one level deep.
        default: return data(index, Qt::EditRole);
        }
    }
    // Modules of other makers stand out.
    if (role == Qt::ForegroundRole && column == Name && !m->IsNovell())
        return QBrush(QColor(Qt::blue));
    // Relies on Code to Utilization being neighbours in Column.
    if (role == Qt::TextAlignmentRole && column >= Code && column <= Utilization)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TNlmGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Must keep the order and length of Column, which indexes it.
    static const char* const captions[] = {"RecNo",        "",        "Name",         "Version",      "Date",
                                           "Description",  "Code",    "Static Data",  "Dynamic Data", "Total memory",
                                           "Utilization",  "IsNovell", "Type"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}
