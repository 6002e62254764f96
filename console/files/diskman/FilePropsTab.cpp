/*
 * Shows the attributes, dates and persons of the files selected in a list and writes the user's
 * changes to the server. Load reads one file into record_ and boxes_, or sums up several, and
 * ShowBoxes puts the box states on the widgets. A click runs the other way: BoxClicked reads the
 * widgets back into boxes_, applies the dependent bits and writes through ApplyToOne or
 * ApplyToMany. ChangeDate and ChangePerson ask a picker of the host, then write file by file. Each
 * action takes the selection from the list anew, while selectedFile_ and record_ date from the
 * last Load.
 */
#include "console/files/diskman/FilePropsTab.h"

#include "console/files/diskman/DiskManPaths.h"
#include "console/files/diskman/PropsHost.h"
#include "console/files/diskman/PropsTabRows.h"
#include "shell/files/views/NWFileListView.h"
#include "netware/filescore/FileNotificator.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
// The code carried by the exceptions raised here when HasModifyRight says no, so that a missing
// right takes the same catch path as a failed server call.
constexpr std::int32_t NoModifyRight = std::int32_t(0x89A8);

Qt::CheckState CheckOf(BoxState state)
{
    return state == BoxState::On ? Qt::Checked : state == BoxState::Grey ? Qt::PartiallyChecked : Qt::Unchecked;
}
} // namespace

// Creates one check box per entry of boxes_ and keeps it in checks_ under its attribute bit, by
// which the other methods find it. The row names given to rows_.Add are the keys that Load and
// ChangePerson pass to Value(), so a renamed row has to be renamed there too.
TFilePropsTab::TFilePropsTab(IPropsHost* host, TNWFileListView* list, QWidget* parent)
    : QWidget(parent), host_(host), list_(list), header_(new QLabel(this)), rows_(this)
{
    setObjectName(QStringLiteral("FileSheet"));
    header_->setObjectName(QStringLiteral("FileLabel"));
    auto* boxes = new QGridLayout;
    int at = 0;
    for (const TAttrBox& b : boxes_.Boxes()) {
        auto* check = new QCheckBox(b.caption, this);
        checks_.insert(b.bit, check);
        // Columns of seven, filled from the top: index 6 ends the first column, index 7 lands in
        // row 0 of column 1.
        boxes->addWidget(check, at % 7, at / 7);
        ++at;
        const std::uint32_t bit = b.bit;
        connect(check, &QCheckBox::clicked, this, [this, bit] { BoxClicked(bit); });
    }
    rows_.Add(QStringLiteral("FileDosName"), QStringLiteral("DOS name:"), {});
    rows_.Add(QStringLiteral("lbl_FileStatus"), QStringLiteral("File status:"), {});
    rows_.Add(QStringLiteral("lbl_FileCreated"), QStringLiteral("Created:"), QStringLiteral("Date and time of creation"),
             QStringLiteral("Change the creation date"), [this](QObject* o) { ChangeDate(DateKind::Creation, o); });
    rows_.Add(QStringLiteral("lbl_FileModified"), QStringLiteral("Last modified:"),
             QStringLiteral("Last modification date and time"), QStringLiteral("Change modification date"),
             [this](QObject* o) { ChangeDate(DateKind::Modified, o); });
    rows_.Add(QStringLiteral("lbl_FileAccessed"), QStringLiteral("Last access:"),
             QStringLiteral("Date of last access to file"), QStringLiteral("Change last access date"),
             [this](QObject* o) { ChangeDate(DateKind::Accessed, o); });
    rows_.Add(QStringLiteral("lbl_FileArchived"), QStringLiteral("Last archived:"),
             QStringLiteral("Date and time of last archive"), QStringLiteral("Change the last archived date"),
             [this](QObject* o) { ChangeDate(DateKind::Archived, o); });
    rows_.Add(QStringLiteral("lbl_FileOwner"), QStringLiteral("Owner/Creator"), QStringLiteral("Name of creator"),
             QStringLiteral("Change the owner"), [this](QObject*) { ChangePerson(Person::Owner); });
    rows_.Add(QStringLiteral("lbl_FileModifiedBy"), QStringLiteral("Modifier:"), QStringLiteral("Name of modificator"),
             QStringLiteral("Change modifier of the file"), [this](QObject*) { ChangePerson(Person::Modifier); });
    rows_.Add(QStringLiteral("lbl_FileArchivedBy"), QStringLiteral("Archiver:"), QStringLiteral("Name of archiver"),
             QStringLiteral("Change modifier of the file"), [this](QObject*) { ChangePerson(Person::Archiver); });
    rows_.Arrange(header_, boxes);
}

