// The servers' sealed SSH logins ("SSHData").
#include "CredentialTestSupport.h"

#include "foundation/credentials/CredentialKey.h"
#include "foundation/credentials/SecretBox.h"
#include "foundation/credentials/ServerSshData.h"

using namespace credentials;

namespace {

// The bytes of a literal, embedded zeros included.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero, which is left off. The length is passed explicitly,
    // since a search for the end would stop at the first embedded zero.
    return QByteArray(text, N - 1);
}

class ServerSshDataTest : public credtest::CredentialTest {
protected:
    // Storing a login does not create the server's key, so a test has to make it first.
    void MakeServerKey(const QString& server)
    {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, ServerKeyPath(server));
    }
};

// User, password and the third field each end in the bytes 0 and 1; the port follows as decimal
// digits and a single 1. So "root" with port 2222 and nothing else becomes root 0 1 0 1 0 1 2222
// 1.
TEST_F(ServerSshDataTest, ThePlainLayout)
{
    struct Case {
        TServerSshData data;
        QByteArray plain;
    };
    // The literals are split before the port because an octal escape takes up to three digits:
    // "\12222" would be read as \122 followed by "22".
    const Case cases[] = {
        {{"root", "", "", 2222}, Bytes("root\0\1\0\1\0\1" "2222\1")},
        {{"", "pw", "su", 22}, Bytes("\0\1pw\0\1su\0\1" "22\1")},
        {{"użytkownik", "密码", "", 22}, Bytes("u\xc5\xbc" "ytkownik\0\1\xe5\xaf\x86\xe7\xa0\x81\0\1\0\1" "22\1")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeServerSshData(c.data), c.plain) << c.data.User.toStdString();
        EXPECT_EQ(DecodeServerSshData(c.plain), c.data) << c.data.User.toStdString();
    }
    // What readers meet: no port, a port that is no number, runs of
    // separators, fields without their end byte.
    struct Read {
        QByteArray plain;
        TServerSshData data;
    };
    // Reading is more lenient than writing. A missing port, "ssh" and "0" all give 22. A run of 1
    // bytes counts as one separator, so in the fourth row "secret" is still the second field; an
    // empty field is kept only by its 0 byte.
    const Read reads[] = {
        {Bytes("admin\0\1secret\0\1\0\1"), {"admin", "secret", "", 22}},
        {Bytes("admin\0\1secret\0\1\0\1" "ssh\1"), {"admin", "secret", "", 22}},
        {Bytes("admin\0\1secret\0\1\0\1" "0\1"), {"admin", "secret", "", 22}},
        {Bytes("admin\1\1\1secret\1\1x\1" "2022\1"), {"admin", "secret", "x", 2022}},
        {QByteArray(), {"", "", "", 22}},
    };
    for (const Read& r : reads)
        EXPECT_EQ(DecodeServerSshData(r.plain), r.data) << r.plain.toHex().toStdString();
    // A 0 or 1 byte inside a field would be taken for its end and shift the fields after it, so
    // encoding refuses such text.
    for (const TServerSshData& bad : {TServerSshData{"a\1b", "", "", 22}, TServerSshData{"a", QString(QChar(0)), "", 22}})
        EXPECT_THROW(EncodeServerSshData(bad), ECredentialError);
}

TEST_F(ServerSshDataTest, LoginsAreSealedInTheServersKey)
{
    MakeServerKey("OES1");
    StoreServerSshLogin("OES1", "root", "", "", 2222);
    // The path is spelled out here and not taken from ServerKeyPath, so a change of the stored
    // location makes the test fail.
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                 QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\OES1"));
    ASSERT_TRUE(key.has_value());
    const QByteArray stored = key->readBinary(QStringLiteral("SSHData"));
    EXPECT_FALSE(stored.contains("root"));
    // A box that does not open becomes an empty array, which shows up as a mismatch.
    EXPECT_EQ(OpenSecret(stored).value_or(QByteArray()), Bytes("root\0\1\0\1\0\1" "2222\1"));

    QString user, password, third;
    int port = 0;
    // The login was stored under "OES1", so the lookup must ignore case.
    ASSERT_TRUE(GetServerSshLogin("oes1", user, password, third, port));
    EXPECT_EQ(user, QStringLiteral("root"));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(port, 2222);

    // A login written before a port was kept reads with port 22.
    platform::RegistryKey(*key).writeBinary(QStringLiteral("SSHData"), SealSecret(Bytes("admin\0\1Zażółć\0\1\0\1")));
    ASSERT_TRUE(GetServerSshLogin("OES1", user, password, third, port));
    EXPECT_EQ(password, QStringLiteral("Zażółć"));
    EXPECT_EQ(port, 22);
}

