// The password database: tree logins, listeners, the stored XML and the
// sealed registry value.
#include "CredentialTestSupport.h"

#include "foundation/ActivityLog.h"
#include "foundation/credentials/CredentialKey.h"
#include "foundation/credentials/KlPassDB.h"
#include "foundation/credentials/SecretBox.h"

#include <QFile>

#include <functional>
#include <thread>

using credentials::ECredentialError;

namespace {

const QString TestKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\");

// Keeps the reported tree names in order of arrival. The name is noted before onChange runs, so a
// callback already finds it in the list.
class Recorder : public IKlPassDBListener {
public:
    void TreeChanged(const QString& tree) override
    {
        trees.append(tree);
        if (onChange)
            onChange();
    }
    QStringList trees;
    std::function<void()> onChange;
};

class KlPassDBTest : public credtest::CredentialTest {
protected:
    // An empty array stands both for a missing key and for a missing value.
    QByteArray StoredValue()
    {
        auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, TestKey);
        return key && key->valueExists(QStringLiteral("passdb")) ? key->readBinary(QStringLiteral("passdb")) : QByteArray();
    }
    // Writes the raw bytes past the database, so that Load can be given values Save would not
    // produce.
    void Store(const QByteArray& value)
    {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, TestKey).writeBinary(QStringLiteral("passdb"), value);
    }
    bool LoggedWarning(const QString& part)
    {
        for (const credtest::LoggedMessage& m : Messages())
            if (m.level == tmsWarning && m.source == QStringLiteral("Password Database") && m.text.contains(part))
                return true;
        return false;
    }
};

// Tree, user and context are compared without regard to case, the password exactly. Only a set
// that changes nothing stays silent; a removal is reported even for a tree that was never stored.
TEST_F(KlPassDBTest, ListenersAreToldOfRealChangesOnly)
{
    struct Case {
        const char* what;
        std::function<void(TKlPassDB&)> change;
        QStringList told;
    };
    const QString corp = QStringLiteral("CORP");
    // A removal reports the name as the caller spelled it: the tree is stored as "CORP", but
    // removing "corp" tells listeners "corp".
    const Case cases[] = {
        {"a new tree", [](TKlPassDB& db) { db.SetTreeLogin("LAB", "admin", "", "pw"); }, {"LAB"}},
        {"the same login, names in other case",
         [](TKlPassDB& db) { db.SetTreeLogin("corp", "ADMIN", "OU=IT.O=CORP", "Secret1"); }, {}},
        {"only the context", [](TKlPassDB& db) { db.SetTreeLogin("CORP", "admin", "ou=hr.o=corp", "Secret1"); }, {"CORP"}},
        {"only the user", [](TKlPassDB& db) { db.SetTreeLogin("CORP", "admin2", "ou=it.o=corp", "Secret1"); }, {"CORP"}},
        // Passwords are compared as they are: one changed only in case is
        // a new password.
        {"the password only in case", [](TKlPassDB& db) { db.SetTreeLogin("CORP", "admin", "ou=it.o=corp", "SECRET1"); }, {"CORP"}},
        {"removing the tree", [](TKlPassDB& db) { db.RemoveTree("corp"); }, {"corp"}},
        {"removing a tree never stored", [](TKlPassDB& db) { db.RemoveTree("NOWHERE"); }, {"NOWHERE"}},
    };
    for (const Case& c : cases) {
        TKlPassDB db(TestKey);
        db.SetTreeLogin(corp, QStringLiteral("admin"), QStringLiteral("ou=it.o=corp"), QStringLiteral("Secret1"));
        // Added after the first login is stored, so the list holds only what the case itself
        // causes.
        auto recorder = std::make_shared<Recorder>();
        db.AddListener(recorder);
        c.change(db);
        EXPECT_EQ(recorder->trees, c.told) << c.what;
    }
}