// Directories are left out, so a selection of directories alone gives an empty list, on which the
// callers return. Sorting by row makes names.first(), which Load turns into selectedFile_, the
// topmost selected file whatever order the list reports.
QStringList TFilePropsTab::SelectedNames() const
{
    QStringList names;
    QList<int> rows = list_->SelectedIndexes();
    std::sort(rows.begin(), rows.end());
    for (int i : rows)
        if (!list_->GetFile(i).IsDirectory)
            names << list_->GetFile(i).Name;
    return names;
}

// boxes_ must already hold the wanted states; this decides which boxes are enabled and copies the
// result to the widgets. While editing_ is up, BoxClicked ignores changes made here.
void TFilePropsTab::ShowBoxes(int count, const QString& dosName)
{
    editing_ = true;
    boxes_.EnableForFile(host_->VolumeFeatures(diskman::VolumeOf(list_->Directory())), count, dosName);
    for (const TAttrBox& b : boxes_.Boxes()) {
        QCheckBox* check = checks_.value(b.bit);
        // Tristate is on for a grey box alone; otherwise clicks would take a plain box through the
        // partial state as well.
        check->setTristate(b.state == BoxState::Grey);
        check->setCheckState(CheckOf(b.state));
        check->setEnabled(b.enabled);
    }
    editing_ = false;
}

// The reverse of ShowBoxes. A box still partial stays Grey, so the write leaves that attribute of
// each file alone.
void TFilePropsTab::ReadBoxes()
{
    for (TAttrBox& b : boxes_.Boxes()) {
        const Qt::CheckState s = checks_.value(b.bit)->checkState();
        b.state = s == Qt::Checked ? BoxState::On : s == Qt::PartiallyChecked ? BoxState::Grey : BoxState::Off;
    }
}

void TFilePropsTab::Load(bool force)
{
    // NotifyChange, called during a write, can bring the list to load the tab again, which would
    // replace boxes_ halfway through.
    if (writing_)
        return;
    const QStringList names = SelectedNames();
    if (names.isEmpty())
        return;
    const QString dir = list_->Directory();
    const ConnRef ref = host_->PropsConnRef();
    // Set for several files too: it then holds the first one, which the pickers receive.
    selectedFile_ = diskman::JoinPath(dir, names.first());
    header_->setText(selectedFile_);
    if (names.size() == 1) {
        // For example "SRV/SYS:PUBLIC\A.TXT". New dates or persons do not alter the key, so
        // ChangeDate and ChangePerson have to force the reload.
        const QString key = host_->PropsServerName() + u'/' + dir + u'\\' + names.first();
        if (key == key_ && !force)
            return;
        key_ = key;
        TNWEntryInfo info{};
        if (!GetEntryInfoByRef(ref, selectedFile_, info, SearchFiles)) {
            host_->RefreshAfterFailure();
            return;
        }
        record_ = info;
        dosName_ = info.nameLength ? GetEntryDosNameByRef(ref, dir, names.first()) : QString();
        Value(QStringLiteral("FileDosName"))->setText(dosName_);
        Value(QStringLiteral("lbl_FileCreated"))->setText(EntryDateText(info.creationDate, info.creationTime));
        // Last access has a date without a time, hence 0 and false; ChangeDate treats it the same
        // way.
        Value(QStringLiteral("lbl_FileAccessed"))->setText(EntryDateText(info.lastAccessDate, 0, false));
        Value(QStringLiteral("lbl_FileModified"))->setText(EntryDateText(info.modifyDate, info.modifyTime));
        Value(QStringLiteral("lbl_FileArchived"))->setText(EntryDateText(info.archiveDate, info.archiveTime));
        // Id 0 gives an empty text without a name lookup.
        const auto nameOf = [ref](std::uint32_t id) { return id ? GetObjectFullNameByRef(ref, id) : QString(); };
        Value(QStringLiteral("lbl_FileModifiedBy"))->setText(nameOf(info.modifierId));
        Value(QStringLiteral("lbl_FileArchivedBy"))->setText(nameOf(info.archiverId));
        Value(QStringLiteral("lbl_FileOwner"))->setText(nameOf(info.creatorId));
        Value(QStringLiteral("lbl_FileStatus"))->setText(FileStatusText(info.attributes));
        boxes_.Load(info.attributes);
        ShowBoxes(1, dosName_);
        return;
    }
    // Without a key, the next single selection is read again even if it is the file shown before.
    key_.clear();
    for (const char* name : {"lbl_FileCreated", "lbl_FileAccessed", "lbl_FileModified", "lbl_FileArchived",
                             "lbl_FileOwner", "lbl_FileModifiedBy", "lbl_FileArchivedBy"})
        Value(QString::fromLatin1(name))->setText(QStringLiteral("..."));
    Value(QStringLiteral("FileDosName"))->clear();
    Value(QStringLiteral("lbl_FileStatus"))->clear();
    header_->setText(QStringLiteral(" Selected: %1  (%2 KB)")
                         .arg(names.size())
                         .arg(QLocale().toString(double(list_->SelSize()) / 1024.0, 'f', 0)));
    // The same directory filter as in SelectedNames, so there is one attribute word per counted
    // file and a directory's bits can't turn a box grey. The words come from the list, without
    // reading the entries again.
    QList<std::uint32_t> words;
    QList<int> rows = list_->SelectedIndexes();
    std::sort(rows.begin(), rows.end());
    for (int i : rows)
        if (!list_->GetFile(i).IsDirectory)
            words << list_->GetFile(i).Attributes;
    boxes_.LoadSelection(words);
    ShowBoxes(int(names.size()), {});
}

