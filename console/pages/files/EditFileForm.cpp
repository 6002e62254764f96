/*
 * Runs a plain text editor window that can float or sit in its owner's dock site. Text comes in
 * through OpenFile and goes out through WriteFile, while the document's modified flag decides
 * whether ConfirmClose asks before the text is dropped. Commands are named QAction children, found
 * again by name for the menus, the toolbar and the enabling in UpdateActions, so they must be
 * built before any of these is used. Editor signals lead to UpdateStatus, which ends in
 * UpdateActions. Searching and replacing share findText_ and searchOptions_, so one search carries
 * over into the next.
 */
#include "console/pages/files/EditFileForm.h"

#include "console/widgets/DiskManForm.h"
#include "console/pages/files/FileWindows.h"
#include "console/pages/files/TextFileWithBom.h"
#include "shell/textfiles/TextPrint.h"
#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "platform/CodePages.h"
#include "netware/client/ServerFiles.h"
#include "ui/ComponentState.h"
#include "ui/report/preview/ReportPrinting.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Stands in fileName_ for a text that has no file yet. Save and SaveAs compare with it without
// regard to case, and Save turns to SaveAs for it as it does for an empty name.
const QString TEditFileForm::UntitledName = QStringLiteral("Untitled");

namespace {

// The editor's text keeps 15 pixels from the left edge and 5 from the
// right: the document's own margin lies inside the viewport, the rest
// around it, painted in the text's background.
class TMarginTextEdit : public QPlainTextEdit {
public:
    explicit TMarginTextEdit(QWidget* parent) : QPlainTextEdit(parent)
    {
        const int inner = int(document()->documentMargin());
        // Only what the document's own margin doesn't cover is added. With a document margin of 4
        // the viewport gets 11 on the left and 1 on the right; a margin wider than the target adds
        // 0 and not a negative amount.
        setViewportMargins(std::max(0, 15 - inner), 0, std::max(0, 5 - inner), 0);
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }
};

QString FileNamePart(const QString& path)
{
    // Both separators are cut, since server and local paths may use either one. A path without a
    // separator comes back whole.
    return path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
}

// Swaps the extension inside the same directory. The dot is looked for in the name part alone, so
// "a.b\notes" with ".BAK" gives "a.b\notes.BAK" and the directory's dot stays. With several dots
// only the last piece is replaced: "x.tar.gz" becomes "x.tar.BAK".
QString WithExtension(const QString& path, const QString& extension)
{
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return path.left(path.size() - name.size()) + (dot < 0 ? name : name.left(dot)) + extension;
}

bool Exists(const QString& path)
{
    if (nwclient::IsServerPath(path)) {
        nwclient::ServerEntry entry;
        // Any code other than 0 counts as "not there", whatever the reason for it.
        return nwclient::StatServerEntry(path, entry) == 0;
    }
    return QFile::exists(path);
}

// Reports no failure. WriteFile depends on that in its catch block, where a new exception would
// take the place of the first one; an old backup that couldn't be removed shows up at the rename
// that follows.
void Remove(const QString& path)
{
    if (nwclient::IsServerPath(path))
        nwclient::DeleteServerFile(path);
    else
        QFile::remove(path);
}

void Rename(const QString& from, const QString& to)
{
    // The server call takes a bare name as its target, so both paths must lie in the same
    // directory. WriteFile keeps to this by making its names with WithExtension.
    if (nwclient::IsServerPath(from))
        CheckNWError(QStringLiteral("Can't rename %1").arg(from), nwclient::RenameServerEntry(from, FileNamePart(to)));
    else if (!QFile::rename(from, to))
        throw Exception(QStringLiteral("Can't rename %1").arg(from));
}

// Writes a whole file or leaves none: when the write fails, the partial file is deleted before the
// exception goes out. The path should therefore be one whose former content doesn't matter.
void WriteNew(const QString& path, const QByteArray& bytes)
{
    if (nwclient::IsServerPath(path)) {
        if (nwclient::NWCCODE rc = nwclient::WriteServerFile(path, bytes); rc != 0) {
            nwclient::DeleteServerFile(path);
            CheckNWError(QStringLiteral("Can't write %1").arg(path), rc);
        }
        return;
    }
    QFile file(path);
    // The flush is part of the test because a write may only have reached the buffer; a full disk
    // can show up as late as here.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        throw Exception(QStringLiteral("Can't write %1").arg(path));
    }
}

// The object name is the key by which Action() finds the command later. Adding the action to the
// owner makes its shortcut work without a menu being open, and the shortcut context limits it to
// the time when the focus is in this form or its children, so a docked editor doesn't take keys
// from the window around it.
QAction* MakeAction(QWidget* owner, const char* name, const QString& caption, const QKeySequence& keys = {},
                    const QString& hint = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (!hint.isEmpty())
        a->setToolTip(hint);
    owner->addAction(a);
    return a;
}

const QString kOpenFilter = QStringLiteral("Text Files (*.txt);;Batch Files (*.bat);;Ini Files (*.ini);;All Files (*)");

} // namespace

