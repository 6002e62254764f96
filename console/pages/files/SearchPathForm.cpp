/*
 * Lists a server's search paths in a tree and changes them on the running server through the agent
 * calls, with matching edits to AUTOEXEC.NCF. Load fills the tree and sets connRef_ and loaded_,
 * which both edits depend on. AddPath repeats its dialog until a path is taken or the user gives
 * up; DeleteSelected compares the row with the server's current list first, as the agent deletes
 * by number. In both, the server is changed before the startup file, so a path the server refuses
 * leaves AUTOEXEC.NCF alone.
 */
#include "console/pages/files/SearchPathForm.h"

#include "shell/files/views/NWPathComboBox.h"
#include "console/pages/files/TextFileWithBom.h"
#include "netware/setparams/NcfSetLines.h"
#include "foundation/Exception.h"
#include "shell/BasePage.h"
#include "netware/AgentRequests.h"
#include "netware/ServerPaths.h"
#include "netware/ServerRights.h"
#include "netware/Volumes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// RemoveSearchLine and AddPath both work on this file, reached through GetUNCPathByRef with the
// form's connRef_.
const QString kAutoexec = QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF");
const QString kSearchAdd = QStringLiteral("SEARCH ADD ");

// A DOS-partition path: a drive letter and ":" ("C:\NWSERVER").
bool IsDosPathText(const QString& path)
{
    // "C:\NWSERVER" passes; "SYS:SYSTEM" does not, as its colon stands at index 3. The size test
    // keeps both index reads in range.
    return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
}

// Upper case, no blanks: how NCF lines are compared.
QString Normalized(const QString& line)
{
    // A carriage return counts as a blank too: "Search  Add sys:etc" with a CR behind it becomes
    // "SEARCHADDSYS:ETC".
    QString out;
    for (QChar c : line)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}

// Removes the lines that are exactly "SEARCH ADD <path>" (with or without
// the final ""), keeping the old file as ".BAK". A line of a longer path
// that begins the same way stays.
void RemoveSearchLine(const QString& file, const QString& path, const std::function<void(const QString&)>& report)
{
    // All final backslashes go, so both accepted forms grow from one base: "SYS:ETC\" gives
    // "SEARCHADDSYS:ETC" and the same with one "\". A line for "SYS:ETC\SUB" equals neither and is
    // kept.
    QString bare = path;
    while (bare.endsWith(QLatin1Char('\\')))
        bare.chop(1);
    const QString a = Normalized(kSearchAdd + bare);
    const QString b = a + QLatin1Char('\\');
    try {
        const QByteArray original = ReadFileBytes(file);
        // Splitting at LF leaves a CR at the end of its piece, so kept lines go back with the line
        // ends they had.
        QList<QByteArray> lines = original.split('\n');
        QByteArray kept;
        bool removed = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            // The decoded text serves the comparison alone; what is kept is copied from the raw
            // bytes, so characters of any code page survive.
            const QString key = Normalized(QString::fromLatin1(line));
            if (key == a || key == b) {
                removed = true;
                continue;
            }
            kept += line;
            // No LF follows the last piece. "A\nB\n" splits into "A", "B" and an empty piece, and
            // joining them this way gives the same bytes again.
            if (i + 1 < lines.size())
                kept += '\n';
        }
        // Without a match nothing is written, so an earlier ".BAK" is not replaced by a copy of an
        // unchanged file.
        if (!removed)
            return;
        // The copy comes first: if it throws, the write below is skipped and the file stays as it
        // was.
        MakeBackupCopy(file, QStringLiteral(".BAK"));
        WriteFileBytesSafely(file, kept);
    } catch (const std::exception& e) {
        // By now the server has already dropped the path, so a failure here is reported and not
        // thrown on to DeleteSelected.
        report(QStringLiteral("Unable to update AUTOEXEC.NCF (%1)").arg(ExceptionMessage(e)));
    }
}

} // namespace

TAddSearchPathDlg::TAddSearchPathDlg(QWidget* parent, int connRef) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add server search path"));
    setProperty("helpContext", 100068);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Path:"), this));
    auto* pathBox = new TNWPathComboBox(this);
    pathBox->SetConnRef(static_cast<ConnRef>(connRef));
    pathBox->SetMinLengthComplete(3);
    pathBox->SetHistoryLen(10);
    pathBox_ = pathBox;
    pathBox_->setMinimumWidth(320);
    layout->addWidget(pathBox_);
    addToAutoexec_ = new QCheckBox(QStringLiteral("Add to autoexec.ncf"), this);
    layout->addWidget(addToAutoexec_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Confirm runs before accept() ends exec(), so AddPath reads the path in its finished form,
    // backslash included.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Confirm();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pathBox_->setFocus();
}