// Qt has already switched the box, so isChecked() is the new state. Questions and checks come
// first, because from ReadBoxes on boxes_ itself changes; then follow the dependent bits, Enforce
// and, last, the write.
void TFilePropsTab::BoxClicked(std::uint32_t bit)
{
    const QStringList names = SelectedNames();
    if (editing_ || names.isEmpty())
        return;
    QCheckBox* check = checks_.value(bit);
    // A grey box clicked becomes a plain one.
    check->setTristate(false);
    // Execute-only goes one way: clearing it returns before any write, setting it needs a
    // confirmation, and a refusal takes the check mark off again.
    if (bit == attr::ExecuteOnly) {
        if (!check->isChecked() || !check->isEnabled())
            return;
        if (!host_->Hooks().confirm(QStringLiteral(
                "You are about to set Execute-Only attribute!\rThis operation is not reversible!"))) {
            editing_ = true;
            check->setChecked(false);
            editing_ = false;
            return;
        }
        check->setEnabled(false);
    }
    // Only a single file is tested here; with several, ApplyToMany passes over those whose entry
    // can't be read.
    if (names.size() == 1 && !host_->CheckFilePresent(selectedFile_, true))
        return;
    editing_ = true;
    ReadBoxes();
    // Read-only takes both inhibit bits along in either direction: checking it sets them, clearing
    // it clears them. This comes before Enforce, which then works on the final states.
    if (bit == attr::ReadOnly && boxes_.State(attr::ReadOnly) != BoxState::Grey) {
        const BoxState state = boxes_.State(attr::ReadOnly);
        boxes_.SetState(attr::RenameInhibit, state);
        boxes_.SetState(attr::DeleteInhibit, state);
    }
    boxes_.Enforce();
    editing_ = false;
    // Must be up before the first write. The guard lowers it on every way out, also when an
    // exception passes through; a flag left up would keep Load from ever showing anything again.
    writing_ = true;
    const auto written = qScopeGuard([this] { writing_ = false; });
    if (names.size() > 1)
        ApplyToMany(names);
    else
        ApplyToOne();
}

// Reads each entry anew, because the boxes are merged with that file's own attributes. The try is
// inside the loop: an error is reported and the next file still gets its turn.
void TFilePropsTab::ApplyToMany(const QStringList& names)
{
    const ConnRef ref = host_->PropsConnRef();
    const QString dir = list_->Directory();
    bool failed = false;
    for (const QString& name : names) {
        const QString path = diskman::JoinPath(dir, name);
        try {
            TNWEntryInfo info{};
            if (!GetEntryInfoByRef(ref, path, info, SearchFiles))
                continue;
            if (!HasModifyRight(ref, path))
                throw TNWException(QStringLiteral("Can't modify file attributes\r%1").arg(path), NoModifyRight);
            info.attributes = boxes_.ApplyTo(info.attributes);
            SetFileAttributesByRef(ref, path, info.attributes);
            FileNotificator().NotifyChange(FileChangeKind::Changed, path, &info);
        } catch (const TNWException& e) {
            failed = true;
            host_->Hooks().error(e.message());
        }
    }
    ShowBoxes(int(names.size()), {});
    // Once after the loop, however many files failed.
    if (failed)
        host_->RefreshAfterFailure();
}

