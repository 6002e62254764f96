// Desktop entries written by TShortCut, read back by the desktop's own
// tools: gio launches them with the very arguments, desktop-file-validate
// finds nothing to say.
#include "tasks/ShortCut.h"

#include "foundation/scheduler/tests/SchedulerTestSupport.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes shortcuts into a temporary home and examines the resulting files, directly and through
// the desktop's tools where they are installed. SetUp redirects the home and both XDG folders
// before it asks for any place folder, and TearDown puts the variables back, so the order there
// matters. A shortcut is configured first and writes its entry when activated; while it is active,
// a new place moves the entry. Ownership of a file is read from the file itself, which lets the
// tests plant foreign entries under the same name.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Read before the lines below overwrite them, as TearDown restores from these copies.
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedData = qgetenv("XDG_DATA_HOME");
        // The desktop, the applications and the autostart folder of a home of its own.
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
        // PlaceFolder has to run after the variables are set, or it would name folders of the real
        // home. WriteFile relies on these folders, since opening a file does not create its
        // parent.
        for (TPlace place : {plDesktop, plProgramsMenu, plStartUp})
            QDir().mkpath(TShortCut::PlaceFolder(place));
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("XDG_DATA_HOME", savedData);
    }
    // A failed assertion here leaves only this helper; the calling test goes on.
    static void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // An unreadable file gives an empty string, so a check for some content then fails normally.
    static QString Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home;
    QByteArray savedHome, savedConfig, savedData;
};