// The walk order ignores case: alpha, Mid, ZETA. A plain comparison of character codes would put
// alpha last, since capitals come before small letters.
TEST_F(KlPassDBTest, TheStoredValuesAreReplacedAndEntriesWalkedInTreeOrder)
{
    TKlPassDB db(TestKey);
    db.SetTreeLogin("ZETA", "z", "", "1");
    db.SetTreeLogin("alpha", "a", "o=a", "2");
    db.SetTreeLogin("Mid", "m", "", "3");
    db.SetTreeLogin("ALPHA", "A", "O=A", "2");   // replaces, keeps the tree's first spelling
    ASSERT_EQ(db.Count(), 3);
    QString tree, user, context, password;
    // Held over the whole walk, so that another thread cannot shift the indexes between Count and
    // GetEntry.
    db.Lock();
    QStringList order;
    for (int i = 0; i < db.Count(); ++i) {
        db.GetEntry(i, tree, user, context, password);
        order.append(tree + "/" + user + "/" + context + "/" + password);
    }
    db.Unlock();
    EXPECT_EQ(order, QStringList({"alpha/A/O=A/2", "Mid/m//3", "ZETA/z//1"}));
    // With three entries the valid indexes are 0 to 2, so these two lie just outside. The "x" put
    // in beforehand shows that the outputs are cleared and not merely left alone.
    for (int index : {-1, 3}) {
        tree = user = context = password = "x";
        db.GetEntry(index, tree, user, context, password);
        EXPECT_TRUE(tree.isEmpty() && user.isEmpty() && context.isEmpty() && password.isEmpty()) << index;
    }
    EXPECT_TRUE(db.GetTreeLogin("zeta", user, context, password));
    EXPECT_EQ(user + password, QStringLiteral("z1"));
    // A failed lookup clears its outputs as well: user and password still hold "z" and "1" from
    // the lookup before.
    EXPECT_FALSE(db.GetTreeLogin("NONE", user, context, password));
    EXPECT_TRUE(user.isEmpty() && context.isEmpty() && password.isEmpty());
    // A login needs a tree name. In the check after this one the literal is split after \x01
    // because the b that follows is a hexadecimal digit and would otherwise become part of the
    // escape.
    EXPECT_THROW(db.SetTreeLogin("", "u", "", "p"), ECredentialError);
    // XML cannot carry these; a clear refusal, never a silently shortened password.
    EXPECT_THROW(db.SetTreeLogin("T", "u", "", QStringLiteral("a\x01" "b")), ECredentialError);
    db.Clear();
    EXPECT_EQ(db.Count(), 0);
}

// Listeners are called from the last added to the first. Two of them remove themselves in the
// middle of the walk, which must neither skip nor repeat a neighbour. The second round shows that
// the removal lasted. Removing a tree that was never stored is enough to set off a round.
TEST_F(KlPassDBTest, AListenerRemovingItselfLetsTheWalkGoOn)
{
    TKlPassDB db(TestKey);
    QStringList calls;
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    auto third = std::make_shared<Recorder>();
    first->onChange = [&] { calls.append("first"); };
    second->onChange = [&] { calls.append("second"); db.RemoveListener(second); };
    third->onChange = [&] { calls.append("third"); db.RemoveListener(third); };
    db.AddListener(first);
    db.AddListener(second);
    db.AddListener(third);
    db.RemoveTree("T");
    EXPECT_EQ(calls, QStringList({"third", "second", "first"}));
    calls.clear();
    db.RemoveTree("T");
    EXPECT_EQ(calls, QStringList({"first"}));
}

// The count is read from a second thread because a lock that lets its own thread in again would
// hide the mistake from a call made directly in the callback.
TEST_F(KlPassDBTest, ListenersRunOutsideTheLock)
{
    TKlPassDB db(TestKey);
    auto recorder = std::make_shared<Recorder>();
    int countSeenFromAnotherThread = -1;
    // The callback waits for the other thread. If the listeners were told with the lock held,
    // Count would block there and the test would hang instead of failing.
    recorder->onChange = [&] {
        std::thread other([&] { countSeenFromAnotherThread = db.Count(); });
        other.join();
    };
    db.AddListener(recorder);
    db.SetTreeLogin("T", "u", "", "p");
    // The value 1 also shows that the entry is in place before the listeners hear of it; -1 would
    // mean the callback never ran.
    EXPECT_EQ(countSeenFromAnotherThread, 1);
}

