// Main of every test program: a Qt application object (a widget one for
// interface tests, under the offscreen platform) and a private home, so that
// no test reads or writes the user's own settings and data.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#ifdef KAL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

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
    return RUN_ALL_TESTS();
}
