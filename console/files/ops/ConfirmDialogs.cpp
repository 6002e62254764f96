/*
 * Builds the modal question boxes of copies and deletions and turns the button pressed into a
 * result code. The base class creates its buttons once; Ask then shows, hides and ranks them
 * through the subclass's ButtonShown and DefaultButton, runs the modal loop and hands the "Apply
 * to all" state back through the caller's variable. One box can be asked repeatedly, because
 * texts, tick and buttons are set afresh on each call.
 */
#include "console/files/ops/ConfirmDialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TConfirmBox::TConfirmBox(QWidget* parent, const QString& objectName, const QList<QPair<int, QString>>& buttons)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), message_(new QLabel(this)),
      path_(new QLabel(this)), applyToAll_(new QCheckBox(QStringLiteral("Apply to all"), this))
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Confirm"));
    path_->setWordWrap(true);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyToAll_->setToolTip(QStringLiteral("Perform the same action on another files of this type"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(path_);
    layout->addWidget(applyToAll_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const auto& [result, caption] : buttons) {
        auto* button = new QPushButton(caption, this);
        // A lambda cannot capture a structured binding before C++20, so the code is copied into a
        // plain variable. The codes start at 10 and so stay clear of QDialog's Rejected (0) and
        // Accepted (1).
        const int code = result;
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        row->addWidget(button);
        buttons_.append({result, button});
    }
    layout->addLayout(row);
    setMinimumWidth(420);
}

QPushButton* TConfirmBox::Button(int result) const
{
    for (const auto& [code, button] : buttons_)
        if (code == result)
            return button;
    return nullptr;
}

int TConfirmBox::Ask(const QString& message, const QString& path, bool& applyToAll, bool retryMode)
{
    // The suite writes "\r" for a line break.
    message_->setText(QString(message).replace(u'\r', u'\n'));
    path_->setText(path);
    applyToAll_->setChecked(applyToAll);
    // This waits until Ask because the subclass's overrides cannot be reached from the base
    // constructor.
    for (const auto& [code, button] : buttons_) {
        button->setVisible(ButtonShown(code, retryMode));
        button->setDefault(code == DefaultButton(retryMode));
    }
    // Esc runs the overridden reject(), which ends this loop with EscapeResult(): Abort by
    // default, Ignore in TConfirmActionDlg.
    int result = exec();
    applyToAll = applyToAll_->isChecked();
    // Closing the window (or Esc) is the end of the operation.
    if (result == QDialog::Rejected || result == QDialog::Accepted)
        result = Abort;
    return result;
}

TConfirmCopyActionDlg::TConfirmCopyActionDlg(QWidget* parent)
    : TConfirmBox(parent, QStringLiteral("ConfirmCopyActionDlg"),
                  {{Yes, QStringLiteral("&Yes")}, {No, QStringLiteral("&No")}, {Retry, QStringLiteral("&Retry")},
                   {Abort, QStringLiteral("&Abort")}})
{
}

bool TConfirmCopyActionDlg::ButtonShown(int result, bool retryMode) const
{
    // Yes, No and Abort show in both modes; retry mode only adds Retry.
    return result == Retry ? retryMode : true;
}

TConfirmActionDlg::TConfirmActionDlg(QWidget* parent)
    : TConfirmBox(parent, QStringLiteral("ConfirmActionDlg"),
                  {{Delete, QStringLiteral("&Delete")}, {Retry, QStringLiteral("&Retry")},
                   {Ignore, QStringLiteral("&Ignore")}, {Abort, QStringLiteral("&Abort")}})
{
}

bool TConfirmActionDlg::ButtonShown(int result, bool retryMode) const
{
    // Delete and Retry take each other's place, while Ignore and Abort show in both modes.
    if (result == Delete)
        return !retryMode;
    if (result == Retry)
        return retryMode;
    return true;
}
