/*
 * Edits a file path and an ordered list of change rules, and converts both to and from a
 * TTaskUpdateText. Each tree item holds its rule: FillItem puts type, match, options and lines
 * into data roles, and the visible columns are a view of them. New rules go from RunDialog to
 * AddRule, which asks PositionFor for the slot, while an edit refills the item where it stands.
 * Adding and removing end with UpdateActions and CheckValid, so the menu follows the list.
 */
#include "tasks/forms/TextFileFrame.h"

#include "tasks/forms/AppPrepDlg.h"
#include "tasks/forms/DelModDlg.h"
#include "tasks/forms/ServerDirChooser.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The index is the type number that SaveTo writes into a rule's key, so reordering these entries
// would change the meaning of saved rules.
const char* const TypeNames[] = {"Prepend", "Append", "Replace", "Delete", "Insert before", "Insert after"};
// The new-rule menu, in its own order.
const std::pair<int, const char*> MenuEntries[] = {{0, "Prepend"}, {1, "Append"},       {3, "Delete"},
                                                    {2, "Replace"}, {4, "Insert Before"}, {5, "Insert After"}};
// Character U+0001 stands between type, match and options in a rule's key; SaveTo joins with it
// and LoadFrom splits on it.
const QChar RuleSeparator(1);
constexpr int TypeRole = Qt::UserRole;
constexpr int LinesRole = Qt::UserRole + 1;
constexpr int MatchRole = Qt::UserRole + 2;
constexpr int OptionsRole = Qt::UserRole + 3;

} // namespace

TfrmTextFile::TfrmTextFile(QWidget* parent)
    : TTaskOptionsForm(tr("Enter path to text file to be changed. You can add multiple kind of modifications. When "
                          "ready click next."),
                       parent),
      path_(new QComboBox(this)), list_(new QTreeWidget(this)), add_(new QToolButton(this))
{
    path_->setEditable(true);
    path_->setEditText(QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    list_->setColumnCount(4);
    list_->setHeaderLabels({tr("Action"), tr("Match"), tr("Text"), tr("Options")});
    list_->setToolTip(tr("List of modifications"));
    list_->setRootIsDecorated(false);

    auto* menu = new QMenu(this);
    for (const auto& [type, caption] : MenuEntries) {
        // Indexed by type number, not menu position: the third entry, Delete, lands in slot 3,
        // which UpdateActions and NewRuleAction rely on.
        newRule_[type] = menu->addAction(tr(caption));
        connect(newRule_[type], &QAction::triggered, this, [this, type = type] { NewRule(type); });
    }
    add_->setMenu(menu);
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setText(tr("Add"));
    add_->setToolTip(tr("Create new modification action"));
    remove_ = new QAction(tr("Remove Item"), this);
    auto* removeButton = new QToolButton(this);
    removeButton->setDefaultAction(remove_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Full path for file to be modified:"), this), 0, 0, 1, 3);
    grid->addWidget(path_, 1, 0, 1, 2);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(add_, 2, 0);
    grid->addWidget(removeButton, 2, 1, Qt::AlignLeft);
    grid->addWidget(list_, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    connect(path_, &QComboBox::editTextChanged, this, &TfrmTextFile::CheckValid);
    connect(browse, &QToolButton::clicked, this, &TfrmTextFile::BrowseFile);
    connect(remove_, &QAction::triggered, this, &TfrmTextFile::RemoveSelected);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &TfrmTextFile::UpdateActions);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { EditRule(item); });
    UpdateActions();
}

QString TfrmTextFile::TypeName(int type)
{
    return type >= 0 && type < 6 ? tr(TypeNames[type]) : QString();
}

QAction* TfrmTextFile::NewRuleAction(int type) const
{
    return type >= 0 && type < 6 ? newRule_[type] : nullptr;
}

int TfrmTextFile::ItemType(const QTreeWidgetItem* item)
{
    return item->data(0, TypeRole).toInt();
}

QStringList TfrmTextFile::ItemLines(const QTreeWidgetItem* item)
{
    return item->data(0, LinesRole).toStringList();
}

QList<int> TfrmTextFile::RuleTypes() const
{
    QList<int> types;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        types << ItemType(list_->topLevelItem(i));
    return types;
}

int TfrmTextFile::IndexOfType(int type) const
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (ItemType(list_->topLevelItem(i)) == type)
            return i;
    return -1;
}

// Works out the index from the items already present, so it must run before the new item is
// inserted. With types 0, 3, 1 in the list, a new Replace finds the append at index 2 and goes
// there, giving 0, 3, 2, 1.
int TfrmTextFile::PositionFor(int type) const
{
    const int count = list_->topLevelItemCount();
    switch (type) {
    case 0: return 0;
    case 1: return count;
    case 3: {
        // Without a prepend IndexOfType gives -1, so the delete goes to index 0; with a prepend at
        // index 0 it goes to 1, ahead of earlier deletes.
        const int at = IndexOfType(0) + 1;
        return at >= count ? count : at;
    }
    default: {
        const int append = IndexOfType(1);
        return append > 0 ? append : count;
    }
    }
}

