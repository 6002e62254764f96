/*
 * Shows a list of SET lines as a two-column table of names and values, and turns the rows back
 * into text. Whatever replaces the list (a task, a file, a merge) ends in SetLines, which rebuilds
 * the table through AddRow and then calls RowsChanged to bring buttons, help and validity up to
 * date. Merging and saving start from Lines, so they see what the user typed into the cells. The
 * version box is hidden but still carries the task's version from LoadFrom to SaveTo.
 */
#include "tasks/forms/UpdateSetsFrame.h"

#include "netware/setparams/SetHelp.h"
#include "foundation/Exception.h"
#include "tasks/SetListFile.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/forms/AddServerSetsDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>

namespace {

// A row of a line without "=" gives the line back as it was.
constexpr int HasSeparatorRole = Qt::UserRole;

const QString SetListFilter = QStringLiteral("Set list (*.slt)");

} // namespace

TfrmUpdateSets::TfrmUpdateSets(QWidget* parent)
    : TTaskOptionsForm(tr("Load sets from file or from server. Modify values. When ready click next."), parent),
      grid_(new QTableWidget(0, 2, this)), help_(new QPlainTextEdit(this)), version_(new QComboBox(this)),
      fromServer_(new QToolButton(this)), fromFile_(new QToolButton(this)), delete_(new QToolButton(this)),
      save_(new QToolButton(this))
{
    grid_->setHorizontalHeaderLabels({tr("Parameter"), tr("Value")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->resizeSection(0, 220);
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    help_->setReadOnly(true);
    version_->addItems({tr("All versions"), QStringLiteral("3.x"), QStringLiteral("4.x"), QStringLiteral("5.x")});
    // Each entry's data is the number ServerVersion returns: 0 for the first, then 300, 400 and
    // 500. SetServerVersion relies on this spacing to compute an index.
    for (int i = 0; i < version_->count(); ++i)
        version_->setItemData(i, i == 0 ? 0 : i * 100 + 200);
    version_->setCurrentIndex(0);
    auto* versionLabel = new QLabel(tr("Update servers with version:"), this);
    // The version row stays hidden: the task keeps its version, the page
    // does not offer it.
    versionLabel->setVisible(false);
    version_->setVisible(false);

    fromServer_->setText(tr("Load from server"));
    fromFile_->setText(tr("Load from file"));
    delete_->setText(tr("Delete"));
    save_->setText(tr("Save"));
    auto* tools = new QHBoxLayout;
    for (QToolButton* button : {fromServer_, fromFile_, delete_, save_})
        tools->addWidget(button);
    tools->addStretch(1);

    auto* split = new QSplitter(this);
    split->addWidget(grid_);
    split->addWidget(help_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Settings list:"), this), 0, 0, 1, 2);
    layout->addLayout(tools, 1, 0, 1, 2);
    layout->addWidget(split, 2, 0, 1, 2);
    layout->addWidget(versionLabel, 3, 0);
    layout->addWidget(version_, 3, 1);
    layout->setRowStretch(2, 1);

    connect(fromServer_, &QToolButton::clicked, this, &TfrmUpdateSets::LoadFromServer);
    connect(fromFile_, &QToolButton::clicked, this, [this] { RunListFileDialog(false); });
    connect(delete_, &QToolButton::clicked, this, &TfrmUpdateSets::DeleteSelected);
    connect(save_, &QToolButton::clicked, this, [this] { RunListFileDialog(true); });
    // Both signals are needed: clicking the cell that is already current does not change the
    // current cell, so only cellClicked refreshes the help then.
    connect(grid_, &QTableWidget::currentCellChanged, this, &TfrmUpdateSets::ShowHelp);
    connect(grid_, &QTableWidget::cellClicked, this, &TfrmUpdateSets::ShowHelp);
    // Puts the empty page into its starting state, with Delete and Save off. It needs the grid,
    // the help box and the buttons to exist.
    RowsChanged();
}

// Splits at the first "=" only, so "A=B=C" becomes the name "A" and the value "B=C". It does not
// call RowsChanged; the caller does that once after the last row.
void TfrmUpdateSets::AddRow(const QString& line)
{
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* name = new QTableWidgetItem(line.section(u'=', 0, 0));
    name->setData(HasSeparatorRole, line.contains(u'='));
    grid_->setItem(row, 0, name);
    grid_->setItem(row, 1, new QTableWidgetItem(line.section(u'=', 1)));
}

QStringList TfrmUpdateSets::Lines() const
{
    QStringList lines;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const QTableWidgetItem* name = grid_->item(row, 0);
        const QTableWidgetItem* value = grid_->item(row, 1);
        const QString n = name ? name->text() : QString();
        const QString v = value ? value->text() : QString();
        // "A=" and "A" both show an empty value, and the stored role tells them apart. A value
        // typed into a row that had no "=" adds one, as it would be lost otherwise.
        const bool separator = (name && name->data(HasSeparatorRole).toBool()) || !v.isEmpty();
        lines << (separator ? n + u'=' + v : n);
    }
    return lines;
}

void TfrmUpdateSets::SetLines(const QStringList& lines)
{
    grid_->setRowCount(0);
    for (const QString& line : lines)
        AddRow(line);
    RowsChanged();
}

// Rebuilds the whole table from the merged text, so the selection and the current row do not
// survive a merge.
void TfrmUpdateSets::MergeLines(const QStringList& lines)
{
    QStringList merged = Lines();
    MergeSetLines(merged, lines);
    SetLines(merged);
}

void TfrmUpdateSets::LoadListFile(const QString& path)
{
    // The file is read before SetLines touches the table, so a read that throws leaves the old
    // rows in place.
    SetLines(ReadSetListFile(path));
}

void TfrmUpdateSets::SaveListFile(const QString& path) const
{
    WriteSetListFile(path, Lines());
}

void TfrmUpdateSets::DeleteSelected()
{
    QList<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model gives no promise of row order. With rows 1 and 3 selected, 3 goes first
    // and 1 still names the right row; going upwards, 3 would have become 2.
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        grid_->removeRow(*it);
    RowsChanged();
}

void TfrmUpdateSets::RowsChanged()
{
    const bool any = grid_->rowCount() > 0;
    delete_->setEnabled(any);
    save_->setEnabled(any);
    ShowHelp();
    CheckValid();
}

// Looks up the name as it now stands in the current row. With no current row, or a row without a
// name item, the help is emptied.
void TfrmUpdateSets::ShowHelp()
{
    const QTableWidgetItem* name = grid_->currentRow() >= 0 ? grid_->item(grid_->currentRow(), 0) : nullptr;
    help_->setPlainText(name ? GetSetDescription(name->text()).join(u'\n') : QString());
}

bool TfrmUpdateSets::IsValid() const
{
    return grid_->rowCount() > 0;
}

int TfrmUpdateSets::ServerVersion() const
{
    return version_->currentIndex() < 0 ? 0 : version_->currentData().toInt();
}

void TfrmUpdateSets::SetServerVersion(int version)
{
    // 400 gives index 2, whose data is 400, so it is chosen. 312 gives index 1, but the data there
    // is 300, so it fails the comparison and gets an entry of its own. Zero and negative versions
    // select the first entry.
    const int index = version <= 0 ? 0 : version / 100 - 2;
    if (index >= 0 && index < version_->count() && version_->itemData(index).toInt() == std::max(version, 0)) {
        version_->setCurrentIndex(index);
        return;
    }
    // A version the list does not name (6.50, 3.12) is kept as it is
    // rather than widened to all versions.
    version_->addItem(QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0')), version);
    version_->setCurrentIndex(version_->count() - 1);
}

void TfrmUpdateSets::LoadFrom(const TTaskUpdateSets& task)
{
    SetLines(task.Commands);
    SetServerVersion(task.ServerVersion);
}

void TfrmUpdateSets::SaveTo(TTaskUpdateSets& task) const
{
    task.Commands = Lines();
    task.ServerVersion = ServerVersion();
}

void TfrmUpdateSets::LoadFromServer()
{
    TAddServerSetsDlg dialog(this);
    if (!dialog.Execute())
        return;
    // Replacing is done as clearing and then merging into the empty list, so both choices of the
    // dialog share one path. A cancelled dialog has already returned with the list untouched.
    const QStringList chosen = dialog.GetSelection();
    if (dialog.ReplaceList())
        SetLines({});
    MergeLines(chosen);
}

void TfrmUpdateSets::RunListFileDialog(bool save)
{
    const QString title = save ? tr("Save server set list") : tr("Load server set list");
    QFileDialog dialog(this, title, QString(), SetListFilter);
    // Gives ".slt" to a file name typed without an extension.
    dialog.setDefaultSuffix(QStringLiteral("slt"));
    if (save)
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    else
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Both file calls report failure by throwing. The exception is caught here and shown under the
    // dialog's title, because it must not travel on into Qt's signal delivery.
    try {
        const QString path = dialog.selectedFiles().first();
        save ? SaveListFile(path) : LoadListFile(path);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, title, ExceptionMessage(e));
    }
}
