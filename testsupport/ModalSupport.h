#pragma once
// For widget tests that open a modal window: act runs on the window once it
// is the active modal one, inside the test's own exec() or blocking call.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

template <typename Window>
void whenModal(std::function<void(Window&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*window);
        }
    });
    timer->start();
}

} // namespace testsupport
