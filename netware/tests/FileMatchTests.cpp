/*
 * Tests file masks from the list as typed down to single names: splitting the list, matching one
 * wildcard, cutting a server path into parts and matching paths against whole lists. The last test
 * uses a wildcard as a template that builds a new name from an old one. Matching ignores case, and
 * '*' is the only wildcard there, whereas '?' has a meaning in the templates.
 */
#include "netware/FileMatch.h"

#include <gtest/gtest.h>

TEST(FileMatch, SplitFileMasksSkipsBlankItems)
{
    struct Case {
        const char* text;
        // Decides what a text without masks yields: false puts in "*.*", true leaves the list
        // empty.
        bool keepEmpty;
        QStringList masks;
    } cases[] = {
        {"", false, {"*.*"}},
        {"   ", false, {"*.*"}},
        {"", true, {}},
        {"*.nlm, *.ncf;*.cfg", false, {"*.nlm", "*.ncf", "*.cfg"}},
        {"a,, ;;b", false, {"a", "b"}}, // runs of delimiters count as one
        {"*.log, ,*.bak", false, {"*.log", "*.bak"}}, // a blank item does not end the list
        {" x.txt ", true, {"x.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitFileMasks(c.text, c.keepEmpty), c.masks) << c.text;
}

// For "AAB" and "*AB*", the star first tries to take nothing, and the mask's B then fails on the
// second A. The matcher must go back and let the star take one A. An empty mask matches any name,
// and "*.*" also matches a name without a dot.
TEST(FileMatch, MatchWildcardBacktracksAndKeepsQuestionMarkLiteral)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"AAB", "*AB*", true}, // needs backtracking
        {"aab", "*ab", true},
        {"file.txt", "*.TXT", true},
        {"file", "f?le", false}, // '?' is no wildcard
        {"f?le", "F?LE", true},
        {"anything", "", true},
        {"anything", "*", true},
        {"noext", "*.*", true},
        {"abcabcabd", "*abd", true},
        {"abcabcabd", "a*c*d", true},
        {"abcabcab", "a*c*d", false},
        {"server.nlm", "s*.n*m", true},
        {"server.nlm", "s*.n*x", false},
        {"", "*.TXT", false},
        {"README", "readme", true},
        {"README", "READ", false},
        {"MONITOR.NLM", "*MON*.NLM", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

TEST(FileMatch, ServerPathsSplitIntoVolumeFolderAndName)
{
    struct Case {
        const char* path;
        // The volume keeps its colon, along with a server name in front of it, and the folder
        // keeps its last backslash. A backslash right after the colon is dropped, so joining the
        // parts does not always give back the input.
        const char *volume, *folder, *name;
    } cases[] = {
        {"SRV\\VOL:DIR\\FILE.TXT", "SRV\\VOL:", "DIR\\", "FILE.TXT"},
        {"VOL:FILE.TXT", "VOL:", "", "FILE.TXT"},
        {"DIR\\FILE.TXT", "", "DIR\\", "FILE.TXT"},
        {"A\\B\\C.TXT", "", "A\\B\\", "C.TXT"},
        {"FILE.TXT", "", "", "FILE.TXT"},
        {"", "", "", ""},
        {"SYS:\\SYSTEM\\AUTOEXEC.NCF", "SYS:", "SYSTEM\\", "AUTOEXEC.NCF"},
        {"SYS:", "SYS:", "", ""},
    };
    for (const Case& c : cases) {
        TServerPathParts p = SplitServerPath(c.path);
        EXPECT_EQ(p.VolumePart, c.volume) << c.path;
        EXPECT_EQ(p.FolderPart, c.folder) << c.path;
        EXPECT_EQ(p.NamePart, c.name) << c.path;
    }
}

TEST(FileMatch, MaskListsMatchNamesAndPaths)
{
    // The mask list comes first in the table but is the second argument of the calls below.
    struct Case {
        const char* masks;
        const char* path;
        bool matches;
    } pathCases[] = {
        {"VOL:*.NLM", "VOL:DIR\\X.NLM", true}, // an empty folder part matches any folder
        {"VOL:*.NLM", "OTHER:DIR\\X.NLM", false},
        {"SYS:SYSTEM\\*.NCF", "SYS:SYSTEM\\AUTOEXEC.NCF", true},
        {"SYS:SYSTEM\\*.NCF", "SYS:PUBLIC\\AUTOEXEC.NCF", false},
        {"*.LOG;SYS:SYSTEM\\*.NCF", "DATA:APPS\\ERR.LOG", true},
        {"*.log", "", true},
    };
    // An empty path passes "*.log" here, although MatchWildcard rejects an empty name for "*.TXT".
    for (const Case& c : pathCases)
        EXPECT_EQ(MatchesServerPathMasks(c.path, c.masks), c.matches) << c.masks << " / " << c.path;

    Case nameCases[] = {
        {"*.nlm, *.ncf", "SYS:SYSTEM\\MONITOR.NLM", true}, // only the name part counts
        {"*.nlm, *.ncf", "C:\\X\\README.TXT", false},
        {"", "anything.bin", true},
        {"*.txt", "", true},
    };
    for (const Case& c : nameCases)
        EXPECT_EQ(MatchesFileMasks(c.path, c.masks), c.matches) << c.masks << " / " << c.path;
    // A list with no masks matches nothing, unlike the empty mask text above, which matches any
    // name.
    EXPECT_FALSE(MatchesMaskList({}, "x.txt"));
}

TEST(FileMatch, WildcardTargetsAreBuiltFromThePattern)
{
    // Each literal in the pattern replaces one character of the name, and '?' copies one. For
    // "NEW*", the letters NEW use up REP and the star copies ORT.TXT, giving NEWORT.TXT. In
    // "*.BAK" the star copies only up to the dot, so the new extension takes the place of the old
    // one.
    struct Case {
        const char *name, *pattern, *result;
    } cases[] = {
        {"REPORT.TXT", "*.BAK", "REPORT.BAK"},
        {"REPORT.TXT", "NEW*", "NEWORT.TXT"},
        {"REPORT.TXT", "*", "REPORT.TXT"},
        {"REPORT.TXT", "*.*", "REPORT.TXT"},
        {"REPORT.TXT", "", "REPORT.TXT"},
        {"REPORT.TXT", "R?", "RE"}, // a shorter pattern drops the rest
        {"REPORT.TXT", "??????.OLD", "REPORT.OLD"},
        {"AB", "AB.LOG", "AB.LOG"}, // the name ends: the literals follow
        {"REPORT", "*.BAK", "REPORT.BAK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyWildcardName(c.name, c.pattern), c.result) << c.name << " / " << c.pattern;
}
