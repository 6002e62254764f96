#include "console/pages/files/EditFileForm.h"

#include "console/pages/files/DiskManForm.h"
#include "console/pages/files/TextFileWithBom.h"
#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "platform/CodePages.h"
#include "platform/nwclient/ServerFiles.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QVBoxLayout>

const QString TEditFileForm::UntitledName = QStringLiteral("Untitled");

namespace {

QString FileNamePart(const QString& path)
{
    return path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
}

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
        return nwclient::StatServerEntry(path, entry) == 0;
    }
    return QFile::exists(path);
}

void Remove(const QString& path)
{
    if (nwclient::IsServerPath(path))
        nwclient::DeleteServerFile(path);
    else
        QFile::remove(path);
}

void Rename(const QString& from, const QString& to)
{
    if (nwclient::IsServerPath(from))
        CheckNWError(QStringLiteral("Can't rename %1").arg(from), nwclient::RenameServerEntry(from, FileNamePart(to)));
    else if (!QFile::rename(from, to))
        throw Exception(QStringLiteral("Can't rename %1").arg(from));
}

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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        throw Exception(QStringLiteral("Can't write %1").arg(path));
    }
}

} // namespace

TEditFileForm::TEditFileForm(IDiskManForm* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("TEditFileForm"));
    setWindowTitle(QStringLiteral("Editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor_ = new QPlainTextEdit(this);
    QFont fixed(QStringLiteral("Monospace"), 9);
    fixed.setStyleHint(QFont::TypeWriter);
    editor_->setFont(fixed);
    layout->addWidget(editor_, 1);
    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    for (QLabel*& panel : panels_) {
        panel = new QLabel(status);
        statusLayout->addWidget(panel);
    }
    layout->addWidget(status);

    aSave_ = new QAction(QStringLiteral("Save"), this);
    aSave_->setObjectName(QStringLiteral("ASave"));
    aSave_->setShortcut(Qt::Key_F2);
    aUndo_ = new QAction(QStringLiteral("Undo"), this);
    aUndo_->setObjectName(QStringLiteral("AUndo"));
    aUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    aRedo_ = new QAction(QStringLiteral("Redo"), this);
    aRedo_->setObjectName(QStringLiteral("ARedo"));
    // Alt+Backspace as the action has it, and the menu's Ctrl+Shift+Z runs
    // the same action.
    aRedo_->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    aClose_ = new QAction(QStringLiteral("Close"), this);
    aClose_->setObjectName(QStringLiteral("AClose"));
    connect(aSave_, &QAction::triggered, this, &TEditFileForm::Save);
    connect(aUndo_, &QAction::triggered, editor_, &QPlainTextEdit::undo);
    connect(aRedo_, &QAction::triggered, editor_, &QPlainTextEdit::redo);
    connect(aClose_, &QAction::triggered, this, [this] {
        if (!parentWidget()) {
            close();
            return;
        }
        if (ConfirmClose()) {
            editor_->clear();
            fileName_.clear();
        }
    });
    addActions({aSave_, aUndo_, aRedo_, aClose_});
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &TEditFileForm::UpdateStatus);
    connect(editor_, &QPlainTextEdit::modificationChanged, this, &TEditFileForm::UpdateStatus);
    connect(editor_, &QPlainTextEdit::undoAvailable, aUndo_, &QAction::setEnabled);
    connect(editor_, &QPlainTextEdit::redoAvailable, aRedo_, &QAction::setEnabled);

    AskSave = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), QString(text).replace('\r', '\n'),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    };
    AskSaveName = [this](const QString& title, const QString& current) {
        return QFileDialog::getSaveFileName(this, title, current,
                                            QStringLiteral("Text Files (*.txt);;Batch Files (*.bat);;Ini Files "
                                                           "(*.ini);;All Files (*)"));
    };
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Editor"), QString(text).replace('\r', '\n'), QMessageBox::Cancel);
    };
    ApplyWrap();
    UpdateStatus();
}

QAction* TEditFileForm::Action(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

QString TEditFileForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 6 ? panels_[panel]->text() : QString();
}

bool TEditFileForm::ConfirmClose()
{
    if (!editor_->document()->isModified())
        return true;
    const auto answer =
        AskSave(QStringLiteral("File %1 has been modified.\rDo you want to save changes?").arg(FileNamePart(fileName_)));
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        return Save();
    return true;
}

void TEditFileForm::OpenFile(const QString& fileName)
{
    if (!ConfirmClose())
        return;
    try {
        const QByteArray bytes = ReadFileBytes(fileName);
        editor_->setPlainText(platform::codepages::fromAnsi(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        editor_->document()->setModified(false);
        fileName_ = fileName;
    } catch (const std::exception&) {
        if (!parentWidget())
            ShowError(QStringLiteral("Unable to open file:\r%1").arg(fileName));
        else
            fileName_ = QStringLiteral("Unable to open file:") + fileName;
    }
    setWindowTitle(parentWidget() ? QStringLiteral("Editor") : QStringLiteral("Editor: ") + fileName_);
    UpdateStatus();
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

void TEditFileForm::WriteFile(const QString& fileName)
{
    QStringList lines = editor_->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::codepages::toAnsi(line) + "\r\n";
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
        if (Exists(bak))
            Remove(bak);
        Rename(fileName, bak);
        Rename(temporary, fileName);
    } catch (...) {
        Remove(temporary);
        throw;
    }
}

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
    fileName_ = chosen;
    editor_->document()->setModified(false);
    setWindowTitle(QStringLiteral("Editor: ") + fileName_);
    UpdateStatus();
    return true;
}

void TEditFileForm::ToggleWordWrap()
{
    wordWrap_ = !wordWrap_;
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
}

void TEditFileForm::GoToLine(int line)
{
    const QTextBlock block = editor_->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    editor_->setTextCursor(cursor);
}

void TEditFileForm::UpdateStatus()
{
    const QTextCursor cursor = editor_->textCursor();
    panels_[0]->setText(QString::number(cursor.blockNumber() + 1));
    panels_[1]->setText(QString::number(cursor.positionInBlock() + 1));
    panels_[2]->setText(editor_->document()->isModified() ? QStringLiteral("Modified") : QString());
    panels_[3]->setText(QStringLiteral("Total: %1").arg(editor_->document()->blockCount()));
    panels_[4]->setText(QStringLiteral("Bytes: %1").arg(editor_->document()->characterCount() - 1));
    panels_[5]->setText(editor_->overwriteMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    aSave_->setEnabled(editor_->document()->isModified());
}

void TEditFileForm::closeEvent(QCloseEvent* event)
{
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    if (owner_)
        owner_->SetQuickView(false);
    event->accept();
}