TEST_F(ServerSshDataTest, MissingOrUnreadableLoginsGiveNothing)
{
    QString user, password, third;
    int port = 0;
    EXPECT_FALSE(GetServerSshLogin("NOSERVER", user, password, third, port));
    MakeServerKey("FS1");
    // The server's key exists now but holds no login, which gives the same result as a missing
    // key.
    EXPECT_FALSE(ReadServerSshData("FS1").has_value());
    // An empty or blank name points at no server, and a backslash separates registry keys, so the
    // last name could lead to a key other than the server's own.
    for (const QString& bad : {QString(), QStringLiteral("  "), QStringLiteral("FS1\\..\\x")})
        EXPECT_FALSE(ReadServerSshData(bad).has_value());

    // Writing needs the server's key: none is made for it.
    EXPECT_THROW(StoreServerSshLogin("GHOST", "u", "p", "", 22), ECredentialError);
    // The refused write must leave nothing behind, not even an empty key.
    EXPECT_FALSE(platform::RegistryKey::exists(platform::RegRoot::CurrentUser, ServerKeyPath("GHOST")));
    EXPECT_THROW(StoreServerSshLogin("A\\B", "u", "p", "", 22), ECredentialError);

    StoreServerSshLogin("FS1", "admin", "VerySecret", "", 22);
    auto key = *platform::RegistryKey::open(platform::RegRoot::CurrentUser, ServerKeyPath("FS1"));
    QByteArray box = key.readBinary(QStringLiteral("SSHData"));
    // One changed bit near the end is enough: the login is refused as a whole, and the warning
    // names the server without showing the password.
    box[box.size() - 2] = char(box[box.size() - 2] ^ 4);
    key.writeBinary(QStringLiteral("SSHData"), box);
    EXPECT_FALSE(GetServerSshLogin("FS1", user, password, third, port));
    bool warned = false;
    for (const credtest::LoggedMessage& m : Messages())
        warned = warned || (m.level == tmsWarning && m.text.contains(QStringLiteral("FS1")));
    EXPECT_TRUE(warned);
    EXPECT_FALSE(AllLogged().contains(QStringLiteral("VerySecret")));
}

} // namespace

namespace {

class ServerSshAccessTest : public credtest::CredentialTest {};

} // namespace

