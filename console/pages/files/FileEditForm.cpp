/*
 * Loads one text file into a Scintilla control, lets the user search, edit and print it, and
 * writes it back in the encoding it was read with. Opening first settles the outgoing file (offer
 * to save, delete the agent's copy, empty the editor), then works out the new paths and loads
 * through SetLoaded. Three paths steer the rest: workPath_ is what is read and written, while
 * serverPath_ and filePath_ are filled just for DOS partition files. Scintilla's save point
 * decides whether the text counts as modified, and UpdateActions derives the buttons from that and
 * the loaded state.
 */
#include "console/pages/files/FileEditForm.h"

#include "console/pages/files/FileRelease.h"
#include "shell/textfiles/NcfLexer.h"
#include "shell/textfiles/TextPrint.h"
#include "shell/BasePage.h"
#include "shell/KLShell.h"
#include "foundation/Exception.h"
#include "netware/AgentRequests.h"
#include "netware/DirEntries.h"
#include "netware/NWErrors.h"
#include "netware/ServerPaths.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/client/ServerFiles.h"
#include "ui/BusyCursor.h"

#include "shell/textfiles/QsciHeaders.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Tested as a bit in the effective rights mask: rights of 3 give 3 & 2 = 2, so the text can be
// edited; rights of 1 give 0 and the text is read-only.
constexpr int kWriteRight = 2;
constexpr int kMatchCase = QsciScintillaBase::SCFIND_MATCHCASE;
constexpr int kWholeWord = QsciScintillaBase::SCFIND_WHOLEWORD;

// The later of the two separators wins, so mixed slashes work: in "SYS:SYSTEM\AUTOEXEC.NCF" the
// backslash is at 10 and mid(11) gives "AUTOEXEC.NCF". With no separator the index is -1 and the
// whole string comes back; a volume's colon does not count as one.
QString FileNamePart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(slash + 1);
}

// Separates the two ways to a DOS partition file. A path with this prefix is edited in place, so
// it must be neither deleted as a scratch copy nor handed back to the agent.
bool IsMounted(const QString& serverPath)
{
    return serverPath.startsWith(QLatin1String("DOSFAT_"), Qt::CaseInsensitive);
}

// The object name is the key by which Action() finds the action later, so it must be unique within
// the page. The owner becomes the parent and frees the action.
QAction* MakeAction(QObject* owner, const char* name, const char* caption, const char* hint,
                    QKeySequence shortcut = {})
{
    auto* action = new QAction(QString::fromLatin1(caption), owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QString::fromLatin1(hint));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

} // namespace