TEST_F(KlPassDBTest, TheXmlTextLeavesOutEmptyAttributesAndTheFirstCtxOfATreeWins)
{
    TKlPassDB db(TestKey);
    // The password contains the five characters "&amp;" as plain text. Its ampersand must be
    // escaped again, giving "&amp;amp;", or reading it back would shorten it to "&".
    db.SetTreeLogin("CORP", "admin", "", "p&amp;<\"q'>");
    db.SetTreeLogin("LAB", "", "o=lab", "");
    EXPECT_EQ(db.ToXml(), QStringLiteral("<passwords>\r\n"
                                         "  <ctx tree=\"CORP\" user=\"admin\" pass=\"p&amp;amp;&lt;&quot;q&#39;&gt;\"/>\r\n"
                                         "  <ctx tree=\"LAB\" usrctx=\"o=lab\"/>\r\n"
                                         "</passwords>\r\n"));

    // Element names match in any case, and T1 and t1 are the same tree, so the second is dropped.
    // The "other" element and the ctx without a tree are skipped, which leaves T1 and T2. CORP and
    // LAB from above are gone too: reading replaces the contents and does not add to them.
    db.FromXml(QStringLiteral("<PASSWORDS>\r\n"
                              "  <ctx tree=\"T1\" user=\"first\" pass=\"a&amp;b\"/>\r\n"
                              "  <CTX tree=\"t1\" user=\"second\"/>\r\n"
                              "  <other tree=\"T3\"/>\r\n"
                              "  <ctx user=\"no tree\"/>\r\n"
                              "  <ctx tree=\"T2\" user=\"u2\"/>\r\n"
                              "</PASSWORDS>\r\n"));
    ASSERT_EQ(db.Count(), 2);
    QString user, context, password;
    ASSERT_TRUE(db.GetTreeLogin("T1", user, context, password));
    EXPECT_EQ(user, QStringLiteral("first"));
    EXPECT_EQ(password, QStringLiteral("a&b"));
    ASSERT_TRUE(db.GetTreeLogin("T2", user, context, password));
    EXPECT_TRUE(context.isEmpty());
    // Text without a "passwords" element leaves the database empty.
    for (const QString& text : {QStringLiteral("<other><ctx tree=\"X\"/></other>"), QStringLiteral("not xml at all <<<"),
                                QString()}) {
        // T1 and T2 are still in the database on the first pass, so a count of 0 shows that
        // unusable text clears it.
        db.FromXml(text);
        EXPECT_EQ(db.Count(), 0) << text.toStdString();
    }
}

TEST_F(KlPassDBTest, SaveAndLoadGiveBackEveryPasswordSealed)
{
    // Each password strains a different step: letters outside ASCII, white space, text that looks
    // like markup, a character that takes two UTF-16 units, and an empty one. An XML reader turns
    // a raw tab or line break in an attribute into a space, so these survive only if they are
    // written as character references.
    const QStringList passwords = {QStringLiteral("Zażółć 密码"), QStringLiteral("tab\tcr\rlf\n end "),
                                   QStringLiteral("R&amp;D <x> \"q\" 'a'"), QStringLiteral("\U0001F511 emoji"),
                                   QString()};
    QStringList activities;
    const ActivitySink previous = SetActivitySink([&](TActivityEvent event, const QString& source, const QString& text) {
        activities.append(QStringLiteral("%1 %2 %3").arg(int(event)).arg(source, text));
    });
    {
        TKlPassDB db(TestKey);
        for (int i = 0; i < passwords.size(); ++i)
            db.SetTreeLogin(QStringLiteral("TREE%1").arg(i), QStringLiteral("użytkownik%1").arg(i),
                            QStringLiteral("o=Zażółć"), passwords[i]);
        db.Save();
    }
    const QByteArray stored = StoredValue();
    ASSERT_FALSE(stored.isEmpty());
    // None of the clear text may show in the stored bytes: not a name or password, nor the XML
    // element around them.
    EXPECT_FALSE(stored.contains("Zaż") || stored.contains("passwords") || stored.contains("TREE"));
    TKlPassDB loaded(TestKey);
    // This login is not in the stored value, so the count below fits only if Load replaces what
    // was there.
    loaded.SetTreeLogin("STALE", "s", "", "s");
    loaded.Load();
    SetActivitySink(previous);
    ASSERT_EQ(loaded.Count(), passwords.size());
    for (int i = 0; i < passwords.size(); ++i) {
        QString user, context, password;
        ASSERT_TRUE(loaded.GetTreeLogin(QStringLiteral("TREE%1").arg(i), user, context, password));
        EXPECT_EQ(password, passwords[i]) << i;
        EXPECT_EQ(user, QStringLiteral("użytkownik%1").arg(i));
        EXPECT_EQ(context, QStringLiteral("o=Zażółć"));
    }
    // An event without source and text formats as "1" and two spaces. Saving reports three of
    // these between its opening and closing events, loading none.
    EXPECT_EQ(activities, QStringList({"0 Password Database Saving Password Database", "1  ", "1  ", "1  ",
                                       "2 Password Database Saving Password Database",
                                       "0 Password Database Loading Password Database",
                                       "2 Password Database Loading Password Database"}));
    EXPECT_TRUE(Messages().isEmpty()) << AllLogged().toStdString();
}

