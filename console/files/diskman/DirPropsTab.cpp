/*
 * Shows one directory's properties and writes each edit straight to the server. Load reads the
 * entry into record_ and fills the labels and boxes from it. A box click writes a copy of record_
 * with new attributes, while the Change methods ask a picker hook for a value, write that one
 * property and load the directory again. Their target may differ from the directory on show, so
 * LoadTarget brings the tab to it before a picker takes its starting value from record_ or a
 * label.
 */
#include "console/files/diskman/DirPropsTab.h"

#include "console/files/diskman/DiskManPaths.h"
#include "console/files/diskman/PropsHost.h"
#include "console/files/diskman/PropsTabRows.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "platform/nwwire/DosDateTime.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TDirPropsTab::TDirPropsTab(IPropsHost* host, QWidget* parent)
    : QWidget(parent), host_(host), header_(new QLabel(this)), rows_(this)
{
    setObjectName(QStringLiteral("DirSheet"));
    header_->setObjectName(QStringLiteral("dirLabel"));
    auto* boxes = new QVBoxLayout;
    for (const TAttrBox& b : boxes_.Boxes()) {
        auto* check = new QCheckBox(b.caption, this);
        checks_.insert(b.bit, check);
        boxes->addWidget(check);
        // The handler outlives the loop, so it keeps its own copy of the bit. The same bit is the
        // key by which ShowBoxes and ReadBoxes pair a check box with its state.
        const std::uint32_t bit = b.bit;
        connect(check, &QCheckBox::clicked, this, [this, bit] { BoxClicked(bit); });
    }
    boxes->addStretch();
    rows_.Add(QStringLiteral("DirDosName"), QStringLiteral("DOS name:"), {});
    // The handlers read path_ when they are clicked, so one set of rows serves whichever directory
    // is loaded. The first name is the key Value uses later to find the label to fill.
    rows_.Add(QStringLiteral("lbl_DirCreated"), QStringLiteral("Created:"), QStringLiteral("Creation date and time"),
             QStringLiteral("Change the creation date"),
             [this](QObject* at) { ChangeDate(DateKind::Creation, path_, at); });
    rows_.Add(QStringLiteral("lbl_dirModified"), QStringLiteral("Last modified:"),
             QStringLiteral("Date of last modification"), QStringLiteral("Change modification date"),
             [this](QObject* at) { ChangeDate(DateKind::Modified, path_, at); });
    rows_.Add(QStringLiteral("lbl_DirArchived"), QStringLiteral("Last archived:"), QStringLiteral("Date of last archive"),
             QStringLiteral("Change the last archived date"),
             [this](QObject* at) { ChangeDate(DateKind::Archived, path_, at); });
    rows_.Add(QStringLiteral("lbl_Owner"), QStringLiteral("Owner/Creator:"), QStringLiteral("Name of creator/owner"),
             QStringLiteral("Change the owner"), [this](QObject*) { ChangeOwner(path_); });
    rows_.Add(QStringLiteral("lbl_Archiver"), QStringLiteral("Archiver"), QStringLiteral("Name of archiver"),
             QStringLiteral("Change archiver"), [this](QObject*) { ChangeArchiver(path_); });
    rows_.Add(QStringLiteral("lbl_MaxSpace"), QStringLiteral("Maximum space:"), QStringLiteral("Limit of disk space"),
             QStringLiteral("Set maximum space of the directory"), [this](QObject*) { ChangeMaxSpace(path_); });
    rows_.Add(QStringLiteral("lbl_AvailSpace"), QStringLiteral("Available space:"),
             QStringLiteral("Available disk space if restricted"));
    rows_.Arrange(header_, boxes);
}

void TDirPropsTab::ShowBoxes()
{
    editing_ = true;
    // Enabling depends on the states in boxes_, so those must be final before this method is
    // called.
    boxes_.EnableForDirectory(host_->VolumeFeatures(diskman::VolumeOf(path_)));
    for (const TAttrBox& b : boxes_.Boxes()) {
        QCheckBox* check = checks_.value(b.bit);
        // Two values are enough here, as Load and ReadBoxes set boxes only on or off.
        check->setChecked(b.state == BoxState::On);
        check->setEnabled(b.enabled);
    }
    editing_ = false;
}

void TDirPropsTab::ReadBoxes()
{
    // Takes over disabled check boxes too; they still show their loaded state, so their bits are
    // written back unchanged unless a tie alters them.
    for (TAttrBox& b : boxes_.Boxes())
        b.state = checks_.value(b.bit)->isChecked() ? BoxState::On : BoxState::Off;
}