// Gives the path its final "\" and moves it to the head of the history. An empty box becomes a
// lone "\", which AddPath turns down.
void TAddSearchPathDlg::Confirm()
{
    QString text = pathBox_->currentText().trimmed();
    if (!text.endsWith(QLatin1Char('\\')))
        text += QLatin1Char('\\');
    // An equal older entry is taken out first, so the path moves to the top and is not listed
    // twice. findText heeds case by default: "sys:etc\" and "SYS:ETC\" are two entries.
    const int at = pathBox_->findText(text);
    if (at >= 0)
        pathBox_->removeItem(at);
    pathBox_->insertItem(0, text);
    // The limit equals the one given to SetHistoryLen; the oldest entries stand last and go first.
    while (pathBox_->count() > 10)
        pathBox_->removeItem(pathBox_->count() - 1);
    // Selecting the new entry makes currentText() return the path with its backslash, which is
    // what the caller reads.
    pathBox_->setCurrentIndex(0);
}

TSearchPathForm::TSearchPathForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("TSearchPathForm"));
    setProperty("helpContext", 100077);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pathView_ = new QTreeWidget(this);
    pathView_->setRootIsDecorated(false);
    pathView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    pathView_->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Type"), QStringLiteral("Path")});
    pathView_->header()->resizeSection(0, 40);
    pathView_->header()->resizeSection(1, 100);
    pathView_->header()->resizeSection(2, 400);
    layout->addWidget(pathView_);

    aAddPath_ = new QAction(QStringLiteral("Add path"), this);
    aAddPath_->setObjectName(QStringLiteral("aAddPath"));
    aAddPath_->setToolTip(QStringLiteral("Add path to search path"));
    aAddPath_->setShortcut(Qt::Key_Insert);
    aDelSearchPath_ = new QAction(QStringLiteral("Delete"), this);
    aDelSearchPath_->setObjectName(QStringLiteral("aDelSearchPath"));
    aDelSearchPath_->setToolTip(QStringLiteral("Remove path from search path"));
    aDelSearchPath_->setShortcut(Qt::Key_Delete);
    connect(aAddPath_, &QAction::triggered, this, &TSearchPathForm::AddPath);
    connect(aDelSearchPath_, &QAction::triggered, this, &TSearchPathForm::DeleteSelected);
    // With this policy the tree's own actions form its context menu. The same two action objects
    // sit on the tool bar, so enabling or disabling one shows in both places.
    pathView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    pathView_->addActions({aAddPath_, aDelSearchPath_});
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::fromLatin1(TBasePage::kMergeBarName));
    bar->addActions({aAddPath_, aDelSearchPath_});
    bar->hide();
    connect(pathView_, &QTreeWidget::itemSelectionChanged, this, &TSearchPathForm::UpdateActions);

    // The three function members open real modal windows by default; replacing them lets AddPath
    // and DeleteSelected run without any.
    RunDialog = [](TAddSearchPathDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
    Ask = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), text, buttons);
    };
    Warn = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), text, buttons);
    };
    UpdateActions();
}

void TSearchPathForm::AddRow(int number, const QString& path, bool dos)
{
    auto* item = new QTreeWidgetItem(pathView_);
    item->setText(0, QString::number(number));
    item->setText(1, dos ? QStringLiteral("DOS Path") : QStringLiteral("Server Path"));
    item->setText(2, path.isEmpty() ? QStringLiteral("(default directory)") : path);
    // The raw path is kept beside the label because an empty one is shown as "(default
    // directory)". DeleteSelected compares and edits with this value, never with the shown text.
    item->setData(2, Qt::UserRole, path);
}

// Without console rights it returns before touching anything, so the rows still shown go on
// belonging to connRef_.
void TSearchPathForm::Load(int connRef)
{
    if (!HasConsoleRights(static_cast<ConnRef>(connRef)))
        return;
    connRef_ = connRef;
    loaded_ = true;
    pathView_->setUpdatesEnabled(false);
    pathView_->clear();
    // If the agent gives no list, the tree stays empty but loaded_ is set, so adding a path can
    // still be tried. Numbers start at 1, as the agent's delete call is given them.
    if (auto paths = AgentGetSearchPaths(static_cast<ConnRef>(connRef))) {
        int number = 0;
        for (const TSearchPath& p : *paths)
            AddRow(++number, p.Path, IsDosPathText(p.Path));
    }
    pathView_->setUpdatesEnabled(true);
    UpdateActions();
}

QStringList TSearchPathForm::Rows() const
{
    QStringList rows;
    for (int i = 0; i < pathView_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = pathView_->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
    }
    return rows;
}

