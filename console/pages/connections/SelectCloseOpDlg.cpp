/*
 * Asks how a locked file is to be freed and hands the answer back as a plain value. The
 * constructor builds all widgets as children of the dialog, so Qt deletes them with it, and wires
 * OK and Cancel to accept and reject. Choice only reads the buttons; how the dialog ended has to
 * be passed in by the caller.
 */
#include "console/pages/connections/SelectCloseOpDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSelectClosingFileOperationDlg::TSelectClosingFileOperationDlg(const QString& question, bool forConnection,
                                                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectClosingFileOperationDlg"));
    setWindowTitle(QStringLiteral("Unlock Open Files"));
    question_ = new QLabel(question, this);
    question_->setObjectName(QStringLiteral("lbQuestion"));
    // Plain text shows the question literally; QLabel's default guesses the format and would
    // render text that looks like HTML.
    question_->setTextFormat(Qt::PlainText);
    question_->setMaximumWidth(480);
    question_->setWordWrap(true);
    clearConns_ = new QRadioButton(forConnection ? QStringLiteral("Clear connection locking the file")
                                                 : QStringLiteral("Clear all connections locking the file"),
                                   this);
    clearConns_->setObjectName(QStringLiteral("rbClearConns"));
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // there is no state without an answer.
    clearConns_->setChecked(true);
    closeFile_ = new QRadioButton(forConnection ? QStringLiteral("Force system to close the file for connection")
                                                : QStringLiteral("Force system to close the file for all connections"),
                                  this);
    closeFile_->setObjectName(QStringLiteral("rbCloseFile"));
    default_ = new QCheckBox(QStringLiteral("Don't show this window again"), this);
    default_->setObjectName(QStringLiteral("cbxDefault"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question_);
    layout->addWidget(clearConns_);
    layout->addWidget(closeFile_);
    layout->addWidget(default_);
    layout->addWidget(buttons);
}

TCloseOperationChoice TSelectClosingFileOperationDlg::Choice(bool accepted) const
{
    // clearing false means closeFile_ is checked. The last two values are filled in after Cancel
    // as well, so ok decides whether they count.
    return {accepted, clearConns_->isChecked(), default_->isChecked()};
}
