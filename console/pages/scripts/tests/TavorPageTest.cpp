// The keyboard scripts page against the simulated servers: installing and
// loading the module, playing, encoding and decoding through it, renaming
// on a volume without long names, removing the last script.
#include "console/pages/scripts/ScrList.h"
#include "console/pages/scripts/ScriptFiles.h"
#include "console/pages/scripts/TavorPage.h"
#include "netware/NlmMgr.h"
#include "netware/ServerOperations.h"
#include "netware/client/ServerMgmtClient.h"
#include "ScriptsTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace scriptstest;

namespace {

QStringList Captions(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The console's answers to commands that begin with text, from entry from on.
QStringList ConsoleAnswers(const QString& server, const QString& text, std::uint32_t from = 0)
{
    QList<nwclient::SimConsoleEntry> entries;
    std::uint32_t total = 0;
    EXPECT_EQ(nwclient::SimReadConsole(server, from, entries, total), 0);
    QStringList out;
    for (const auto& e : entries)
        if (e.command.startsWith(text, Qt::CaseInsensitive))
            out << e.response;
    return out;
}

struct Page {
    explicit Page(const QString& server) : ref(Connection(server))
    {
        // Answering yes to each question and keeping the texts lets the tests run without dialogs
        // and check what was asked.
        page.Confirm = [this](const QString& q) {
            questions << q;
            return true;
        };
        page.ShowError = [this](const QString& e) { errors << e; };
        page.resize(900, 600);
        page.show();
        page.SetConnRef(int(ref));
    }
    ConnRef ref;
    QStringList questions; // before the page, which may report as it goes
    QStringList errors;
    TTavorPage page;
};

} // namespace

TEST(TavorPage, InstallPlayEncodeAndDecodeOnFs1)
{
    Page p(QStringLiteral("FS1"));
    // FS1 has to start without the module installed, which is what brings up the install sheet;
    // with nothing loaded there is nothing to unload.
    ASSERT_EQ(p.page.CurrentSheet(), TTavorPage::Sheet::Install);
    EXPECT_FALSE(p.page.Action(QStringLiteral("AUnload"))->isEnabled());
    EXPECT_FALSE(p.page.DownPanel()->isHidden());

    const QString autoexec = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF");
    p.page.AddToAutoexec()->setChecked(true);
    p.page.LoadAfterInstall()->setChecked(true);
    p.page.Install();
    p.page.Install(); // twice: still one Load line
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(QLatin1Char('\n')).toStdString();
    // Upper-casing makes the count independent of how the line is written in AUTOEXEC.NCF; 1 shows
    // that the second Install added no line of its own.
    EXPECT_EQ(ServerBytes(autoexec).toUpper().count("LOAD TAVOR.NLM"), 1);
    EXPECT_EQ(p.page.CurrentSheet(), TTavorPage::Sheet::Ctrl);
    EXPECT_TRUE(IsNLMLoaded(p.ref, QStringLiteral("TAVOR")));
    EXPECT_TRUE(p.page.Action(QStringLiteral("AUnload"))->isEnabled());
    EXPECT_TRUE(p.page.DownPanel()->isHidden());
    ASSERT_TRUE(Captions(p.page.Scripts()).contains(QStringLiteral("DOWN.ACE")));

    ASSERT_TRUE(p.page.SelectScript(QStringLiteral("DOWN.ACE")));
    EXPECT_FALSE(p.page.EditorPanel()->isHidden());
    EXPECT_EQ(p.page.ScriptLabel()->text(), QStringLiteral("DOWN.ACE"));
    // Later numbers build on these six steps: the play reports 6, and the inserted delay makes 7.
    EXPECT_EQ(p.page.Steps()->StepCount(), 6);
    EXPECT_TRUE(p.page.UnlockButton()->isHidden());

    p.page.PlayScript();
    QStringList played = ConsoleAnswers(QStringLiteral("FS1"), QStringLiteral("!play"));
    ASSERT_EQ(played.size(), 1);
    EXPECT_TRUE(played[0].contains(QStringLiteral("screen System Console")));
    EXPECT_TRUE(played[0].contains(QStringLiteral("type DOWN")));
    EXPECT_TRUE(played[0].contains(QStringLiteral("6 steps played")));

    // An edited script is saved before it is encoded.
    p.page.Steps()->setCurrentRow(0);
    p.page.InsertStep(TSCItem::Delay);
    // Closing the editor leaves the new delay in the list but not yet on the server, the state the
    // encode action has to deal with.
    p.page.Steps()->SetEditing(false);
    ASSERT_TRUE(p.page.Steps()->Modified());
    // The action has to save first: the module encodes the file on the server, so an unsaved delay
    // would be missing from it.
    p.page.Action(QStringLiteral("btnLockUnlock"))->trigger();
    EXPECT_TRUE(IsScriptEncoded(p.ref, QStringLiteral("DOWN.ACE")));
    EXPECT_FALSE(p.page.UnlockButton()->isHidden());
    EXPECT_TRUE(p.page.Steps()->isHidden());
    EXPECT_TRUE(p.page.Action(QStringLiteral("btnLockUnlock"))->isChecked());
    EXPECT_EQ(ConsoleAnswers(QStringLiteral("FS1"), QStringLiteral("!encode")),
              QStringList({QStringLiteral("Script SYS:SYSTEM\\DOWN.ACE encoded")}));
    // Playing is not blocked for an encoded script: the page sends the command and the answer
    // speaks of the encoding. last() is needed because the first play is still in the log.
    p.page.PlayScript();
    EXPECT_TRUE(ConsoleAnswers(QStringLiteral("FS1"), QStringLiteral("!play")).last().contains(QStringLiteral("encoded")));

    // Unlocking with the module unloaded asks to load it first.
    p.page.UnloadModule();
    ASSERT_TRUE(p.page.SelectScript(QStringLiteral("DOWN.ACE")));
    // Confirm answers yes, so Unlock loads the module, has it decode the script and leaves the
    // script selected. One question in total also shows that nothing before this asked.
    p.page.Unlock();
    EXPECT_EQ(p.questions.size(), 1);
    EXPECT_FALSE(IsScriptEncoded(p.ref, QStringLiteral("DOWN.ACE")));
    EXPECT_EQ(p.page.SelectedScript(), QStringLiteral("DOWN.ACE"));
    EXPECT_TRUE(p.page.UnlockButton()->isHidden());
    EXPECT_FALSE(p.page.Steps()->isHidden());
    EXPECT_EQ(p.page.Steps()->StepCount(), 7);
    // The delay at the front, with 6 + 1 = 7 steps, proves that the edit went through saving,
    // encoding and decoding.
    EXPECT_EQ(LoadScriptFile(p.ref, QStringLiteral("DOWN.ACE")).items[0].kind, TSCItem::Delay);

    // The same reference again does not reload.
    PutServerFile(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\LATER.ACE"), "\\Enter\r\n");
    // LATER.ACE was put on the server without the page knowing; a reload would list it.
    p.page.SetConnRef(int(p.ref));
    EXPECT_FALSE(Captions(p.page.Scripts()).contains(QStringLiteral("LATER.ACE")));
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    EXPECT_TRUE(p.page.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/tovik-tools-keyboard-scripts.png")));
    DeleteScriptFile(p.ref, QStringLiteral("LATER.ACE"));
}

TEST(TavorPage, RenameWithoutLongNamesAndRemoveTheLast)
{
    Page p(QStringLiteral("LEGACY"));
    // The checks below count on an empty folder: NEW.ACE is picked only while that name is free.
    ASSERT_TRUE(p.page.Scripts()->count() == 0) << Captions(p.page.Scripts()).join(QLatin1Char(' ')).toStdString();
    p.page.NewScript();
    ASSERT_EQ(Captions(p.page.Scripts()), QStringList({QStringLiteral("NEW.ACE")}));
    EXPECT_EQ(p.page.SelectedScript(), QStringLiteral("NEW.ACE"));

    // The blank makes the name unfit for a console line, so the rename ends with one error and the
    // old caption.
    p.page.RenameSelected(QStringLiteral("bad name.ace"));
    EXPECT_EQ(Captions(p.page.Scripts()), QStringList({QStringLiteral("NEW.ACE")}));
    EXPECT_EQ(p.errors.size(), 1);

    // This volume stores backup.ace as BACKUP.ACE, and the list must show the stored form, not the
    // typed one.
    p.page.RenameSelected(QStringLiteral("backup.ace"));
    EXPECT_EQ(Captions(p.page.Scripts()), QStringList({QStringLiteral("BACKUP.ACE")}));
    nwclient::ServerEntry entry;
    EXPECT_EQ(nwclient::StatServerEntry(QStringLiteral("\\\\LEGACY\\SYS\\SYSTEM\\BACKUP.ACE"), entry), 0);
    EXPECT_EQ(entry.name, QStringLiteral("BACKUP.ACE"));

    ASSERT_TRUE(p.page.SelectScript(QStringLiteral("BACKUP.ACE")));
    EXPECT_FALSE(p.page.EditorPanel()->isHidden());
    // Removing the last script leaves nothing to select, so the editor panel must hide and the
    // step list must empty.
    p.page.RemoveScript();
    EXPECT_EQ(p.questions, QStringList({QStringLiteral("Do you want to erase script BACKUP.ACE?")}));
    EXPECT_EQ(p.page.Scripts()->count(), 0);
    EXPECT_TRUE(p.page.EditorPanel()->isHidden());
    EXPECT_EQ(p.page.Steps()->count(), 0);
    EXPECT_NE(nwclient::StatServerEntry(QStringLiteral("\\\\LEGACY\\SYS\\SYSTEM\\BACKUP.ACE"), entry), 0);
}

TEST(TavorPage, ScriptNamesForConsoleLines)
{
    // Only the first element names std::pair; it fixes the element type as a pair of const char*
    // and bool, which the other braces then fill. "A;UNLOAD X" breaks the rule twice, by its
    // semicolon and by its blank.
    for (auto [name, ok] : {std::pair{"DOWN.ACE", true}, {"NEW(1).ACE", true}, {"A B.ACE", false},
                            {"A;UNLOAD X", false}, {"A\tB", false}, {"", false}})
        EXPECT_EQ(TTavorPage::IsPlainScriptName(QString::fromLatin1(name)), ok) << name;
}
