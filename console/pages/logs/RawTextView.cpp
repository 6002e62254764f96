/*
 * Shows a log's local copy in a read-only editor and offers clear, find and find next as actions.
 * The search remembers its last text, which links the Find dialog to Find Next, and clearing
 * passes through two replaceable callbacks before the text goes.
 */
#include "console/pages/logs/RawTextView.h"

#include "platform/CodePages.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

TRawTextView::TRawTextView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor_ = new QPlainTextEdit(this);
    editor_->setReadOnly(true);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(editor_);
    clear_ = new QAction(QStringLiteral("Clear"), this);
    clear_->setToolTip(QStringLiteral("Clear Log File"));
    connect(clear_, &QAction::triggered, this, &TRawTextView::ClearFile);
    find_ = new QAction(QStringLiteral("Find"), this);
    find_->setToolTip(QStringLiteral("Find Text"));
    connect(find_, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Text to find:"),
                                                   QLineEdit::Normal, lastSearch_, &ok);
        // Cancelling or leaving the text empty skips Find, so the remembered search text survives
        // for Find Next.
        if (ok && !text.isEmpty() && !Find(text))
            QMessageBox::information(this, QStringLiteral("Find"),
                                     QStringLiteral("Search string '%1' not found").arg(text));
    });
    findNext_ = new QAction(QStringLiteral("Find Next"), this);
    connect(findNext_, &QAction::triggered, this, [this] { FindNext(); });
    // A default that can be replaced, for instance to answer without a dialog.
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), question) == QMessageBox::Yes;
    };
}

void TRawTextView::LoadFile(const QString& fileName)
{
    fileName_ = fileName;
    QFile file(fileName);
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = platform::codepages::fromOem(file.readAll());
    // Runs even when the file did not open, so the previous log's text cannot stay on screen under
    // the new file name.
    editor_->setPlainText(text);
}

QString TRawTextView::Text() const
{
    return editor_->toPlainText();
}

bool TRawTextView::CanPrint() const
{
    return !editor_->document()->isEmpty();
}

void TRawTextView::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        editor_->print(&printer);
}

// Searches forward from the cursor, then once more from the top. With a single match already
// selected, the first search fails and the second selects the same match again, so the result is
// still true. When both fail, the cursor is left at the start of the text.
bool TRawTextView::Find(const QString& text)
{
    lastSearch_ = text;
    if (editor_->find(text))
        return true;
    // From the top once more before giving up.
    QTextCursor cursor = editor_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    editor_->setTextCursor(cursor);
    return editor_->find(text);
}

bool TRawTextView::FindNext()
{
    return !lastSearch_.isEmpty() && Find(lastSearch_);
}

// An unset callback counts as consent. The question comes first, so BeforeClear does not run when
// the user declines. This method itself empties the editor and leaves the file alone.
void TRawTextView::ClearFile()
{
    if (Confirm && !Confirm(QStringLiteral("Do you want to clear log file?")))
        return;
    if (BeforeClear && !BeforeClear())
        return;
    editor_->clear();
}