// The order matters here. The editor must exist before BuildActions connects to it, the actions
// before BuildMenus and the toolbar look them up, and the panels and actions before the editor's
// signals are connected, since UpdateStatus writes to all of them.
TEditFileForm::TEditFileForm(IDiskManForm* owner, QWidget* parent)
    : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("TEditFileForm"));
    setWindowTitle(QStringLiteral("Editor"));
    setProperty("helpContext", 63700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);

    topPanel_ = new QWidget(this);
    topPanel_->setObjectName(QStringLiteral("TopPanel"));
    auto* topLayout = new QHBoxLayout(topPanel_);
    topLayout->setContentsMargins(4, 2, 2, 2);
    auto* header = new QWidget(topPanel_);
    header->setObjectName(QStringLiteral("HeaderBack"));
    header->setAutoFillBackground(true);
    QPalette headerColors = header->palette();
    // The header's colour moved 35 % of the way to white.
    const QColor face = headerColors.color(QPalette::Window);
    // Each channel goes 35 % of its distance to 255, in whole numbers: 200 becomes 200 + 55 * 35 /
    // 100 = 219. A channel at 255 stays there, so no result leaves the range.
    headerColors.setColor(QPalette::Window, QColor(face.red() + (255 - face.red()) * 35 / 100,
                                                   face.green() + (255 - face.green()) * 35 / 100,
                                                   face.blue() + (255 - face.blue()) * 35 / 100));
    header->setPalette(headerColors);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 1, 4, 1);
    pathLabel_ = new QLabel(header);
    pathLabel_->setObjectName(QStringLiteral("PathLabel"));
    headerLayout->addWidget(pathLabel_, 1);
    tbDock_ = new QToolButton(topPanel_);
    tbDock_->setObjectName(QStringLiteral("tbDock"));
    tbDock_->setToolTip(QStringLiteral("Undock"));
    tbDock_->setCheckable(true);
    tbDock_->setText(QStringLiteral("Pin"));
    // A click has already flipped the button when this runs. Dock and UnDock end in
    // UpdateDockState, which sets the button to the real state; setChecked doesn't emit clicked,
    // so this doesn't start again.
    connect(tbDock_, &QToolButton::clicked, this, [this](bool down) { down ? Dock() : UnDock(); });
    topLayout->addWidget(header, 1);
    topLayout->addWidget(tbDock_);
    layout->addWidget(topPanel_);

    editor_ = new TMarginTextEdit(this);
    editor_->setObjectName(QStringLiteral("Editor1"));
    QFont fixed(QStringLiteral("Monospace"), 9);
    fixed.setStyleHint(QFont::TypeWriter);
    editor_->setFont(fixed);
    // The filter hands key presses to eventFilter before the editor sees them, which Tab, Enter
    // and Insert need.
    editor_->installEventFilter(this);
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(toolBar);
    layout->addWidget(editor_, 1);
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    // The loop variable is a reference to the pointer, so that the new labels land in panels_,
    // where UpdateStatus and StatusText read them.
    for (QLabel*& panel : panels_) {
        panel = new QLabel(status);
        statusLayout->addWidget(panel);
    }
    layout->addWidget(status);

    BuildActions();
    BuildMenus();
    for (const char* name : {"AClose", "AFileOpen", "ASave", "AUndo", "AFind"})
        toolBar->addAction(Action(name));

    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &TEditFileForm::UpdateStatus);
    connect(editor_, &QPlainTextEdit::modificationChanged, this, &TEditFileForm::UpdateStatus);
    connect(editor_, &QPlainTextEdit::textChanged, this, &TEditFileForm::UpdateStatus);
    connect(editor_, &QPlainTextEdit::selectionChanged, this, &TEditFileForm::UpdateActions);
    connect(editor_, &QPlainTextEdit::undoAvailable, this, &TEditFileForm::UpdateActions);
    connect(editor_, &QPlainTextEdit::redoAvailable, this, &TEditFileForm::UpdateActions);

    // The class asks its questions through these function members and works only with their
    // answers. The message texts mark a line break with '\r', which is turned into '\n' for the
    // message box.
    AskSave = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), QString(text).replace('\r', '\n'),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    };
    AskSaveName = [this](const QString& title, const QString& current) {
        return QFileDialog::getSaveFileName(this, title, current, kOpenFilter);
    };
    AskOpenName = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(), kOpenFilter); };
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Editor"), QString(text).replace('\r', '\n'), QMessageBox::Cancel);
    };
    ShowInfo = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Editor"), text); };
    AskFind = [this](TFindOptions& options) { return RunFindTextDlg(this, options); };
    AskReplace = [this](TReplaceOptions& options) { return RunTextReplaceDlg(this, options); };
    AskReplaceOne = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), text,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    };
    // The value is changed only when the dialog was accepted, so after a cancel the caller still
    // holds what it passed in.
    AskValue = [this](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    };
    AskFont = [this](QFont& font) { return RunFixedFontDialog(this, font); };
    AskSelection = [this](bool& selectionOnly) { return AskPrintSelection(this, selectionOnly); };

    // The font and the insert mode live in the "Editor" section.
    editor_->setProperty("FixedFont", editor_->font().toString());
    editor_->setProperty("InsertMode", true);
    state_ = new TxOvcComponentState(this);
    state_->SetSection(QStringLiteral("Editor"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("Editor1.FixedFont"), QStringLiteral("Editor1.InsertMode")});
    state_->RestoreState();
    QFont stored;
    // A stored text that can't be read as a font leaves the font chosen above in place.
    if (stored.fromString(editor_->property("FixedFont").toString()))
        editor_->setFont(stored);
    SetInsertMode(editor_->property("InsertMode").toBool());

    // Comes after the stored font is set, because the tab distance is measured in that font.
    SetTabSize(tabSize_);
    ApplyWrap();
    UpdateStatus();
    UpdateDockState();
}

TEditFileForm::~TEditFileForm()
{
    // The editor is a child widget and is still alive in the destructor's body, so its properties
    // can be read here. A docked form can go away without a close event, and this also saves its
    // settings.
    state_->SaveState();
}

