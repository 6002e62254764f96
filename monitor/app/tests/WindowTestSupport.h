#pragma once
// Driving klmon's dialogs as a user does: act once a modal window is up,
// answer message boxes, keep screenshots beside the build.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace klmonwin {

// Runs action on the event loop once condition holds.
inline void When(std::function<bool()> condition, std::function<void()> action, int timeoutMs = 8000)
{
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, condition, action] {
        const bool ready = condition();
        if (!ready && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (ready)
            action();
        else
            ADD_FAILURE() << "the awaited window never came";
    });
    timer->start(10);
}

template <class W>
void WhenModal(std::function<void(W*)> action)
{
    When([] { return qobject_cast<W*>(QApplication::activeModalWidget()) != nullptr; },
         [action] { action(qobject_cast<W*>(QApplication::activeModalWidget())); });
}

// Answers the next message box with the button; its text goes to text.
inline void AnswerBox(QMessageBox::StandardButton answer, QString* text = nullptr)
{
    WhenModal<QMessageBox>([answer, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        box->button(answer)->click();
    });
}

#ifdef KAL_SCREENSHOT_DIR
inline void Shot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
#endif

} // namespace klmonwin
