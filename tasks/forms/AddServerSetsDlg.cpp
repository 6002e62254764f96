/*
 * Offers the settings of a connected server for selection and returns the chosen ones as
 * name=value lines. Changes run downwards: a new server rebuilds the categories, a category
 * rebuilds the list of settings, and each step ends by deciding whether OK is enabled. Signals are
 * blocked during a rebuild, so the next step is called once, explicitly. GetSelection reads the
 * list, or the server again when all categories are chosen.
 */
#include "tasks/forms/AddServerSetsDlg.h"

#include "shell/NWConnRefBox.h"
#include "netware/setparams/SetReads.h"
#include "ui/BusyCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TAddServerSetsDlg::TAddServerSetsDlg(QWidget* parent)
    : QDialog(parent), server_(new TNWConnRefBox(this)), category_(new QComboBox(this)), sets_(new QListWidget(this)),
      replace_(new QCheckBox(tr("Replace set list with selection"), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Add sets from server"));
    server_->MustBeLogged = true;
    server_->ShowMessages = false;
    sets_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Server:"), this), 0, 0);
    layout->addWidget(server_, 0, 1);
    layout->addWidget(new QLabel(tr("Category:"), this), 1, 0);
    layout->addWidget(category_, 1, 1);
    layout->addWidget(new QLabel(tr("Select sets:"), this), 2, 0, 1, 2);
    layout->addWidget(sets_, 3, 0, 1, 2);
    layout->addWidget(replace_, 4, 0, 1, 2);
    layout->addWidget(buttons_, 5, 0, 1, 2);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(server_, &QComboBox::currentIndexChanged, this, &TAddServerSetsDlg::ServerChanged);
    connect(category_, &QComboBox::currentIndexChanged, this, &TAddServerSetsDlg::CategoryChanged);
    connect(sets_, &QListWidget::itemSelectionChanged, this, &TAddServerSetsDlg::UpdateOk);
    server_->RefreshList();
    UpdateOk();
}

QPushButton* TAddServerSetsDlg::OkButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

bool TAddServerSetsDlg::ReplaceList() const
{
    return replace_->isChecked();
}

void TAddServerSetsDlg::showEvent(QShowEvent* event)
{
    Prepare();
    QDialog::showEvent(event);
}

void TAddServerSetsDlg::Prepare()
{
    if (prepared_)
        return;
    // Set at once, so later shows keep the server and category the user had.
    prepared_ = true;
    if (server_->count() > 0 && server_->currentIndex() < 0)
        server_->setCurrentIndex(0);
    server_->SelectDefaultServer();
    // Called directly because the lines above may leave the index unchanged, and then no signal
    // fills the categories.
    ServerChanged();
}

// The index is compared as well as the text, so a server category that happens to have the same
// caption is not taken for the fixed first entry.
bool TAddServerSetsDlg::AllChosen() const
{
    return category_->currentIndex() == 0 && category_->currentText() == AllCategories();
}

void TAddServerSetsDlg::UpdateOk()
{
    const bool given = server_->currentIndex() >= 0 && category_->currentIndex() >= 0;
    // With all categories the list is disabled and no selection is required. For a single category
    // at least one setting must be selected.
    OkButton()->setEnabled(given && (!sets_->isEnabled() || !sets_->selectedItems().isEmpty()));
}

// The category shown before is looked up again in the new server's list. If it is missing,
// findText returns -1 and the first entry, "All categories", is taken; that entry exists even
// without a connection.
void TAddServerSetsDlg::ServerChanged()
{
    BusyCursor busy;
    const QString previous = category_->currentText();
    QStringList categories{AllCategories()};
    if (const ConnRef ref = server_->GetConnection())
        categories << GetSetCategories(ref, true);
    // Clearing and refilling change the current index, and each change would otherwise start a
    // read of settings from the server.
    const QSignalBlocker block(category_);
    category_->clear();
    category_->addItems(categories);
    const int again = category_->findText(previous);
    category_->setCurrentIndex(again >= 0 ? again : 0);
    CategoryChanged();
}

void TAddServerSetsDlg::CategoryChanged()
{
    BusyCursor busy;
    const bool all = AllChosen();
    sets_->setEnabled(!all);
    const QSignalBlocker block(sets_);
    sets_->clear();
    // Cleared before the connection is tested, so without one both the lines and the list end up
    // empty.
    lines_.Clear();
    if (const ConnRef ref = server_->GetConnection()) {
        if (all)
            GetAllSetParamValues(ref, lines_);
        else
            GetSetParamValues(ref, category_->currentText(), lines_);
    }
    for (const TCmdList::Line& line : lines_.Lines()) {
        if (!line.Cmd)
            continue; // a heading
        // The list shows the name up to the first '=', while the item's data keeps the whole line:
        // "Some Limit=100" appears as "Some Limit", and GetSelection returns the full text.
        auto* item = new QListWidgetItem(line.Text.section(QLatin1Char('='), 0, 0), sets_);
        item->setData(Qt::UserRole, line.Text);
        // With all categories every entry is shown as selected, although the list is disabled.
        item->setSelected(all);
    }
    UpdateOk();
}

QStringList TAddServerSetsDlg::GetSelection()
{
    QStringList selection;
    // The values are read afresh, so they are those at the time of this call, and the connection
    // is still needed after the dialog closes. Without it the result is empty.
    if (AllChosen()) {
        TCmdList all;
        if (const ConnRef ref = server_->GetConnection())
            GetAllSetParamValues(ref, all);
        for (const TCmdList::Line& line : all.Lines())
            if (line.Cmd)
                selection << line.Text;
        return selection;
    }
    for (int i = 0; i < sets_->count(); ++i)
        if (sets_->item(i)->isSelected())
            selection << sets_->item(i)->data(Qt::UserRole).toString();
    return selection;
}
