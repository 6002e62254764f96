// The console's command line: what each parameter does, wherever it stands.
#include "console/app/ConsoleCommandLine.h"

#include <gtest/gtest.h>

TEST(ConsoleCommandLine, ReadsTheServerAndTheSwitchesIgnoringCase)
{
    // Rows fill the fields in this order: parameters, server, selection, detailed, dialog,
    // minimized. The server comes from the first parameter alone, so "FS1" after "/M" is not
    // taken. The dialog flag is set only where "/D" stands first: {"FS1", "/D"} sets detailed
    // without dialog.
    struct Case {
        QStringList parameters;
        QString server;
        bool selection, detailed, dialog, minimized;
    } cases[] = {
        {{}, {}, false, false, false, false},
        {{"FS1"}, "FS1", false, false, false, false},
        {{"127.0.0.5"}, "127.0.0.5", false, false, false, false},
        {{"?"}, {}, true, false, false, false},
        {{"?", "/M"}, {}, true, false, false, true},
        {{"/D"}, {}, false, true, true, false},
        {{"/d"}, {}, false, true, true, false},
        {{"FS1", "/D"}, {}, false, true, false, false},  // "/D" anywhere: no server
        {{"FS1", "/M"}, "FS1", false, false, false, true},
        {{"fs1", "/m"}, "fs1", false, false, false, true},
        {{"/M", "FS1"}, {}, false, false, false, true},  // a switch is no server
        {{"/M"}, {}, false, false, false, true},
        {{"FS1", " /S"}, "FS1", false, false, false, false}, // "Open New Window"
        {{"FS1", "/s"}, "FS1", false, false, false, false},
        {{"/D", "FS1", "/M"}, {}, false, true, true, true},
        {{""}, {}, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The bar keeps parameter borders and blanks visible in a failure: the " /S" row reads
        // "FS1| /S".
        SCOPED_TRACE(c.parameters.join(QLatin1Char('|')).toStdString());
        const TConsoleCommandLine line = TConsoleCommandLine::Parse(c.parameters);
        // QString compares case, so "fs1" must come back unchanged although switches ignore case.
        // A null string equals an empty one, so {} matches either.
        EXPECT_EQ(line.server, c.server);
        EXPECT_EQ(line.serverSelection, c.selection);
        EXPECT_EQ(line.detailedErrors, c.detailed);
        EXPECT_EQ(line.detailedDialog, c.dialog);
        EXPECT_EQ(line.minimized, c.minimized);
    }
}
