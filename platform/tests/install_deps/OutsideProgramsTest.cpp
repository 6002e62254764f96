// The programs of the system that the suite starts: each is in the
// README's table of outside programs, its package is in the package list
// of scripts/install-deps, and it is found on the search path.
#include "testsupport/FastWallClock.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

struct OutsideProgram {
    const char* program;
    const char* package;
};

// What the code starts (grep for startDetached, QProcess and posix_spawn):
// keep in step with the README's "Outside programs".
const OutsideProgram Programs[] = {
    {"xdg-open", "xdg-utils"},          // Vistrel, portal pages, local copies, ExecFile
    {"x-terminal-emulator", "xterm"},   // SSH terminal of the console and klmon
    {"ssh", "openssh-client"},          // run by the terminal
    {"systemctl", "systemd"},           // the scheduler's user timers
    {"loginctl", "systemd"},            // the scheduler's idle check
    {"gio", "libglib2.0-bin"},          // desktop shortcuts marked trusted
    {"sh", "dash"},                     // Vistrel is a shell script
};

QString ReadSource(const QString& relative)
{
    QFile file(QStringLiteral(KAL_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The words of the script's packages=( ... ) list, comments left out.
QStringList InstalledPackages()
{
    const QString script = ReadSource(QStringLiteral("scripts/install-deps"));
    const int start = script.indexOf(QStringLiteral("packages=("));
    // The list ends at a line of its own; comments may hold brackets.
    const int end = script.indexOf(QStringLiteral("\n)"), start);
    if (start < 0 || end < 0)
        return {};
    QStringList words;
    for (QString line : script.mid(start + 10, end - start - 10).split(QLatin1Char('\n'))) {
        line = line.section(QLatin1Char('#'), 0, 0);
        words << line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return words;
}

// Program -> package rows of the README's table.
std::map<QString, QString> ReadmeTable()
{
    const QString readme = ReadSource(QStringLiteral("README.md"));
    const int start = readme.indexOf(QStringLiteral("## Outside programs"));
    const int end = readme.indexOf(QStringLiteral("\n## "), start + 1);
    std::map<QString, QString> rows;
    if (start < 0)
        return rows;
    static const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\| ([^| ]+) \\|"),
                                        QRegularExpression::MultilineOption);
    auto it = row.globalMatch(readme.mid(start, end < 0 ? -1 : end - start));
    while (it.hasNext()) {
        const auto match = it.next();
        rows[match.captured(1)] = match.captured(2);
    }
    return rows;
}

TEST(OutsidePrograms, EachIsListedInstalledByTheScriptAndOnThePath)
{
    const QStringList packages = InstalledPackages();
    ASSERT_GT(packages.size(), 10) << "the package list of scripts/install-deps was not read";
    const std::map<QString, QString> readme = ReadmeTable();
    std::map<QString, QString> table;
    for (const OutsideProgram& p : Programs) {
        table[p.program] = p.package;
        EXPECT_TRUE(packages.contains(p.package)) << p.package << " (for " << p.program << ") is not installed by scripts/install-deps";
        EXPECT_FALSE(QStandardPaths::findExecutable(p.program).isEmpty()) << p.program << " is not on the search path";
    }
    EXPECT_EQ(readme, table) << "the README's \"Outside programs\" and this table differ";
}

// The library the end-to-end tests preload into klmon for its fast wall
// clock is no program on the path: its package is installed by the script
// and the library is where the tests look for it.
TEST(OutsidePrograms, TheTestsFastClockLibraryIsInstalledByTheScript)
{
    EXPECT_TRUE(InstalledPackages().contains(QStringLiteral("faketime")));
    EXPECT_TRUE(QFile::exists(testsupport::FakeTimeLibrary())) << testsupport::FakeTimeLibrary().toStdString();
}

// The test reads real lists: a package of a program missing from them is noticed.
TEST(OutsidePrograms, TheScriptsListIsReadWordByWord)
{
    const QStringList packages = InstalledPackages();
    for (const char* expected : {"build-essential", "qt6-base-dev", "x11-utils", "desktop-file-utils", "libglib2.0-bin"})
        EXPECT_TRUE(packages.contains(expected)) << expected;
    EXPECT_FALSE(packages.contains("outside")) << "comments are not packages";
    EXPECT_FALSE(packages.contains("xdg-open")) << "a program is not a package";
}

} // namespace
