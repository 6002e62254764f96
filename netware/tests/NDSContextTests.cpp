/*
 * Creates directory contexts and checks the tree, name context and flags they hold, then asks the
 * same questions about existing connections. Creating a context returns an error code and a raw
 * context that the caller must free, while GetNDSTreeContext reports failure by throwing.
 * Connections are examined by reference and by open handle, and the two forms differ in how they
 * return the tree name.
 */
#include "NDSTestSupport.h"
#include "netware/NDSContext.h"
#include "netware/NWErrors.h"

#include <gtest/gtest.h>

using namespace nwclient;

namespace {

struct ContextSettings {
    std::uint32_t flags = 0;
    QString nameContext;
    QString tree;
};

// Reads all three settings with EXPECT, so one failing read is reported and the others still run.
ContextSettings settingsOf(DSContext c)
{
    ContextSettings s;
    EXPECT_EQ(GetContext(c, dscontext::Flags, s.flags), 0);
    EXPECT_EQ(GetContext(c, dscontext::NameContext, s.nameContext), 0);
    EXPECT_EQ(GetContext(c, dscontext::TreeName, s.tree), 0);
    return s;
}

} // namespace

TEST(NDSContext, ContextsHoldTreeNameContextAndFlags)
{
    DSContext relative = 0, full = 0, padded = 0, none = 0;
    ASSERT_EQ(CreateNDSContext(relative, "DEMO_TREE", "sales.corp"), 0);
    ContextSettings s = settingsOf(relative);
    EXPECT_EQ(s.tree, "DEMO_TREE");
    EXPECT_EQ(s.nameContext, "sales.corp");
    // Only these two bits are compared, which leaves the other flags of the context free.
    EXPECT_EQ(s.flags & (dsflags::TypelessNames | dsflags::CanonicalizeNames),
              dsflags::TypelessNames | dsflags::CanonicalizeNames);

    // Without a name context names are full, and the context keeps the
    // workstation's name context of the tree.
    ASSERT_EQ(CreateNDSContext(full, "demo_tree", ""), 0);
    s = settingsOf(full);
    EXPECT_EQ(s.nameContext, "corp");
    // The mask covers both bits but only one is expected, so this also proves that
    // CanonicalizeNames is off.
    EXPECT_EQ(s.flags & (dsflags::TypelessNames | dsflags::CanonicalizeNames), dsflags::TypelessNames);
    // The second argument holds the bits to set, the third the bits to clear. Other bits stay as
    // they were.
    ModifyNDSContextFlags(full, dsflags::CanonicalizeNames, dsflags::DerefAliases);
    s = settingsOf(full);
    EXPECT_EQ(s.flags, (dsflags::Defaults | dsflags::TypelessNames) & ~dsflags::DerefAliases);

    // Tree names may come padded with underscores; the padding is gone from the stored name.
    ASSERT_EQ(CreateNDSContext(padded, "DEMO_TREE_______________________", "[Root]"), 0);
    EXPECT_EQ(settingsOf(padded).tree, "DEMO_TREE");
    EXPECT_EQ(CreateNDSContext(none, "NO_SUCH_TREE", ""), codes::ERR_NO_SERVER_FOUND);
    // The context for the unknown tree was never created, so only these three are freed.
    for (DSContext c : {relative, full, padded})
        EXPECT_EQ(FreeContext(c), 0);

    EXPECT_EQ(GetNDSTreeContext("DEMO_TREE"), "corp");
    EXPECT_EQ(GetNDSTreeContext("DEMO_TREE____"), "corp");
    EXPECT_THROW(GetNDSTreeContext("NO_SUCH_TREE"), TNDSException);
}

TEST(NDSContext, AbbreviatesRelativeToTheWorkstationContext)
{
    // A failed creation for an unknown tree must not leave that tree
    // preferred for the contexts made without a tree afterwards.
    DSContext none = 0;
    ASSERT_EQ(CreateNDSContext(none, "NO_SUCH_TREE", ""), codes::ERR_NO_SERVER_FOUND);
    // A name below "corp" loses that ending. A name outside it gets a leading dot, which marks it
    // as full and keeps it from being read relative to the context.
    struct Case {
        const char* name;
        const char* abbreviated;
    } cases[] = {
        {"admin.corp", "admin"},
        {".admin.corp", "admin"},
        {"jsmith.sales.corp", "jsmith.sales"},
        {"x.other", ".x.other"}, // outside "corp": a full name
        {"[Root]", "[Root]"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbbreviateNDSName(c.name), c.abbreviated) << c.name;
}

TEST(NDSContext, TreesAndContextsOfConnections)
{
    ConnRef fs1 = fs1Ref(), legacy = legacyRef();
    ConnHandleScope fs1Handle(fs1), legacyHandle(legacy);
    ASSERT_TRUE(fs1Handle.isOpen() && legacyHandle.isOpen());
    EXPECT_TRUE(IsNDSConnection(fs1Handle.handle()));
    EXPECT_FALSE(IsNDSConnection(legacyHandle.handle()));
    EXPECT_FALSE(IsNDSConnection(0xDEAD));
    EXPECT_TRUE(IsNDSConnectionRef(fs1));
    EXPECT_FALSE(IsNDSConnectionRef(legacy));
    EXPECT_FALSE(IsNDSConnectionRef(0));
    // By handle the name keeps its underscore padding to 32 characters, whereas by reference it
    // comes back trimmed.
    EXPECT_EQ(GetConnHandleTreeName(fs1Handle.handle()), QStringLiteral("DEMO_TREE").leftJustified(32, u'_'));
    EXPECT_EQ(GetConnHandleTreeName(legacyHandle.handle()), "");
    EXPECT_EQ(GetConnRefTreeName(fs1), "DEMO_TREE");
    EXPECT_EQ(GetConnRefTreeName(0), "");

    // Two more connections to the same server, one logged in as a user and one without a login, so
    // that the results below differ by user and not by server.
    ConnRef jsmith = attach("FS1", "jsmith.sales.corp"), nobody = attach("FS1", "");
    ASSERT_TRUE(jsmith && nobody);
    struct Case {
        const char* what;
        ConnRef ref;
        // The user context is the login name without its first part: "jsmith.sales.corp" gives
        // "sales.corp". Connections without a directory user give "[Root]", and an invalid
        // reference gives an empty text.
        const char* userContext;
        const char* ndsContext;
    } cases[] = {
        {"admin.corp", fs1, "corp", "corp"},
        {"jsmith.sales.corp", jsmith, "sales.corp", "sales.corp"},
        {"nobody logged in", nobody, "[Root]", "[Root]"},
        {"bindery SUPERVISOR", legacy, "[Root]", "[Root]"},
        {"reference 0", 0, "", ""},
        {"reference -1", 0xFFFFFFFF, "", ""},
        {"unknown reference", 0x7777, "", "corp"}, // the tree's context
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetConnUserContext(c.ref), c.userContext) << c.what;
        EXPECT_EQ(GetConnNDSContext(c.ref), c.ndsContext) << c.what;
    }

    // Holds only if earlier tests in the same process have put the default context back to empty.
    EXPECT_EQ(GetDefaultNDSContext(), "");
    DefaultContextScope context("sales.corp");
    EXPECT_EQ(GetDefaultNDSContext(), "sales.corp");
}