void TEditFileForm::BuildActions()
{
    connect(MakeAction(this, "ANew", QStringLiteral("New"), {}, QStringLiteral("Create new file")), &QAction::triggered,
            this, &TEditFileForm::New);
    connect(MakeAction(this, "AFileOpen", QStringLiteral("Open"), {}, QStringLiteral("Open existing file")),
            &QAction::triggered, this, &TEditFileForm::Open);
    connect(MakeAction(this, "ASave", QStringLiteral("Save"), Qt::Key_F2, QStringLiteral("Save file")),
            &QAction::triggered, this, &TEditFileForm::Save);
    connect(MakeAction(this, "ASaveAs", QStringLiteral("Save As"), {}, QStringLiteral("Save file as..")),
            &QAction::triggered, this, &TEditFileForm::SaveAs);
    connect(MakeAction(this, "APrint", QStringLiteral("Print")), &QAction::triggered, this, &TEditFileForm::Print);
    connect(MakeAction(this, "APrintSetup", QStringLiteral("Print setup...")), &QAction::triggered, this, [this] {
        RunPageSetup(this);
    });
    QAction* close = MakeAction(this, "AClose", QStringLiteral("Close"), {}, QStringLiteral("Close file"));
    close->setEnabled(false);
    // A floating window just closes, and closeEvent asks about unsaved text. A docked one stays in
    // its site and is emptied instead, so the question must be asked here. The emptied fileName_
    // makes a later Save ask for a name.
    connect(close, &QAction::triggered, this, [this] {
        if (!Docked()) {
            this->close();
            return;
        }
        if (!ConfirmClose())
            return;
        editor_->clear();
        editor_->document()->setModified(false);
        fileName_.clear();
        UpdateDockState();
        for (const char* name : {"AClose", "AFind", "AFindNext"})
            Action(name)->setEnabled(false);
    });
    connect(MakeAction(this, "AUndo", QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)), &QAction::triggered,
            editor_, &QPlainTextEdit::undo);
    // The menu's Ctrl+Shift+Z runs the same action as Alt+Backspace.
    QAction* redo = MakeAction(this, "ARedo", QStringLiteral("Redo"), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    // Replaces the shortcut list set by MakeAction, so the first key has to be named again.
    redo->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo, &QAction::triggered, editor_, &QPlainTextEdit::redo);
    connect(MakeAction(this, "ACut", QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X)), &QAction::triggered,
            editor_, &QPlainTextEdit::cut);
    connect(MakeAction(this, "ACopy", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)), &QAction::triggered,
            editor_, &QPlainTextEdit::copy);
    connect(MakeAction(this, "APaste", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)),
            &QAction::triggered, editor_, &QPlainTextEdit::paste);
    connect(MakeAction(this, "ADelete", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete)), &QAction::triggered,
            this, [this] {
                QTextCursor c = editor_->textCursor();
                // Without a selection the cursor copy is stretched over the next character, so one
                // character goes. At the end of the text it can't be stretched, and nothing is
                // removed.
                if (!c.hasSelection())
                    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                c.removeSelectedText();
            });
    connect(MakeAction(this, "ASelectAll", QStringLiteral("Select All")), &QAction::triggered, editor_,
            &QPlainTextEdit::selectAll);
    connect(MakeAction(this, "AFind", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("Find")),
            &QAction::triggered, this, &TEditFileForm::FindText);
    connect(MakeAction(this, "AFindNext", QStringLiteral("Find Next"), Qt::Key_F3, QStringLiteral("Find Next")),
            &QAction::triggered, this, &TEditFileForm::FindNext);
    connect(MakeAction(this, "AReplace", QStringLiteral("Replace")), &QAction::triggered, this, &TEditFileForm::Replace);
    connect(MakeAction(this, "AGoToLine", QStringLiteral("Go to line..."), Qt::Key_F4), &QAction::triggered, this, [this] {
        AskNumber(QStringLiteral("Go to Line Number"),
                  QStringLiteral("Enter Line Number (1 to %1 )").arg(editor_->document()->blockCount()), 1,
                  [this](int line) { GoToLine(line); });
    });

    QAction* indent = MakeAction(this, "AAutoIndent", QStringLiteral("Auto-indentation"));
    indent->setCheckable(true);
    connect(indent, &QAction::toggled, this, &TEditFileForm::SetAutoIndent);
    QAction* backup = MakeAction(this, "ABackup", QStringLiteral("Create backup file"));
    backup->setCheckable(true);
    // Checked before the signal is connected, so building the menu doesn't call SetCreateBackup.
    backup->setChecked(true);
    connect(backup, &QAction::toggled, this, &TEditFileForm::SetCreateBackup);
    connect(MakeAction(this, "AFont", QStringLiteral("Font...")), &QAction::triggered, this, [this] {
        QFont font = editor_->font();
        if (AskFont(font))
            SetFixedFont(font);
    });
    auto* tabs = new QActionGroup(this);
    for (auto [name, caption, type] : {std::tuple{"AFixedTabs", "Fixed tabs", FixedTabs},
                                       std::tuple{"ARealTabs", "Real tabs", RealTabs},
                                       std::tuple{"ASmartTabs", "Smart tabs", SmartTabs}}) {
        QAction* a = MakeAction(this, name, QLatin1String(caption));
        a->setCheckable(true);
        a->setChecked(type == tabType_);
        tabs->addAction(a);
        connect(a, &QAction::triggered, this, [this, type = type] { SetTabType(type); });
    }
    connect(MakeAction(this, "ATabSize", QStringLiteral("Tab Size...")), &QAction::triggered, this, [this] {
        AskNumber(QStringLiteral("Tab Size"), QStringLiteral("Enter Tab Size"), tabSize_,
                  [this](int size) { SetTabSize(size); });
    });
    QAction* wrap = MakeAction(this, "AWordWrap", QStringLiteral("Wordwrap"));
    wrap->setCheckable(true);
    connect(wrap, &QAction::triggered, this, &TEditFileForm::ToggleWordWrap);
    QAction* toWindow = MakeAction(this, "AWrapToWindow", QStringLiteral("Wrap to Window"));
    toWindow->setCheckable(true);
    connect(toWindow, &QAction::triggered, this, &TEditFileForm::ToggleWrapToWindow);
    connect(MakeAction(this, "AWrapAtColumn", QStringLiteral("Wrap at Column...")), &QAction::triggered, this, [this] {
        AskNumber(QStringLiteral("Word Wrap Column"), QStringLiteral("Word Wrap at Column:"), wrapColumn_,
                  [this](int column) { WrapAtColumn(column); });
    });
    connect(MakeAction(this, "ADock", QStringLiteral("Dock")), &QAction::triggered, this, &TEditFileForm::Dock);
    connect(MakeAction(this, "AUnDock", QStringLiteral("Undock")), &QAction::triggered, this, &TEditFileForm::UnDock);
}

