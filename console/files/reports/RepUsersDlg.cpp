/*
 * Collects names of User objects through a directory browser, either by letting the user pick them
 * or by selecting without showing the dialog. Execute drives both ways: it binds the browser to
 * the connection, waits for the list where a selection must be made in it, marks the objects and
 * copies the selected names back.
 */
#include "console/files/reports/RepUsersDlg.h"

#include "shell/directory/NDSObjectwin.h"
#include "shell/directory/NWDSView.h"
#include "ui/ComponentState.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QThread>
#include <QVBoxLayout>

TRepUsersDlg::TRepUsersDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), browser_(new TNDSObjectwin(shell, this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("RepUsersDlg"));
    setWindowTitle(QStringLiteral("Include in report..."));
    setSizeGripEnabled(true);
    browser_->setObjectName(QStringLiteral("DSObjects"));
    browser_->SetClassFilter({QStringLiteral("User")});
    browser_->SetMultiSelect(true);
    browser_->SetSelectContainers(false);
    browser_->SetSpecialObjects(true);
    browser_->SetShowStatusLine(true);
    browser_->SetShowDisplayBar(false);
    browser_->SetSplitterPos(140);
    browser_->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addWidget(buttons);
    resize(520, 420);
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetSection(QStringLiteral("Dialogs\\RepUsersDlg"));
    state_->SetActive(true);
}

// Runs only when the dialog is shown, so not in the silent mode; Execute therefore sets the
// display mode itself too.
void TRepUsersDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    browser_->SetMultiContainer(false);
    browser_->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
}

// Handles events for at least 200 ms and at most ReadTimeoutMs. A scan done after 50 ms still
// waits until 200; at the limit it returns without telling the caller.
void TRepUsersDlg::WaitForList()
{
    QElapsedTimer waited;
    waited.start();
    // The first scan may not have begun yet when the binding returns.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    } while ((browser_->ObjectsView()->IsScanning() || waited.elapsed() < 200) && waited.elapsed() < ReadTimeoutMs);
}

bool TRepUsersDlg::Execute(ConnRef ref, QStringList& users, int mode, bool selectAll)
{
    browser_->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
    if (browser_->GetConnRef() != ref)
        browser_->SetConnRef(ref);
    // Selecting needs a filled list. Only an interactive call with nothing to mark skips the wait.
    if (!users.isEmpty() || selectAll || mode != 1)
        WaitForList();
    if (!users.isEmpty()) {
        QList<std::pair<QString, int>> chosen;
        for (const QString& u : users)
            chosen.append({u, 0});
        browser_->SetSelectedObjects(chosen);
    }
    if (selectAll)
        browser_->SelectAllObjects();
    // Modes other than 1 count as accepted at once. users is replaced only on acceptance and may
    // come back empty with a true result.
    const bool ok = mode == 1 ? exec() == QDialog::Accepted : true;
    if (ok) {
        users.clear();
        for (const auto& [name, kind] : browser_->GetSelectedObjects())
            users << name;
    }
    return ok;
}
