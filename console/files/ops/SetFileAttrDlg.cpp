/*
 * Collects changes to the attributes, dates and owners of files and writes them into a
 * TSetFileAttrCtrl. The constructor builds the rows and restores the saved mask and panel state,
 * Prepare adapts the dialog to a folder or a file list, and Finish translates the boxes after OK.
 * Prepare must come before the owner boxes are used, because it stores the connection they need. A
 * control left grey or switched off means no change, and Finish returns false when that holds for
 * them all.
 */
#include "console/files/ops/SetFileAttrDlg.h"

#include "console/files/ops/AttributePanel.h"
#include "console/widgets/GetOwnerDlg.h"
#include "netware/filescore/AttributeBoxes.h"
#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// A date's DOS form in the high half, a time's in the low half.
std::uint32_t DosDate(const QDate& d)
{
    // The year counts from 1980 in seven bits above four for the month and five for the day. 15
    // March 2024 gives 44, 3 and 15, so 0x586F, and 0x586F0000 after the shift. The cast comes
    // before that shift because later years would overflow a signed int.
    return std::uint32_t(((d.year() - 1980) << 9) | (d.month() << 5) | d.day()) << 16;
}
std::uint32_t DosTime(const QTime& t)
{
    // Seconds are kept in steps of two, so an odd one is rounded down. 13:45:30 gives 13, 45 and
    // 15, so 0x6DAF.
    return std::uint32_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}
} // namespace

TSetFileAttrDlg::TSetFileAttrDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), source_(new QLabel(this)),
      subdirs_(new QCheckBox(QStringLiteral("Include subdirectories"), this)),
      maskLabel_(new QLabel(QStringLiteral("File mask:"), this)), mask_(new TTovikComboBox(this)),
      attributes_(new TAttributePanel(false, true, this)), toggle_(new QPushButton(QStringLiteral("Advanced"), this)),
      advanced_(new QWidget(this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("SetFileAttrDlg"));
    setWindowTitle(QStringLiteral("Set file properties"));
    source_->setObjectName(QStringLiteral("SourceLabel"));
    subdirs_->setObjectName(QStringLiteral("CB_IncludeSubdirs"));
    subdirs_->setChecked(true);
    mask_->setObjectName(QStringLiteral("FileMask"));
    mask_->setEditable(true);
    mask_->SetHistoryLen(10);
    mask_->setInsertPolicy(QComboBox::NoInsert);
    mask_->setEditText(QStringLiteral("*.*"));
    maskLabel_->setBuddy(mask_);
    toggle_->setObjectName(QStringLiteral("AdvancedBtn"));
    toggle_->setCheckable(true);
    toggle_->setToolTip(QStringLiteral("Show advanced options"));
    // An accepted dialog whose id is -1 counts as no choice. ref_ is read when the button is
    // clicked, not now, and shell must live as long as this dialog.
    picker_ = [this, shell](const QString& current, QString& name, std::int64_t& id) {
        TGetOwnerDlg dlg(shell, this);
        return dlg.Execute(ref_, QStringLiteral("Select identifier"), name, id, current) && id != -1;
    };

    auto* grid = new QGridLayout(advanced_);
    const char* captions[4] = {"Created", "Modified", "Archived", "Last access"};
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 4; ++i) {
        StampRow& r = rows_[i];
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), advanced_), i, 0);
        r.dateOn = new QCheckBox(advanced_);
        r.date = new QDateEdit(today, advanced_);
        // DosDate cannot express a year before 1980: the subtraction would turn negative.
        r.date->setDateRange(QDate(1980, 1, 1), QDate(2099, 12, 31));
        r.date->setEnabled(false);
        connect(r.dateOn, &QCheckBox::toggled, r.date, &QWidget::setEnabled);
        grid->addWidget(r.dateOn, i, 1);
        grid->addWidget(r.date, i, 2);
        // Last access has a date only, so this row gets no time box and no owner box. Code that
        // walks all four rows must allow for that.
        if (i == 3)
            continue;
        r.timeOn = new QCheckBox(advanced_);
        r.time = new QTimeEdit(QTime::currentTime(), advanced_);
        r.time->setEnabled(false);
        connect(r.timeOn, &QCheckBox::toggled, r.time, &QWidget::setEnabled);
        grid->addWidget(r.timeOn, i, 3);
        grid->addWidget(r.time, i, 4);
        grid->addWidget(new QLabel(QStringLiteral("by"), advanced_), i, 5);
        r.by = new QLineEdit(advanced_);
        r.pick = new QPushButton(QStringLiteral("..."), advanced_);
        grid->addWidget(r.by, i, 6);
        grid->addWidget(r.pick, i, 7);
        connect(r.pick, &QPushButton::clicked, this, [this, i] {
            StampRow& row = rows_[i];
            QString name;
            std::int64_t id = -1;
            if (picker_(row.by->text(), name, id)) {
                const QSignalBlocker quiet(row.by);
                // The id is kept beside the name, so that Finish can pass on the very object that
                // was picked.
                row.by->setText(name);
                row.chosenId = id;
            } else {
                // A cancelled choice leaves the text but drops an id picked earlier, so the name
                // then stands alone.
                row.chosenId = -1;
            }
        });
        // A typed name forgets the object chosen with the button.
        connect(r.by, &QLineEdit::textEdited, this, [this, i] { rows_[i].chosenId = -1; });
    }
    advanced_->hide();
    connect(toggle_, &QPushButton::toggled, this, &TSetFileAttrDlg::ShowAdvanced);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(toggle_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QGridLayout;
    top->addWidget(source_, 0, 0, 1, 2);
    top->addWidget(subdirs_, 1, 0, 1, 2);
    top->addWidget(maskLabel_, 2, 0);
    top->addWidget(mask_, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("(Grayed =  don't change)"), this));
    layout->addWidget(attributes_);
    layout->addWidget(advanced_);
    layout->addWidget(buttons);
    // Ties the dialog's size to its contents, so it grows and shrinks as the advanced panel is
    // shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    state_->SetSection(QStringLiteral("Dialogs\\SetFileAttrDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties(
        {QStringLiteral("FileMask.Text"), QStringLiteral("FileMask.Items"), QStringLiteral("AdvancedBtn.Checked")});
    // Comes last, when the named widgets exist and the toggle is connected, so that a restored
    // "Advanced" state can open the panel.
    state_->RestoreState();
}

