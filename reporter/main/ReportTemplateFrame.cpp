/*
 * Shows the report templates of the Reports folder as a one-column list and deletes the focused
 * one together with its folder. ReadTemplateList turns subfolders into records, and Refresh merges
 * these into the model by id, so rows that stay keep their items. The constructor and the
 * watcher's change signal both lead to Refresh. Files that cannot be read are noted during the
 * read and told later, from the event loop, by TellDamaged. The id, file and description travel in
 * item roles, and the Selected methods read them from the current row.
 */
#include "reporter/main/ReportTemplateFrame.h"

#include "reporter/ReporterState.h"
#include "reporter/main/DamagedFileNotices.h"
#include "reporter/main/ReportsWatcher.h"
#include "reporter/main/TemplateDeletion.h"
#include "reporter/model/PgvFolders.h"
#include "reporter/model/PgvReport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Data kept with a row: IdRole is the key Refresh merges by, FileRole the path of template.dtp,
// whose parent folder DeleteSelected removes.
enum { IdRole = Qt::UserRole + 1, FileRole, DescriptionRole };

const QString kNoName = QStringLiteral("< no name >");

QString ShownName(const QString& name) { return name.isEmpty() ? kNoName : name; }

} // namespace

TReportTemplList ReadTemplateList(const QString& folder, TDamagedFileNotices* damaged)
{
    TReportTemplList list;
    const QDir base(folder);
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString file = QDir(base.filePath(name)).filePath(QStringLiteral("template.dtp"));
        TPgvReportTemplate header;
        QString problem;
        // A failure that gives no problem text is skipped silently; one with text is noted if the
        // caller passed a collector.
        if (ReadTemplateHeader(file, header, &problem))
            list.append({header.Id(), file, header.Name(), header.Description()});
        else if (damaged && !problem.isEmpty())
            damaged->Note(file, problem);
    }
    return list;
}

TPgvReportTemplateFrame::TPgvReportTemplateFrame(QWidget* parent)
    : QWidget(parent), damaged_(std::make_unique<TDamagedFileNotices>()), grid_(new QTreeView(this)), model_(new QStandardItemModel(0, 1, this)),
      acnDelete_(new QAction(QStringLiteral("Delete"), this)),
      watcher_(new TReportsWatcher(reporter::ReportsFolder(), this))
{
    setObjectName(QStringLiteral("TPgvReportTemplateFrame"));
    // Defaults that the owner can replace, as both are public members.
    ask = QuestionBox(this);
    showError = ErrorBox(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Template Name")});
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setModel(model_);
    grid_->setRootIsDecorated(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addAction(acnDelete_);
    acnDelete_->setObjectName(QStringLiteral("acnDelete"));
    acnDelete_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    connect(acnDelete_, &QAction::triggered, this, &TPgvReportTemplateFrame::DeleteSelected);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        UpdateDelete();
        Q_EMIT focusedChanged();
    });
    connect(grid_, &QTreeView::doubleClicked, this, &TPgvReportTemplateFrame::doubleClicked);
    connect(watcher_, &TReportsWatcher::changed, this, &TPgvReportTemplateFrame::Refresh);
    Refresh();
}

void TPgvReportTemplateFrame::SetHeaderVisible(bool visible) { grid_->setHeaderHidden(!visible); }