TFileEditForm::TFileEditForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("TFileEditForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* stack = new QWidget(this);
    auto* stackLayout = new QStackedLayout(stack);
    // StackAll leaves both widgets visible as far as the layout is concerned, so hiding the editor
    // is what brings the label into view; UpdateActions keeps the two opposite.
    stackLayout->setStackingMode(QStackedLayout::StackAll);
    editor_ = new QsciScintilla(stack);
    // With UTF-8 on, Scintilla's positions and lengths count bytes, not characters. Search and
    // replacement strings therefore have to be sent as UTF-8 too.
    editor_->setUtf8(true);
    // Sets the line end that newly typed lines get; line ends already in a loaded text are not
    // converted by this.
    editor_->setEolMode(QsciScintilla::EolWindows);
    editor_->setFont(QFont(QStringLiteral("Tahoma"), 9));
    editor_->setMarginType(0, QsciScintilla::NumberMargin);
    editor_->setMarginWidth(0, QStringLiteral("00000"));
    editor_->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    editor_->setFolding(QsciScintilla::NoFoldStyle);
    label_ = new QLabel(QStringLiteral("Can't load selected file."), stack);
    label_->setAlignment(Qt::AlignCenter);
    stackLayout->addWidget(label_);
    stackLayout->addWidget(editor_);
    layout->addWidget(stack, 1);
    lexer_ = new TNcfLexer(this);

    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    // The panels hold, in order, the encoding, the line, the column and the path. The path gets
    // the stretch, as it is the long one.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(status);
        panels_[i]->setMinimumWidth(i == 3 ? 200 : 60);
        statusLayout->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
    layout->addWidget(status);

    acnSave_ = MakeAction(this, "acnSave", "Save", "Save changes");
    acnPrint_ = MakeAction(this, "acnPrint", "Print", "Print");
    acnFind_ = MakeAction(this, "acnFind", "Find", "Find", QKeySequence(Qt::CTRL | Qt::Key_F));
    acnFindNext_ = MakeAction(this, "acnFindNext", "Find Next", "Find Next", QKeySequence(Qt::Key_F3));
    acnReplace_ = MakeAction(this, "acnReplace", "Replace", "Replace");
    acnRun_ = MakeAction(this, "acnRun", "Execute", "Execute script on server");
    acnUndo_ = MakeAction(this, "acnUndo", "Undo", "Undo changes");
    acnRedo_ = MakeAction(this, "acnRedo", "Redo", "Redo changes");
    connect(acnSave_, &QAction::triggered, this, &TFileEditForm::Save);
    connect(acnPrint_, &QAction::triggered, this, &TFileEditForm::Print);
    connect(acnFind_, &QAction::triggered, this, &TFileEditForm::Find);
    connect(acnFindNext_, &QAction::triggered, this, &TFileEditForm::FindNext);
    connect(acnReplace_, &QAction::triggered, this, &TFileEditForm::Replace);
    // The function is looked up when the action fires, so one assigned after construction is the
    // one that runs, and an empty one is skipped.
    connect(acnRun_, &QAction::triggered, this, [this] {
        if (ShowLoadDialog)
            ShowLoadDialog();
    });
    connect(acnUndo_, &QAction::triggered, editor_, &QsciScintilla::undo);
    connect(acnRedo_, &QAction::triggered, editor_, &QsciScintilla::redo);
    // A shortcut limited to a widget and its children works only if the action has been added to
    // that widget, hence addAction here. It then fires while the focus is inside this page.
    for (QAction* a : {acnFind_, acnFindNext_, acnReplace_}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // With this policy the context menu is made of the editor's own actions, which is why the
    // three are added to the editor as well as to the page.
    editor_->setContextMenuPolicy(Qt::ActionsContextMenu);
    editor_->addActions({acnFind_, acnFindNext_, acnReplace_});

    // The host merges this bar into its own.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::fromLatin1(TBasePage::kMergeBarName));
    bar->addActions({acnSave_, acnPrint_, acnFind_, acnReplace_, acnRun_, acnUndo_, acnRedo_});
    bar->hide();

    connect(editor_, &QsciScintilla::cursorPositionChanged, this, &TFileEditForm::UpdateStatus);
    connect(editor_, &QsciScintilla::modificationChanged, this, &TFileEditForm::UpdateActions);
    // The modified state flips only at the save point, while undo and redo can become available at
    // other edits, so text changes refresh the actions too.
    connect(editor_, &QsciScintilla::textChanged, this, &TFileEditForm::UpdateActions);

    AskFind = [this](TFindOptions& options) { return RunFindTextDlg(this, options); };
    AskReplace = [this](TReplaceOptions& options) { return RunTextReplaceDlg(this, options); };
    // The page's messages mark line breaks with '\r', which is turned into '\n' for the message
    // box. The text arrives as a const reference, so a copy is changed.
    Ask = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), QString(text).replace('\r', '\n'), buttons);
    };
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString(text).replace('\r', '\n'));
    };
    ShowInfo = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Information"), text); };
    Warn = [this](const QString& text) {
        return QMessageBox::warning(this, QStringLiteral("Warning"), QString(text).replace('\r', '\n'),
                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    ShowLoadDialog = [this] {
        if (Shell())
            Shell()->ShowLoadDialog();
    };
    AskSelection = [this](bool& selectionOnly) { return AskPrintSelection(this, selectionOnly); };
    UpdateActions();
}

TFileEditForm::~TFileEditForm()
{
    // The Configuration page frees its sub-page without closing it.
    DeleteAgentCopy();
}

// Looks the action up by the object name MakeAction gave it; an unknown name gives null.
QAction* TFileEditForm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TFileEditForm::Show(const TConfigNode& node)
{
    SetNcfMode(node.ncfFile);
    SetMayExecute(node.mayExecute);
    OpenFile(node.serverPath, node.connRef, node.onDosPartition);
}

// The lexer brings its own styles, so once it is taken away the plain font has to be set again.
// The lexer object belongs to the page and is reused when NCF mode comes back.
void TFileEditForm::SetNcfMode(bool on)
{
    ncfMode_ = on;
    editor_->setLexer(on ? lexer_ : nullptr);
    if (!on)
        editor_->setFont(QFont(QStringLiteral("Tahoma"), 9));
    UpdateActions();
}

// True while the text is away from Scintilla's save point. Undoing back to that point makes the
// text unmodified again, without a save.
bool TFileEditForm::Modified() const
{
    return editor_->SendScintilla(QsciScintilla::SCI_GETMODIFY) != 0;
}

void TFileEditForm::OpenFile(const QString& path, int connRef, bool onDosPartition)
{
    connRef_ = connRef;
    // This has to come before the path members are overwritten: the prompt takes the file name
    // from them and the deletion takes the copy's path. SetLoaded(false) is needed as well, since
    // SetLoaded(true) does nothing while a file counts as loaded.
    if (loaded_) {
        ConfirmSave();
        DeleteAgentCopy();
        SetLoaded(false);
    }
    const QString serverForm = ResolveNetWarePath(path);
    // A path that does not resolve is shown as it was given.
    panels_[3]->setText(serverForm.isEmpty() ? path : serverForm);
    onDosPartition_ = onDosPartition;
    // The search text does not carry over to another file, so Find Next stays disabled until a new
    // search is made.
    findText_.clear();
    if (onDosPartition) {
        filePath_ = path;
        serverPath_ = AgentGetDosName(static_cast<nwclient::ConnRef>(connRef), path);
        // Without a name from the agent there is nothing to read. The editor is hidden so that the
        // label shows, and the empty workPath_ makes Save return at once.
        if (serverPath_.isEmpty()) {
            workPath_.clear();
            editor_->hide();
            UpdateActions();
            return;
        }
        workPath_ = GetUNCPathByRef(static_cast<nwclient::ConnRef>(connRef), serverPath_);
    } else {
        filePath_.clear();
        serverPath_.clear();
        workPath_ = path;
    }
    // Undoes the hiding left by an earlier file that could not be reached.
    editor_->show();
    SetLoaded(true);
    UpdateActions();
}

// Moves between the empty and the loaded editor; asking for the current state does nothing.
// loaded_ becomes true only after the rights and the text have both been read, so after a failure
// it is still false.
void TFileEditForm::SetLoaded(bool value)
{
    if (value == loaded_)
        return;
    if (!value) {
        // A read-only document ignores clearing, so the flag left by a file without the Write
        // right has to go first. Emptying the undo buffer keeps Undo from bringing the old text
        // back, and the new save point makes the empty editor count as unmodified.
        editor_->SendScintilla(QsciScintilla::SCI_SETREADONLY, 0UL);
        editor_->SendScintilla(QsciScintilla::SCI_CLEARALL);
        editor_->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        editor_->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
        loaded_ = false;
        UpdateActions();
        return;
    }
    bool writable = true;
    // Rights are asked for server paths alone; other paths are taken as writable. A negative
    // result means the rights could not be read and stops the load, which is not the same as 0,
    // where the file opens read-only.
    if (nwclient::IsServerPath(workPath_)) {
        const int rights = GetEffectiveRightsByRef(static_cast<nwclient::ConnRef>(connRef_), ResolveNetWarePath(workPath_));
        if (rights < 0) {
            ShowError(QStringLiteral("Can't open selected file:\r%1")
                          .arg(QStringLiteral("The rights on %1 cannot be read").arg(workPath_)));
            return;
        }
        writable = (rights & kWriteRight) != 0;
    }
    // The text is read into a local first, so a failed read leaves the editor untouched. The same
    // call fills encoding_, which Save uses to encode the text again.
    QString text;
    try {
        BusyCursor busy;
        text = LoadTextFileWithBOM(workPath_, encoding_);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Can't open selected file:\r%1").arg(ExceptionMessage(e)));
        return;
    }
    editor_->SendScintilla(QsciScintilla::SCI_SETREADONLY, 0UL);
    editor_->setText(text);
    // Loading must not count as an edit: the undo history starts empty and the save point is the
    // text as read. Read-only is set after the text is in place.
    editor_->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
    editor_->SendScintilla(QsciScintilla::SCI_SETREADONLY, writable ? 0UL : 1UL);
    editor_->SendScintilla(QsciScintilla::SCI_GOTOPOS, 0UL);
    loaded_ = true;
    UpdateActions();
    UpdateStatus();
}

// Nothing is asked for an unmodified text or while the editor is hidden. For a DOS partition file
// the question names the file itself, not the agent's copy. The answer No simply returns, and the
// caller goes on.
void TFileEditForm::ConfirmSave()
{
    if (!Modified() || editor_->isHidden())
        return;
    const QString name = FileNamePart(onDosPartition_ ? filePath_ : workPath_);
    if (Ask(QStringLiteral("File %1 has been modified.\rDo you want to save changes?").arg(name),
            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        Save();
}

// Deletes just what the agent made: not a file edited in place through a mounted path, and not a
// file outside the DOS partition. Clearing serverPath_ makes a second call harmless, such as the
// destructor's after CloseFile.
void TFileEditForm::DeleteAgentCopy()
{
    if (onDosPartition_ && !serverPath_.isEmpty() && !IsMounted(serverPath_) && !workPath_.isEmpty())
        nwclient::DeleteServerFile(workPath_);
    if (onDosPartition_)
        serverPath_.clear();
}

// The order matters: the prompt and a save need the paths and the text, and the deletion needs
// workPath_, so the path is cleared and the editor emptied last.
void TFileEditForm::CloseFile()
{
    ConfirmSave();
    DeleteAgentCopy();
    workPath_.clear();
    SetLoaded(false);
}

// The save question offers just Yes and No, so closing cannot be cancelled and the event is
// accepted in either case.
void TFileEditForm::closeEvent(QCloseEvent* event)
{
    CloseFile();
    event->accept();
}

// Checks up to releaseTries times, sleeping 500 ms after each miss. With the default 60, four
// misses (about 2 s) bring up the warning, once, and the other 56 tries add about 28 s. True means
// released and false means the user cancelled; running out of tries throws, which Save reports.
// With four tries or fewer the warning does not appear.
bool TFileEditForm::WaitForRelease()
{
    bool warned = false;
    for (int tried = 0; tried < releaseTries;) {
        for (int round = 0; round < 4 && tried < releaseTries; ++round, ++tried) {
            if (IsReleasedForWriting(connRef_, serverPath_))
                return true;
            QThread::msleep(500);
        }
        if (!warned && tried < releaseTries) {
            if (!Warn(QStringLiteral("Because of local file caching Kalmora has to wait about 15 sec. for releasing of "
                                     "the file.\rTo avoid this turn off File Caching option in NetWare Client")))
                return false;
            warned = true;
        }
    }
    throw Exception(QStringLiteral("%1 is still held open by this workstation").arg(serverPath_));
}

// The save point is set only after every step has succeeded. An exception or a cancelled wait
// skips it, so the text still counts as modified and Save stays available.
void TFileEditForm::Save()
{
    if (workPath_.isEmpty())
        return;
    try {
        const QByteArray bytes = EncodeWithBOM(editor_->text(), encoding_);
        if (onDosPartition_ && !IsMounted(serverPath_)) {
            // The agent's copy is scratch: written as it stands (the
            // workstation may still hold it open), then handed back.
            CheckNWError(QStringLiteral("Can't write %1").arg(workPath_), nwclient::WriteServerFile(workPath_, bytes));
            BusyCursor busy;
            // Cancel at the warning: the copy is written, the DOS file is
            // not, so the text stays unsaved.
            if (!WaitForRelease())
                return;
            AgentSaveFile(static_cast<nwclient::ConnRef>(connRef_), serverPath_, filePath_);
        } else {
            // Edited server files keep their previous text as ".BAK".
            if (nwclient::IsServerPath(workPath_))
                MakeBackupCopy(workPath_, QStringLiteral(".BAK"));
            WriteFileBytesSafely(workPath_, bytes);
        }
        editor_->SendScintilla(QsciScintilla::SCI_SETSAVEPOINT);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Error saving the file\r%1").arg(ExceptionMessage(e)));
    }
    UpdateActions();
}

QByteArray TFileEditForm::FindBytes() const
{
    return findText_.toUtf8();
}

void TFileEditForm::NotFound()
{
    ShowInfo(QStringLiteral("Search string '%1' not found").arg(findText_));
}

// Collapses the selection to position and makes that the anchor, because Scintilla's next and
// previous searches start from the anchor. A hit is selected and its byte position returned; a
// miss gives -1. The old selection is lost either way, so callers that want it must restore it.
long TFileEditForm::SearchAt(long position, bool backward, int flags, const QByteArray& bytes)
{
    editor_->SendScintilla(QsciScintilla::SCI_SETSEL, position, position);
    editor_->SendScintilla(QsciScintilla::SCI_SEARCHANCHOR);
    return editor_->SendScintilla(backward ? QsciScintilla::SCI_SEARCHPREV : QsciScintilla::SCI_SEARCHNEXT, flags,
                                  bytes.constData());
}

// Starts a new search. A global one begins at the end of the text when going backward and at 0
// otherwise. Starting at the selection's start means that a forward search can find a match that
// is already selected. After a miss the caret goes back to that start, without the selection's
// extent.
long TFileEditForm::SearchFirst(bool global, bool backward, int flags, const QString& text)
{
    const long selStart = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    // The anchor stays at the selection's start unless the search is global.
    long from = selStart;
    if (global)
        from = backward ? editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH) : 0;
    const long found = SearchAt(from, backward, flags, text.toUtf8());
    if (found < 0)
        editor_->SendScintilla(QsciScintilla::SCI_SETSEL, selStart, selStart);
    else
        editor_->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
    return found;
}

// Continues from the current match without wrapping round. In "abcabc" with "abc" selected at 0 to
// 3, the forward search starts at 3 and selects 3 to 6; the next one starts at 6 and gives -1. On
// a miss the whole selection is restored, unlike in SearchFirst. Going backward from position 0
// there is nothing left to search.
long TFileEditForm::FindAgain(bool backward, int flags)
{
    const long selStart = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long selEnd = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    if (backward && selStart < 1)
        return -1;
    const long found = SearchAt(backward ? selStart - 1 : selEnd, backward, flags, FindBytes());
    if (found < 0)
        editor_->SendScintilla(QsciScintilla::SCI_SETSEL, selStart, selEnd);
    return found;
}

void TFileEditForm::Find()
{
    TFindOptions options;
    options.text = findText_;
    options.backward = searchBackward_;
    options.caseSensitive = searchFlags_ & kMatchCase;
    // A cancelled dialog or an empty text leaves the previous search as it was, so Find Next still
    // repeats that one.
    if (AskFind(options) && !options.text.isEmpty()) {
        findText_ = options.text;
        editor_->setFocus();
        searchFlags_ = options.caseSensitive ? kMatchCase : 0;
        searchBackward_ = options.backward;
        if (SearchFirst(options.global, options.backward, searchFlags_, findText_) < 0)
            NotFound();
    }
    UpdateActions();
}

void TFileEditForm::FindNext()
{
    if (findText_.isEmpty())
        return;
    // FindAgain has put the old selection back after a miss; it is collapsed to its start before
    // the message.
    if (FindAgain(searchBackward_, searchFlags_) < 0) {
        const long start = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        editor_->SendScintilla(QsciScintilla::SCI_SETSEL, start, start);
        NotFound();
    } else {
        editor_->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
    }
}

// Works on the current selection, so a search must have just selected a match. False means Cancel
// and ends a Replace All; No returns true with the match still selected, so that FindAgain moves
// on from it.
bool TFileEditForm::ReplaceOne(bool prompt, const QString& replaceText)
{
    if (prompt) {
        editor_->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
        const auto answer =
            Ask(QStringLiteral("Replace this occurrence?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::No)
            return true;
    }
    const long start = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const long end = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    const QByteArray bytes = replaceText.toUtf8();
    editor_->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    editor_->SendScintilla(QsciScintilla::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    // The length is passed in bytes, so an empty replacement simply deletes the match. Replacing
    // "a" at 4 to 5 with "aa" moves the target's end to 6; 4 to 6 is then selected and a forward
    // search goes on from 6.
    editor_->SendScintilla(QsciScintilla::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    // The replacement stays selected, so the next search starts past it
    // (a replacement that holds the search text is not found again).
    const long newEnd = editor_->SendScintilla(QsciScintilla::SCI_GETTARGETEND);
    editor_->SendScintilla(QsciScintilla::SCI_SETSEL, start, newEnd);
    return true;
}

void TFileEditForm::Replace()
{
    TReplaceOptions options;
    options.text = findText_;
    options.backward = searchBackward_;
    const int result = AskReplace(options);
    // Nothing is stored before this point, so an unconfirmed dialog leaves the previous search
    // text and direction alone.
    if (!ReplaceConfirmed(result, options)) {
        UpdateActions();
        return;
    }
    findText_ = options.text;
    editor_->setFocus();
    searchBackward_ = options.backward;
    const int flags = (options.caseSensitive ? kMatchCase : 0) | (options.wholeWords ? kWholeWord : 0);
    if (SearchFirst(options.global, options.backward, flags, findText_) < 0) {
        NotFound();
    } else if (result == QDialog::Accepted) {
        ReplaceOne(options.prompt, options.replaceWith);
    } else {
        // SearchFirst has already selected the first match, so each round replaces before it
        // searches. The loop ends at Cancel or when no further match is found.
        while (ReplaceOne(options.prompt, options.replaceWith) && FindAgain(options.backward, flags) >= 0) {
        }
    }
    // Leaves a plain caret, so that the next key typed does not overwrite the last match or its
    // replacement.
    const long start = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    editor_->SendScintilla(QsciScintilla::SCI_SETSEL, start, start);
    UpdateActions();
}

QStringList TFileEditForm::PrintLines(bool selectionOnly) const
{
    if (!selectionOnly) {
        QString text = editor_->text();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // A final line break would add an empty line: "a\r\nb\r\n" splits into "a", "b" and "",
        // and the last is dropped. An empty text gives an empty list.
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    const long start = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    // The first line is padded to the column where the selection starts, so a selection from
    // column 4 prints after four spaces and stays aligned with the lines below. The column counts
    // tabs at their displayed width. Splitting gives at least one line, so first() is valid.
    const int column = int(editor_->SendScintilla(QsciScintilla::SCI_GETCOLUMN, static_cast<unsigned long>(start)));
    QString text = editor_->selectedText();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.first().prepend(QString(column, QLatin1Char(' ')));
    return lines;
}

void TFileEditForm::Print()
{
    if (!loaded_)
        return;
    const long selected = editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND) -
                          editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    bool selectionOnly = false;
    // The length is in bytes. With fewer than two bytes selected the question is skipped and the
    // whole text is printed.
    if (selected >= 2 && !AskSelection(selectionOnly))
        return;
    // Under the path as the status bar shows it (a DOS partition's file by
    // its own name, not the agent's copy).
    PreviewTextLines(panels_[3]->text(), PrintLines(selectionOnly), QFont(), window());
}

// A panel number outside 0 to 3 gives an empty string.
QString TFileEditForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

// Scintilla counts lines and columns from 0, the status bar from 1: the start of the text shows as
// 1 and 1.
void TFileEditForm::UpdateStatus()
{
    panels_[0]->setText(EncodingName(encoding_));
    const long pos = editor_->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    panels_[1]->setText(QString::number(editor_->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, pos) + 1));
    panels_[2]->setText(QString::number(editor_->SendScintilla(QsciScintilla::SCI_GETCOLUMN, pos) + 1));
}

void TFileEditForm::UpdateActions()
{
    // isHidden() reports the editor's own state whether or not the page is on screen, so this also
    // works before the page is first shown.
    const bool shown = !editor_->isHidden();
    label_->setVisible(!shown);
    acnSave_->setEnabled(Modified() && !workPath_.isEmpty());
    acnPrint_->setEnabled(loaded_);
    acnFind_->setEnabled(loaded_);
    acnReplace_->setEnabled(loaded_);
    acnFindNext_->setEnabled(!findText_.isEmpty());
    acnRun_->setEnabled(loaded_ && mayExecute_);
    acnUndo_->setEnabled(shown && editor_->isUndoAvailable());
    acnRedo_->setEnabled(shown && editor_->isRedoAvailable());
}
