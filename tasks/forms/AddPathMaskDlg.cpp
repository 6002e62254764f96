/*
 * Lets the user enter a path with file masks and remembers both as choices for later. Execute runs
 * the whole cycle: Prepare restores the stored lists and resets the input, the modal loop runs,
 * and Accept adds the new texts to the lists and saves them. Path, Masks and SearchSubdirectories
 * read the widgets directly, so they remain usable after Execute returns.
 */
#include "tasks/forms/AddPathMaskDlg.h"

#include "tasks/forms/ServerDirChooser.h"
#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const char* TAddPathMaskDLG::StorageKey = "Software\\Tovik\\Kalmora\\7.0\\Vantrel\\Tresholds\\AddPathMasks";

TAddPathMaskDLG::TAddPathMaskDLG(QWidget* parent)
    : QDialog(parent), path_(new QComboBox(this)), masks_(new QComboBox(this)),
      subdirs_(new QCheckBox(tr("Search subdirectories"), this)), browse_(new QPushButton(QStringLiteral("..."), this)),
      state_(new TxOvcComponentState(this))
{
    setWindowTitle(tr("Add search path"));
    path_->setObjectName(QStringLiteral("cbxPath"));
    masks_->setObjectName(QStringLiteral("cbxMasks"));
    path_->setEditable(true);
    masks_->setEditable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Path:"), this), 0, 0);
    grid->addWidget(path_, 0, 1);
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(new QLabel(tr("Masks:"), this), 1, 0);
    grid->addWidget(masks_, 1, 1, 1, 2);
    grid->addWidget(subdirs_, 2, 1, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(path_, &QComboBox::editTextChanged, this, &TAddPathMaskDLG::UpdateOk);
    connect(masks_, &QComboBox::editTextChanged, this, &TAddPathMaskDLG::UpdateOk);
    connect(browse_, &QPushButton::clicked, this, &TAddPathMaskDLG::Browse);

    state_->SetStorage(platform::RegRoot::CurrentUser, QString::fromLatin1(StorageKey));
    state_->SetSection(QStringLiteral("TAddPathMaskDLG"));
    // Only the two item lists are stored. The current texts and the check box are not, which is
    // why Prepare sets the texts itself.
    state_->SetStoredProperties({QStringLiteral("cbxMasks.Items"), QStringLiteral("cbxPath.Items")});
}

void TAddPathMaskDLG::UpdateOk()
{
    ok_->setEnabled(!path_->currentText().isEmpty() && !masks_->currentText().isEmpty());
}

// Restoring comes first: the built-in masks are added only when the stored list turns out empty.
// The path is then blanked, so OK stays disabled until one is given, while the first mask is
// already selected. The check box is not touched and keeps its value between runs of the same
// dialog object.
void TAddPathMaskDLG::Prepare()
{
    state_->RestoreState();
    if (masks_->count() == 0)
        masks_->addItems({QStringLiteral("*"), QStringLiteral("*.exe;*.com;*.bat"), QStringLiteral("*.txt;*.doc;*.wri"),
                          QStringLiteral("*.jpg;*.gif;*.bmp"), QStringLiteral("*.mp3;*.wav;*.mid")});
    masks_->setCurrentIndex(0);
    path_->setEditText(QString());
    UpdateOk();
}

void TAddPathMaskDLG::Browse()
{
    QString chosen;
    if (BrowseServerDir(this, path_->currentText(), false, chosen))
        path_->setEditText(chosen);
    // Repeated by hand, since choosing the path already shown emits no change signal.
    UpdateOk();
}

void TAddPathMaskDLG::Accept()
{
    // Offered again next time.
    for (QComboBox* box : {path_, masks_}) {
        const QString text = box->currentText();
        // MatchFixedString ignores case by default, so "*.EXE" is not added when "*.exe" is
        // listed.
        if (box->findText(text, Qt::MatchFixedString) < 0)
            box->addItem(text);
        // Puts back exactly what was typed, so Path and Masks return the user's spelling and not
        // that of a similar entry.
        box->setEditText(text);
    }
    state_->SaveState();
}

bool TAddPathMaskDLG::Execute()
{
    Prepare();
    if (exec() != QDialog::Accepted)
        return false;
    // Reached only after OK; a cancelled dialog leaves the stored lists unchanged.
    Accept();
    return true;
}

QString TAddPathMaskDLG::Path() const
{
    return path_->currentText();
}

QString TAddPathMaskDLG::Masks() const
{
    return masks_->currentText();
}

bool TAddPathMaskDLG::SearchSubdirectories() const
{
    return subdirs_->isChecked();
}
