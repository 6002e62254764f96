/*
 * Asks for the destination and options of a copy or move and writes them into a TCopyJob.
 * ExecuteFiles and ExecuteDirs share one path: Prepare adapts the window to the job, the modal
 * loop repeats while the destination needs correcting, and Finish saves the choices, normalizes
 * the destination and fills the job. Directories and files part again at the end of Finish, where
 * each resolves its destination differently. The job may only be started when the result is true.
 */
#include "console/files/ops/FileCopyDlg.h"

#include "console/files/ops/AttributePanel.h"
#include "shell/files/views/NWPathComboBox.h"
#include "shell/files/views/SelectServerDirDlg.h"
#include "shell/NWConnRefBox.h"
#include "netware/Connections.h"
#include "netware/filescore/CopyDestination.h"
#include "netware/client/ServerFiles.h"
#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int HistoryLength = 10;
constexpr int MaxDestination = 512;

// The order sets each box's place in the grid. The names serve as object names, which Box looks up
// and the stored properties refer to, so a renamed entry must be changed in all these places. The
// start values hold until RestoreState replaces the stored ones.
const struct {
    const char* name;
    const char* caption;
    bool initially;
} BoxTable[] = {
    {"CB_OverwriteExisting", "Overwrite existing files", true},
    {"CB_OverwriteRO", "Overwrite \"read-only\"", false},
    {"CB_CopyAttr", "Copy attributes", true},
    {"CB_SetAttr", "Set attributes", false},
    {"CB_CopyTrustees", "Copy trustee rights", false},
    {"CB_CopyProperties", "Copy properties", true},
    {"CB_IncludeSubdirs", "Include subdirectories", true},
    {"CB_Contents", "Contents only", false},
    {"CB_PreservePaths", "Preserve file paths", false},
    {"CB_OverwriteNewer", "Overwrite only if newer", false},
};

// An unticked box means that the question is asked for each case, not that the answer is no.
TAnswerState AnswerOf(bool on)
{
    return on ? TAnswerState::Yes : TAnswerState::Ask;
}
} // namespace

bool CopyDestinationIsFolder(const QString& dest)
{
    const TJobPath split = SplitJobPath(dest);
    // A local path is looked up in the file system and a server path through the client under its
    // UNC name. A failed server lookup, with a result other than 0, counts as "not a folder".
    if (split.isLocal())
        return QFileInfo(dest).isDir();
    nwclient::ServerEntry entry;
    return nwclient::StatServerEntry(ServerUncPath(split.server, split.path), entry) == 0 && entry.isDirectory;
}

