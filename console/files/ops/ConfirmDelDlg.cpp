/*
 * Asks whether a folder is to be deleted and turns the answer into TDeleteOptions. The constructor
 * builds the boxes, ties their rules together and restores the stored state, in that order.
 * Execute then shows the path and runs the dialog; on OK, Finish saves the state and fills the
 * options, while on Cancel the state is saved and the caller's options stay as they were. The
 * advanced options count only while their panel is open, because closing it unchecks them.
 */
#include "console/files/ops/ConfirmDelDlg.h"

#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TConfirmDelDlg::TConfirmDelDlg(QWidget* parent)
    : QDialog(parent), path_(new QLabel(this)), toggle_(new QPushButton(QStringLiteral("Advanced options"), this)),
      panel_(new QWidget(this)), mask_(new TTovikComboBox(panel_)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("ConfirmDelDlg"));
    setWindowTitle(QStringLiteral("Confirm"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("WARNING_1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    path_->setObjectName(QStringLiteral("PathLabel"));
    path_->setWordWrap(true);
    auto* top = new QGridLayout;
    top->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    top->addWidget(new QLabel(QStringLiteral("Are you sure you want to delete this directory ?"), this), 0, 1);
    top->addWidget(path_, 1, 1);

    toggle_->setObjectName(QStringLiteral("AdvancedBtn"));
    toggle_->setCheckable(true);
    panel_->setObjectName(QStringLiteral("AdvancedPanel"));
    auto* panelLayout = new QGridLayout(panel_);
    const struct {
        const char* name;
        const char* caption;
    } table[] = {
        {"SkipReadOnlyCB", "Skip \"read-only\" files"},
        {"DeleteReadOnlyCB", "Automatic deletion of \"read-only\" files"},
        {"SkipOpenFilesCB", "Skip opened files"},
        {"EraseFileOnlyCB", "Delete files only"},
        {"PurgeDeletedCB", "Immediate purge of deleted files"},
    };
    int row = 0;
    for (const auto& t : table) {
        auto* box = new QCheckBox(QString::fromUtf8(t.caption), panel_);
        // The object names are the keys for Box(), whose result is used without a null check, so
        // they must match the strings used there.
        box->setObjectName(QString::fromLatin1(t.name));
        boxes_ << box;
        panelLayout->addWidget(box, row++, 0);
    }
    mask_->setObjectName(QStringLiteral("FileTypesCombo"));
    mask_->setEditable(true);
    mask_->SetHistoryLen(10);
    mask_->setInsertPolicy(QComboBox::NoInsert);
    mask_->addItems({QStringLiteral("*.*"), QStringLiteral("$T*."), QStringLiteral("*.BAK, *.{*, *.~*"),
                     QStringLiteral("read*., read.me, readme.txt")});
    mask_->lineEdit()->setMaxLength(255);
    mask_->hide();
    // Row 3 is that of "Delete files only", the box that shows and hides the mask.
    panelLayout->addWidget(mask_, 3, 1);
    QCheckBox* skipRO = Box(QStringLiteral("SkipReadOnlyCB"));
    QCheckBox* deleteRO = Box(QStringLiteral("DeleteReadOnlyCB"));
    // Checking one of the two boxes clears the other. Clearing sends toggled(false), which does
    // nothing here, so the pair cannot call each other endlessly. Both may be off.
    connect(skipRO, &QCheckBox::toggled, this, [deleteRO](bool on) {
        if (on)
            deleteRO->setChecked(false);
    });
    connect(deleteRO, &QCheckBox::toggled, this, [skipRO](bool on) {
        if (on)
            skipRO->setChecked(false);
    });
    connect(Box(QStringLiteral("EraseFileOnlyCB")), &QCheckBox::toggled, mask_, &QWidget::setVisible);
    connect(toggle_, &QPushButton::toggled, this, &TConfirmDelDlg::ShowAdvanced);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The action role keeps a click on this button from closing the dialog.
    buttons->addButton(toggle_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(panel_);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so it grows and shrinks with the advanced panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    state_->SetSection(QStringLiteral("Dialogs\\DeleteDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // Only the button and the list of masks are stored; the five boxes start unchecked each time,
    // so a risky option is not carried over to the next folder.
    state_->SetStoredProperties({QStringLiteral("AdvancedBtn.Checked"), QStringLiteral("FileTypesCombo.Items")});
    state_->SetStoresPlacement(true);
    state_->RestoreState();
    // Called directly because toggled is sent only on a change: if the button is restored as
    // unchecked, no signal comes and the panel would stay visible.
    ShowAdvanced(toggle_->isChecked());
}

TConfirmDelDlg::~TConfirmDelDlg() = default;

QCheckBox* TConfirmDelDlg::Box(const QString& name) const
{
    for (QCheckBox* box : boxes_)
        if (box->objectName() == name)
            return box;
    return nullptr;
}

void TConfirmDelDlg::ShowAdvanced(bool on)
{
    // Hidden options are not in force.
    if (!on)
        for (QCheckBox* box : boxes_)
            box->setChecked(false);
    panel_->setVisible(on);
    if (on)
        Box(QStringLiteral("EraseFileOnlyCB"))->setFocus();
}

void TConfirmDelDlg::Prepare(const QString& path)
{
    path_->setText(path);
}

void TConfirmDelDlg::Finish(TDeleteOptions& options)
{
    // Goes before SaveState, so that a newly typed mask is among the items stored.
    if (toggle_->isChecked())
        mask_->AddToHistory();
    state_->SaveState();
    // Starts from the defaults, so nothing the caller had set before remains.
    options = TDeleteOptions();
    options.Mask = QStringLiteral("*.*");
    options.SkipReadOnly = Box(QStringLiteral("SkipReadOnlyCB"))->isChecked();
    options.DeleteReadOnly = Box(QStringLiteral("DeleteReadOnlyCB"))->isChecked();
    options.SkipOpenFiles = Box(QStringLiteral("SkipOpenFilesCB"))->isChecked();
    options.FilesOnly = Box(QStringLiteral("EraseFileOnlyCB"))->isChecked();
    options.PurgeDeleted = Box(QStringLiteral("PurgeDeletedCB"))->isChecked();
    options.ShowStatus = toggle_->isChecked();
    // The typed mask counts only with "Delete files only"; otherwise "*.*" stands, whatever text
    // the hidden box holds.
    if (options.FilesOnly)
        options.Mask = mask_->currentText().left(255);
}

bool TConfirmDelDlg::Execute(const QString& path, TDeleteOptions& options)
{
    Prepare(path);
    if (exec() != QDialog::Accepted) {
        state_->SaveState();
        return false;
    }
    Finish(options);
    return true;
}

// Returns false on Cancel and leaves options untouched. The dialog lives for this one question;
// what carries over to the next comes from its stored state.
bool ConfirmDelete(const QString& path, TDeleteOptions& options, QWidget* parent)
{
    TConfirmDelDlg dlg(parent);
    return dlg.Execute(path, options);
}
