#pragma once
// Answers the modal widgets a test's call opens: while it lives, every
// modal widget that shows up goes to the handler (polled every 10 ms),
// which closes it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> handler) : handler_(std::move(handler))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !busy_) {
                busy_ = true;
                handler_(modal);
                busy_ = false;
            }
        });
        timer_.start(10);
    }

private:
    std::function<void(QWidget*)> handler_;
    QTimer timer_;
    bool busy_ = false;
};