TFileCopyDlg::TFileCopyDlg(QWidget* parent)
    : QDialog(parent), dest_(new TNWPathComboBox(this)), mask_(new TTovikComboBox(this)),
      source_(new QLabel(this)), maskLabel_(new QLabel(QStringLiteral("Copy mask:"), this)),
      note_(new QLabel(QStringLiteral("(Grayed =  don't change)"), this)),
      attributes_(new TAttributePanel(true, false, this)), state_(new TxOvcComponentState(this)),
      folderExists_(CopyDestinationIsFolder)
{
    setObjectName(QStringLiteral("FileCopyDlg"));
    source_->setObjectName(QStringLiteral("EdSource"));
    dest_->setObjectName(QStringLiteral("EdDestPath"));
    dest_->setEditable(true);
    dest_->SetHistoryLen(HistoryLength);
    dest_->setInsertPolicy(QComboBox::NoInsert);
    dest_->lineEdit()->setMaxLength(MaxDestination);
    dest_->lineEdit()->setPlaceholderText(QStringLiteral("Enter destination"));
    dest_->setToolTip(QStringLiteral("Enter destination"));
    dest_->setMinimumWidth(360);
    mask_->setObjectName(QStringLiteral("EdCopyMask"));
    mask_->setEditable(true);
    mask_->SetHistoryLen(HistoryLength);
    mask_->setInsertPolicy(QComboBox::NoInsert);
    mask_->setEditText(QStringLiteral("*.*"));
    mask_->setToolTip(QStringLiteral("Enter masks of files to be copied"));
    // True stands for OK. Cancel, offered only on request, and Esc in such a box give false.
    errorBox_ = [this](const QString& text, bool withCancel) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text,
                        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
        return box.exec() == QMessageBox::Ok;
    };

    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Select destination path"));
    connect(browse, &QToolButton::clicked, this, &TFileCopyDlg::Browse);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 0);
    form->addWidget(source_, 0, 1, 1, 2);
    auto* toLabel = new QLabel(QStringLiteral("To:"), this);
    toLabel->setBuddy(dest_);
    form->addWidget(toLabel, 1, 0);
    form->addWidget(dest_, 1, 1);
    form->addWidget(browse, 1, 2);
    maskLabel_->setBuddy(mask_);
    form->addWidget(maskLabel_, 2, 0);
    form->addWidget(mask_, 2, 1, 1, 2);

    auto* options = new QGridLayout;
    int row = 0;
    // Two boxes go in each grid row: entry 3, "Set attributes", lands in row 1, column 1.
    for (const auto& b : BoxTable) {
        auto* box = new QCheckBox(QString::fromUtf8(b.caption), this);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setChecked(b.initially);
        boxes_ << box;
        options->addWidget(box, row / 2, row % 2);
        ++row;
    }
    // Both start unticked and out of sight. ExecuteFiles brings "Preserve file paths" back when
    // the entries may come from many folders.
    Box(QStringLiteral("CB_PreservePaths"))->hide();
    Box(QStringLiteral("CB_OverwriteNewer"))->hide();
    attributes_->hide();
    note_->hide();

    QCheckBox* overwrite = Box(QStringLiteral("CB_OverwriteExisting"));
    QCheckBox* overwriteRO = Box(QStringLiteral("CB_OverwriteRO"));
    QCheckBox* copyAttr = Box(QStringLiteral("CB_CopyAttr"));
    QCheckBox* setAttr = Box(QStringLiteral("CB_SetAttr"));
    // Overwriting read-only files makes sense only with overwriting at all, so ticking this box
    // ticks the other, and the next handler clears this one when the other is cleared.
    connect(overwriteRO, &QCheckBox::toggled, this, [overwrite](bool on) {
        if (on)
            overwrite->setChecked(true);
    });
    connect(overwrite, &QCheckBox::toggled, this, [overwriteRO](bool on) {
        if (!on)
            overwriteRO->setChecked(false);
    });
    // "Copy attributes" and "Set attributes" are the two sides of one choice.
    connect(copyAttr, &QCheckBox::toggled, this, [setAttr](bool on) { setAttr->setChecked(!on); });
    // The two handlers call each other but settle at once, because toggled is sent only on a real
    // change: ticking "Set attributes" clears "Copy attributes", whose handler then ticks a box
    // that is already ticked. The panel starts grey each time it opens, so that no attribute
    // changes unless the user picks it.
    connect(setAttr, &QCheckBox::toggled, this, [this, copyAttr](bool on) {
        copyAttr->setChecked(!on);
        if (on)
            attributes_->SetAll(TBoxState::Grey);
        attributes_->setVisible(on);
        note_->setVisible(on);
        adjustSize();
    });

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Copy stays disabled while the destination is empty or only spaces.
    connect(dest_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addWidget(note_);
    layout->addWidget(attributes_);
    layout->addWidget(buttons);

    // Restoring comes after the object names, start values and handlers are in place, so stored
    // values replace the defaults and the linked boxes follow. Only the history of the mask is
    // stored, not its text, so each new window proposes "*.*".
    state_->SetSection(QStringLiteral("Dialogs\\CopyDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("EdDestPath.Text"), QStringLiteral("EdDestPath.Items"),
                                 QStringLiteral("EdCopyMask.Items"), QStringLiteral("CB_CopyProperties.Checked"),
                                 QStringLiteral("CB_CopyTrustees.Checked"), QStringLiteral("CB_IncludeSubdirs.Checked")});
    state_->RestoreState();
    // An empty field may have sent no change signal, so the button's state is set once by hand.
    ok_->setEnabled(!dest_->currentText().trimmed().isEmpty());
}

TFileCopyDlg::~TFileCopyDlg() = default;

