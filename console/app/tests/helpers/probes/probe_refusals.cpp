/*
 * Types unusable input into three places of the console and says how each one stands afterwards.
 * The steps form a chain: WalkRefusals connects, SendMessages works on the send dialog,
 * TypeLongServerName on the server combo and LoadMissingModule on the load dialog, and Finish ends
 * it. For a modal dialog the wait that answers it is set up first and the dialog is opened from a
 * zero timer, because the call that opens it blocks until it is closed. Each step starts the next
 * from its own callback, so they do not overlap.
 */
#include "console/app/tests/helpers/probes/probe_refusals.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/KLMainForm.h"
#include "console/app/tests/helpers/probes/probe_roads.h"
#include "console/pages/nlm/NlmLoadDlg.h"
#include "shell/KLConnection.h"
#include "shell/SendMsgDlg.h"
#include "shell/selection/ServerComboBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using probe::Say;

// Polls until ready() holds, or says what it waited for in vain, then
// goes on with next.
void When(QObject* owner, const std::function<bool()>& ready, int timeoutMs, const QString& what,
          const std::function<void()>& next)
{
    // Only adds the "Refusals" prefix, which tells this walk's lines from those of the others.
    probe::When(owner, ready, timeoutMs, QStringLiteral("Refusals"), what, next);
}

// Null when no modal window is up or when the one in front is of another class, for example a
// message box over the dialog.
template <typename Dialog>
Dialog* ModalOf()
{
    return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

void Finish()
{
    Say(QStringLiteral("Refusals done"));
}

void LoadMissingModule(QPointer<TKLMainForm> window)
{
    When(
        window, [] { return ModalOf<TNLMLoadDlg>() != nullptr; }, 30000, QStringLiteral("load dialog"), [window] {
            // Asked again because this callback also runs after a timeout, when there is no dialog
            // to fill in.
            if (TNLMLoadDlg* dialog = ModalOf<TNLMLoadDlg>()) {
                dialog->NlmName()->setEditText(QStringLiteral("NOSUCH.NLM"));
                dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
            }
            // Waits until no modal window at all is left, not just the load dialog: a box raised
            // by the OK press holds the end back until it is closed too.
            When(
                window, [] { return QApplication::activeModalWidget() == nullptr; }, 30000,
                QStringLiteral("load dialog closed"), [] { Finish(); });
        });
    // The dialog runs modally; the steps above answer it.
    QTimer::singleShot(0, window, [window] {
        // The window may have gone between the posting of this call and its turn.
        if (window)
            window->ShowLoadDialog(false, QString());
    });
}

void TypeLongServerName(QPointer<TKLMainForm> window)
{
    // 300 characters, put into the edit field as typed text; ConnectToChange then acts on it as on
    // a name entered by a user.
    window->ServerCombo()->setEditText(QString(300, QLatin1Char('S')));
    window->ConnectToChange();
    // Two seconds are left for the attempt before the result is read. The line sets the server the
    // window is connected to against the text left in the combo; without a connection the first
    // part is empty.
    QTimer::singleShot(2000, window, [window] {
        if (!window)
            return;
        Say(QStringLiteral("Refusals server: current %1 combo %2")
                .arg(window->Connection() ? window->Connection()->GetServerName() : QString(),
                     window->ServerCombo()->currentText()));
        LoadMissingModule(window);
    });
}

void SendMessages(QPointer<TKLMainForm> window, const QString& user)
{
    // The dialog alone is not enough: the search below needs at least one entry in the list of
    // recipients.
    When(
        window, [] { return ModalOf<TSendMsgDlg>() && ModalOf<TSendMsgDlg>()->Connected()->topLevelItemCount() > 0; },
        30000, QStringLiteral("send dialog"), [window, user] {
            if (TSendMsgDlg* dialog = ModalOf<TSendMsgDlg>()) {
                dialog->SearchField()->setText(user);
                dialog->Find();
                // The long text comes first, so that the short one is sent from the same dialog if
                // that one is still open after the first press.
                for (const QString& text : {QString(400, QLatin1Char('r')), QStringLiteral("Refusal road: sent")}) {
                    dialog->MsgText()->setEditText(text);
                    // The press may close or delete the dialog. The guarded pointer tells this
                    // afterwards, and the loop stops then instead of writing into a dialog that is
                    // gone.
                    const QPointer<TSendMsgDlg> alive(dialog);
                    dialog->SendButton()->click();
                    Say(QStringLiteral("Refusals send dialog: open %1").arg(alive && alive->isVisible() ? 1 : 0));
                    if (!alive || !alive->isVisible())
                        break;
                }
            }
            // The long server name is typed only once every modal window is closed, as the main
            // window takes no user input before that.
            When(
                window, [] { return QApplication::activeModalWidget() == nullptr; }, 30000,
                QStringLiteral("send dialog closed"), [window] {
                    if (window)
                        TypeLongServerName(window);
                });
        });
    QTimer::singleShot(0, window, [window] {
        if (window)
            window->FindAction(QStringLiteral("mm_SendMessageTo"))->trigger();
    });
}

} // namespace

void WalkRefusals(TKLMainForm& window, const QString& server)
{
    QPointer<TKLMainForm> target(&window);
    // Both settings are read once here and carried along by value through the callbacks.
    const QString tree = qEnvironmentVariable("KLTOOLS_PROBE_ROADS_TREE");
    const QString user = qEnvironmentVariable("KLTOOLS_PROBE_REFUSALS_USER");
    QTimer::singleShot(500, &window, [target, server, tree, user] {
        if (!target)
            return;
        target->ConnectToServer(server, tree);
        When(
            target, [target, server] { return target && RoadsServerReady(*target, server); }, 90000,
            QStringLiteral("server ") + server, [target, server, user] {
                if (!target)
                    return;
                Say(QStringLiteral("Refusals server ready: ") + server);
                SendMessages(target, user);
            });
    });
}