void TDirPropsTab::Load(const QString& path, bool force)
{
    if (path.isEmpty() || !host_->CheckDirExists(path, true))
        return;
    // Clearing the throttle first lets a forced load through even within a second of the last
    // read, which the reload after a write needs.
    if (force)
        throttle_.Forget();
    if (!throttle_.ShouldRead(path))
        return;
    path_ = path;
    header_->setText(path);
    const ConnRef ref = host_->PropsConnRef();
    TNWEntryInfo info{};
    if (!GetEntryInfoByRef(ref, path, info, SearchDirs))
        return;
    record_ = info;
    loaded_ = true;
    // An entry without a name length gets an empty label, with no DOS name request.
    Value(QStringLiteral("DirDosName"))
        ->setText(info.nameLength ? diskman::LastComponent(GetDosNameByRef(ref, path, QString())) : QString());
    Value(QStringLiteral("lbl_DirCreated"))->setText(EntryDateText(info.creationDate, info.creationTime));
    Value(QStringLiteral("lbl_dirModified"))->setText(EntryDateText(info.modifyDate, info.modifyTime));
    Value(QStringLiteral("lbl_DirArchived"))->setText(EntryDateText(info.archiveDate, info.archiveTime));
    std::uint32_t limit = 0;
    std::uint32_t available = 0;
    try {
        GetDirSpaceRestriction(ref, path, limit, available);
    } catch (const TNWException&) {
        // A failed request is shown as "No limits" and does not keep the rest of the tab from
        // loading.
        limit = available = 0;
    }
    // The values arrive unsigned; the cast turns 0xFFFFFFFF back into the -1 that SpaceLimitTexts
    // tests for.
    const TSpaceTexts space = SpaceLimitTexts(std::int32_t(limit), std::int32_t(available));
    Value(QStringLiteral("lbl_MaxSpace"))->setText(space.limit);
    Value(QStringLiteral("lbl_AvailSpace"))->setText(space.available);
    // The states have to be set before ShowBoxes, which derives the enabled flags from them.
    boxes_.Load(info.attributes);
    ShowBoxes();
    // An id of 0 means there is no owner to look up, so the label stays empty.
    Value(QStringLiteral("lbl_Owner"))->setText(info.creatorId ? GetObjectFullNameByRef(ref, info.creatorId) : QString());
    Value(QStringLiteral("lbl_Archiver"))
        ->setText(info.archiverId ? GetObjectFullNameByRef(ref, info.archiverId) : QString());
}

void TDirPropsTab::BoxClicked(std::uint32_t bit)
{
    // Without a loaded record there are no attributes to start from.
    if (editing_ || !loaded_)
        return;
    if (!host_->CheckDirExists(path_, true))
        return;
    editing_ = true;
    // Qt has already toggled the check box when clicked is emitted, so this reads the new state.
    ReadBoxes();
    // Read-only takes the inhibit boxes with it, both ways.
    if (bit == attr::ReadOnly) {
        const BoxState state = boxes_.State(attr::ReadOnly);
        boxes_.SetState(attr::RenameInhibit, state);
        boxes_.SetState(attr::DeleteInhibit, state);
    }
    boxes_.Enforce();
    TNWEntryInfo info = record_;
    // Starts from the loaded word to keep bits that have no box. Clicking read-only on for 0x20
    // writes 0x60021: the archive bit, read-only and both inhibit bits.
    info.attributes = boxes_.ApplyTo(record_.attributes);
    info.nameLength = 0; // the write must not rename
    editing_ = false;
    try {
        SetEntryInfoByRef(host_->PropsConnRef(), path_, info);
    } catch (const TNWException& e) {
        // The reload comes before the message, so the refused click is already undone on screen
        // while the error is shown. record_ has not taken the new attributes at this point.
        Load(path_, true);
        host_->Hooks().error(e.message());
        return;
    }
    // Updated only after the write succeeded, because the next click builds its word from here.
    // ShowBoxes then refreshes which boxes are enabled, such as the inhibit boxes after read-only
    // changed.
    record_.attributes = info.attributes;
    ShowBoxes();
    host_->DirAttributesWritten(path_, info.attributes);
}

// Runs the write at once, then reloads the target whether it worked or not, so the tab shows the
// server's values rather than the ones asked for. On failure the host refreshes and the tab
// reloads before the error appears.
void TDirPropsTab::WriteThenReload(const QString& target, const std::function<void()>& write)
{
    try {
        write();
    } catch (const TNWException& e) {
        host_->RefreshAfterFailure();
        Load(target, true);
        host_->Hooks().error(e.message());
        return;
    }
    Load(target, true);
}