TSetFileAttrDlg::~TSetFileAttrDlg() = default;

void TSetFileAttrDlg::ShowAdvanced(bool on)
{
    advanced_->setVisible(on);
}

void TSetFileAttrDlg::Prepare(ConnRef ref, const QString& path, const TSetFileAttrCtrl& ctrl)
{
    ref_ = ref;
    // An empty path means the files of ctrl.FileList, which the caller must have filled. The mask
    // and the subfolder box apply to a folder only and are hidden otherwise.
    const bool folder = !path.isEmpty();
    source_->setText(folder ? path : QStringLiteral("Selected %1 file(s)").arg(ctrl.FileList.size()));
    for (QWidget* w : {static_cast<QWidget*>(subdirs_), static_cast<QWidget*>(maskLabel_),
                       static_cast<QWidget*>(mask_)})
        w->setVisible(folder);
    // Grey leaves an attribute unchanged, so a freshly prepared dialog alters none until the user
    // sets a box.
    attributes_->SetAll(TBoxState::Grey);
}

bool TSetFileAttrDlg::Finish(TSetFileAttrCtrl& ctrl)
{
    // The history must take the mask before SaveState, which stores the list's items along with
    // the text.
    mask_->AddToHistory();
    state_->SaveState();
    ctrl.Masks = mask_->currentText();
    ctrl.IncludeSubdirs = subdirs_->isChecked();
    attributes_->Result(ctrl.Attributes, ctrl.KeepMask);
    ctrl.SetEntryInfo = false;
    ctrl.SetOwners = false;
    // With the panel closed, the dates, times and owners entered in it are ignored, even though
    // the boxes keep their contents.
    const bool advanced = toggle_->isChecked();
    const auto dateOf = [&](int i) {
        return advanced && rows_[i].dateOn->isChecked() ? DosDate(rows_[i].date->date()) : 0u;
    };
    const auto timeOf = [&](int i) {
        // Valid for rows 0 to 2 only; row 3 has no time box. A box that is off gives 0.
        return advanced && rows_[i].timeOn->isChecked() ? DosTime(rows_[i].time->time()) : 0u;
    };
    ctrl.CreationDate = dateOf(0);
    ctrl.CreationTime = timeOf(0);
    ctrl.ModifyDate = dateOf(1);
    ctrl.ModifyTime = timeOf(1);
    ctrl.ArchiveDate = dateOf(2);
    ctrl.ArchiveTime = timeOf(2);
    ctrl.LastAccessDate = dateOf(3);
    // Each date or time whose box is on counts as a change.
    bool stamped = false;
    // Asks the boxes and not the packed values, and tests timeOn for null because of the last row.
    for (int i = 0; i < 4; ++i)
        stamped = stamped || (advanced && (rows_[i].dateOn->isChecked() || (rows_[i].timeOn && rows_[i].timeOn->isChecked())));
    std::int32_t* ids[3] = {&ctrl.CreatorID, &ctrl.ModifierID, &ctrl.ArchiverID};
    bool owned = false;
    for (int i = 0; i < 3; ++i) {
        // Spaces alone count as empty and give -1, no change of owner. Otherwise ResolveOwnerBox
        // gets the text together with the picked id, which typing has reset to -1.
        const QString text = advanced ? rows_[i].by->text().trimmed() : QString();
        *ids[i] = text.isEmpty() ? -1 : ResolveOwnerBox(ref_, text, std::int32_t(rows_[i].chosenId));
        owned = owned || *ids[i] != -1;
    }
    // An owner alone also sets SetEntryInfo, so SetOwners is not set without it.
    ctrl.SetEntryInfo = stamped || owned;
    ctrl.SetOwners = owned;
    // Nothing to do only when every box is grey and nothing else is set.
    return ctrl.SetEntryInfo || ctrl.KeepMask != AllAttributeBits;
}

bool TSetFileAttrDlg::Execute(ConnRef ref, const QString& path, TSetFileAttrCtrl& ctrl)
{
    Prepare(ref, path, ctrl);
    if (exec() != QDialog::Accepted)
        return false;
    // False here can also mean that OK was pressed with nothing to change, so the caller then has
    // no work to do.
    return Finish(ctrl);
}
