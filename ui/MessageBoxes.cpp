/*
 * Shows messages and questions as Qt message boxes and registers the functions for it with the
 * foundation code. ShowUiMessageBox and the registered message handler share showBox, which brings
 * the box to the main thread, or writes to stderr when there is no QApplication.
 * InstallUiMessageBoxes also registers the question about a thread that does not stop and the
 * removal of all windows.
 */
#include "ui/MessageBoxes.h"

#include "foundation/FatalError.h"
#include "foundation/RestartableThread.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>

namespace {

QString displayText(QString text)
{
    // The pairs go first; otherwise each CR LF would turn into two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::Icon iconOf(MessageBoxKind kind)
{
    switch (kind) {
    case MessageBoxKind::Warning: return QMessageBox::Warning;
    case MessageBoxKind::Information: return QMessageBox::Information;
    // Also catches numbers that ShowUiMessageBox casts to a kind that does not exist.
    default: return QMessageBox::Critical;
    }
}

void showOnMainThread(const QString& text, const QString& caption, MessageBoxKind kind)
{
    QMessageBox box(iconOf(kind), caption, displayText(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("SuiteMessageBox"));
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

void showBox(const QString& text, const QString& caption, MessageBoxKind kind)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(displayText(text)));
        return;
    }
    // Widgets may be used on the main thread only. The lambda holds references to this call's
    // arguments, so it relies on ExSynchronize returning after the box is closed.
    if (QThread::currentThread() == app->thread())
        showOnMainThread(text, caption, kind);
    else
        ExSynchronize([&] { showOnMainThread(text, caption, kind); }); // the worker waits for the answer
}

// Asked when the main thread has waited a minute for a thread to stop.
WaitQuestionAnswer askWhetherToWaitForThread(const QString& text)
{
    // Where no box can be shown, the answer is to go on waiting, so nothing is aborted without the
    // user's choice.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return WaitQuestionAnswer::Wait;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), displayText(text));
    QPushButton* wait = box.addButton(QCoreApplication::translate("MessageBoxes", "Wait"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Abort);
    box.setDefaultButton(wait);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    // Enter means Wait, the default button; any other way out of the box counts as Abort.
    return box.clickedButton() == wait ? WaitQuestionAnswer::Wait : WaitQuestionAnswer::Abort;
}

void destroyAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        widget->setToolTip(QString());
        widget->hide();
        // Deletion is left to the event loop: the list can hold dialogs owned by other windows in
        // it, and deleting an owner at once would leave their pointers dangling later in the loop.
        widget->deleteLater();
    }
}

} // namespace

void ShowUiMessageBox(const QString& text, const QString& caption, int kind)
{
    showBox(text, caption, MessageBoxKind(kind));
}

void InstallUiMessageBoxes()
{
    SetMessageBoxHandler(showBox);
    SetDestroyFormsHandler(destroyAllWindows);
    TRestartableThread::SetWaitQuestion(askWhetherToWaitForThread);
}
