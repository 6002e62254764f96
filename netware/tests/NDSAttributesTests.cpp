/*
 * Reads directory attributes from the test tree and compares them as text lines, then follows
 * network addresses up to the server addresses and URLs built from them. Object names are resolved
 * against the default context or the context passed in, so the same object appears under shorter
 * or longer names. Unknown objects and trees raise TNDSException in the attribute reads, while the
 * address and URL functions answer them with an empty result.
 */
#include "NDSTestSupport.h"
#include "netware/NDSAttributes.h"
#include "netware/NWErrors.h"

#include <gtest/gtest.h>

namespace {

// Keeps only the texts, so that a list can be compared without its attached addresses.
QStringList linesOf(const NDSValueList& list)
{
    QStringList lines;
    for (const NDSValueLine& line : list)
        lines << line.text;
    return lines;
}

// Names are taken relative to the default context, which the caller has to set first.
QStringList readOnTree(const QString& object, const QString& attribute)
{
    NDSValueList list;
    ReadNDSAttributeOnTree("DEMO_TREE", object, attribute, list);
    return linesOf(list);
}

} // namespace

TEST(NDSAttributes, ValuesOfEachSyntaxAsLines)
{
    DefaultContextScope context("corp");
    struct Case {
        const char* object;
        const char* attribute;
        // An empty list means that the read adds no line and does not throw, which also holds for
        // an empty object or attribute name.
        QStringList lines;
    } cases[] = {
        {"jsmith.sales", "Full Name", {"John Smith"}},
        {"jmueller.sales", "Full Name", {"Jörg Müller"}}, // through the OEM code page and back
        {"jsmith.sales", "Telephone Number", {"+1 555 0142"}},
        {"jsmith.sales", "Login Grace Limit", {"6"}}, // integer
        {"jmueller.sales", "Login Disabled", {"1"}}, // boolean
        {"jsmith.sales", "Login Expiration Time", {"1798761599"}}, // 2026-12-31 23:59:59 UTC
        {"jsmith.sales", "Password Expiration Interval", {"7776000"}},
        {"FS1", "Revision", {"42"}}, // counter
        {"admin", "GUID", {"5F0C2B9A1E7D4C3B8A6F0E1D2C3B4A59"}}, // octet string
        {"staff", "Member", {"jsmith.sales", "jmueller.sales", "mkeller.it"}}, // names relative to corp
        {".staff.corp", "member", {"jsmith.sales", "jmueller.sales", "mkeller.it"}},
        {"jsmith.sales", "Object Class", {"User", "Top"}},
        {"jsmith.sales", "Fax Number", {}}, // no value: nothing, no exception
        {"", "Full Name", {}},
        {"jsmith.sales", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readOnTree(c.object, c.attribute), c.lines) << c.object << " / " << c.attribute;

    // At the root, names are written in full: the member shown as "jsmith.sales" under corp is now
    // "jsmith.sales.corp".
    NDSContextScope root("DEMO_TREE", "[Root]");
    EXPECT_EQ(ReadNDSAttributeText(root, "admin.corp", "Title"), "Network Administrator");
    // The group has three members, but the text form returns only the first value.
    EXPECT_EQ(ReadNDSAttributeText(root, "staff.corp", "Member"), "jsmith.sales.corp");
    EXPECT_EQ(ReadNDSAttributeText(root, "admin.corp", "Fax Number"), "");

    // The list starts with a line of its own to show that a failed read leaves earlier content in
    // place.
    NDSValueList kept{{QStringLiteral("earlier line"), std::nullopt}};
    try {
        ReadNDSAttribute(root, "nobody.corp", "Full Name", kept);
        ADD_FAILURE() << "no exception";
    } catch (const TNDSException& e) {
        EXPECT_EQ(e.ErrorCode, -601);
        EXPECT_EQ(e.message(), "NDS: NWDSRead - ERR_NO_SUCH_ENTRY (FFFFFDA7)");
    }
    EXPECT_EQ(kept.size(), 1);
    NDSValueList none;
    EXPECT_THROW(ReadNDSAttributeOnTree("NO_SUCH_TREE", "admin.corp", "Full Name", none), TNDSException);
}

TEST(NDSAttributes, NetworkAddressLinesCarryACopyOfTheirAddress)
{
    NDSValueList list;
    ReadNDSAttributeOnTree("DEMO_TREE", ".APPS.it.corp", "Network Address", list);
    // The 4-byte TCP value the old server registered gives no line.
    ASSERT_EQ(linesOf(list),
              QStringList({"IPX=1020304:00001B2C3D4E:1105", "TCP=127.0.0.9:524", "http=//0.0.0.0:8008/portal"}));
    // Stops the test here if an address is absent, since the lines below dereference all three.
    ASSERT_TRUE(list[0].address && list[1].address && list[2].address);
    EXPECT_EQ(list[0].address->type, 0u);
    // An IPX address has 4 bytes of network, 6 of node and 2 of socket.
    EXPECT_EQ(list[0].address->length, 12u);
    EXPECT_EQ(list[1].address->type, 9u);
    // The port comes first, high byte first: 020c is 524, and 7f000009 is 127.0.0.9.
    EXPECT_EQ(list[1].address->address.toHex(), "020c7f000009");
    EXPECT_EQ(list[2].address->type, 13u);
    // Drops the attached addresses but keeps the lines and their texts.
    FreeListObjects(list);
    EXPECT_EQ(list.size(), 3);
    for (const NDSValueLine& line : list)
        EXPECT_FALSE(line.address.has_value());

    // These scopes own the handles used below, so they have to outlive the calls.
    ConnHandleScope fs1(fs1Ref()), legacy(legacyRef());
    ASSERT_TRUE(fs1.isOpen() && legacy.isOpen());
    // This list writes "TCP:" with a colon where the attribute lines have "TCP=", and its URLs are
    // complete.
    EXPECT_EQ(GetServerNetAddresses("DEMO_TREE", fs1.handle()),
              QStringList({"TCP:127.0.0.5:524", "UDP:127.0.0.5:524", "IPX:a000005:000000000001:1105", "TCP6:...",
                           "https://0.0.0.0:8009/portal", "http://0.0.0.0:8008/portal", "http://0.0.0.0:8008/nds"}));
    EXPECT_TRUE(GetServerNetAddresses("", fs1.handle()).isEmpty());
    EXPECT_TRUE(GetServerNetAddresses("DEMO_TREE", legacy.handle()).isEmpty()); // a bindery server
    EXPECT_TRUE(GetServerNetAddresses("NO_SUCH_TREE", fs1.handle()).isEmpty());

    struct Case {
        const char* tree;
        const char* server;
        const char* address;
    } cases[] = {
        {"DEMO_TREE", "FS1.corp", "127.0.0.5"},
        {"DEMO_TREE", ".OES1.corp", "127.0.0.7"},
        {"DEMO_TREE", "APPS.it.corp", "127.0.0.9"},
        {"DEMO_TREE", "BACKUP1.it.corp", ""}, // IPX only
        {"DEMO_TREE", "nobody.corp", ""},
        {"DEMO_TREE", "", ""},
        {"", "FS1.corp", ""},
        {"NO_SUCH_TREE", "FS1.corp", ""},
    };
    // Only a TCP address counts, and it is returned without its port. Missing servers and trees
    // give an empty text, not an exception.
    for (const Case& c : cases)
        EXPECT_EQ(GetServerTCPAddress(c.tree, c.server), c.address) << c.server;
}

TEST(NDSAttributes, PortalAddressesNeverDowngradeASecureRequest)
{
    struct Case {
        const char* server;
        bool secure;
        const char* url;
    } cases[] = {
        {"FS1.corp", false, "http://127.0.0.5:8008"}, // portal on 0.0.0.0: the TCP address
        {"FS1.corp", true, "https://127.0.0.5:8009"},
        {"OES1.corp", true, "https://127.0.0.7:8009"},
        {"OES1.corp", false, "http://127.0.0.7:8008"}, // no http portal: the TCP address
        {"APPS.it.corp", false, "http://127.0.0.9:8008"},
        {"APPS.it.corp", true, "https://127.0.0.9:8009"}, // only an http portal: still https
        {"BACKUP1.it.corp", false, ""}, // portal on 0.0.0.0 and no TCP address
        {"BACKUP1.it.corp", true, ""},
        {"FS1_SYS.corp", false, ""}, // no addresses at all
        {"nobody.corp", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPortalURL("DEMO_TREE", c.server, c.secure), c.url) << c.server << (c.secure ? " secure" : "");

    // Protocol and service name are compared without regard to case.
    EXPECT_EQ(GetServiceURL("DEMO_TREE", "FS1.corp", "HTTP", "NDS"), "http://127.0.0.5:8008");
    // FS1 offers nds over http only. The request for https gets an empty text, not the http
    // address.
    EXPECT_EQ(GetServiceURL("DEMO_TREE", "FS1.corp", "https", "nds"), "");
    EXPECT_EQ(GetServiceURL("DEMO_TREE", "OES1.corp", "https", "portal"), "https://127.0.0.7:8009");
    EXPECT_EQ(GetServiceURL("", "FS1.corp", "http", "portal"), "");
    EXPECT_EQ(GetPortalURL("NO_SUCH_TREE", "FS1.corp", true), "");
}