void TEditFileForm::BuildMenus()
{
    // A null entry becomes a separator. Menus and toolbar hold the same QAction objects, so a
    // change of enabling or check mark made once shows in each of them. The names must match those
    // given in BuildActions.
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name)
                menu->addAction(Action(name));
            else
                menu->addSeparator();
        }
        return menu;
    };
    fill(menuBar_->addMenu(QStringLiteral("File")), {"ANew", "AFileOpen", "ASave", "ASaveAs", nullptr, "APrint",
                                                    "APrintSetup", nullptr, "ADock", "AUnDock", "AClose"});
    fill(menuBar_->addMenu(QStringLiteral("Edit")), {"AUndo", "ARedo", nullptr, "ACut", "ACopy", "APaste", "ADelete",
                                                    nullptr, "ASelectAll"});
    fill(menuBar_->addMenu(QStringLiteral("Search")), {"AFind", "AReplace", "AFindNext", nullptr, "AGoToLine"});
    QMenu* options = fill(menuBar_->addMenu(QStringLiteral("Options")), {"AAutoIndent", "ABackup", "AFont", nullptr});
    fill(options->addMenu(QStringLiteral("Tabs")), {"AFixedTabs", "ARealTabs", "ASmartTabs", nullptr, "ATabSize"});
    fill(options, {nullptr, "AWordWrap", "AWrapToWindow", "AWrapAtColumn"});

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("EditorPopUpMenu"));
    fill(popup, {"AFind", "AFindNext", "AReplace"});
    connect(editor_, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& at) {
        // The popup is brought up to date just before it shows, as the Find and Replace entries
        // depend on the text and on findText_ at this moment.
        UpdateActions();
        popup->popup(editor_->viewport()->mapToGlobal(at));
    });
}

QAction* TEditFileForm::Action(const char* name) const
{
    // Gives null for an unknown name. Many callers use the result without a test, so renaming an
    // action means changing its name wherever it is looked up.
    return findChild<QAction*>(QString::fromLatin1(name));
}

QString TEditFileForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 6 ? panels_[panel]->text() : QString();
}

QString TEditFileForm::PathText() const
{
    return pathLabel_->text();
}

// True means that the caller may go on and drop the text. An unmodified text passes without a
// question; for a modified one the answer decides.
bool TEditFileForm::ConfirmClose()
{
    if (!editor_->document()->isModified())
        return true;
    const auto answer =
        AskSave(QStringLiteral("File %1 has been modified.\rDo you want to save changes?").arg(FileNamePart(fileName_)));
    if (answer == QMessageBox::Cancel)
        return false;
    // The result of Save is passed on, so a save that failed, or whose file dialog was cancelled,
    // stops the caller just as Cancel does and the text isn't lost.
    if (answer == QMessageBox::Yes)
        return Save();
    UpdateActions();
    return true;
}

