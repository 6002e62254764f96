/*
 * Drives TFileNotificator with small listeners that write their calls into one common log.
 * Comparing the whole log checks who was called, with what and in which order. Recorder takes both
 * the batch bracket and the single changes, BatchOnly the bracket alone, and ShownErrors collects
 * the message texts that a throwing listener causes. Each test makes its own notificator, so no
 * registration carries over to the next.
 */
#include "foundation/FatalError.h"
#include "netware/filescore/FileNotificator.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Writes down every call it gets; throws from FileChanged when asked to.
class Recorder : public QObject, public IFileChangeBatch, public IFileChangeSink {
public:
    // Several recorders share one log and are told apart by the name in front. The log is held by
    // reference and has to outlive them.
    explicit Recorder(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    void BeginFileChanges() override { log_ << name_ + ":begin"; }
    void EndFileChanges() override { log_ << name_ + ":end"; }
    void FileChanged(FileChangeKind kind, const QString& path, const TNWEntryInfo*, const QString& newName) override
    {
        // A line reads name:kind path, with ->new name behind it for a rename, such as pub:4
        // SYS:PUBLIC\NW\B.TXT->C.TXT. The kind is the number of the enum value, so the expected
        // texts depend on the order of FileChangeKind.
        log_ << QStringLiteral("%1:%2 %3%4").arg(name_).arg(int(kind)).arg(path, newName.isEmpty() ? "" : "->" + newName);
        // The line is logged before the throw, so the log shows that the call arrived.
        if (throws)
            throw std::runtime_error("view broke");
    }
    bool throws = false;

private:
    QString name_;
    QStringList& log_;
};

// Takes only the batch bracket.
class BatchOnly : public QObject, public IFileChangeBatch {
public:
    explicit BatchOnly(QStringList& log) : log_(log) {}
    void BeginFileChanges() override { log_ << "batch:begin"; }
    void EndFileChanges() override { log_ << "batch:end"; }

private:
    QStringList& log_;
};

// Shown errors go to a list instead of a box.
class ShownErrors {
public:
    ShownErrors()
    {
        // The handler holds a pointer to this object, so the destructor has to remove it before
        // texts goes away.
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { texts << text; });
    }
    ~ShownErrors() { SetMessageBoxHandler({}); }
    QStringList texts;
};

} // namespace