void TSearchPathForm::AddPath()
{
    // One dialog object serves all rounds of the loop, so the typed path and the check box survive
    // a refusal.
    TAddSearchPathDlg dialog(this, connRef_);
    for (;;) {
        if (!RunDialog(dialog))
            return;
        const QString path = dialog.PathBox()->currentText().trimmed();
        // The dialog ends every path with a backslash: alone it names nothing.
        if (QString(path).remove(QLatin1Char('\\')).trimmed().isEmpty()) {
            Warn(QStringLiteral("Type the path to add: 1 to %1 characters").arg(MaxPathLength), QMessageBox::Ok);
            continue;
        }
        // The server takes fewer than 80 characters; a longer path is not
        // cut, as server and AUTOEXEC.NCF would then name different folders.
        if (path.size() > MaxPathLength) {
            Warn(QStringLiteral("The path has %1 characters: the server takes 1 to %2 characters")
                     .arg(path.size())
                     .arg(MaxPathLength),
                 QMessageBox::Ok);
            continue;
        }
        // A colon as second character marks a DOS path and skips the volume test: "C:\NW\" passes
        // here, while "ETC\" must yield a volume name and is refused if it yields none.
        if (path.size() >= 2 && path[1] != QLatin1Char(':') && ExtractVolumeName(path).isEmpty()) {
            Warn(QStringLiteral("Path should contain volume name or can be local server dos path"), QMessageBox::Ok);
            continue;
        }
        // Before a successful Load the agent is not called at all and the same warning appears. OK
        // returns to the dialog, any other answer gives up.
        if (!loaded_ || !AgentAddSearchPath(static_cast<ConnRef>(connRef_), path)) {
            if (Warn(QStringLiteral("Can't add element to search path"), QMessageBox::Ok | QMessageBox::Cancel) ==
                QMessageBox::Ok)
                continue;
            return;
        }
        // Written after the server has taken the path. The line ends in "\", one of the two forms
        // RemoveSearchLine matches later.
        if (dialog.AddToAutoexec()->isChecked())
            ReplaceFileLine(GetUNCPathByRef(static_cast<ConnRef>(connRef_), kAutoexec), QString(), kSearchAdd + path);
        // The new row shows what the server now holds, not what was typed. It takes the last entry
        // as the new one: with five paths in the list, the row gets number 5. If the list can't be
        // read, no row is added.
        if (auto paths = AgentGetSearchPaths(static_cast<ConnRef>(connRef_)); paths && !paths->isEmpty())
            AddRow(int(paths->size()), paths->last().Path, IsDosPathText(paths->last().Path));
        UpdateActions();
        return;
    }
}

void TSearchPathForm::DeleteSelected()
{
    QTreeWidgetItem* item = pathView_->currentItem();
    if (!item || !loaded_)
        return;
    if (Ask(QStringLiteral("Are you sure you want to delete element?"), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Rows count from 0 and the server's paths from 1, so the row at index 2 is deleted as number
    // 3. This holds while the tree keeps the server's order.
    const int row = pathView_->indexOfTopLevelItem(item);
    const QString path = item->data(2, Qt::UserRole).toString();
    // The server's list may have changed since it was shown: number n
    // must still be this path, or another one would go.
    const auto current = AgentGetSearchPaths(static_cast<ConnRef>(connRef_));
    // A missing or shorter list fails the test before at(row) is reached, so the index is never
    // out of range.
    const bool same = current && row < current->size() && current->at(row).Path.compare(path, Qt::CaseInsensitive) == 0;
    if (!same || !AgentDeleteSearchPath(static_cast<ConnRef>(connRef_), std::uint32_t(row + 1))) {
        Warn(QStringLiteral("Can't delete path element"), QMessageBox::Ok);
        // The reload replaces the outdated rows, so the next attempt starts from the server's
        // present list.
        Load(connRef_);
        return;
    }
    // Deleting the item also takes it out of the tree; path was copied from it beforehand because
    // it is needed below.
    delete item;
    // The server's later paths move down by one, so the shown numbers are written anew to match.
    for (int i = 0; i < pathView_->topLevelItemCount(); ++i)
        pathView_->topLevelItem(i)->setText(0, QString::number(i + 1));
    // The default directory has an empty path, for which the search would be for a bare "SEARCH
    // ADD" line; it is left out.
    if (!path.isEmpty())
        RemoveSearchLine(GetUNCPathByRef(static_cast<ConnRef>(connRef_), kAutoexec), path,
                         [this](const QString& text) { Warn(text, QMessageBox::Ok); });
    UpdateActions();
}

void TSearchPathForm::UpdateActions()
{
    // Loading and deleting can change the current item, so both call this themselves and don't
    // rely on the selection signal.
    aDelSearchPath_->setEnabled(pathView_->topLevelItemCount() > 0 && pathView_->currentItem() != nullptr);
}