// Finds a box by its object name. The callers here use the result without a test, so a name must
// be one from BoxTable.
QCheckBox* TFileCopyDlg::Box(const QString& name) const
{
    for (QCheckBox* box : boxes_)
        if (box->objectName() == name)
            return box;
    return nullptr;
}

void TFileCopyDlg::Prepare(bool move, bool dirs, const TCopyJob& job, int fileCount)
{
    asDirs_ = dirs;
    ok_->setText(move ? QStringLiteral("&Move") : QStringLiteral("&Copy"));
    setWindowTitle(dirs ? (move ? QStringLiteral("Move directories...") : QStringLiteral("Copy directories..."))
                        : (move ? QStringLiteral("Move files...") : QStringLiteral("Copy files...")));
    // A move starts with everything about the file carried along. Ticking "Copy attributes" also
    // clears "Set attributes" through its handler and hides the panel. The user can still change
    // these boxes.
    if (move)
        for (const char* name : {"CB_CopyAttr", "CB_CopyProperties", "CB_CopyTrustees"})
            Box(QString::fromLatin1(name))->setChecked(true);
    // Subdirectories, contents and mask apply only to directories. The casts give the list one
    // element type, as the widgets are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(Box(QStringLiteral("CB_IncludeSubdirs"))),
                       static_cast<QWidget*>(Box(QStringLiteral("CB_Contents"))), static_cast<QWidget*>(maskLabel_),
                       static_cast<QWidget*>(mask_)})
        w->setVisible(dirs);
    dest_->SetConnRef(job.Connection);
    if (dirs) {
        source_->setText(job.Source);
        dest_->setEditText(job.Dest);
    } else {
        // A single file is shown by its own name; three files read "3 selected files".
        source_->setText(fileCount == 1 ? job.FileList.value(0)
                                        : QStringLiteral("%1 selected files").arg(fileCount));
        // With no destination in the job, the one restored from the last run stays. For
        // directories the job's destination is set even when empty.
        if (!job.Dest.isEmpty())
            dest_->setEditText(job.Dest);
    }
    ok_->setEnabled(!dest_->currentText().trimmed().isEmpty());
}

bool TFileCopyDlg::ExecuteFiles(bool move, TCopyJob& job, bool alwaysAsDirectory, const QString& pageServer)
{
    Prepare(move, false, job, int(job.FileList.size()));
    // Entries from many folders may keep their paths below the destination.
    Box(QStringLiteral("CB_PreservePaths"))->setVisible(alwaysAsDirectory);
    job.Move = move;
    for (;;) {
        if (exec() != QDialog::Accepted)
            return false;
        // This must come before the length test and Finish, or a folder name the user never
        // accepted would be measured and used.
        DropProposedCompletion();
        if (DestinationNamePart(dest_->currentText().trimmed()).size() > MaxDestinationName) {
            if (errorBox_(QStringLiteral("Destination name is too long"), true))
                return false;
            continue;
        }
        break;
    }
    return Finish(job, false, alwaysAsDirectory, pageServer);
}

bool TFileCopyDlg::ExecuteDirs(bool move, TCopyJob& job, const QString& pageServer)
{
    Prepare(move, true, job, 0);
    job.Move = move;
    for (;;) {
        if (exec() != QDialog::Accepted)
            return false;
        DropProposedCompletion();
        // The text is measured untrimmed, just as Finish uses it for directories; for files both
        // trim it.
        if (DestinationNamePart(dest_->currentText()).size() > MaxDestinationName) {
            if (errorBox_(QStringLiteral("Destination name is too long"), true))
                return false;
            continue;
        }
        break;
    }
    return Finish(job, true, false, pageServer);
}

