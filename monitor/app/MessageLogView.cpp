/*
 * Fills a read-only dialog with a snapshot of the global message log and finds its newest serious
 * entry for a caller that needs one line. Both paths take the log's read lock while they walk the
 * entries and hand out copied text, so nothing shown depends on the log afterwards.
 */
#include "monitor/app/MessageLogView.h"

#include "foundation/MessageLog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMessageLogView::TMessageLogView(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Message Log"));
    resize(720, 420);
    auto* layout = new QVBoxLayout(this);
    file_ = new QLabel(this);
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file_);
    lines_ = new QPlainTextEdit(this);
    lines_->setReadOnly(true);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(lines_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* refresh = buttons->addButton(tr("Refresh"), QDialogButtonBox::ActionRole);
    connect(refresh, &QPushButton::clicked, this, &TMessageLogView::Refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Must come last, as it writes into the label and the text box created above.
    Refresh();
}

void TMessageLogView::Refresh()
{
    QStringList text;
    QString fileName;
    if (const auto log = GlobalMessageLog()) {
        {
            // The lock covers just the copying of the lines; it is released before the widgets are
            // filled.
            TStorageReadLock hold(*log);
            for (int i = 0; i < log->Count(); ++i)
                if (const TMessageItem* item = log->Message(i))
                    text << item->Line();
        }
        fileName = log->LogToFile() ? log->FileName() : QString();
    }
    file_->setText(fileName.isEmpty() ? tr("The log is not written to a file.")
                                      : tr("The whole log: %1").arg(QDir::toNativeSeparators(fileName)));
    lines_->setPlainText(text.join(QLatin1Char('\n')));
    // The newest entries are at the bottom, so the view scrolls there.
    lines_->moveCursor(QTextCursor::End);
}

QString TMessageLogView::Text() const { return lines_->toPlainText(); }

QString NewestMessageLogProblem()
{
    const auto log = GlobalMessageLog();
    if (!log)
        return {};
    TStorageReadLock hold(*log);
    // Runs from the newest entry backwards; an empty log starts at -1 and skips the loop.
    for (int i = log->Count() - 1; i >= 0; --i) {
        const TMessageItem* item = log->Message(i);
        // Lower level values are more severe, so this accepts Error and worse.
        if (item && item->Level() <= tmsError)
            return item->Source() + QStringLiteral(": ") + item->Msg();
    }
    return {};
}
