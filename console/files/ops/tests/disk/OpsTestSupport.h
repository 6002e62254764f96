#pragma once
// Shared by the operation windows' tests: a watcher of the modal windows
// that come up, and where screenshots go.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace opstest {

// Calls look on every modal window that comes up, until it returns true.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<bool(QWidget*)> look) : look_(std::move(look))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != seen_) {
                seen_ = modal;
                if (look_(modal))
                    timer_.stop();
            }
        });
        timer_.start();
    }

private:
    std::function<bool(QWidget*)> look_;
    QTimer timer_;
    QWidget* seen_ = nullptr;
};

inline QString screenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(KAL_BUILD_DIR "/screenshots"));
    return QStringLiteral(KAL_BUILD_DIR "/screenshots/") + name;
}

} // namespace opstest