bool TFileCopyDlg::Finish(TCopyJob& job, bool dirs, bool alwaysAsDirectory, const QString& pageServer)
{
    // The new entries join the histories before SaveState, or they would be missing from the
    // stored lists. This happens before the destination is resolved, so an entry is kept even if
    // that fails.
    dest_->AddToHistory();
    if (dirs)
        mask_->AddToHistory();
    state_->SaveState();
    // The text is read again here, after any proposed completion has been dropped.
    const QString typed = dirs ? dest_->currentText() : dest_->currentText().trimmed();
    job.NamePattern.clear();
    job.Dest = NormalizeCopyDestination(typed, job.Source, pageServer);
    job.OverwriteExisting = AnswerOf(Box(QStringLiteral("CB_OverwriteExisting"))->isChecked());
    job.OverwriteReadOnly = AnswerOf(Box(QStringLiteral("CB_OverwriteRO"))->isChecked());
    job.OverwriteNewer = AnswerOf(Box(QStringLiteral("CB_OverwriteNewer"))->isChecked());
    job.CopyTrustees = Box(QStringLiteral("CB_CopyTrustees"))->isChecked();
    job.CopyProperties = Box(QStringLiteral("CB_CopyProperties"))->isChecked();
    // The panel yields two masks, the attributes to set and those to keep. Otherwise -1 marks that
    // no attributes are to be set, and KeepMask is left as it was.
    if (Box(QStringLiteral("CB_SetAttr"))->isChecked()) {
        std::uint32_t attributes = 0, keep = 0;
        attributes_->Result(attributes, keep);
        job.SetAttributes = std::int32_t(attributes);
        job.KeepMask = std::int32_t(keep);
    } else {
        job.SetAttributes = -1;
    }
    if (dirs) {
        job.IncludeSubdirs = Box(QStringLiteral("CB_IncludeSubdirs"))->isChecked();
        // An empty mask stands for all files.
        const QString masks = mask_->currentText().trimmed();
        job.Masks = masks.isEmpty() ? QStringLiteral("*.*") : masks;
        // The destination is already normalized at this point, and whether it exists as a folder
        // is found out before the result replaces it.
        job.Dest = DirectoryCopyDestination(job.Source, job.Dest, Box(QStringLiteral("CB_Contents"))->isChecked(),
                                            folderExists_(job.Dest));
        return true;
    }
    const TFileDestination resolved =
        ResolveFileDestination(job.Dest, int(job.FileList.size()), alwaysAsDirectory, folderExists_);
    // The user sees the reason and the dialog does not come back. The options are already in the
    // job by then, so a caller must not use it after false.
    if (!resolved.error.isEmpty()) {
        errorBox_(resolved.error, false);
        return false;
    }
    job.Dest = resolved.dest;
    job.NamePattern = resolved.namePattern;
    // Flatten is written only in this case and otherwise keeps the caller's value.
    if (alwaysAsDirectory)
        job.Flatten = !Box(QStringLiteral("CB_PreservePaths"))->isChecked();
    return true;
}

void TFileCopyDlg::DropProposedCompletion()
{
    // The box proposes a folder by appending it selected; a proposal still
    // selected when OK is pressed was not taken: the copy goes where the
    // user typed.
    QLineEdit* edit = dest_->lineEdit();
    // Without a selection there is no open proposal.
    if (!edit || !edit->hasSelectedText())
        return;
    const QString text = edit->text();
    const int start = edit->selectionStart();
    // Example: "SYS:PUB" was typed and "LIC" proposed. The selection starts at 7, and 7 + 3 is the
    // full length of 10, so the text is cut back to "SYS:PUB". A selection from 0 is the whole
    // field and is kept, as is one that ends before the end.
    if (start > 0 && start + edit->selectedText().size() == text.size())
        dest_->setEditText(text.left(start));
}

void TFileCopyDlg::Browse()
{
    TSelectServerDirDlg dialog(this);
    QString path;
    // Cancelling or choosing nothing leaves the typed destination alone.
    if (!dialog.Execute(0, dest_->currentText(), path, false) || path.isEmpty())
        return;
    // The chooser names a folder of the server it shows ("VOL:DIR"); the
    // destination names that server too.
    if (!path.contains(u'/') && !path.startsWith(QLatin1String("\\\\"))) {
        // Example: "VOL:DIR" chosen on server SRV becomes "SRV/VOL:DIR". If the connection yields
        // no server name, the path stays as chosen.
        const QString server = GetConnServerName(dialog.ConnectionBox()->GetConnection());
        if (!server.isEmpty())
            path = server + u'/' + path;
    }
    // Setting the text also enables the Copy button through editTextChanged.
    dest_->setEditText(path);
}
