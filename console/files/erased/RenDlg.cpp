/*
 * Builds the whole rename dialog in its constructor: a warning icon and text beside the name
 * field, with the three buttons underneath. Each button closes the dialog with a different result
 * code. The caller fills the field before exec() and reads it afterwards, whichever button was
 * pressed.
 */
#include "console/files/erased/RenDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TRenDlg::TRenDlg(QWidget* parent) : QDialog(parent), fileNameEdit_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("SALVAGE - Restoring deleted files"));
    fileNameEdit_->setObjectName(QStringLiteral("FileNameEdit"));
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("File already exists.\r\nSelect another file name.").replace(
                                QStringLiteral("\r\n"), QStringLiteral("\n")),
                            this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    // ActionRole makes the button box emit neither accepted() nor rejected(), so Skip needs a
    // handler of its own to close the dialog.
    QPushButton* skip = buttons->addButton(QStringLiteral("Skip"), QDialogButtonBox::ActionRole);
    skip->setObjectName(QStringLiteral("SkipBtn"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // done(2) lets exec() return a value apart from Rejected (0) and Accepted (1), so the caller
    // can tell Skip from Cancel.
    connect(skip, &QPushButton::clicked, this, [this] { done(Skip); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(text);
    right->addWidget(fileNameEdit_);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    fileNameEdit_->setFocus();
}
