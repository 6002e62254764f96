// An interactive run reaching a server the workstation is not logged in
// to: the login dialog asks on the main thread while the run's thread
// waits, as kltsk installs it, against the real simulator.
#include "shell/directory/NWLoginDialogService.h"
#include "netware/LoginManager.h"
#include "netware/Connections.h"
#include "netware/ServerConnect.h"
#include "taskexec/TaskConnections.h"
#include "testsupport/SimEnvironment.h"
#include "ui/NWPassDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

[[maybe_unused]] auto* simulator = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

struct Attempt {
    bool connected = false;
    int asked = 0;
    QString tree;
    QStringList refused;
};

// Connect on a thread of its own; every login dialog that shows meanwhile
// goes to answer.
Attempt ConnectAnswering(const QString& server, const std::function<void(TNWPassDlg&)>& answer)
{
    Attempt attempt;
    std::atomic<bool> done{false};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // A login that fails its check asks whether to keep it: no.
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                attempt.refused << box->text();
                box->reject();
                continue;
            }
            auto* dialog = qobject_cast<TNWPassDlg*>(window);
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
                continue;
            dialog->setProperty("answered", true);
            ++attempt.asked;
            attempt.tree = dialog->edTree->currentText();
            // Answered after this tick, so that a question the answer
            // raises is seen by the next one.
            QTimer::singleShot(0, dialog, [dialog, &answer] { answer(*dialog); });
        }
    });
    poll.start(20);
    QString error;
    std::thread worker([&] {
        attempt.connected = TNWTaskConnections().Connect(server, error);
        done = true;
    });
    for (int waited = 0; !done && waited < 60000; waited += 20)
        QTest::qWait(20);
    worker.join();
    return attempt;
}

TEST(InteractiveLogin, AServerWantingALoginAsksThroughTheLoginDialog)
{
    InstallNWLoginDialog(std::make_shared<TNWLoginManager>());
    ASSERT_EQ(FindConnRefByServer("APPS", true), 0u);

    const Attempt cancelled = ConnectAnswering("APPS", [](TNWPassDlg& dialog) { dialog.CancelBtn->click(); });
    EXPECT_EQ(cancelled.asked, 1);
    EXPECT_FALSE(cancelled.connected);
    EXPECT_EQ(FindConnRefByServer("APPS", true), 0u);

    const Attempt confirmed = ConnectAnswering("APPS", [](TNWPassDlg& dialog) {
        dialog.edName->setText("admin.corp");
        dialog.edPassword->selectAll();
        QTest::keyClicks(dialog.edPassword, "Kalmora-Admin1");
        dialog.OKBtn->click();
    });
    EXPECT_EQ(confirmed.refused, QStringList()) << confirmed.refused.join("\n").toStdString();
    EXPECT_EQ(confirmed.asked, 1);
    EXPECT_EQ(confirmed.tree, "CORP_TREE");
    EXPECT_TRUE(confirmed.connected);
    EXPECT_NE(FindConnRefByServer("APPS", true), 0u);

    SetNWLoginService(nullptr);
}

} // namespace
