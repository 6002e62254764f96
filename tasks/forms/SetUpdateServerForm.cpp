/*
 * Asks whether SET parameters come from the base compare set or from a listed server, and keeps OK
 * disabled while the answer is incomplete. UpdateState derives the list's state, its colour and
 * the OK button from the radio buttons and the selection; it runs when these change and on show.
 * After Execute a caller reads UseBaseSet first, and GetSelectedServer when importing.
 */
#include "tasks/forms/SetUpdateServerForm.h"

#include "ui/ColorUtils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSetUpdateServerForm::TSetUpdateServerForm(const QStringList& servers, QWidget* parent)
    : QDialog(parent), baseSet_(new QRadioButton(tr("Base compare set"), this)),
      import_(new QRadioButton(tr("Import from server:"), this)), servers_(new QListWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Select Server"));
    servers_->addItems(servers);
    baseSet_->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select set parameters which you want to distribute:"), this));
    layout->addWidget(baseSet_);
    layout->addWidget(import_);
    layout->addWidget(servers_, 1);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Watching one of the two exclusive buttons is enough; the selection is watched too, as it
    // decides about OK while importing.
    connect(baseSet_, &QRadioButton::toggled, this, &TSetUpdateServerForm::UpdateState);
    connect(servers_, &QListWidget::itemSelectionChanged, this, &TSetUpdateServerForm::UpdateState);
    UpdateState();
}

QPushButton* TSetUpdateServerForm::OkButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

// Reports the selection even while the base set is chosen, because disabling the list does not
// clear it.
QString TSetUpdateServerForm::GetSelectedServer() const
{
    const auto selected = servers_->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool TSetUpdateServerForm::UseBaseSet() const
{
    return baseSet_->isChecked();
}

void TSetUpdateServerForm::showEvent(QShowEvent* event)
{
    UpdateState();
    QDialog::showEvent(event);
}

void TSetUpdateServerForm::UpdateState()
{
    const bool importing = import_->isChecked();
    servers_->setEnabled(importing);
    // A disabled list looks like a face, tinted toward the window colour.
    const QPalette app = QApplication::palette();
    QPalette palette = servers_->palette();
    // Taken from the application palette: the list's own Base is overwritten below, and mixing
    // from it would tint the colour further on each call.
    const QColor window = app.color(QPalette::Base);
    const QColor background =
        importing ? window
                  : ColorToQColor(MixColors(QColorToColor(app.color(QPalette::Button)), QColorToColor(window), 65));
    // A disabled list paints with the Disabled group, an enabled one with Active or Inactive, so
    // the three get the same colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, background);
    servers_->setPalette(palette);
    // With the base set OK is enabled at once; importing with no server selected disables it.
    OkButton()->setEnabled(!importing || !GetSelectedServer().isEmpty());
}
