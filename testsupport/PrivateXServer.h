#pragma once
// A private X server (Xvfb) for end-to-end tests that want pictures of the
// real programs' windows: it takes a free display (-displayfd), the
// programs run on it with the xcb platform, and the test looks at their
// windows from outside, as a user's tools do (xwininfo for the windows,
// kal_screen_picture for a picture).
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testsupport {

class PrivateXServer {
public:
    struct Window {
        QString id; // "0x1e00007"
        QString name;
    };

    ~PrivateXServer() { Stop(); }

    bool Start()
    {
        // -displayfd 1: the display's number comes on standard output once
        // the server accepts clients.
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000))
            return false;
        QByteArray number;
        while (!number.contains('\n') && server_.state() == QProcess::Running && server_.waitForReadyRead(30000))
            number += server_.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }
    void Stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(10000))
            server_.kill();
        server_.waitForFinished(5000);
    }
    QString Display() const { return display_; }

    // The environment of a program shown on this server.
    QProcessEnvironment Environment(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const
    {
        environment.insert(QStringLiteral("DISPLAY"), display_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // The named windows on the screen (xwininfo -root -tree).
    QList<Window> Windows() const
    {
        QProcess info;
        info.setProcessEnvironment(Environment());
        info.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
        QList<Window> windows;
        if (!info.waitForFinished(20000))
            return windows;
        static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": \\(.*\\)\\s+(\\d+)x(\\d+)"),
                                             QRegularExpression::MultilineOption);
        const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            // Qt's own helper windows are 1x1 or smaller.
            if (match.captured(3).toInt() > 1 && match.captured(4).toInt() > 1)
                windows.append({match.captured(1), match.captured(2)});
        }
        return windows;
    }
    // The first window whose name contains the text; empty when none.
    QString FindWindow(const QString& text) const
    {
        for (const Window& window : Windows())
            if (window.name.contains(text, Qt::CaseInsensitive))
                return window.id;
        return {};
    }

    // A picture of the screen, or of one window, saved by the helper.
    bool Picture(const QString& helper, const QString& file, const QString& windowId = QString()) const
    {
        QProcess picture;
        picture.setProcessEnvironment(Environment());
        QStringList arguments{file};
        if (!windowId.isEmpty())
            arguments << windowId;
        picture.start(helper, arguments);
        return picture.waitForFinished(30000) && picture.exitStatus() == QProcess::NormalExit &&
               picture.exitCode() == 0;
    }

private:
    QProcess server_;
    QString display_;
};

} // namespace testsupport
