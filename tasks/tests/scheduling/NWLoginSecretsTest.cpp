// A task's stored eDirectory login in the machine registry, sealed by the
// credential store.
#include "tasks/NWLoginSecrets.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

using platform::RegistryKey;
using platform::RegRoot;

namespace {

// Checks the text form of a login first, then its way through the machine registry. The record
// tests call plain encode and decode functions; the fixture tests save with one object and load
// with another, so the two share nothing but the registry value named by the task id plus "0". A
// task id has to be set before Save or Load, which both return false without one.
const QString TaskId = "{0123ABCD-0000-1111-2222-333344445555}";

// The user ends at the first bar and the tree starts after the last, so only the password may hold
// bars. In "admin|pa|ss||word|TREE" those are the bars at 5 and 17, and the 11 characters between
// them are the password. "admin|secret" has a single bar, which cannot be both, and is refused.
TEST(LoginRecord, SplitsAtTheFirstAndLastBar)
{
    const struct {
        QString text;
        bool ok;
        TLoginRecord record;
    } cases[] = {
        {"admin|secret|TREE", true, {"admin", "secret", "TREE"}},
        {"admin|pa|ss||word|TREE", true, {"admin", "pa|ss||word", "TREE"}},
        {"admin|||TREE", true, {"admin", "|", "TREE"}},
        {"||", true, {"", "", ""}},
        {"|x|", true, {"", "x", ""}},
        {"admin|secret", false, {}},
        {"plain", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TLoginRecord record;
        ASSERT_EQ(DecodeLoginRecord(c.text, record), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(record.User, c.record.User);
        EXPECT_EQ(record.Password, c.record.Password);
        EXPECT_EQ(record.Tree, c.record.Tree);
        // Encoding gives back the exact text, so bars in a password are written as they are,
        // without escapes.
        EXPECT_EQ(EncodeLoginRecord(record), c.text);
    }
}

class StoredLogin : public ::testing::Test {
protected:
    void SetUp() override { platform::Registry::reopen(); }
    static QByteArray StoredValue()
    {
        // Needs a Save before it, since the opened key is dereferenced at once.
        return RegistryKey::open(RegRoot::LocalMachine, TNWLoginSecrets::KeyPath())->readBinary(TaskId + "0");
    }
};

TEST_F(StoredLogin, APasswordWithBarsRoundTrips)
{
    TNWLoginSecrets secrets;
    // A fresh object counts as modified before any field is set; a successful Save clears that.
    EXPECT_TRUE(secrets.Modified());
    EXPECT_FALSE(secrets.Save()) << "no task id";
    secrets.SetTaskId(TaskId);
    secrets.User = ".CN=admin.O=ACME";
    // The closing bar meets the separator before the tree, and only a split at the last bar leaves
    // it in the password.
    secrets.Password = "p|a|ss w\xc3\xb6rd|";
    secrets.Tree = "ACME_TREE";
    EXPECT_TRUE(secrets.Save());
    EXPECT_FALSE(secrets.Modified());
    // Sealed: neither the password nor the user is in the stored bytes.
    const QByteArray stored = StoredValue();
    EXPECT_FALSE(stored.contains("p|a|ss"));
    EXPECT_FALSE(stored.contains("admin"));

    TNWLoginSecrets read;
    read.SetTaskId(TaskId);
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.User, secrets.User);
    EXPECT_EQ(read.Password, secrets.Password);
    EXPECT_EQ(read.Tree, secrets.Tree);
    EXPECT_FALSE(read.Modified());
    read.SetTaskId(TaskId);
    EXPECT_FALSE(read.Modified()) << "the same id";
    read.SetTaskId(TaskId.toLower());
    EXPECT_TRUE(read.Modified()) << "ids compare with case";
}

TEST_F(StoredLogin, UnknownIdAndTamperedBoxReadNothing)
{
    TNWLoginSecrets secrets;
    secrets.SetTaskId(TaskId);
    secrets.User = "admin";
    secrets.Password = "secret";
    secrets.Tree = "TREE";
    ASSERT_TRUE(secrets.Save());

    TNWLoginSecrets unknown;
    unknown.SetTaskId("{FFFFFFFF-0000-1111-2222-333344445555}");
    // Set beforehand to show that a failed Load leaves the fields alone.
    unknown.User = "kept";
    EXPECT_FALSE(unknown.Load());
    EXPECT_EQ(unknown.User, "kept");
    EXPECT_FALSE(TNWLoginSecrets().Load()) << "no id";

    QByteArray box = StoredValue();
    // Flipping one bit keeps the length, so the box must be refused for its content and not for
    // its size.
    box[box.size() - 1] = static_cast<char>(box[box.size() - 1] ^ 0x01);
    RegistryKey::create(RegRoot::LocalMachine, TNWLoginSecrets::KeyPath()).writeBinary(TaskId + "0", box);
    TNWLoginSecrets tampered;
    tampered.SetTaskId(TaskId);
    EXPECT_FALSE(tampered.Load());
    EXPECT_TRUE(tampered.User.isEmpty());
    RegistryKey::create(RegRoot::LocalMachine, TNWLoginSecrets::KeyPath()).writeString(TaskId + "0", "text");
    EXPECT_FALSE(tampered.Load()) << "a value of another type";

    secrets.Delete();
    secrets.Delete(); // a missing value is no error
    // Only the value goes: the key must still open here.
    EXPECT_FALSE(RegistryKey::open(RegRoot::LocalMachine, TNWLoginSecrets::KeyPath())->valueExists(TaskId + "0"));
}

} // namespace