TEST(FileNotificator, FolderOfAChangedPath)
{
    // One closing '\' is disregarded, then the part before the last '\' is the folder. Without any
    // '\' it is the volume with its colon, and without a colon as well it is empty.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"SYS:PUBLIC\\A.TXT", "SYS:PUBLIC"},
        {"SYS:PUBLIC\\SUB", "SYS:PUBLIC"},   // a folder without '\': its parent
        {"SYS:PUBLIC\\SUB\\", "SYS:PUBLIC"}, // with it: still the parent
        {"SYS:A.TXT", "SYS:"},               // no '\' at all
        {"SYS:", "SYS:"},
        {"A.TXT", ""},
        {"", ""},
        {"\\\\FS1\\SYS\\PUBLIC\\A", "\\\\FS1\\SYS\\PUBLIC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileNotificator::DirectoryOf(c.path), QString(c.folder)) << c.path;
    // A closing '\' is dropped, so both spellings of a folder come down to one form.
    EXPECT_EQ(TFileNotificator::ListenedForm("SYS:\\"), QStringLiteral("SYS:"));
    EXPECT_EQ(TFileNotificator::ListenedForm("SYS:PUBLIC\\"), QStringLiteral("SYS:PUBLIC"));
}

TEST(FileNotificator, RoutesChangesToTheListenersOfTheFolder)
{
    TFileNotificator notificator;
    QStringList log;
    // The listener on the empty folder hears the changes of every folder; the others hear only
    // those of the folders they registered for.
    Recorder all("all", log), pub("pub", log), other("other", log), root("root", log), umlaut("umlaut", log);
    BatchOnly batch(log);
    QObject plain; // implements neither: passed over
    notificator.AddListener("", &all);
    notificator.AddListener("SYS:PUBLIC", &pub);
    notificator.AddListener("sys:public\\", &pub); // the same folder once more: one entry
    notificator.AddListener("SYS:PUBLIC\\NW", &pub); // a second folder: a second entry
    notificator.AddListener("APPS:DATA", &other);
    notificator.AddListener("SYS:", &root);
    notificator.AddListener("DATA:ÄRGER", &umlaut);
    notificator.AddListener("SYS:PUBLIC", &batch);
    notificator.AddListener("SYS:PUBLIC", &plain);
    notificator.AddListener("SYS:PUBLIC", nullptr);
    // The repeated SYS:PUBLIC and the null pointer add nothing. plain does get an entry, although
    // it is never called, which makes eight.
    ASSERT_EQ(notificator.Listeners().size(), 8);

    // Begin is given the folder with a closing '\' and End without it; both have to reach the same
    // listeners.
    notificator.BeginChanges("SYS:PUBLIC\\");
    notificator.NotifyChange(FileChangeKind::Added, "SYS:Public\\A.TXT");
    notificator.NotifyChange(FileChangeKind::Renamed, "SYS:PUBLIC\\NW\\B.TXT", nullptr, "C.TXT");
    notificator.EndChanges("SYS:PUBLIC");
    // Listeners are called in the order of registration. root stays silent because listening on
    // SYS: does not cover the folders below it. pub gets one begin, as only its SYS:PUBLIC entry
    // matches, and batch is passed over for the single changes.
    EXPECT_EQ(log, (QStringList{"all:begin", "pub:begin", "batch:begin", "all:0 SYS:Public\\A.TXT",
                                "pub:0 SYS:Public\\A.TXT", "all:4 SYS:PUBLIC\\NW\\B.TXT->C.TXT",
                                "pub:4 SYS:PUBLIC\\NW\\B.TXT->C.TXT", "all:end", "pub:end", "batch:end"}));

    // A path without '\' belongs to the volume's root; a non-ASCII folder
    // matches in any case.
    log.clear();
    notificator.NotifyChange(FileChangeKind::Removed, "SYS:LOGIN.EXE");
    notificator.NotifyChange(FileChangeKind::DirectoryRemoved, "data:ärger\\alt");
    // Listeners get the path as it was passed in; the letter case is ignored only for the
    // comparison.
    EXPECT_EQ(log, (QStringList{"all:1 SYS:LOGIN.EXE", "root:1 SYS:LOGIN.EXE", "all:3 data:ärger\\alt",
                                "umlaut:3 data:ärger\\alt"}));

    // Switched off, nothing is told.
    log.clear();
    notificator.SetEnabled(false);
    notificator.NotifyChange(FileChangeKind::Removed, "SYS:PUBLIC\\A.TXT");
    notificator.BeginChanges("SYS:PUBLIC");
    EXPECT_TRUE(log.isEmpty());
    // Needed for the last step, which expects the remaining listener to be told again.
    notificator.SetEnabled(true);

    // Unregistering drops every folder of the control.
    notificator.RemoveListener(&pub);
    // Eight entries less the two of pub, for SYS:PUBLIC and SYS:PUBLIC\NW.
    EXPECT_EQ(notificator.Listeners().size(), 6);
    log.clear();
    notificator.NotifyChange(FileChangeKind::Removed, "SYS:PUBLIC\\NW\\B.TXT");
    EXPECT_EQ(log, (QStringList{"all:1 SYS:PUBLIC\\NW\\B.TXT"}));
}

TEST(FileNotificator, AThrowingOrDestroyedListenerDoesNotStopTheOthers)
{
    TFileNotificator notificator;
    ShownErrors shown;
    QStringList log;
    // The throwing listener stands first and the destroyed one second, so last is reached only if
    // neither of them ends the round.
    Recorder first("first", log), last("last", log);
    auto gone = std::make_unique<Recorder>("gone", log);
    first.throws = true;
    notificator.AddListener("SYS:PUBLIC", &first);
    notificator.AddListener("SYS:PUBLIC", gone.get());
    notificator.AddListener("SYS:PUBLIC", &last);
    gone.reset(); // destroyed without unregistering

    notificator.NotifyChange(FileChangeKind::Changed, "SYS:PUBLIC\\A.TXT");
    EXPECT_EQ(log, (QStringList{"first:2 SYS:PUBLIC\\A.TXT", "last:2 SYS:PUBLIC\\A.TXT"}));
    // The text of the exception is shown once, and the caller of NotifyChange sees nothing of it.
    EXPECT_EQ(shown.texts, QStringList{"view broke"});
    // The destroyed control's entry is gone from the list.
    EXPECT_EQ(notificator.Listeners().size(), 2);

    // Something that is not an exception object goes on to the caller.
    class Odd : public QObject, public IFileChangeSink {
    public:
        void FileChanged(FileChangeKind, const QString&, const TNWEntryInfo*, const QString&) override { throw 7; }
    } odd;
    // SYS:X lies in SYS:, where first and last do not listen, so odd on the empty folder is the
    // only one called.
    notificator.AddListener("", &odd);
    EXPECT_THROW(notificator.NotifyChange(FileChangeKind::Added, "SYS:X"), int);
}

TEST(FileNotificator, AListenerMayUnregisterWhileCalled)
{
    TFileNotificator notificator;
    QStringList log;
    class Leaving : public QObject, public IFileChangeSink {
    public:
        Leaving(TFileNotificator& n, QStringList& log) : n_(n), log_(log) {}
        void FileChanged(FileChangeKind, const QString& path, const TNWEntryInfo*, const QString&) override
        {
            log_ << "leaving " + path;
            // This shortens the list of listeners while NotifyChange is still going through it.
            n_.RemoveListener(this);
        }

    private:
        TFileNotificator& n_;
        QStringList& log_;
    } leaving(notificator, log);
    Recorder after("after", log);
    // leaving has to come before after: only then could its removal make the round skip the next
    // listener.
    notificator.AddListener("SYS:", &leaving);
    notificator.AddListener("SYS:", &after);
    notificator.NotifyChange(FileChangeKind::Added, "SYS:A");
    notificator.NotifyChange(FileChangeKind::Added, "SYS:B");
    // The change during which leaving unregisters still reaches after; the next one reaches after
    // alone.
    EXPECT_EQ(log, (QStringList{"leaving SYS:A", "after:0 SYS:A", "after:0 SYS:B"}));
    EXPECT_EQ(&FileNotificator(), &FileNotificator()); // one instance for the process
}