void TDirPropsTab::LoadTarget(const QString& target)
{
    // A target already on show is not read again; its record and labels serve as the picker's
    // starting values.
    if (target != path_ || !loaded_)
        Load(target, true);
}

void TDirPropsTab::ChangeDate(DateKind kind, const QString& target, QObject* at)
{
    if (target.isEmpty() || !host_->CheckDirExists(target, kind == DateKind::Modified))
        return;
    LoadTarget(target);
    std::uint32_t value = 0;
    QString caption;
    switch (kind) {
    case DateKind::Creation:
        value = PackNWDateTime(record_.creationDate, record_.creationTime);
        caption = QStringLiteral("Creation date:");
        break;
    case DateKind::Modified:
        value = PackNWDateTime(record_.modifyDate, record_.modifyTime);
        caption = QStringLiteral("Modification date:");
        break;
    case DateKind::Archived:
        value = PackNWDateTime(record_.archiveDate, record_.archiveTime);
        caption = QStringLiteral("Last archived:");
        break;
    }
    // The hook receives the current date in value and replaces it there; false leaves the
    // directory untouched. A cleared date comes back as 0 and is written like any other.
    if (!host_->Hooks().pickDate(value, {caption, target, at, true}))
        return;
    const ConnRef ref = host_->PropsConnRef();
    // Capturing by reference works because WriteThenReload calls the function before it returns.
    WriteThenReload(target, [&] {
        if (kind == DateKind::Creation)
            SetCreationDate(ref, target, false, value);
        else if (kind == DateKind::Modified)
            SetModifyDate(ref, target, false, value);
        else
            SetArchiveDate(ref, target, false, value);
    });
}

void TDirPropsTab::ChangeOwner(const QString& target)
{
    if (target.isEmpty() || !host_->CheckDirExists(target, false))
        return;
    LoadTarget(target);
    const ConnRef ref = host_->PropsConnRef();
    const TOwnerChoice choice = host_->Hooks().pickOwner(
        {ref, QStringLiteral("Change the owner"), true, Value(QStringLiteral("lbl_Owner"))->text(), target});
    // A negative id means nothing was chosen. It must be tested here, before the cast to unsigned
    // would make it look like a real id.
    if (choice.id < 0)
        return;
    WriteThenReload(target, [&] { SetOwner(ref, target, false, std::uint32_t(choice.id), choice.subdirectories); });
}

void TDirPropsTab::ChangeArchiver(const QString& target)
{
    if (target.isEmpty() || !host_->CheckDirExists(target, false))
        return;
    LoadTarget(target);
    const ConnRef ref = host_->PropsConnRef();
    const TOwnerChoice choice = host_->Hooks().pickOwner(
        {ref, QStringLiteral("Change archiver name"), true, Value(QStringLiteral("lbl_Archiver"))->text(), target});
    if (choice.id < 0)
        return;
    WriteThenReload(target, [&] {
        // SetOwner takes the subdirectory choice as an argument, whereas the archiver has a
        // separate call for a whole tree.
        if (choice.subdirectories)
            SetArchiverTree(ref, target, std::uint32_t(choice.id));
        else
            SetArchiverIDByRef(ref, target, false, std::uint32_t(choice.id));
    });
}

void TDirPropsTab::ChangeMaxSpace(const QString& target)
{
    if (target.isEmpty() || !host_->CheckDirExists(target, false))
        return;
    LoadTarget(target);
    const ConnRef ref = host_->PropsConnRef();
    TVolInfo volume;
    QString name = diskman::VolumeOf(target);
    name.chop(1);
    // If the volume cannot be read, the picker gets a block size of 4, the same 4 KB unit the
    // limits are counted in.
    if (!GetVolumeInfoByRef(ref, name, volume))
        volume.BlockSize = 4;
    // The label is the source of the starting value: "1024" gives 1024, and "No limits" gives 0.
    int kb = LimitKbFromText(Value(QStringLiteral("lbl_MaxSpace"))->text());
    // The lower bound of 1 keeps a zero or negative block size from reaching the picker.
    if (!host_->Hooks().pickMaxSize(kb, int(std::max<std::int64_t>(volume.BlockSize, 1))))
        return;
    try {
        // A limit of 10 KB is written as 3 blocks, so the reload shows 12. A value of -1 passes
        // through and is sent as 0xFFFFFFFF.
        SetDirSpaceRestriction(ref, target, std::uint32_t(LimitBlocksFromKb(kb)));
    } catch (const Exception& e) {
        // Unlike WriteThenReload, a failure here only reports the error and leaves the labels as
        // they were.
        host_->Hooks().error(e.message());
        return;
    }
    Load(target, true);
}
