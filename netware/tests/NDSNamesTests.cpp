/*
 * Covers the helpers that work on names and bytes alone, without a connection: class names to kind
 * numbers, raw network addresses to text lines, trimming and the default tree and context. The two
 * defaults are shared by the whole process, so the test that sets them also clears them.
 */
#include "netware/NDSNames.h"

#include <gtest/gtest.h>

TEST(NDSNames, ClassKindsSearchFragmentsInTableOrder)
{
    // Order matters because some names contain others: "GroupWise Domain" also contains
    // "GroupWise" and "Group", so the longer fragment has to be tried first. Case counts too, as
    // "user" gives 0.
    struct Case {
        const char* className;
        int kind;
    } cases[] = {
        {"Organizational Unit", 3}, {"Organization", 2}, {"NCP Server", 8}, {"Tree Root", 2},
        {"GroupWise Domain", 49},   {"GroupWise", 44},   {"NDPS Printer", 12}, {"LDAP Group", 28},
        {"Group", 4},               {"User", 5},         {"user", 0},          {"Unknown", 0},
        {"TOVIK:Access Policy", 50}, {"Volume", 17},     {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNDSClassKind(c.className), c.kind) << c.className;
}

TEST(NDSNames, NetworkAddressLines)
{
    // Makes a URL address as UTF-16 bytes, two per character and without a terminating zero. The
    // byte array copies them, so it stays valid after the local string is gone.
    auto url = [](const char* text) {
        QString s = QString::fromLatin1(text);
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    struct Case {
        std::uint32_t type;
        QByteArray address;
        const char* line; // nullptr: no line
    } cases[] = {
        {9, QByteArray::fromHex("020c7f000005"), "TCP=127.0.0.5:524"},
        {8, QByteArray::fromHex("020c7f000005"), "UDP=127.0.0.5:524"},
        {1, QByteArray::fromHex("00007f000005"), "IP=127.0.0.5:0"},
        {0, QByteArray::fromHex("0102030400001b2c3d4e0451"), "IPX=1020304:00001B2C3D4E:1105"},
        {10, {}, "UDP6:..."},
        {11, {}, "TCP6:..."},
        {13, url("http://127.0.0.5:8008/portal"), "http=//127.0.0.5:8008/portal"},
        {13, url("https://host:8009/portal"), "https=//host:8009/portal"},
        {9, QByteArray::fromHex("020c7f0000"), nullptr}, // wrong length
        {0, QByteArray::fromHex("01020304"), nullptr},
        {5, QByteArray::fromHex("020c7f000005"), nullptr}, // no line for the type
    };
    for (const Case& c : cases) {
        auto line = FormatNetAddressLine(c.type, c.address);
        if (!c.line)
            EXPECT_FALSE(line.has_value()) << c.type;
        else
            EXPECT_EQ(line.value_or("<none>"), QString::fromLatin1(c.line));
    }
}

TEST(NDSNames, TrimAndDefaults)
{
    EXPECT_EQ(TrimRightChar("DEMO_TREE_______", u'_'), "DEMO_TREE");
    // Text made up only of the trimmed character becomes empty.
    EXPECT_EQ(TrimRightChar("____", u'_'), "");
    EXPECT_EQ(TrimRightChar("", u'_'), "");
    EXPECT_EQ(DefaultNDSContext(), "");
    SetDefaultNDSContext("sales.corp");
    SetDefaultNDSTree("DEMO_TREE");
    EXPECT_EQ(DefaultNDSContext(), "sales.corp");
    EXPECT_EQ(DefaultNDSTree(), "DEMO_TREE");
    // Clears both defaults, since tests that run later in this process may expect them empty.
    SetDefaultNDSContext({});
    SetDefaultNDSTree({});

    // Even a null byte array gives a pointer to an empty string, so the result can be passed on as
    // a C string.
    EXPECT_STREQ(PCharOrEmpty(QByteArray()), "");
    EXPECT_STREQ(PCharOrEmpty(QByteArray("SYS:")), "SYS:");
}