// Three kinds of damaged value must each fail with their own warning. In every case Load ends with
// an empty database and does not throw.
TEST_F(KlPassDBTest, AValueThatDoesNotOpenLoadsEmptyWithAWarning)
{
    {
        TKlPassDB db(TestKey);
        db.SetTreeLogin("CORP", "admin", "", "TopSecret!");
        db.Save();
    }
    QByteArray tampered = StoredValue();
    // The XOR flips a single bit, so the byte is sure to differ while the length and the beginning
    // stay as they were.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x10);
    struct Case {
        const char* what;
        QByteArray value;
        QString warning;
    };
    // The second value is 81 bytes long, so it is refused for its first byte and not for its
    // length, unlike the third, which is cut to 20 bytes.
    const Case cases[] = {
        {"a changed byte", tampered, QStringLiteral("does not open")},
        {"the old unsealed form", QByteArray("\x13") + QByteArray(80, '\x99'), QStringLiteral("unknown version")},
        {"cut short", StoredValue().left(20), QStringLiteral("too short")},
    };
    for (const Case& c : cases) {
        Store(c.value);
        // Drops the warnings of the case before, so that a match can come only from this Load.
        ForgetMessages();
        TKlPassDB db(TestKey);
        // Shows that a failed Load still empties the database and does not keep the old login.
        db.SetTreeLogin("OLD", "o", "", "o");
        db.Load();
        EXPECT_EQ(db.Count(), 0) << c.what;
        EXPECT_TRUE(LoggedWarning(c.warning)) << c.what << ": " << AllLogged().toStdString();
        EXPECT_FALSE(AllLogged().contains(QStringLiteral("TopSecret"))) << c.what;
    }
}