// Serves new and edited items alike, which keeps columns and roles in step. A rule without lines
// shows an empty Text cell, as value(0) of an empty list is an empty string.
void TfrmTextFile::FillItem(QTreeWidgetItem* item, int type, const QString& match, const QString& options,
                            const QStringList& lines)
{
    item->setText(0, TypeName(type));
    item->setText(1, match);
    item->setText(2, lines.value(0));
    item->setText(3, options);
    item->setData(0, TypeRole, type);
    item->setData(0, LinesRole, lines);
    item->setData(0, MatchRole, match);
    item->setData(0, OptionsRole, options);
}

bool TfrmTextFile::AddRule(int type, const QString& match, const QString& options, const QStringList& lines)
{
    if (type < 0 || type > 5)
        return false;
    auto* item = new QTreeWidgetItem;
    FillItem(item, type, match, options, lines);
    list_->insertTopLevelItem(PositionFor(type), item);
    UpdateActions();
    CheckValid();
    return true;
}

// The fields are input and output, written only after OK, so a cancel leaves the caller's values
// as they were. Types 0 and 1 change just the lines; the others share one dialog and also use
// match and options.
bool TfrmTextFile::RunDialog(int type, QString& match, QString& options, QStringList& lines)
{
    if (type <= 1) {
        TAppPrepDlg dialog(this);
        dialog.setWindowTitle(TypeName(type));
        dialog.SetLines(lines);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        lines = dialog.Lines();
        return true;
    }
    TDelModDlg dialog(this);
    dialog.SetDeleteMode(type == 3);
    dialog.setWindowTitle(TypeName(type));
    if (type >= 4)
        dialog.LinesLabel()->setText(TypeName(type) + u':');
    // A new rule's empty options split into one part, not three, so the dialog keeps its initial
    // settings. "1,0,1" selects mode 1, clears ignore case and ticks apply to all; a mode of 7
    // would be clamped to 2.
    const QStringList given = options.split(u',');
    if (given.size() == 3) {
        dialog.MatchModeBox()->setCurrentIndex(std::clamp(given[0].toInt(), 0, 2));
        dialog.IgnoreCaseBox()->setChecked(given[1].toInt() != 0);
        dialog.ApplyToAllBox()->setChecked(given[2].toInt() != 0);
    }
    dialog.MatchEdit()->setText(match);
    dialog.LinesEdit()->setPlainText(type == 3 ? QString() : lines.join(u'\n'));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    match = dialog.MatchText();
    options = QStringLiteral("%1,%2,%3")
                  .arg(dialog.MatchMode())
                  .arg(dialog.IgnoreCase() ? 1 : 0)
                  .arg(dialog.ApplyToAll() ? 1 : 0);
    lines = type == 3 ? QStringList() : dialog.Lines();
    return true;
}

void TfrmTextFile::NewRule(int type)
{
    QString match;
    QString options;
    QStringList lines;
    if (RunDialog(type, match, options, lines))
        AddRule(type, match, options, lines);
}

void TfrmTextFile::EditRule(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int type = ItemType(item);
    QString match = item->data(0, MatchRole).toString();
    QString options = item->data(0, OptionsRole).toString();
    QStringList lines = ItemLines(item);
    if (RunDialog(type, match, options, lines))
        FillItem(item, type, match, options, lines);
    CheckValid();
}

void TfrmTextFile::RemoveSelected()
{
    // selectedItems returns its own list, and deleting a QTreeWidgetItem takes it out of the tree,
    // so no separate removal is needed.
    qDeleteAll(list_->selectedItems());
    UpdateActions();
    CheckValid();
}

// The menu offers a prepend or an append only while the list has none of that type, so this must
// run after items are added or removed.
void TfrmTextFile::UpdateActions()
{
    newRule_[0]->setEnabled(IndexOfType(0) < 0);
    newRule_[1]->setEnabled(IndexOfType(1) < 0);
    remove_->setEnabled(!list_->selectedItems().isEmpty());
}

void TfrmTextFile::BrowseFile()
{
    QString chosen;
    if (BrowseServerDir(this, path_->currentText(), true, chosen))
        path_->setEditText(chosen);
    CheckValid();
}

bool TfrmTextFile::IsValid() const
{
    return !path_->currentText().isEmpty() && list_->topLevelItemCount() > 0;
}

void TfrmTextFile::LoadFrom(const TTaskUpdateText& task)
{
    path_->setEditText(task.FilePath);
    list_->clear();
    for (const TTextRule& rule : task.Rules) {
        const QStringList fields = rule.Key.split(RuleSeparator, Qt::SkipEmptyParts);
        bool number = false;
        const int type = fields.value(0).toInt(&number);
        // A key whose first field is not a number counts as type 0, while a number outside 0 to 5
        // is refused by AddRule and the rule is dropped.
        AddRule(number ? type : 0, fields.value(1), fields.value(2), rule.Lines);
    }
    // Needed for a task without rules, where no AddRule call follows the clear.
    UpdateActions();
    CheckValid();
}

void TfrmTextFile::SaveTo(TTaskUpdateText& task) const
{
    task.FilePath = path_->currentText();
    task.Rules.clear();
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        // A Replace with match PATH and options 1,0,1 becomes "2", U+0001, "PATH", U+0001,
        // "1,0,1".
        const QString key = QString::number(ItemType(item)) + RuleSeparator + item->data(0, MatchRole).toString() +
                            RuleSeparator + item->data(0, OptionsRole).toString();
        task.Rules << TTextRule{key, ItemLines(item)};
    }
}
