/*
 * Edits which paths a task covers, either every volume filtered by masks or an explicit list, and
 * which owner it applies to. The checked radio button decides which half is enabled, what counts
 * as complete and whether PathLines returns anything. SetPathLines and PathLines convert between
 * the task's text lines and the tree rows, which are the only store for the list. Edits to the
 * choice, the masks and the list end in Changed, so the page holding this area can check its
 * validity again.
 */
#include "tasks/forms/TaskPathsArea.h"

#include "tasks/TaskFileKinds.h"
#include "tasks/forms/AddPathMaskDlg.h"
#include "tasks/forms/DirectoryPickers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

// The default picker reads shell_ when it is called, not here, so a shell set after construction
// is still used.
TTaskPathsArea::TTaskPathsArea(const QString& listCaption, const QString& pickerCaption, QWidget* parent)
    : QWidget(parent), PickUserName([this, pickerCaption](QWidget* p) { return PickDirectoryUser(p, shell_, pickerCaption); }),
      allVolumes_(new QRadioButton(tr("All volumes"), this)),
      paths_(new QRadioButton(listCaption, this)), masks_(new QLineEdit(QStringLiteral("*"), this)),
      list_(new QTreeWidget(this)), add_(new QToolButton(this)), delete_(new QToolButton(this)),
      owner_(new QComboBox(this)), pick_(new QToolButton(this))
{
    list_->setColumnCount(3);
    list_->setHeaderLabels({tr("Path"), tr("Mask"), tr("Subdirectories")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->installEventFilter(this);
    add_->setText(tr("Add"));
    delete_->setText(tr("Delete"));
    owner_->setEditable(true);
    pick_->setText(QStringLiteral("..."));
    allVolumes_->setChecked(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(allVolumes_, 0, 0);
    grid->addWidget(new QLabel(tr("Masks:"), this), 0, 1);
    grid->addWidget(masks_, 0, 2, 1, 2);
    grid->addWidget(paths_, 1, 0);
    grid->addWidget(add_, 1, 2);
    grid->addWidget(delete_, 1, 3);
    grid->addWidget(list_, 2, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Owner:"), this), 3, 0);
    grid->addWidget(owner_, 3, 1, 1, 2);
    grid->addWidget(pick_, 3, 3);

    // The two radio buttons share a parent and exclude each other, so watching one of them catches
    // both directions of the switch.
    connect(allVolumes_, &QRadioButton::toggled, this, [this] {
        UpdateEnabled();
        Changed();
    });
    connect(masks_, &QLineEdit::textChanged, this, &TTaskPathsArea::Changed);
    connect(add_, &QToolButton::clicked, this, &TTaskPathsArea::AddPathByDialog);
    connect(delete_, &QToolButton::clicked, this, &TTaskPathsArea::DeleteSelected);
    connect(pick_, &QToolButton::clicked, this, [this] {
        if (!PickUserName)
            return;
        const QString name = PickUserName(this);
        // An empty name means nothing was picked, and the owner already entered is kept.
        if (!name.isEmpty())
            owner_->setEditText(name);
    });
    UpdateEnabled();
}

void TTaskPathsArea::Changed()
{
    if (OnChange)
        OnChange();
}

void TTaskPathsArea::UpdateEnabled()
{
    const bool all = allVolumes_->isChecked();
    masks_->setEnabled(all);
    list_->setEnabled(!all);
    add_->setEnabled(!all);
    delete_->setEnabled(!all);
}

bool TTaskPathsArea::IsComplete() const
{
    // A path list needs at least one row, while all volumes need a mask text that is not empty.
    return allVolumes_->isChecked() ? !masks_->text().isEmpty() : list_->topLevelItemCount() > 0;
}

QStringList TTaskPathsArea::PathLines() const
{
    QStringList lines;
    if (allVolumes_->isChecked())
        return lines;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        // The flag is read back from the cell text, so this word must be the same one AddPath
        // writes. A row of C:\Temp, *.tmp and Yes becomes "C:\Temp|*.tmp|1".
        lines << item->text(0) + u'|' + item->text(1) + u'|' +
                     (item->text(2) == tr("Yes") ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return lines;
}

void TTaskPathsArea::SetPathLines(const QStringList& lines)
{
    list_->clear();
    for (const QString& line : lines) {
        const TTaskPathLine p = ParseTaskPathLine(line);
        AddPath(p.Path, p.Masks, p.SubDirs);
    }
    (lines.isEmpty() ? allVolumes_ : paths_)->setChecked(true);
    // AddPath has reported each row, but an empty list adds none, and setChecked emits nothing
    // when the button was already checked. This call makes sure at least one report follows the
    // final state.
    Changed();
}

QString TTaskPathsArea::Masks() const
{
    return masks_->text();
}

void TTaskPathsArea::SetMasks(const QString& masks)
{
    masks_->setText(masks);
}

void TTaskPathsArea::AddPath(const QString& path, const QString& masks, bool subDirs)
{
    new QTreeWidgetItem(list_, {path, masks, subDirs ? tr("Yes") : tr("No")});
    Changed();
}

void TTaskPathsArea::AddPathByDialog()
{
    TAddPathMaskDLG dialog(this);
    if (dialog.Execute())
        AddPath(dialog.Path(), dialog.Masks(), dialog.SearchSubdirectories());
}

void TTaskPathsArea::DeleteSelected()
{
    // Deleting a tree item also takes it out of the tree. selectedItems returns a separate list,
    // so it stays valid while the rows go.
    qDeleteAll(list_->selectedItems());
    Changed();
}

bool TTaskPathsArea::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into a cell's editor go to the editor, not to the list.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            AddPathByDialog();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::pair<int, int> AgeToPeriod(int days)
{
    // Months are tried before weeks, so 210 days, which divides by both, becomes 7 months. 14 days
    // become 2 weeks and 10 stay 10 days. Zero divides by everything, so it is kept out and shown
    // as 0 days.
    if (days > 0 && days % 30 == 0)
        return {days / 30, 2};
    if (days > 0 && days % 7 == 0)
        return {days / 7, 1};
    return {days, 0};
}

int PeriodToAge(int value, int periodIndex)
{
    static const int factors[] = {1, 7, 30};
    // An index outside 0 to 2, such as the -1 of an empty combo box, counts as days. For the pairs
    // AgeToPeriod returns this gives the original age back, as 2 months give 60.
    return value * factors[periodIndex < 0 || periodIndex > 2 ? 0 : periodIndex];
}
