/*
 * Runs a modal choice of a folder, or of a file, on one server. Prepare sets the server, selects
 * the start folder in the tree, loads the file list when a file is wanted and writes the start
 * text into the path box. From then on picks in the tree or list rewrite that text, which is also
 * the result. The slots learn the mode from whether the file list is hidden. Every way of closing
 * passes through done, which ends background work and, after OK, stores the history.
 */
#include "shell/files/views/SelectServerDirDlg.h"

#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/files/views/NWPathComboBox.h"
#include "shell/NWConnRefBox.h"
#include "ui/ComponentState.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int HistoryLength = 20;

// "SYS:PUBLIC" of "SYS:PUBLIC\NW.EXE"; the name part goes to name.
QString SplitFilePath(const QString& path, QString& name)
{
    // DirectoryPart keeps the closing separator, so the name starts exactly at dir.size(). The
    // name has to be taken before the chop below, or it would begin with the backslash.
    // "SYS:NW.EXE" gives "SYS:" and "NW.EXE": a colon stays, since it belongs to the volume.
    QString dir = TNWPathComboBox::DirectoryPart(path);
    name = path.mid(dir.size());
    if (dir.endsWith(u'\\') || dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

} // namespace

TSelectServerDirDlg::TSelectServerDirDlg(QWidget* parent)
    : QDialog(parent), connections_(new TNWConnRefBox(this)), disks_(new TNWDisksView(this)),
      files_(new TNWFileListView(this)), pathCombo_(new TNWPathComboBox(this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("SelectServerDirDlg"));
    connections_->setObjectName(QStringLiteral("cbxConnection"));
    disks_->setObjectName(QStringLiteral("NWDisksView1"));
    files_->setObjectName(QStringLiteral("NWFileListView1"));
    pathCombo_->setObjectName(QStringLiteral("PathCombo"));
    pathCombo_->SetHistoryLen(HistoryLength);
    // Enter in the edit field adds no entry; a path enters the history through AddToHistory once
    // OK is given.
    pathCombo_->setInsertPolicy(QComboBox::NoInsert);

    files_->SetIconsOnDemand(true);
    files_->SetMask(mask_);
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    files_->horizontalHeader()->hide();
    // Starts at 1 so that column 0 stays and the list shows a single column.
    for (int column = 1; column < files_->model()->columnCount(); ++column)
        files_->hideColumn(column);
    files_->horizontalHeader()->setStretchLastSection(true);
    files_->setMinimumWidth(180);
    disks_->setMinimumWidth(220);

    auto* lblConnection = new QLabel(tr("Select connection:"), this);
    lblConnection->setBuddy(connections_);
    auto* lblPath = new QLabel(tr("Path:"), this);
    lblPath->setBuddy(pathCombo_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* views = new QHBoxLayout;
    views->addWidget(disks_, 1);
    views->addWidget(files_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblConnection);
    layout->addWidget(connections_);
    layout->addLayout(views, 1);
    layout->addWidget(lblPath);
    layout->addWidget(pathCombo_);
    layout->addWidget(buttons);
    resize(420, 420);

    connect(disks_, &TNWDisksView::changed, this, &TSelectServerDirDlg::DisksChanged);
    connect(files_, &TFileListView::itemChange, this, &TSelectServerDirDlg::FileListChanged);
    // activated comes from a user's pick only, so selecting the default server in Prepare does not
    // run ConnectionPicked.
    connect(connections_, &QComboBox::activated, this, &TSelectServerDirDlg::ConnectionPicked);

    state_->SetSection(QStringLiteral("Dialogs\\SelectServerDirDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("PathCombo.Items")});
    // Comes last: section, storage and property list must be set before anything can be read back.
    // The stored property begins with the object name given to the path box above.
    state_->RestoreState();
}

// Covers a dialog that was prepared but never closed through done. The views are children and
// still exist here; QWidget deletes them after this body.
TSelectServerDirDlg::~TSelectServerDirDlg()
{
    disks_->StopUpdate();
    files_->StopLoading(true);
}

void TSelectServerDirDlg::ShowServer(ConnRef ref)
{
    pathCombo_->SetConnRef(ref);
    disks_->SetConnection(ref);
    // Waits so that callers can select a path or read the selected one straight away.
    disks_->WaitForUpdate();
}

void TSelectServerDirDlg::Prepare(ConnRef ref, const QString& initialPath, bool pickFile)
{
    pickFile_ = pickFile;
    connections_->RefreshList();
    if (ref != 0) {
        const QString server = GetConnServerName(ref);
        connections_->DefaultServer = server;
        connections_->SelectDefaultServer();
    } else {
        connections_->SelectDefaultServer();
        ref = connections_->GetConnection();
    }
    ShowServer(ref);

    QString fileName;
    // In folder mode the whole start path is the folder and fileName stays empty.
    const QString folder = pickFile ? SplitFilePath(initialPath, fileName) : initialPath;
    if (!folder.isEmpty())
        disks_->SelectPath(folder);

    files_->setVisible(pickFile);
    if (pickFile) {
        files_->SetConnRef(ref);
        files_->SetMask(mask_);
        // Takes the folder the tree really selected, which need not be the requested one.
        files_->SetDirectory(disks_->GetSelectedPath());
        // The search for the file needs the complete list.
        files_->WaitForList();
        const int found = fileName.isEmpty() ? -1 : files_->FindFileIndex(fileName);
        if (found >= 0) {
            files_->SetSelected(found, true);
            files_->SetFocusedIndex(found);
        }
        // Set after the selection calls, whose signals can switch OK and rewrite the path text.
        // The text set below likewise has the last word, so a missing file's path stays readable
        // with OK off.
        ok_->setEnabled(found >= 0);
        files_->setFocus();
        setWindowTitle(tr("Select file path"));
        pathCombo_->setEditText(initialPath);
    } else {
        ok_->setEnabled(true);
        disks_->setFocus();
        setWindowTitle(tr("Select path to directory"));
        pathCombo_->setEditText(disks_->GetSelectedPath());
    }
    ArrangeForMode();
}

void TSelectServerDirDlg::ArrangeForMode()
{
    // With the minimum widths from the constructor this asks for 220 + 180 + 40 = 440; folder mode
    // keeps the width it has.
    if (pickFile_)
        resize(disks_->minimumWidth() + files_->minimumWidth() + 40, height());
}

void TSelectServerDirDlg::DisksChanged()
{
    const QString path = disks_->GetSelectedPath();
    // isVisibleTo also answers correctly before the dialog is on screen, when isVisible would be
    // false for every child.
    if (files_->isVisibleTo(this)) {
        // A volume root already ends in its separator: "DATA:" becomes "DATA:*.*", "DATA:Apps"
        // becomes "DATA:Apps\*.*". OK then stays off until a file is picked.
        const QString separator = path.endsWith(u':') ? QString() : QStringLiteral("\\");
        pathCombo_->setEditText(path.isEmpty() ? path : path + separator + mask_);
        files_->SetDirectory(path);
        ok_->setEnabled(false);
    } else {
        pathCombo_->setEditText(path);
    }
}

void TSelectServerDirDlg::FileListChanged()
{
    if (!files_->isVisibleTo(this))
        return;
    const filelist::TFileObject* file = files_->GetSelectedFile();
    // Without a selected file the text and OK keep their state.
    if (!file)
        return;
    const QString dir = files_->Directory();
    const QString separator = dir.endsWith(u':') ? QString() : QStringLiteral("\\");
    pathCombo_->setEditText(dir + separator + file->Name);
    ok_->setEnabled(true);
}

void TSelectServerDirDlg::ConnectionPicked()
{
    // A text that names no known server, or a zero reference below, leaves the tree on the server
    // shown before.
    if (!connections_->HasServer(connections_->currentText()))
        return;
    const ConnRef ref = connections_->GetConnection();
    if (ref == 0)
        return;
    ShowServer(ref);
    if (files_->isVisibleTo(this)) {
        files_->SetConnRef(ref);
        files_->SetDirectory(disks_->GetSelectedPath());
        files_->WaitForList();
        files_->setFocus();
    } else {
        disks_->setFocus();
    }
}

QString TSelectServerDirDlg::ChosenPath() const
{
    return pathCombo_->currentText();
}

void TSelectServerDirDlg::done(int result)
{
    disks_->StopUpdate();
    files_->StopLoading(true);
    if (result == QDialog::Accepted) {
        // The history must grow before SaveState, which stores the box's items.
        pathCombo_->AddToHistory();
        state_->SaveState();
    }
    QDialog::done(result);
}

bool TSelectServerDirDlg::Execute(ConnRef ref, const QString& initialPath, QString& path, bool pickFile)
{
    Prepare(ref, initialPath, pickFile);
    const bool ok = exec() == QDialog::Accepted;
    path = ok ? ChosenPath() : initialPath;
    return ok;
}

bool TSelectServerDirDlg::SelectDir(const QString& initialPath, bool pickFile, QString& path, QWidget* parent)
{
    // Passing 0 leaves the server to the connection box. Note that path and pickFile stand in the
    // opposite order in Execute.
    TSelectServerDirDlg dialog(parent);
    return dialog.Execute(0, initialPath, path, pickFile);
}
