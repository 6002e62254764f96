// The disk manager's rules without a server: typed paths, names given in
// place, the menu and drop choices, the command states, the once-a-second
// directory read, the attribute boxes and the space limit texts.
#include "console/files/diskman/AttributeBoxes.h"
#include "console/files/diskman/DirInfoThrottle.h"
#include "console/files/diskman/DiskManCommands.h"
#include "shell/ConsoleContext.h"
#include "console/files/diskman/DiskManPaths.h"
#include "console/files/diskman/MaxDirSizeDlg.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace diskman;

// Each row pairs typed text with a current directory written as volume, colon and components; the
// streamed pair names the row that fails.
TEST(DiskManPaths, ResolvesTypedPathsAgainstTheCurrentDirectory)
{
    struct Case {
        const char* typed;
        const char* current;
        const char* expected;
    };
    // Traced for "..\..\x" from SYS:A\B\C: the first ".." drops C, the second drops B, then x is
    // appended, giving SYS:A\x. In the row with the doubled backslash, ".." has already led to
    // SYS:A when the empty component is met, so x is not appended.
    const Case cases[] = {
        {"\\\\FS1\\SYS\\A", "SYS:PUBLIC", "\\\\FS1\\SYS\\A"}, // UNC stays
        {"DATA:X", "SYS:PUBLIC", "DATA:X"},                   // a volume stays
        {"\\DIR", "SYS:PUBLIC\\NW", "SYS:DIR"},               // on the current volume
        {"\\DIR", "SYS:", "SYS:DIR"},
        {"a\\b", "SYS:PUBLIC", "SYS:PUBLIC\\a\\b"},           // below the current one
        {"a\\b", "SYS:", "SYS:a\\b"},
        {"..", "SYS:PUBLIC\\NW", "SYS:PUBLIC"},
        {"..", "SYS:PUBLIC", "SYS:"},                         // directly below a volume: its root
        {"..\\..\\x", "SYS:A\\B\\C", "SYS:A\\x"},
        {"..\\..\\..\\..\\x", "SYS:A\\B", "SYS:x"},           // never above the volume
        {"..\\\\x", "SYS:A\\B", "SYS:A"},                     // an empty component ends the walk
        {"..", "SYS:", "SYS:"},                               // ".." at a volume root stays there
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.typed, c.current), QString::fromLatin1(c.expected))
            << c.typed << " from " << c.current;
}

TEST(DiskManPaths, UpNamesAndJoins)
{
    // Going up needs at least one component after the colon; a bare volume and an empty path have
    // nothing above them.
    EXPECT_FALSE(CanGoUp(""));
    EXPECT_FALSE(CanGoUp("SYS:"));
    EXPECT_TRUE(CanGoUp("SYS:PUBLIC"));
    // A volume root already ends in its colon, so the backslash is added only when a component
    // precedes the new name.
    EXPECT_EQ(JoinPath("SYS:", "A"), "SYS:A");
    EXPECT_EQ(JoinPath("SYS:X", "A"), "SYS:X\\A");
    EXPECT_EQ(LastComponent("SYS:PUBLIC\\NW"), "NW");
    EXPECT_EQ(LastComponent("SYS:PUBLIC"), "PUBLIC");
    // The volume comes back with its colon, ready for joining; text without a colon has no volume
    // and gives an empty string.
    EXPECT_EQ(VolumeOf("SYS:PUBLIC\\NW"), "SYS:");
    EXPECT_EQ(VolumeOf("PUBLIC"), "");

    // A name given in place: nothing typed keeps the old one; DOS-only
    // volumes take upper case.
    EXPECT_EQ(FinalName("", "Old", true), "Old");
    // Blanks count as nothing typed, so a rename to spaces falls back to the old name.
    EXPECT_EQ(FinalName("   ", "OLD", false), "OLD");
    EXPECT_EQ(FinalName("Mixed Name", "Old", true), "Mixed Name");
    // The last argument tells whether the volume keeps mixed case; when it is false, the typed
    // name is raised to upper case.
    EXPECT_EQ(FinalName("newdir", "OLD", false), "NEWDIR");
}