TEST_F(ServerSshAccessTest, AddressAndLoginOfAServerTogether)
{
    struct Case {
        const char* what;
        QByteArray plain; // empty: no "SSHData" value
        bool withAddress;
        bool result;
        QString user, password;
        int port;
    };
    // In "a broken text" the box itself opens, but its contents have no separators. That fails
    // just like a missing login, while a missing or unusable port alone falls back to 22.
    const Case cases[] = {
        {"an empty password", Bytes("root\0\1\0\1\0\1" "22\1"), true, true, "root", "", 22},
        {"port 2222", Bytes("root\0\1pw\0\1\0\1" "2222\1"), true, true, "root", "pw", 2222},
        {"a non-numeric port", Bytes("root\0\1pw\0\1\0\1" "ssh\1"), true, true, "root", "pw", 22},
        {"no port field", Bytes("root\0\1pw\0\1\0\1"), true, true, "root", "pw", 22},
        {"no Address", Bytes("admin\0\1pw\0\1\0\1" "22\1"), false, true, "admin", "pw", 22},
        {"a broken text", Bytes("no separators here"), true, false, "", "", 7},
        {"no login at all", QByteArray(), true, false, "", "", 7},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case has its own server and its own address, so a value left from another case
        // cannot pass for the right one.
        const QString server = QStringLiteral("SRV%1").arg(++n);
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, ServerKeyPath(server));
        if (c.withAddress)
            key.writeString(QStringLiteral("Address"), QStringLiteral("127.1.1.%1").arg(n));
        if (!c.plain.isEmpty())
            key.writeBinary(QStringLiteral("SSHData"), SealSecret(c.plain));
        // The presets show what a failed call does to its outputs: the texts are cleared, but the
        // port keeps its 7.
        QString address = "stale", user = "stale", password = "stale", third = "stale";
        int port = 7;
        EXPECT_EQ(GetServerSshAccess(server, address, user, password, third, port), c.result) << c.what;
        EXPECT_EQ(user, c.user) << c.what;
        EXPECT_EQ(password, c.password) << c.what;
        EXPECT_EQ(third, "") << c.what;
        EXPECT_EQ(port, c.port) << c.what;
        // The address comes only together with a usable login. ReadServerAddress, checked below,
        // gives it in either case.
        QString wantedAddress = c.result && c.withAddress ? QStringLiteral("127.1.1.%1").arg(n) : QString();
        EXPECT_EQ(address, wantedAddress) << c.what;
        EXPECT_EQ(ReadServerAddress(server), c.withAddress ? QStringLiteral("127.1.1.%1").arg(n) : QString()) << c.what;
    }
    EXPECT_EQ(ReadServerAddress("NOSUCHSERVER"), "");
    EXPECT_EQ(StripTrailingNul(QStringLiteral("abc") + QChar(0)), "abc");
    EXPECT_EQ(StripTrailingNul("abc"), "abc");
    EXPECT_EQ(StripTrailingNul(""), "");
}

// A usable "SSHAddress" takes precedence over "Address"; a missing, empty or unfit one falls back
// to it. Text that begins with a dash would be read by ssh as an option, not as a host.
TEST_F(ServerSshAccessTest, AnSshAddressSetForTheServerIsWhereSshGoes)
{
    struct Case {
        const char* stored; // nullptr: no "SSHAddress" value
        const char* address;
    };
    const Case cases[] = {
        {nullptr, "127.1.2.1"},
        {"oes1.example.test", "oes1.example.test"},
        {"fe80::1", "fe80::1"},
        {"", "127.1.2.1"},
        {"-oProxyCommand=sh", "127.1.2.1"}, // unfit: never handed on
        {"two words", "127.1.2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, ServerKeyPath("OESA"));
        key.writeString(QStringLiteral("Address"), QStringLiteral("127.1.2.1"));
        key.writeBinary(QStringLiteral("SSHData"), SealSecret(Bytes("root\0\1\0\1\0\1" "22\1")));
        // All cases share one key, so the case without a value deletes it and does not rely on its
        // place in the table.
        if (c.stored)
            key.writeString(QStringLiteral("SSHAddress"), QString::fromLatin1(c.stored));
        else
            key.deleteValue(QStringLiteral("SSHAddress"));
        QString address, user, password, third;
        int port = 0;
        ASSERT_TRUE(GetServerSshAccess("OESA", address, user, password, third, port));
        EXPECT_EQ(address, QLatin1String(c.address));
    }
    // Empty text passes this check, although the lookup above treats it as no address set.
    for (const char* fit : {"", "host", "10.0.0.1", "a-b_c.d", "fe80::1"})
        EXPECT_TRUE(IsSshAddressText(QString::fromLatin1(fit))) << fit;
    for (const char* unfit : {"-x", "a b", "a;b", "a/b", "h\xc3\xa9te"})
        EXPECT_FALSE(IsSshAddressText(QString::fromUtf8(unfit))) << unfit;
    // The letters themselves are allowed, so it is the length of 256 that is refused.
    EXPECT_FALSE(IsSshAddressText(QString(256, QLatin1Char('a'))));
}