// Two layers of escaping are at work. Inside quotes a reserved character gets a backslash, then
// each backslash is doubled for the entry's string value: a\b becomes a\\b and then a\\\\b. A
// percent sign is doubled because it starts a field code, but does not call for quotes by itself,
// so 100% becomes 100%% and only the blank in "100% sure" brings the quotes.
TEST(DesktopExec, QuotesWhatTheDesktopEntryRulesReserve)
{
    const struct {
        QString argument;
        QString written;
    } cases[] = {
        {"FS1", "FS1"},
        {"", R"("")"},
        {"Nightly purge", R"("Nightly purge")"},
        {R"(say "hi")", R"("say \\"hi\\"")"},
        {"100%", "100%%"},
        {"100% sure", R"("100%% sure")"},
        {"$HOME", R"("\\$HOME")"},
        {R"(a\b)", R"("a\\\\b")"},
        {"it's", R"("it's")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteDesktopExecArgument(c.argument), c.written) << c.argument.toStdString();
    // An Exec value is a single line, so a line break is refused with an exception.
    EXPECT_THROW(QuoteDesktopExecArgument("two\nlines"), std::invalid_argument);
}

TEST_F(Shortcuts, ActivatingWritesTheChosenPlaceAndRemovesOnlyOurOwnEntries)
{
    TShortCut shortcut;
    int changes = 0;
    int syncs = 0;
    shortcut.OnChanged = [&] { ++changes; };
    shortcut.OnSynchronized = [&] { ++syncs; };
    shortcut.SetDescription("Nightly purge");
    shortcut.SetPath("/opt/kalmora/bin/kltsk");
    shortcut.SetArguments({"FS1", "Nightly purge"});
    // One notice for each of the three setters above, though the shortcut is not active yet.
    EXPECT_EQ(changes, 3);
    // Places are flags, and one shortcut can hold several entries at once.
    shortcut.SetPlace(plProgramsMenu | plStartUp);
    shortcut.SetActive(true);
    EXPECT_TRUE(QFile::exists(shortcut.LinkPath(plProgramsMenu)));
    EXPECT_TRUE(QFile::exists(shortcut.LinkPath(plStartUp)));
    EXPECT_FALSE(QFile::exists(shortcut.LinkPath(plDesktop)));
    // The mask leaves out the 0x0700 bits, which describe the current user and depend on who runs
    // the test. What remains, 0x7055, is full access for the owner and read and execute for group
    // and others.
    EXPECT_EQ(QFileInfo(shortcut.LinkPath(plStartUp)).permissions() & 0x7077, QFileDevice::Permissions(0x7055));

    // The user's own entry of that name on the desktop stays.
    WriteFile(shortcut.LinkPath(plDesktop), "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
    shortcut.SetPlace(plDesktop);
    EXPECT_FALSE(QFile::exists(shortcut.LinkPath(plProgramsMenu)));
    EXPECT_FALSE(QFile::exists(shortcut.LinkPath(plStartUp)));
    // A chosen place is written even where a foreign file has the name; ownership decides about
    // removal, as the next planted file shows.
    EXPECT_TRUE(IsOwnShortcut(shortcut.LinkPath(plDesktop))) << "rewritten as ours";
    // Planted at a place that is no longer chosen, so switching off and on again must pass it by.
    WriteFile(shortcut.LinkPath(plProgramsMenu), "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
    shortcut.SetActive(false);
    shortcut.SetActive(true);
    EXPECT_TRUE(QFile::exists(shortcut.LinkPath(plProgramsMenu))) << "the user's own entry";
    EXPECT_FALSE(IsOwnShortcut(shortcut.LinkPath(plProgramsMenu)));
    // The five are the first SetPlace while still inactive, SetActive(true), SetPlace(plDesktop),
    // then off and on.
    EXPECT_EQ(syncs, 5) << "each change of Active or Place, active or not";

    // Start Menu and Programs are one folder: choosing one keeps the file.
    shortcut.SetDescription("Both");
    // The new description gives a file name the planted entry does not use. Programs is not
    // chosen, yet clearing it must not delete the entry written for the Start Menu in the same
    // folder.
    shortcut.SetPlace(plStartMenu);
    EXPECT_TRUE(IsOwnShortcut(shortcut.LinkPath(plStartMenu)));
}

TEST_F(Shortcuts, ActivatingTwiceDoesNothingTheSecondTime)
{
    TShortCut shortcut;
    shortcut.SetDescription("Twice");
    shortcut.SetPlace(plDesktop);
    shortcut.SetActive(true);
    const QString path = shortcut.LinkPath(plDesktop);
    // The file is removed behind the shortcut's back, so any write by the second activation would
    // bring it back.
    ASSERT_TRUE(QFile::remove(path));
    shortcut.SetActive(true);
    EXPECT_FALSE(QFile::exists(path));
    shortcut.SetDescription("Twice"); // unchanged: no rename, nothing written
    // Switching off must cope with the file already being gone; only the change back to active
    // writes it again.
    shortcut.SetActive(false);
    shortcut.SetActive(true);
    EXPECT_TRUE(QFile::exists(path));
    // An empty program and icon: the running program, kept afterwards.
    EXPECT_EQ(shortcut.Path(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(shortcut.IconPath(), shortcut.Path());
    EXPECT_TRUE(Read(path).contains("Icon=" + shortcut.Path() + "\n"));
}

TEST_F(Shortcuts, ExactFolderBelowItsBaseAndItsEmptyFoldersRemoved)
{
    TShortCut shortcut;
    shortcut.SetDescription("Deep");
    shortcut.SetExactFolder("Kalmora/Tasks");
    shortcut.SetExactFolderBase(TFolderBase::fbDesktop);
    shortcut.SetPlace(plExactFolder);
    shortcut.SetActive(true);
    // The exact folder is taken relative to its base, and the file is named after the description.
    // SetUp does not create Kalmora/Tasks, so activation has to.
    const QString path = TShortCut::PlaceFolder(plDesktop) + "/Kalmora/Tasks/Deep.desktop";
    EXPECT_EQ(shortcut.LinkPath(plExactFolder), path);
    EXPECT_TRUE(IsOwnShortcut(path));
    shortcut.SetPlace(plDesktop);
    EXPECT_FALSE(QFile::exists(path));
    // Both levels must go: Kalmora is empty only once Tasks has been removed.
    EXPECT_FALSE(QDir(TShortCut::PlaceFolder(plDesktop) + "/Kalmora").exists());
    EXPECT_TRUE(QDir(TShortCut::PlaceFolder(plDesktop)).exists()) << "the base stays";
}

TEST_F(Shortcuts, GioLaunchesTheEntryWithItsArguments)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        GTEST_SKIP() << "no gio here";
    const QString record = home.path() + "/argv.record";
    // Set in the test's own environment, which gio and the program it launches inherit.
    qputenv("KAL_ARGV_RECORD", record.toLocal8Bit());
    // The program itself in a folder whose name needs quoting (without a
    // '%': gio looks for the program before it reads "%%" as '%').
    const QString folder = home.path() + R"(/prog 1 $x 'q')";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/kltsk";
    ASSERT_TRUE(QFile::copy(testsupport::helperPath("scheduler_argv_recorder"), program));
    // The empty argument comes first, so losing it would shift the others. The second puts the
    // characters that need escaping into one argument, and the last is written without quotes.
    const QStringList arguments{"", R"(Task "quoted" 100% \back $HOME 'single')", "FS1"};
    TShortCut shortcut;
    shortcut.SetDescription("Launch me");
    shortcut.SetPath(program);
    shortcut.SetWorkingDirectory(folder);
    shortcut.SetArguments(arguments);
    shortcut.SetPlace(plDesktop);
    shortcut.SetActive(true);

    QProcess launch;
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(gio, {"launch", shortcut.LinkPath(plDesktop)});
    ASSERT_TRUE(launch.waitForFinished(30000));
    // gio may finish before the launched program has written its record, so its end is not enough
    // to go by and the record is polled for up to ten seconds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !schedulertest::ReadArgvRecords(record).isEmpty(); }, 10000))
        << launch.readAll().toStdString();
    const QStringList argv = schedulertest::ReadArgvRecords(record).first();
    // The first element is the program itself, so the comparison starts at the second.
    EXPECT_EQ(argv.mid(1), arguments);
    qunsetenv("KAL_ARGV_RECORD");
}

TEST_F(Shortcuts, DesktopFileValidateFindsTheEntryClean)
{
    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-utils is not installed (scripts/install-deps)";
    TShortCut shortcut;
    shortcut.SetDescription("Nightly purge 100%");
    // The blank in the path makes the program need quoting as well, not only the arguments.
    shortcut.SetPath("/opt/kalmora 7/bin/kltsk");
    shortcut.SetWorkingDirectory("/opt/kalmora 7/bin");
    shortcut.SetArguments({"", R"(Nightly "purge" $x \y 100%)"});
    shortcut.SetPlace(plDesktop);
    shortcut.SetActive(true);
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validate, {shortcut.LinkPath(plDesktop)});
    ASSERT_TRUE(check.waitForFinished(30000));
    const QString output = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << output.toStdString();
    // The tool can print warnings and still exit with 0, so the output has to be empty too.
    EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();
}

} // namespace
