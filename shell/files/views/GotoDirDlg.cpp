/*
 * Asks for a folder path and returns it from a modal run. Execute keeps the start path and clears
 * the last result, OkClicked takes the typed path and puts the start path into the history, and
 * done() stores the box's state as the dialog closes. The caller sets up the path box through
 * EdPath() before calling Execute.
 */
#include "shell/files/views/GotoDirDlg.h"

#include "shell/files/views/NWPathComboBox.h"
#include "ui/ComponentState.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int HistoryLength = 10;
constexpr int HelpContext = 62358;
} // namespace

TGotoDirDlg::TGotoDirDlg(QWidget* parent)
    : QDialog(parent), edPath_(new TNWPathComboBox(this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("GotoDirDlg"));
    setWindowTitle(tr("Change directory to..."));
    setProperty("helpContext", HelpContext);
    edPath_->setObjectName(QStringLiteral("EdPath"));
    edPath_->SetHistoryLen(HistoryLength);
    edPath_->SetIgnoreUNCPaths(false);
    edPath_->setMaxVisibleItems(10);
    // Typed paths must not enter the list by themselves, since the history is meant to hold start
    // paths.
    edPath_->setInsertPolicy(QComboBox::NoInsert);
    edPath_->setMinimumWidth(320);

    auto* label = new QLabel(tr("New path:"), this);
    label->setBuddy(edPath_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok_, &QPushButton::clicked, this, &TGotoDirDlg::OkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edPath_);
    layout->addWidget(buttons);
    setSizeGripEnabled(false);

    state_->SetSection(QStringLiteral("Disk Manager\\Change Directory"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("EdPath.Text"), QStringLiteral("EdPath.Items")});
    // Runs after the box is set up and the section, storage and property names are known.
    state_->RestoreState();
}

TGotoDirDlg::~TGotoDirDlg() = default;

QString TGotoDirDlg::Execute(const QString& startPath)
{
    startPath_ = startPath;
    // The dialog can be run again, so an earlier answer is dropped first.
    result_.clear();
    // An empty string stands for Cancel, but also for OK with an empty box.
    return exec() == QDialog::Accepted ? result_ : QString();
}

void TGotoDirDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edPath_->setFocus();
}

void TGotoDirDlg::done(int result)
{
    state_->SaveState();
    QDialog::done(result);
}

void TGotoDirDlg::OkClicked()
{
    // Has to be read before the box's text is replaced. Starting at SYS:A and typing SYS:B, the
    // result is SYS:B while SYS:A goes to the history.
    result_ = edPath_->currentText();
    // The history collects where the user came from, so "back" is a pick away.
    edPath_->setEditText(startPath_);
    edPath_->AddToHistory();
    // Comes last, because done() saves the box and so must find the new history in it.
    accept();
}