TEST_F(KlPassDBTest, ASaveThatCannotSealIsAnErrorAndKeepsTheStoredValue)
{
    {
        TKlPassDB db(TestKey);
        db.SetTreeLogin("CORP", "admin", "", "first");
        db.Save();
    }
    const QByteArray before = StoredValue();
    // The key file opened to others: refused, so nothing is sealed under it.
    ASSERT_TRUE(QFile::setPermissions(credentials::KeyFilePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    TKlPassDB db(TestKey);
    db.SetTreeLogin("CORP", "admin", "", "second-Secret");
    // Save reports the failure through the message log and does not throw, so a caller learns of
    // it only there.
    db.Save();
    EXPECT_EQ(StoredValue(), before);
    bool error = false;
    for (const credtest::LoggedMessage& m : Messages())
        error = error || (m.level == tmsError && m.source == QStringLiteral("Password Database")
                          && m.text.contains(QStringLiteral("credential key file")));
    EXPECT_TRUE(error) << AllLogged().toStdString();
    // Loading with the unfit key gives a warning and nothing, not a crash.
    db.Load();
    // The login set above was never saved, and the failed Load drops it from memory as well.
    EXPECT_EQ(db.Count(), 0);
    // The mode is the one set above: 6 for the owner's read and write, 0 for the group, 4 for
    // reading by others.
    EXPECT_TRUE(LoggedWarning(QStringLiteral("has mode 0604")));
    EXPECT_FALSE(AllLogged().contains(QStringLiteral("second-Secret")));
}

// Goes through the free functions around the one shared database: first without one, when they
// must do nothing or return false, then through a save and a load by a second database.
TEST_F(KlPassDBTest, TheProcessWideDatabase)
{
    EXPECT_EQ(GetPasswordDatabase(), nullptr);
    LoadPasswordDatabase();   // nothing without a database
    SavePasswordDatabase();
    QString user = "x", context = "x", password = "x";
    EXPECT_FALSE(LookupTreeCredentials("CORP", user, context, password));
    EXPECT_TRUE(user.isEmpty() && context.isEmpty() && password.isEmpty());
    StoreCredentials("CORP", "admin", "o=corp", "pw");

    CreatePasswordDatabase();
    auto database = GetPasswordDatabase();
    ASSERT_NE(database, nullptr);
    // The cast to a reference throws if the object is of another type, so the test fails here
    // without touching a null pointer.
    EXPECT_EQ(dynamic_cast<TKlPassDB&>(*database).KeyPath(), PasswordDatabaseKey());
    StoreCredentials("CORP", "admin", "o=corp", "pw");
    SavePasswordDatabase();
    FreePasswordDatabase();
    EXPECT_EQ(GetPasswordDatabase(), nullptr);

    CreatePasswordDatabase();
    // This database was made after the first was freed, so the login found below must have come
    // through the registry.
    LoadPasswordDatabase();
    EXPECT_TRUE(LookupTreeCredentials("corp", user, context, password));
    EXPECT_EQ(QStringList({user, context, password}), QStringList({"admin", "o=corp", "pw"}));
    FreePasswordDatabase();
}

// Four threads write, read and remove at once. The loose bounds suit the purpose, which is to
// bring out races and crashes and not to check the exact contents.
TEST_F(KlPassDBTest, ThreadsShareTheDatabase)
{
    TKlPassDB db(TestKey);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&db, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread uses 20 names of its own, T0-0 to T0-19 for the first, so there can
                // be at most 4 * 20 = 80 entries.
                const QString tree = QStringLiteral("T%1-%2").arg(t).arg(i % 20);
                db.SetTreeLogin(tree, "u", "", QString::number(i));
                QString u, c, p;
                db.GetTreeLogin(tree, u, c, p);
                if (i % 7 == 0)
                    db.RemoveTree(tree);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_LE(db.Count(), 80);
    // In the last pass over the names, i from 180 to 199, the entries for 182, 189 and 196 are
    // removed again. That leaves 17 for each thread, so the database cannot end up empty.
    EXPECT_GT(db.Count(), 0);
}

} // namespace

TEST_F(KlPassDBTest, WhatIsStoredIsNeverWrittenOverUnread)
{
    {
        // With true as the second argument the login reaches the registry without a call to Save,
        // at the latest when the object goes out of scope.
        TKlPassDB first(TestKey, true);
        first.Load();
        first.SetTreeLogin("CORP", "admin", "", "first");
    }
    // Another object that never loaded: its login joins the stored one.
    {
        TKlPassDB second(TestKey, true);
        second.SetTreeLogin("OTHER", "someone", "", "second");
    }
    TKlPassDB both(TestKey);
    both.Load();
    // Had the second object simply written its own contents, CORP would be lost and the count
    // would be 1.
    EXPECT_EQ(both.Count(), 2);

    // A key file replaced by another key: the value sealed under the old
    // one is copied aside before anything is sealed under the new one.
    const QByteArray sealedUnderOld = StoredValue();
    QFile::remove(credentials::KeyFilePath());
    credentials::ObtainCredentialKey();
    both.SetTreeLogin("CORP", "admin", "", "changed");
    both.Save();
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, TestKey);
    ASSERT_TRUE(key);
    // The copy must match byte for byte, as it can be opened only with the old key.
    EXPECT_EQ(key->readBinary(QStringLiteral("passdb.unreadable")), sealedUnderOld);
    TKlPassDB reread(TestKey);
    reread.Load();
    QString user, context, password;
    EXPECT_TRUE(reread.GetTreeLogin("CORP", user, context, password));
    EXPECT_EQ(password, QStringLiteral("changed"));
}
