/*
 * Asks which deleted files of a directory are to be purged and returns the answer as a TPurgeCtrl.
 * SetDirectory fills in the path shown, the user sets the mask and, in a panel that can be folded
 * away, an age and an owner, and Ctrl reads the widgets back. Folding the panel resets its two
 * filters, so what is hidden does not take part in the result. The mask, its history and the two
 * check states are restored in the constructor and stored again only when the dialog is accepted.
 */
#include "console/files/erased/ConfirmPurgeDlg.h"

#include "console/widgets/GetOwnerDlg.h"
#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

TConfirmPurgeDlg::TConfirmPurgeDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), shell_(shell), purgeDir_(new QLineEdit(this)), purgeMask_(new TTovikComboBox(this)),
      subDirs_(new QCheckBox(QStringLiteral("Include subdirectories"), this)), advanced_(new QToolButton(this)),
      advancedPanel_(new QWidget(this)), olderThan_(new QSpinBox(advancedPanel_)),
      ownedBy_(new QLineEdit(advancedPanel_)), ok_(new QPushButton(QStringLiteral("Purge"), this)),
      state_(new TxOvcComponentState(this))
{
    setWindowTitle(QStringLiteral("Purging directory"));
    purgeDir_->setObjectName(QStringLiteral("PurgeDir"));
    purgeDir_->setEnabled(false);
    QFont bold = purgeDir_->font();
    bold.setBold(true);
    purgeDir_->setFont(bold);
    purgeMask_->setObjectName(QStringLiteral("PurgeMask"));
    purgeMask_->setEditable(true);
    purgeMask_->SetHistoryLen(10);
    // The default is set before RestoreState, so that a stored mask can replace it.
    purgeMask_->setEditText(QStringLiteral("*"));
    subDirs_->setObjectName(QStringLiteral("CB_IncludeSubdirectories"));
    advanced_->setObjectName(QStringLiteral("spb_Advanced"));
    advanced_->setText(QStringLiteral("Advanced options"));
    advanced_->setCheckable(true);
    advancedPanel_->setObjectName(QStringLiteral("AdvancedPanel"));
    olderThan_->setObjectName(QStringLiteral("OlderThan"));
    olderThan_->setRange(0, std::numeric_limits<int>::max());
    ownedBy_->setObjectName(QStringLiteral("OwnedBy"));
    ownedBy_->setReadOnly(true);
    // Tag carries the id of the picked owner beside the name shown; 0 stands for no owner.
    ownedBy_->setProperty("Tag", 0);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(advanced_, &QToolButton::toggled, this, [this] { UpdateAdvancedPanel(); });

    auto* ownerButton = new QToolButton(advancedPanel_);
    ownerButton->setObjectName(QStringLiteral("OwnedByButton"));
    ownerButton->setText(QStringLiteral("..."));
    connect(ownerButton, &QToolButton::clicked, this, [this] { OwnedByButtonClick(); });
    auto* ageRow = new QHBoxLayout;
    ageRow->addWidget(new QLabel(QStringLiteral("Purge files deleted more than:"), advancedPanel_));
    ageRow->addWidget(olderThan_);
    ageRow->addWidget(new QLabel(QStringLiteral("days ago"), advancedPanel_));
    ageRow->addStretch();
    auto* ownerRow = new QHBoxLayout;
    ownerRow->addWidget(new QLabel(QStringLiteral("Purge files owned by:"), advancedPanel_));
    ownerRow->addWidget(ownedBy_, 1);
    ownerRow->addWidget(ownerButton);
    auto* panelLayout = new QVBoxLayout(advancedPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(ageRow);
    panelLayout->addLayout(ownerRow);

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* fields = new QVBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Files to purge"), this));
    fields->addWidget(purgeDir_);
    fields->addWidget(purgeMask_);
    fields->addWidget(subDirs_);
    fields->addWidget(advanced_, 0, Qt::AlignLeft);
    fields->addWidget(advancedPanel_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    state_->SetSection(QStringLiteral("Dialogs\\PurgeDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // Each entry is an object name and a property, so renaming a widget above cuts it off from its
    // stored value. Age and owner are not listed and therefore start empty in a new dialog.
    state_->SetStoredProperties({QStringLiteral("CB_IncludeSubdirectories.Checked"),
                                 QStringLiteral("spb_Advanced.Checked"), QStringLiteral("PurgeMask.Items"),
                                 QStringLiteral("PurgeMask.Text")});
    state_->RestoreState();
    // Restoring an unchecked button changes nothing and emits no toggled signal, so the panel has
    // to be brought in line here.
    UpdateAdvancedPanel();
}

void TConfirmPurgeDlg::SetDirectory(const QString& path)
{
    purgeDir_->setText(path);
}

TPurgeCtrl TConfirmPurgeDlg::Ctrl() const
{
    TPurgeCtrl ctrl;
    ctrl.IncludeSubdirectories = subDirs_->isChecked();
    ctrl.Mask = purgeMask_->currentText();
    ctrl.OlderThanDays = olderThan_->value();
    ctrl.OwnedBy = ownedBy_->text();
    // A leading dot is cut off: ".admin.corp" is passed on as "admin.corp". An empty owner stays
    // empty.
    if (ctrl.OwnedBy.startsWith(u'.'))
        ctrl.OwnedBy.remove(0, 1);
    return ctrl;
}

void TConfirmPurgeDlg::UpdateAdvancedPanel()
{
    const bool shown = advanced_->isChecked();
    advancedPanel_->setVisible(shown);
    if (shown) {
        olderThan_->setFocus();
    } else {
        ok_->setFocus();
        // Without this reset, an age or owner typed earlier would go on narrowing the purge with
        // no sign of it on screen.
        olderThan_->setValue(0);
        ownedBy_->clear();
        ownedBy_->setProperty("Tag", 0);
    }
    adjustSize();
}

void TConfirmPurgeDlg::OwnedByButtonClick()
{
    TGetOwnerDlg picker(shell_, this);
    QString name;
    std::int64_t id = 0;
    // The picker fills local variables, so cancelling it leaves the earlier name and id together
    // as they were. ConnRefValue is read at the click and must hold the right connection by then.
    if (picker.Execute(ConnRefValue, QStringLiteral("Select identifier"), name, id, ownedBy_->text())) {
        ownedBy_->setText(name);
        ownedBy_->setProperty("Tag", qint64(id));
    }
}

void TConfirmPurgeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Repeated on showing, because the focus set in the constructor was given while the dialog was
    // still hidden.
    UpdateAdvancedPanel();
}

void TConfirmPurgeDlg::done(int result)
{
    // OK and Cancel both end here, through accept and reject, so this one place decides whether
    // the settings are kept.
    save_ = result == QDialog::Accepted;
    if (save_) {
        // The mask has to enter the history before SaveState, which writes the list along with the
        // text; the other way round, the newest mask would be missing from the stored items.
        purgeMask_->AddToHistory();
        state_->SaveState();
    }
    QDialog::done(result);
}
