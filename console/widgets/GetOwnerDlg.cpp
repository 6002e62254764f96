/*
 * Lets the user pick one directory object and returns its id. Prepare sets the texts and the
 * connection, showEvent binds the browser to that connection, and TakeChoice turns the selection
 * into an id after the modal loop; Show runs these in order and Execute wraps Show. name_ carries
 * the name through: first the shown current name, then the chosen one.
 */
#include "console/widgets/GetOwnerDlg.h"

#include "shell/directory/NDSObjectwin.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Lookups here treat this value and 0 alike as no object found.
constexpr std::uint32_t NoObject = 0xFFFFFFFF;
}

TGetOwnerDlg::TGetOwnerDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), browser_(new TNDSObjectwin(shell, this)), path_(new QLabel(this)),
      subdirs_(new QCheckBox(QStringLiteral("Set for all subdirectories and files"), this)),
      state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("GetOwnerDlg"));
    browser_->setObjectName(QStringLiteral("NDSObjectWin"));
    browser_->SetMultiSelect(false);
    browser_->SetExcludeObjects({QStringLiteral("[Public]"), QStringLiteral("[Root]")});
    browser_->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(browser_, 1);
    layout->addWidget(subdirs_);
    layout->addWidget(buttons);
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetSection(QStringLiteral("Dialogs\\SelectObjectDlg"));
    // Activated last, once the storage and the section are set.
    state_->SetActive(true);
}

QString TGetOwnerDlg::ShownName(ConnRef ref, const QString& currentName)
{
    // Bracketed names are kept whole, and without a connection there is nothing to look the name
    // up in.
    if (currentName.startsWith(u'[') || currentName.isEmpty() || ref == 0)
        return currentName;
    const std::uint32_t id = GetObjectIDByRef(ref, currentName);
    QString full = (id == 0 || id == NoObject) ? QString() : GetObjectFullNameByRef(ref, id);
    if (full.isEmpty())
        full = currentName;
    // Empty parts are skipped, so both "admin.it.acme" and ".admin.it.acme" give "admin".
    return full.section(u'.', 0, 0, QString::SectionSkipEmpty);
}

void TGetOwnerDlg::Prepare(ConnRef ref, const QString& caption, bool hideSubdirsBox, const QString& currentName,
                           const QString& path)
{
    ref_ = ref;
    setWindowTitle(caption);
    subdirs_->setVisible(!hideSubdirsBox);
    // The box is reset on each call, so a tick from an earlier use of the dialog does not carry
    // over.
    subdirs_->setChecked(false);
    path_->setText(path);
    path_->setVisible(!path.isEmpty());
    name_ = ShownName(ref, currentName);
}

void TGetOwnerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Bound when the window shows, so that a dialog that never shows never
    // scans the directory.
    if (ref_ != 0 && browser_->GetConnRef() != ref_)
        browser_->SetConnRef(ref_);
    browser_->setFocus();
}

std::int64_t TGetOwnerDlg::TakeChoice()
{
    const auto selected = browser_->GetSelectedObjects();
    // Accepting with nothing selected counts as no choice, and name_ keeps the current name.
    if (selected.isEmpty() || ref_ == 0)
        return -1;
    const QString name = selected.first().first;
    const std::uint32_t id = GetObjectIDByRef(ref_, name);
    if (id == 0 || id == NoObject)
        return -1;
    name_ = name;
    // The id is unsigned 32-bit; widened to 64 bits it stays positive and cannot be mistaken for
    // -1.
    return std::int64_t(id);
}

bool TGetOwnerDlg::ForSubdirectories() const
{
    // isHidden tells whether the box itself was hidden. isVisible would be false for any box once
    // the dialog has closed, which is when callers ask.
    return !subdirs_->isHidden() && subdirs_->isChecked();
}

std::int64_t TGetOwnerDlg::Show(ConnRef ref, const QString& caption, bool hideSubdirsBox, const QString& currentName,
                                const QString& path)
{
    Prepare(ref, caption, hideSubdirsBox, currentName, path);
    if (exec() != QDialog::Accepted)
        return -1;
    return TakeChoice();
}

bool TGetOwnerDlg::Execute(ConnRef ref, const QString& caption, QString& name, std::int64_t& id,
                           const QString& currentName)
{
    // Show has to run before name_ is read, since it sets name_ on both the OK and the Cancel
    // path.
    id = Show(ref, caption, true, currentName, QString());
    name = name_;
    return id != -1;
}