// Replaces the text with the file's after ConfirmClose agrees. The last search text is forgotten,
// so FindNext does nothing until a new search is made. On success AClose is enabled, which
// UpdateActions leaves alone.
void TEditFileForm::OpenFile(const QString& fileName)
{
    if (!ConfirmClose())
        return;
    findText_.clear();
    bool opened = false;
    try {
        const QByteArray bytes = ReadFileBytes(fileName);
        // The file is read and converted before the editor is touched, so if the read throws, the
        // old text is still there. Line ends become plain "\n" in the editor; WriteFile puts
        // "\r\n" after each line, so a file that came with bare "\n" is saved with "\r\n".
        editor_->setPlainText(platform::codepages::fromAnsi(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // Set right after loading, so that freshly loaded text isn't taken for an edit and the
        // next ConfirmClose passes without a question.
        editor_->document()->setModified(false);
        fileName_ = fileName;
        opened = true;
    } catch (const std::exception&) {
        if (!Docked()) {
            ShowError(QStringLiteral("Unable to open file:\r%1").arg(fileName));
            UpdateActions();
            return;
        }
        fileName_ = QStringLiteral("Unable to open file:") + fileName;
    }
    UpdateStatus();
    Action("AClose")->setEnabled(opened);
    if (!opened)
        Action("AFind")->setEnabled(false);
    if (!isVisible())
        show();
    UpdateDockState();
}

void TEditFileForm::New()
{
    if (!ConfirmClose())
        return;
    editor_->clear();
    editor_->document()->setModified(false);
    fileName_ = UntitledName;
    setWindowTitle(QStringLiteral("Editor: UNTITLED"));
    UpdateStatus();
}

void TEditFileForm::Open()
{
    if (!ConfirmClose())
        return;
    const QString chosen = AskOpenName();
    if (chosen.isEmpty())
        return;
    OpenFile(chosen);
}

// Writes the text in the ANSI code page and throws on failure; it changes neither fileName_ nor
// the modified flag, which Save and SaveAs set once it returns.
void TEditFileForm::WriteFile(const QString& fileName)
{
    QStringList lines = editor_->toPlainText().split(QLatin1Char('\n'));
    // A text ending in a line break splits into one empty piece too many. Both "a" and "a\n" are
    // written as "a\r\n", and an empty text gives a file of 0 bytes.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::codepages::toAnsi(line) + "\r\n";
    // No backup is made for a file that doesn't exist yet, nor for a ".BAK" file, whose backup
    // would have its own name.
    const bool backup = backup_ && Exists(fileName) &&
                        !fileName.endsWith(QLatin1String(".BAK"), Qt::CaseInsensitive);
    if (!backup) {
        WriteFileBytesSafely(fileName, bytes);
        return;
    }
    // The new text is written whole first; only then does the old file
    // become the ".BAK" and the new one take its name, so a failed write
    // loses nothing.
    const QString temporary = WithExtension(
        fileName, QStringLiteral(".%1").arg(QRandomGenerator::global()->bounded(0x1000), 3, 16, QLatin1Char('0')));
    const QString bak = WithExtension(fileName, QStringLiteral(".BAK"));
    WriteNew(temporary, bytes);
    try {
        // QFile::rename doesn't overwrite an existing file, so last time's backup must be gone
        // before the current file can take its name.
        if (Exists(bak))
            Remove(bak);
        Rename(fileName, bak);
        Rename(temporary, fileName);
    } catch (...) {
        Remove(temporary);
        throw;
    }
}

// True only when the text is on disk. After a failure the modified flag is still set, so the user
// can try again and ConfirmClose will ask again.
bool TEditFileForm::Save()
{
    if (fileName_.compare(UntitledName, Qt::CaseInsensitive) == 0 || fileName_.isEmpty())
        return SaveAs();
    try {
        WriteFile(fileName_);
        editor_->document()->setModified(false);
        UpdateStatus();
        return true;
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Unable to save file:\r%1").arg(fileName_));
        return false;
    }
}

bool TEditFileForm::SaveAs()
{
    const bool untitled = fileName_.compare(UntitledName, Qt::CaseInsensitive) == 0;
    const QString chosen = AskSaveName(QStringLiteral("Save %1 As").arg(FileNamePart(fileName_)),
                                       untitled ? QString() : fileName_);
    if (chosen.isEmpty())
        return false;
    try {
        WriteFile(chosen);
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Unable to save file:\r%1").arg(chosen));
        return false;
    }
    // The new name is taken only after the write succeeded; a failed or cancelled SaveAs leaves
    // the editor tied to its former file.
    fileName_ = chosen;
    editor_->document()->setModified(false);
    UpdateStatus();
    UpdateDockState();
    return true;
}

void TEditFileForm::AskNumber(const QString& title, const QString& prompt, int current,
                              const std::function<void(int)>& apply)
{
    QString value = QString::number(current);
    bool ok = false;
    if (!AskValue(title, prompt, value))
        return;
    // Spaces around the number are allowed: " 12 " gives 12, while "12.5" or an empty entry does
    // nothing. The range is left to the function that takes the number: GoToLine, SetTabSize and
    // WrapAtColumn each ignore values that don't suit them.
    const int number = value.trimmed().toInt(&ok);
    if (ok) // anything but a whole number is ignored
        apply(number);
}

// --- searching ---------------------------------------------------------------

void TEditFileForm::NotFound()
{
    ShowInfo(QStringLiteral("Search string '%1' not found").arg(findText_));
}

// Drops the selection and leaves the caret on the side toward which the search runs. ReplaceText
// starts from there, so the next search goes on beyond the old match and doesn't find it again.
void TEditFileForm::CollapseSelection(bool backward)
{
    QTextCursor c = editor_->textCursor();
    const int at = backward ? c.selectionStart() : c.selectionEnd();
    c.setPosition(at);
    editor_->setTextCursor(c);
}

// Does the work for both Find and Replace. With ReplaceAll it returns the number of replacements,
// otherwise the start of the match, and -1 when there was none or the text is empty. A match at
// the very start returns 0, so callers must test for a negative value and not for zero.
int TEditFileForm::ReplaceText(const QString& text, const QString& with, int options)
{
    if (text.isEmpty())
        return -1;
    QTextDocument* doc = editor_->document();
    QTextDocument::FindFlags flags;
    if (options & Backward)
        flags |= QTextDocument::FindBackward;
    if (options & MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options & WholeWord)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor current = editor_->textCursor();
    const bool backward = options & Backward;
    int from = backward ? current.selectionStart() : current.selectionEnd();
    // Global ignores the caret and begins at the end the search comes from. The last valid
    // position is one less than characterCount, which also counts the closing paragraph mark.
    if (options & Global)
        from = backward ? doc->characterCount() - 1 : 0;

    if (options & ReplaceAll) {
        int count = 0;
        QTextCursor edit(doc);
        // The edit block joins all replacements into one undo step.
        edit.beginEditBlock();
        // After insertText the cursor stands behind the replacement, and the next search starts
        // there, so inserted text isn't searched again. Replacing "a" with "aa" in "aba" goes over
        // "aaba" to "aabaa", counts 2 and ends; otherwise it would run forever.
        for (QTextCursor found = doc->find(text, from, flags); !found.isNull(); found = doc->find(text, found, flags)) {
            found.insertText(with);
            // A backward search goes on before the replacement.
            if (backward)
                found.setPosition(found.position() - int(with.size()));
            ++count;
        }
        edit.endEditBlock();
        return count ? count : -1;
    }
    if (options & ReplaceOne) {
        const Qt::CaseSensitivity cs = options & MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Replaces only a selection that already is the searched text, under the same case rule as
        // the search. Anything else falls through to the search below, which selects the next
        // match without changing the text. The replacement is left selected for the caller to
        // collapse.
        if (current.hasSelection() && current.selectedText().compare(text, cs) == 0) {
            const int start = current.selectionStart();
            current.insertText(with);
            current.setPosition(start);
            current.setPosition(start + int(with.size()), QTextCursor::KeepAnchor);
            editor_->setTextCursor(current);
            return start;
        }
    }
    const QTextCursor found = doc->find(text, from, flags);
    if (found.isNull())
        return -1;
    editor_->setTextCursor(found);
    return found.selectionStart();
}

void TEditFileForm::Search(int options)
{
    // The replace bits are masked out, so this call only moves the selection and the empty
    // replacement text is never used.
    if (ReplaceText(findText_, QString(), options & ~(ReplaceOne | ReplaceAll)) < 0)
        NotFound();
    else
        editor_->ensureCursorVisible();
    UpdateActions();
}

void TEditFileForm::FindText()
{
    TFindOptions options;
    options.text = findText_;
    options.backward = searchOptions_ & Backward;
    options.caseSensitive = searchOptions_ & MatchCase;
    if (AskFind(options) && !options.text.isEmpty()) {
        findText_ = options.text;
        // The options are built anew from the dialog and kept for FindNext. A cancelled dialog or
        // an empty text leaves the former search as it was.
        searchOptions_ = Find | (options.backward ? Backward : 0) | (options.caseSensitive ? MatchCase : 0) |
                         (options.global ? Global : 0);
        editor_->setFocus();
        Search(searchOptions_);
    }
    UpdateActions();
}

void TEditFileForm::FindNext()
{
    if (findText_.isEmpty())
        return;
    // Without this a search begun with Global would start from the end of the text each time and
    // find the same match again.
    searchOptions_ &= ~Global;
    Search(searchOptions_);
}

// Takes text, direction and case from the last search as the dialog's starting values. The new
// text is kept in findText_, so FindNext then looks for it, but searchOptions_ stays as the last
// Find left it.
void TEditFileForm::Replace()
{
    TReplaceOptions options;
    options.text = findText_;
    options.backward = searchOptions_ & Backward;
    options.caseSensitive = searchOptions_ & MatchCase;
    const int result = AskReplace(options);
    if (!ReplaceConfirmed(result, options)) {
        UpdateActions();
        return;
    }
    findText_ = options.text;
    editor_->setFocus();
    const bool all = result == TTextReplaceDlg::ReplaceAllResult;
    int flags = (all ? ReplaceAll : ReplaceOne) | (options.backward ? Backward : 0) |
                (options.caseSensitive ? MatchCase : 0) | (options.wholeWords ? WholeWord : 0) |
                (options.global ? Global : 0);
    int found = ReplaceText(findText_, options.replaceWith, flags);
    flags &= ~Global; // later rounds go on from the caret
    // Set once an occurrence has been offered to the user. The second ReplaceText call may then
    // return -1 because nothing more follows, and that must not bring up the "not found" message.
    bool stopped = false;
    if (all) {
        CollapseSelection(options.backward);
    } else if (found != -1 && editor_->textCursor().hasSelection()) {
        const QMessageBox::StandardButton answer =
            options.prompt ? AskReplaceOne(QStringLiteral("Replace this occurrence?")) : QMessageBox::Yes;
        if (answer == QMessageBox::Cancel) {
            CollapseSelection(options.backward);
            stopped = true;
        } else {
            // With the selection gone, ReplaceText has no selected match to replace and only
            // searches on, so No leaves the text unchanged.
            if (answer == QMessageBox::No)
                CollapseSelection(options.backward);
            found = ReplaceText(findText_, options.replaceWith, flags);
            CollapseSelection(options.backward);
            stopped = true; // one round replaces at most one occurrence
        }
    }
    if (found == -1 && !stopped)
        NotFound();
    UpdateActions();
}

// --- options -----------------------------------------------------------------

void TEditFileForm::SetCreateBackup(bool on)
{
    backup_ = on;
    // Works in both directions: a click on the action arrives here through toggled, and a call
    // from code moves the check mark. The comparison ends the round when both agree.
    if (QAction* a = Action("ABackup"); a && a->isChecked() != on)
        a->setChecked(on);
}

void TEditFileForm::SetAutoIndent(bool on)
{
    autoIndent_ = on;
    if (QAction* a = Action("AAutoIndent"); a && a->isChecked() != on)
        a->setChecked(on);
}

void TEditFileForm::SetTabType(TabType type)
{
    tabType_ = type;
    // Indexed by the TabType value, so the order of the names must follow the enum. The actions
    // are connected to triggered, which setChecked doesn't emit, so this doesn't call itself.
    const char* names[] = {"AFixedTabs", "ARealTabs", "ASmartTabs"};
    Action(names[type])->setChecked(true);
}

void TEditFileForm::SetTabSize(int size)
{
    // Sizes outside 1 to 64 are ignored and the former size stays. Zero must not get through,
    // because InsertTab divides by tabSize_.
    if (size < 1 || size > 64)
        return;
    tabSize_ = size;
    // The distance is in pixels: with a space 7 wide and a size of 8 it is 56. It must be set
    // again after each change of font.
    editor_->setTabStopDistance(editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * size);
}

void TEditFileForm::SetFixedFont(const QFont& font)
{
    // The font goes first, because tab distance, caret width and wrap width below are all measured
    // with the editor's current font.
    editor_->setFont(font);
    editor_->setProperty("FixedFont", font.toString());
    SetTabSize(tabSize_);
    UpdateCaretWidth();
    ApplyWrap();
}

QFont TEditFileForm::FixedFont() const
{
    return editor_->font();
}

void TEditFileForm::SetInsertMode(bool on)
{
    editor_->setOverwriteMode(!on);
    // Reads the overwrite mode, so it must follow the line that sets it.
    UpdateCaretWidth();
    editor_->setProperty("InsertMode", on);
    UpdateStatus();
}

// A thin caret inserts, a block the width of a character overwrites.
void TEditFileForm::UpdateCaretWidth()
{
    editor_->setCursorWidth(editor_->overwriteMode() ? std::max(1, editor_->fontMetrics().horizontalAdvance(u'0')) : 1);
}

bool TEditFileForm::InsertMode() const
{
    return !editor_->overwriteMode();
}

// Returns true when it has inserted spaces itself, and false when the key should go on to the
// editor, which then puts in a real tab.
bool TEditFileForm::InsertTab()
{
    QTextCursor c = editor_->textCursor();
    if (tabType_ == RealTabs)
        return false; // the editor's own tab character
    const int column = c.positionInBlock();
    // The next multiple of the tab size beyond the caret: with a size of 8, column 10 gives (10 /
    // 8 + 1) * 8 = 16, so 6 spaces. A caret already on a stop goes a full step, from 8 to 16.
    int target = (column / tabSize_ + 1) * tabSize_;
    if (tabType_ == SmartTabs) {
        // To the start of the next word of the nearest line above that
        // reaches past the caret.
        for (QTextBlock above = c.block().previous(); above.isValid(); above = above.previous()) {
            const QString text = above.text();
            if (text.size() <= column)
                continue;
            // Skips the rest of the word, then the gap behind it. Under "int  value" a caret at
            // column 1 passes the word to 3 and the gap to 5, so 4 spaces are inserted. If no
            // further word follows, the fixed stop computed above is used; lines higher up aren't
            // tried.
            int at = column;
            while (at < text.size() && !text[at].isSpace())
                ++at;
            while (at < text.size() && text[at].isSpace())
                ++at;
            if (at < text.size())
                target = at;
            break;
        }
    }
    c.insertText(QString(target - column, QLatin1Char(' ')));
    return true;
}

void TEditFileForm::InsertIndentedBreak()
{
    QTextCursor c = editor_->textCursor();
    const QString text = c.block().text();
    int indent = 0;
    while (indent < text.size() && indent < c.positionInBlock() && (text[indent] == u' ' || text[indent] == u'\t'))
        ++indent;
    c.insertText(QStringLiteral("\n") + text.left(indent));
    editor_->setTextCursor(c);
}

bool TEditFileForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Alt or Shift are left to the editor and the shortcuts. The keypad flag
        // isn't tested, so Enter on the keypad works like Return.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
        // Returning true swallows the key. When InsertTab returns false, the event must reach the
        // editor, or no tab would appear.
        if (key->key() == Qt::Key_Tab && plain && InsertTab())
            return true;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain && autoIndent_) {
            InsertIndentedBreak();
            return true;
        }
        if (key->key() == Qt::Key_Insert && plain) {
            SetInsertMode(!InsertMode());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TEditFileForm::ToggleWordWrap()
{
    wordWrap_ = !wordWrap_;
    // Wrapping to the window implies word wrap, so turning word wrap off clears both.
    // ToggleWrapToWindow keeps the same rule from the other side by turning word wrap on.
    if (!wordWrap_)
        wrapToWindow_ = false;
    ApplyWrap();
}

void TEditFileForm::ToggleWrapToWindow()
{
    wrapToWindow_ = !wrapToWindow_;
    if (wrapToWindow_)
        wordWrap_ = true;
    ApplyWrap();
}

bool TEditFileForm::WrapAtColumnEnabled() const
{
    return !wrapToWindow_;
}

void TEditFileForm::WrapAtColumn(int column)
{
    // A column is refused while the text wraps to the window; the action is disabled then, and the
    // test also holds for calls from code.
    if (column <= 0 || !WrapAtColumnEnabled())
        return;
    wrapColumn_ = column;
    wordWrap_ = true;
    ApplyWrap();
}

void TEditFileForm::ApplyWrap()
{
    editor_->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Wrapping at a column: the text area is made that many characters wide.
    const int width = wordWrap_ && !wrapToWindow_ ? wrapColumn_ * editor_->fontMetrics().horizontalAdvance(QLatin1Char('M')) : 0;
    editor_->document()->setTextWidth(width > 0 ? width : -1);
    // Brings the check marks in line with the flags. Both toggles listen to triggered, which
    // setChecked doesn't emit, so they aren't run again from here.
    if (QAction* a = Action("AWordWrap"))
        a->setChecked(wordWrap_);
    if (QAction* a = Action("AWrapToWindow"))
        a->setChecked(wrapToWindow_);
    if (QAction* a = Action("AWrapAtColumn"))
        a->setEnabled(WrapAtColumnEnabled());
}

void TEditFileForm::GoToLine(int line)
{
    // Lines count from 1 for the user and blocks from 0. A number outside the text gives an
    // invalid block, and the caret stays where it is.
    const QTextBlock block = editor_->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    editor_->setTextCursor(cursor);
}

// --- printing ----------------------------------------------------------------

QStringList TEditFileForm::PrintLines(bool selectionOnly) const
{
    QStringList lines;
    const QTextCursor c = editor_->textCursor();
    if (selectionOnly && c.hasSelection()) {
        QTextCursor start(editor_->document());
        start.setPosition(c.selectionStart());
        QTextCursor end(editor_->document());
        end.setPosition(c.selectionEnd());
        // Collects each line the selection touches, whole. The columns at which it starts in the
        // first line and ends in the last go to SelectionLines, which needs them to cut the two
        // ends.
        for (QTextBlock b = start.block(); b.isValid(); b = b.next()) {
            lines << b.text();
            if (b == end.block())
                break;
        }
        lines = SelectionLines(lines, start.positionInBlock(), end.positionInBlock());
    } else {
        // Also reached when only the selection was asked for but nothing is selected. The empty
        // piece after a final line break is dropped as in WriteFile, so no blank line is printed
        // at the end.
        lines = editor_->toPlainText().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    return lines;
}

void TEditFileForm::Print()
{
    if (editor_->document()->isEmpty())
        return;
    bool selectionOnly = false;
    // The user is asked only when there is a selection to choose; otherwise the whole text is
    // printed. A false answer from AskSelection gives up printing.
    if (editor_->textCursor().hasSelection() && !AskSelection(selectionOnly))
        return;
    PreviewTextLines(fileName_.isEmpty() ? windowTitle() : fileName_, PrintLines(selectionOnly), editor_->font(), this);
}

// --- docking and status ------------------------------------------------------

void TEditFileForm::Dock()
{
    // The result isn't needed: UpdateDockState asks Docked() itself, so button and menu show the
    // true state even when docking was refused.
    DockWindow(this, owner_);
    UpdateDockState();
}

void TEditFileForm::UnDock()
{
    FloatWindow(this);
    UpdateDockState();
}

// Sets everything that differs between the two states. Docked, the file name stands in the panel
// at the top; floating, that panel is hidden and the name moves to the window title. It must be
// called after each change of docking and after fileName_ changes, as neither label nor title
// follows by itself.
void TEditFileForm::UpdateDockState()
{
    const bool docked = Docked();
    tbDock_->setChecked(docked);
    topPanel_->setVisible(docked);
    Action("ADock")->setVisible(!docked);
    Action("AUnDock")->setVisible(docked);
    if (docked) {
        setWindowTitle(QStringLiteral("Editor"));
        pathLabel_->setText(fileName_);
    } else {
        setWindowTitle(QStringLiteral("Editor: ") +
                       (fileName_.compare(UntitledName, Qt::CaseInsensitive) == 0 ? QStringLiteral("UNTITLED") : fileName_));
    }
    UpdateActions();
}

void TEditFileForm::UpdateStatus()
{
    const QTextCursor cursor = editor_->textCursor();
    // Line and column are shown counting from 1, while the cursor counts from 0.
    panels_[0]->setText(QString::number(cursor.blockNumber() + 1));
    panels_[1]->setText(QString::number(cursor.positionInBlock() + 1));
    panels_[2]->setText(editor_->document()->isModified() ? QStringLiteral("Modified") : QString());
    panels_[3]->setText(QStringLiteral("Total: %1").arg(editor_->document()->blockCount()));
    // The closing paragraph mark is taken off, so an empty text shows 0. A line break inside the
    // text counts as one.
    panels_[4]->setText(QStringLiteral("Bytes: %1").arg(editor_->document()->characterCount() - 1));
    panels_[5]->setText(editor_->overwriteMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    UpdateActions();
}

// Derives the enabled states from the document, the selection, the clipboard and findText_. No
// clipboard signal is connected, so Paste reflects the clipboard as it was at the last call.
void TEditFileForm::UpdateActions()
{
    const bool hasText = !editor_->document()->isEmpty();
    const bool selected = editor_->textCursor().hasSelection();
    for (const char* name : {"ASelectAll", "APrint", "AGoToLine", "AFind", "AReplace"})
        Action(name)->setEnabled(hasText);
    Action("AFindNext")->setEnabled(hasText && !findText_.isEmpty());
    Action("ASave")->setEnabled(editor_->document()->isModified());
    Action("AUndo")->setEnabled(editor_->document()->isUndoAvailable());
    Action("ARedo")->setEnabled(editor_->document()->isRedoAvailable());
    Action("ACut")->setEnabled(selected);
    Action("ACopy")->setEnabled(selected);
    const QMimeData* clip = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
    Action("APaste")->setEnabled(clip && clip->hasText());
}

void TEditFileForm::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps the window open with its text, after a Cancel as well as after a
    // failed save.
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    state_->SaveState();
    // The owner may be null. It is told only once the closing is certain, so a refused close
    // leaves its quick view setting alone.
    if (owner_)
        owner_->SetQuickView(false);
    event->accept();
}