void TPgvReportTemplateFrame::Refresh()
{
    // Re-armed before the read, so nothing written meanwhile goes unseen.
    watcher_->Rearm();
    TReportTemplList fresh = ReadTemplateList(watcher_->Folder(), damaged_.get());
    bool changed = false;
    // Bottom to top, so that removing a row does not shift the rows still to be visited.
    for (int row = model_->rowCount() - 1; row >= 0; --row) {
        QStandardItem* item = model_->item(row);
        const qint32 id = item->data(IdRole).toInt();
        const auto found = std::find_if(fresh.begin(), fresh.end(), [id](const TReportTemplData& d) { return d.Id == id; });
        if (found == fresh.end()) {
            model_->removeRow(row);
            changed = true;
            continue;
        }
        // A change of letter case alone updates the text below but does not trigger a sort.
        if (item->text().compare(ShownName(found->Name), Qt::CaseInsensitive) != 0)
            changed = true;
        item->setText(ShownName(found->Name));
        item->setData(found->FileName, FileRole);
        item->setData(found->Description, DescriptionRole);
        // Matched records leave the list, so what remains after the loop is the templates without
        // a row. With rows 1 and 2 and records 2 and 3, row 1 is removed, row 2 updated and 3
        // appended.
        fresh.erase(found);
    }
    for (const TReportTemplData& data : fresh) {
        auto* item = new QStandardItem(ShownName(data.Name));
        item->setData(data.Id, IdRole);
        item->setData(data.FileName, FileRole);
        item->setData(data.Description, DescriptionRole);
        model_->appendRow(item);
        changed = true;
    }
    // When no name or row changed, the list is not sorted again.
    if (changed)
        model_->sort(0, Qt::AscendingOrder);
    UpdateDelete();
    Q_EMIT refreshed();
    // Told from the event loop: the list is shown meanwhile, and the first
    // read, in the constructor, reaches the owner's showError.
    QMetaObject::invokeMethod(this, &TPgvReportTemplateFrame::TellDamaged, Qt::QueuedConnection);
}

void TPgvReportTemplateFrame::TellDamaged()
{
    // Several refreshes can queue several of these calls; one that finds nothing new shows no box.
    const QStringList damaged = damaged_->TakeNew();
    if (!damaged.isEmpty() && showError)
        showError(QStringLiteral("These templates cannot be read and are left out of the list:\n%1")
                      .arg(damaged.join(QLatin1Char('\n'))));
}

int TPgvReportTemplateFrame::CurrentRow() const
{
    const QModelIndex index = grid_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

QString TPgvReportTemplateFrame::SelectedFileName() const
{
    const int row = CurrentRow();
    return row < 0 ? QString() : model_->item(row)->data(FileRole).toString();
}

QString TPgvReportTemplateFrame::SelectedDescription() const
{
    const int row = CurrentRow();
    return row < 0 ? QString() : model_->item(row)->data(DescriptionRole).toString();
}

QStringList TPgvReportTemplateFrame::Names() const
{
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row)
        names << model_->item(row)->text();
    return names;
}

// Takes the first row with the id. If this moves the focus, the currentChanged handler also
// updates Delete and emits focusedChanged.
bool TPgvReportTemplateFrame::SelectId(qint32 id)
{
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->item(row)->data(IdRole).toInt() == id) {
            grid_->setCurrentIndex(model_->index(row, 0));
            return true;
        }
    return false;
}

void TPgvReportTemplateFrame::UpdateDelete()
{
    const bool enabled = CurrentRow() >= 0;
    acnDelete_->setEnabled(enabled);
    // Del belongs to the list only while there is something to delete.
    acnDelete_->setShortcut(enabled ? QKeySequence(QKeySequence::Delete) : QKeySequence());
}

void TPgvReportTemplateFrame::DeleteSelected()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    if (ask(QStringLiteral("You have chosen to delete report template.\nAll reports based on this template will also be "
                           "deleted.\nDo you want to delete selected template?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // FileRole names template.dtp inside the template's own folder, so its absolutePath is that
    // folder, with the reports kept below it.
    const QString folder = QFileInfo(model_->item(row)->data(FileRole).toString()).absolutePath();
    QString error;
    if (!DeleteTemplateFolder(folder, &error)) {
        showError(QStringLiteral("Error deleting template. %1").arg(error));
        return;
    }
    // Removed at once rather than left to the watcher's next refresh.
    model_->removeRow(row);
    UpdateDelete();
}