TEST(DiskManChoices, CtrlFlipsTheMenuAndDropsNeedAnotherTarget)
{
    // The two flags combine as an exclusive or: the desktop menu comes up when exactly one of them
    // is set.
    EXPECT_FALSE(UseDesktopMenu(false, false));
    EXPECT_TRUE(UseDesktopMenu(false, true));
    EXPECT_TRUE(UseDesktopMenu(true, false));
    EXPECT_FALSE(UseDesktopMenu(true, true));

    EXPECT_EQ(ChooseDrop("SYS:A", "SYS:A", false), DropAction::None);
    // Paths are compared without regard to case, and the same directory is refused even when the
    // flag asks for a copy.
    EXPECT_EQ(ChooseDrop("SYS:A", "sys:a", true), DropAction::None);
    EXPECT_EQ(ChooseDrop("SYS:A", "", false), DropAction::None);
    EXPECT_EQ(ChooseDrop("SYS:A", "SYS:B", false), DropAction::Move);
    EXPECT_EQ(ChooseDrop("SYS:A", "SYS:B", true), DropAction::Copy);
}

TEST(DiskManCommands, StatesFollowTheTreeAndTheSelection)
{
    struct Case {
        bool node;
        int files;
        bool actions, dirCreate, fileMenu, someFiles, oneFile;
    };
    const Case cases[] = {
        {false, 0, false, false, false, false, false},
        {true, 0, true, true, false, false, false},
        {true, 1, true, true, true, true, true},
        {true, 2, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        TCommandInputs in;
        in.hasNode = c.node;
        in.selectedFiles = c.files;
        const TCommandStates s = EvaluateCommands(in);
        SCOPED_TRACE(testing::Message() << "node " << c.node << ", files " << c.files);
        EXPECT_EQ(s.actions, c.actions);
        EXPECT_EQ(s.dirCreate, c.dirCreate);
        // Rename and delete share the column of create, since all three depend on the tree node
        // alone and not on the number of files.
        EXPECT_EQ(s.dirRename, c.dirCreate);
        EXPECT_EQ(s.dirDelete, c.dirCreate);
        EXPECT_EQ(s.fileMenu, c.fileMenu);
        EXPECT_EQ(s.fileCopy, c.someFiles);
        EXPECT_EQ(s.fileAttributes, c.someFiles);
        EXPECT_EQ(s.view, c.oneFile);
        EXPECT_EQ(s.edit, c.oneFile);
        EXPECT_EQ(s.quickView, c.oneFile);
        // The table leaves atLeast42 at its default, so neither a node nor selected files may
        // switch mount on.
        EXPECT_FALSE(s.mount);
    }
    // Volume and erased-file commands do not depend on a tree node: none is set here. The count of
    // 3 goes with an enabled erased command, yet purge and salvage stay off, so a count alone is
    // not enough for them.
    TCommandInputs in;
    in.atLeast42 = true;
    in.erasedCount = 3;
    const TCommandStates s = EvaluateCommands(in);
    EXPECT_TRUE(s.mount && s.dismount && s.erased);
    EXPECT_FALSE(s.erasedPurge || s.erasedSalvage);
}

TEST(DiskManCommands, LaterCommandsAndTabsJoinThroughTheRegistration)
{
    // Counts handler calls; it is declared outside the block because the handler holds a reference
    // to it. It must still be 0 at the end, as registering and finding a command may not run it.
    int runs = 0;
    {
        TConsoleContext context;
        TDiskManExtensions& extensions = context.DiskExtensions();
        EXPECT_EQ(extensions.FindCommand(DiskCmd::FileCopy), nullptr);
        EXPECT_EQ(extensions.FindTab(DiskTab::Trustees), nullptr);
        extensions.RegisterCommand(DiskCmd::FileCopy, [&runs](TDiskManForm&) { ++runs; });
        extensions.RegisterCommand(DiskCmd::FileMove, {}); // an empty handler is no handler
        // An empty tab entry is treated like an empty command handler: the lookup below still
        // finds nothing, so callers need only test for null.
        extensions.RegisterTab(DiskTab::Trustees, {});
        ASSERT_NE(extensions.FindCommand(DiskCmd::FileCopy), nullptr);
        EXPECT_EQ(extensions.FindCommand(DiskCmd::FileMove), nullptr);
        EXPECT_EQ(extensions.FindTab(DiskTab::Trustees), nullptr);
    }
    // Another console's context starts with none.
    TConsoleContext other;
    EXPECT_EQ(other.DiskExtensions().FindCommand(DiskCmd::FileCopy), nullptr);
    EXPECT_EQ(runs, 0);
}

TEST(DirInfoThrottle, ReadsAPathAtMostOnceASecondAcrossTheWrap)
{
    // Just before the 32-bit counter wraps.
    platform::ticks::TestClock clock(0xFFFFFF00u);
    // The throttle is not handed the clock, so the test clock has to exist before the first
    // ShouldRead.
    TDirInfoThrottle throttle;
    EXPECT_TRUE(throttle.ShouldRead("SYS:A"));
    // The start value lies 256 ms before the wrap, so the counter now stands at 244. The elapsed
    // time must still come out as 500, which an unsigned difference gives and a plain "now is
    // later" comparison would not.
    clock.advance(500); // wraps
    EXPECT_FALSE(throttle.ShouldRead("SYS:A"));
    clock.advance(500);
    EXPECT_FALSE(throttle.ShouldRead("SYS:A")); // exactly 1000 ms
    // Now 1001 ms after the first read. The two refusals did not restart the second; had they done
    // so, only 1 ms would have passed and this read would be refused too.
    clock.advance(1);
    EXPECT_TRUE(throttle.ShouldRead("SYS:A"));
    // Another directory and back: read again at once.
    EXPECT_TRUE(throttle.ShouldRead("SYS:B"));
    // Only the last directory read is remembered: B has replaced A, so A is due again although no
    // time has passed.
    EXPECT_TRUE(throttle.ShouldRead("SYS:A"));
    EXPECT_FALSE(throttle.ShouldRead("SYS:A"));
    // Forget makes the same directory due at once, with the clock standing still.
    throttle.Forget();
    EXPECT_TRUE(throttle.ShouldRead("SYS:A"));
}

TEST(AttributeBoxes, SeveralFilesTurnDifferingBoxesGreyAndKeepTheirOwnBits)
{
    TAttributeBoxes boxes = TAttributeBoxes::ForFile();
    const std::uint32_t readOnly = attr::ReadOnly | attr::RenameInhibit | attr::DeleteInhibit | attr::Archive;
    const std::uint32_t plain = attr::Archive;
    // A box is On when every word has the bit, Off when none has it and Grey when they differ.
    // Both words carry Archive, only the first carries ReadOnly.
    boxes.LoadSelection({readOnly, plain});
    EXPECT_EQ(boxes.State(attr::ReadOnly), BoxState::Grey);
    EXPECT_EQ(boxes.State(attr::RenameInhibit), BoxState::Grey);
    EXPECT_EQ(boxes.State(attr::Archive), BoxState::On);
    EXPECT_EQ(boxes.State(attr::Hidden), BoxState::Off);

    boxes.SetState(attr::Hidden, BoxState::On);
    // Enforcing the ties must not turn the grey ReadOnly into a set one, or the plain file would
    // gain the two inhibit bits below.
    boxes.Enforce();
    // ApplyTo starts from the file's own word: grey boxes keep its bits and only Hidden is added.
    // The plain file thus ends with Archive and Hidden, without ReadOnly.
    EXPECT_EQ(boxes.ApplyTo(readOnly), readOnly | attr::Hidden);
    EXPECT_EQ(boxes.ApplyTo(plain), plain | attr::Hidden);

    // Several files never offer "Execute Only".
    boxes.EnableForFile({}, 2, QStringLiteral("TOOL.EXE"));
    EXPECT_FALSE(boxes.Box(attr::ExecuteOnly)->enabled);
}

TEST(AttributeBoxes, TiesBetweenBoxes)
{
    TAttributeBoxes dir = TAttributeBoxes::ForDirectory();
    // Only ReadOnly is loaded; Enforce must bring both inhibit boxes with it. They are then
    // disabled as well, so they cannot be cleared while ReadOnly holds them on.
    dir.Load(attr::ReadOnly);
    dir.Enforce();
    EXPECT_EQ(dir.State(attr::RenameInhibit), BoxState::On);
    EXPECT_EQ(dir.State(attr::DeleteInhibit), BoxState::On);
    dir.EnableForDirectory({true, true, false});
    EXPECT_FALSE(dir.Box(attr::RenameInhibit)->enabled);
    EXPECT_FALSE(dir.Box(attr::DeleteInhibit)->enabled);
    EXPECT_TRUE(dir.Box(attr::DontMigrate)->enabled);

    // The two compression bits exclude each other. When a word carries both, DontCompress wins:
    // the other box is turned off and then disabled.
    dir.Load(attr::DontCompress | attr::ImmediateCompress);
    dir.Enforce();
    EXPECT_EQ(dir.State(attr::ImmediateCompress), BoxState::Off);
    dir.EnableForDirectory({false, true, false});
    EXPECT_FALSE(dir.Box(attr::ImmediateCompress)->enabled);
    EXPECT_FALSE(dir.Box(attr::DontMigrate)->enabled);
    // The same flags as before now enable the box, because the loaded word no longer has
    // DontCompress. Enabling depends on the loaded bits, so it has to be worked out again after
    // each Load.
    dir.Load(0);
    dir.EnableForDirectory({false, true, false});
    EXPECT_TRUE(dir.Box(attr::ImmediateCompress)->enabled);
    dir.EnableForDirectory({false, false, false}); // no compression on the volume
    EXPECT_FALSE(dir.Box(attr::DontCompress)->enabled);
    EXPECT_FALSE(dir.Box(attr::ImmediateCompress)->enabled);

    // "Execute Only": one file, named .EXE or .COM, and only while off.
    TAttributeBoxes file = TAttributeBoxes::ForFile();
    struct Case {
        const char* dosName;
        std::uint32_t word;
        bool enabled;
    };
    // "EXE" without a dot is a name and not an extension, so it does not qualify. The last row has
    // the right name, but its bit is already set and the box may not be used to take it off.
    const Case cases[] = {{"TOOL.EXE", 0, true}, {"TOOL.COM", 0, true}, {"tool.exe", 0, true},
                          {"TOOL.NLM", 0, false}, {"EXE", 0, false}, {"TOOL.EXE", attr::ExecuteOnly, false}};
    for (const Case& c : cases) {
        file.Load(c.word);
        file.EnableForFile({}, 1, QString::fromLatin1(c.dosName));
        EXPECT_EQ(file.Box(attr::ExecuteOnly)->enabled, c.enabled) << c.dosName;
    }
}

TEST(SpaceLimits, TextsAndBlocks)
{
    struct Case {
        std::int32_t limit, available;
        const char* limitText;
        const char* availableText;
    };
    // Limits are counted in blocks of 4 KB, so 3 blocks read "12". A limit of -1 means no space
    // and reads "0", while 0 means unlimited. An overdrawn directory with -5 blocks available
    // reads "0", not a negative size.
    const Case cases[] = {{-1, 0, "0", "0"},
                          {0, 0, "No limits", "No limits"},
                          {3, 2, "12", "8"},
                          {3, -5, "12", "0"}};
    for (const Case& c : cases) {
        const TSpaceTexts t = SpaceLimitTexts(c.limit, c.available);
        EXPECT_EQ(t.limit, QString::fromLatin1(c.limitText)) << c.limit;
        EXPECT_EQ(t.available, QString::fromLatin1(c.availableText)) << c.limit;
    }
    EXPECT_EQ(LimitKbFromText("No limits"), 0);
    EXPECT_EQ(LimitKbFromText("12"), 12);
    // The markers -1 and 0 pass through unchanged; only real sizes are divided by 4 and rounded
    // up, so 10 KB takes 3 blocks and 13 KB takes 4.
    EXPECT_EQ(LimitBlocksFromKb(-1), -1);
    EXPECT_EQ(LimitBlocksFromKb(0), 0);
    EXPECT_EQ(LimitBlocksFromKb(10), 3);
    EXPECT_EQ(LimitBlocksFromKb(12), 3);
    EXPECT_EQ(LimitBlocksFromKb(13), 4);
    // 10 KB at an increment of 4 is offered as 12, written as 3 blocks,
    // and shown again as "12".
    EXPECT_EQ(TMaxDirSizeDlg::RoundUp(10, 4), 12);
    EXPECT_EQ(SpaceLimitTexts(LimitBlocksFromKb(TMaxDirSizeDlg::RoundUp(10, 4)), 0).limit, "12");
    EXPECT_EQ(TMaxDirSizeDlg::RoundUp(64, 64), 64);
    // An exact multiple stays as it is, while one unit more goes to the next multiple: 65 at 64
    // gives 128.
    EXPECT_EQ(TMaxDirSizeDlg::RoundUp(65, 64), 128);
}

TEST(AttributeBoxes, FileStatusWords)
{
    EXPECT_EQ(FileStatusText(0), "");
    // The words follow a fixed order and are joined by a comma and a blank; a word with none of
    // these bits gives an empty text.
    EXPECT_EQ(FileStatusText(attr::Compressed | attr::CantCompress | attr::Migrated),
              "Compressed, Can't Compress, Migrated");
    EXPECT_EQ(FileStatusText(attr::Migrated), "Migrated");
}