// Starts from record_ instead of a new read. The new attributes enter record_ only after the
// server call has returned; on an exception record_, boxes_ and the widgets go back to the earlier
// attributes together.
void TFilePropsTab::ApplyToOne()
{
    const ConnRef ref = host_->PropsConnRef();
    const std::uint32_t before = record_.attributes;
    try {
        if (!HasModifyRight(ref, selectedFile_))
            throw TNWException(QStringLiteral("Can't modify file attributes\r%1").arg(header_->text()),
                               NoModifyRight);
        TNWEntryInfo info = record_;
        info.attributes = boxes_.ApplyTo(before);
        SetFileAttributesByRef(ref, selectedFile_, info.attributes);
        record_.attributes = info.attributes;
        FileNotificator().NotifyChange(FileChangeKind::Changed, selectedFile_, &info);
    } catch (const TNWException& e) {
        record_.attributes = before;
        boxes_.Load(before);
        ShowBoxes(1, dosName_);
        host_->Hooks().error(e.message());
        return;
    }
    // The dependent bits and Enforce may have changed more boxes than the one clicked, so all are
    // drawn again.
    ShowBoxes(1, dosName_);
}

// Writes one date to all selected files. The picker starts from the date in record_ for a single
// file and from 0 for several, which may differ.
void TFilePropsTab::ChangeDate(DateKind kind, QObject* at)
{
    const QStringList names = SelectedNames();
    if (names.isEmpty())
        return;
    std::uint32_t value = 0;
    if (names.size() == 1) {
        if (!host_->CheckFilePresent(selectedFile_, true))
            return;
        switch (kind) {
        case DateKind::Creation: value = PackNWDateTime(record_.creationDate, record_.creationTime); break;
        case DateKind::Modified: value = PackNWDateTime(record_.modifyDate, record_.modifyTime); break;
        case DateKind::Archived: value = PackNWDateTime(record_.archiveDate, record_.archiveTime); break;
        case DateKind::Accessed: value = PackNWDateTime(record_.lastAccessDate, 0); break;
        }
    }
    // Indexed by the value of DateKind, so the order must follow the enum: Archived is 2, Accessed
    // is 3.
    static const char* const captions[] = {"Creation date:", "Modification date:", "Last archived:",
                                           "Last accessed:"};
    if (!host_->Hooks().pickDate(value, {QString::fromLatin1(captions[int(kind)]), selectedFile_, at,
                                         kind != DateKind::Accessed}))
        return;
    const ConnRef ref = host_->PropsConnRef();
    bool failed = false;
    // Each file has its own try. When errorOrAbort returns false the break leaves the loop over
    // the names, and the remaining files keep their dates.
    for (const QString& name : names) {
        const QString path = diskman::JoinPath(list_->Directory(), name);
        try {
            switch (kind) {
            case DateKind::Creation: SetCreationDate(ref, path, true, value); break;
            case DateKind::Modified: SetModifyDate(ref, path, true, value); break;
            case DateKind::Archived: SetArchiveDate(ref, path, true, value); break;
            case DateKind::Accessed: SetLastAccessDate(ref, path, value); break;
            }
        } catch (const TNWException& e) {
            failed = true;
            if (!host_->Hooks().errorOrAbort(e.message()))
                break;
        }
    }
    if (failed)
        list_->SetDirectory(list_->Directory());
    // With several files the date rows read "..." whatever the dates are, so only a single file is
    // loaded again.
    if (names.size() == 1)
        Load(true);
}

// Unlike in ChangeDate, one try surrounds the whole loop: the first exception ends it, files
// already done keep the new id and later ones stay as they were.
void TFilePropsTab::ChangePerson(Person person)
{
    const QStringList names = SelectedNames();
    if (names.isEmpty())
        return;
    // Both arrays are indexed by Person: Owner 0, Modifier 1, Archiver 2.
    static const char* const captions[] = {"Change the owner", "Change modifier of file", "Change archiver name"};
    static const char* const labels[] = {"lbl_FileOwner", "lbl_FileModifiedBy", "lbl_FileArchivedBy"};
    const ConnRef ref = host_->PropsConnRef();
    const TOwnerChoice choice =
        host_->Hooks().pickOwner({ref, QString::fromLatin1(captions[int(person)]), false,
                                  Value(QString::fromLatin1(labels[int(person)]))->text(), selectedFile_});
    // A negative id ends here with nothing written; 0 goes on and is shown by Load as an empty
    // name.
    if (choice.id < 0)
        return;
    const auto id = std::uint32_t(choice.id);
    try {
        for (const QString& name : names) {
            const QString path = diskman::JoinPath(list_->Directory(), name);
            // The owner call takes an open connection handle, held for this one file; the other
            // two calls work with the reference.
            if (person == Person::Owner) {
                ConnHandleScope conn{ref};
                if (conn.isOpen())
                    SetFileOwnerID(conn.handle(), path, id);
            } else if (person == Person::Modifier) {
                SetModifierIDByRef(ref, path, true, id);
            } else {
                SetArchiverIDByRef(ref, path, true, id);
            }
        }
    } catch (const TNWException& e) {
        host_->Hooks().error(e.message());
    }
    Load(true);
}
