/*
 * Edits a block of text that callers pass in and take back as a list of lines. SetLines joins them
 * with line feeds, and Lines splits the editor's text again.
 */
#include "tasks/forms/AppPrepDlg.h"

#include "tasks/TaskStream.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TAppPrepDlg::TAppPrepDlg(QWidget* parent) : QDialog(parent), text_(new QPlainTextEdit(this))
{
    setWindowTitle(tr("Append/Prepend"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Text:"), this));
    layout->addWidget(text_, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QStringList TAppPrepDlg::Lines() const
{
    // toPlainText separates lines with '\n', the same character SetLines puts between them.
    return SplitTaskLines(text_->toPlainText());
}

void TAppPrepDlg::SetLines(const QStringList& lines)
{
    text_->setPlainText(lines.join(QLatin1Char('\n')));
}
