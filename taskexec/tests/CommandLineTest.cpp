/*
 * Checks how program arguments become a task name, a server list and flags. A table of argument
 * lists runs through ParseTaskCommandLine, covering the switch syntax and the positional one, and
 * each field of the result is compared. The second test feeds single entries and lists straight to
 * ParseServerEntry and ParseServerList, mainly with malformed input.
 */
#include "taskexec/TaskCommandLine.h"

#include <gtest/gtest.h>

namespace {

// The cases fill the members by position, so the four flags must keep this order.
struct LineCase {
    const char* what;
    QStringList arguments;
    bool runnable, switches, silent, work;
    QString task;
    QStringList servers;
};

TEST(TaskCommandLine, BothSyntaxesReadAsTheProgramsWriteThem)
{
    // In "/E -servers -name x" the word after -servers is itself a switch, so the servers stay
    // empty and the name is still read as x.
    const LineCase cases[] = {
        {"a lone parameter starts nothing", {"My task"}, false, false, false, false, "", {}},
        {"switches in any place", {"/E", "/W", "/name", "My task", "/servers", "SRV1,SRV2(3)"}, true, true, false, true,
         "My task", {"SRV1", "SRV2"}},
        {"both switch characters and any case", {"/e", "-S", "/NAME", "x"}, true, true, true, false, "x", {}},
        {"a switch is no value", {"/E", "-servers", "-name", "x"}, true, true, false, false, "x", {}},
        {"positional words make one name", {"SRV1", "My", "daily", "task"}, true, false, false, false, "My daily task",
         {"SRV1"}},
        {"a scheduler job", {"/S", "FS1", "Nightly", "purge"}, true, false, true, false, "Nightly purge", {"FS1"}},
        {"a WORK task from the console", {"SRV1", "/W", "WorkTask3"}, true, false, false, true, "WorkTask3", {"SRV1"}},
        {"only the slash counts in positions", {"-S", "FS1", "T"}, true, false, false, false, "FS1 T", {"-S"}},
        {"/W elsewhere is part of the name", {"FS1", "T", "/W"}, true, false, false, false, "T /W", {"FS1"}},
        {"runs of commas", {"SRV1,,SRV2,", "T"}, true, false, false, false, "T", {"SRV1", "SRV2"}},
        {"entries keep their blanks", {"SRV1, SRV2", "T"}, true, false, false, false, "T", {"SRV1", " SRV2"}},
    };
    for (const LineCase& c : cases) {
        const TTaskCommandLine line = ParseTaskCommandLine(c.arguments);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line.Runnable, c.runnable);
        EXPECT_EQ(line.SwitchSyntax, c.switches);
        EXPECT_EQ(line.Silent, c.silent);
        EXPECT_EQ(line.WorkStore, c.work);
        EXPECT_EQ(line.TaskName, c.task);
        EXPECT_EQ(line.Servers, c.servers);
    }
}

TEST(TaskCommandLine, ServerEntriesSplitIntoNameAndNumber)
{
    QString name;
    // Starts at a value neither call yields, so the number must really be written.
    int number = -1;
    ParseServerEntry("SRV2(3)", name, number);
    EXPECT_EQ(name, "SRV2");
    EXPECT_EQ(number, 3);
    // The name ends at the parenthesis even if it is never closed, and the 3 left from the call
    // before must become 0.
    ParseServerEntry("FS1(x", name, number);
    EXPECT_EQ(name, "FS1");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(ParseServerList(",,,"), QStringList());
    EXPECT_EQ(ParseServerList("(1),A"), QStringList{"A"}) << "an entry without a name adds nothing";
}

} // namespace
