// Main of every test program: a Qt application object (a widget one for
// interface tests, under the offscreen platform) and a private home, so that
// no test reads or writes the user's own settings and data. A monitor that
// the tests' programs started in that home and left running is ended before
// the home goes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#ifdef KAL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// The pid in the home's monitor lock while a monitor holds it, else 0.
pid_t HomeMonitor(const QString& home)
{
    const QByteArray path = QFile::encodeName(home + QStringLiteral("/run/klmon.lck"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    pid_t pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK) {
        char text[32] = {};
        if (::pread(fd, text, sizeof text - 1, 0) > 0)
            pid = pid_t(QByteArray(text).trimmed().toInt());
    }
    ::close(fd);
    return pid;
}

void EndLeftMonitor(const QString& home)
{
    const pid_t pid = HomeMonitor(home);
    if (pid <= 0)
        return;
    std::fprintf(stderr, "The tests left their home's klmon running (pid %d): ended.\n", int(pid));
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 150 && HomeMonitor(home) == pid; ++i)
        ::usleep(100000);
    if (HomeMonitor(home) == pid)
        ::kill(pid, SIGKILL);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kalmora-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(home.path());
    qputenv("KALMORA_HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/xdg-config");
    qputenv("XDG_DATA_HOME", root + "/xdg-data");
    QDir().mkpath(home.path() + QStringLiteral("/xdg-runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/xdg-runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", root + "/xdg-runtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    EndLeftMonitor(home.path());
    return status;
}
