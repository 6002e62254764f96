// A credential key file that is not fit (mode, size, owner) makes the
// call that would seal with it fail with the reason; nothing stored is
// dropped or sealed under a new key.
#include "KlmonUnderTest.h"

#include "platform/Registry.h"
#include "foundation/credentials/CredentialKey.h"
#include "testsupport/SimEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using platform::RegRoot;
using platform::RegistryKey;

namespace {

// Stores one login under a good key and keeps copies of the key file and the sealed passdb value.
// Each case then damages the key file under the running klmon, expects a second login to be
// refused with a matching reason, and restores the file so that the next case starts from the same
// state. At the end both copies must still match, and a newly started klmon must know the first
// login.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One way to damage the key file. The reason is a part of the text LastError() must contain:
// cutting the file to 31 bytes expects "holds 31 bytes".
struct TUnfitKey {
    const char* name;
    std::function<void(const QString& path)> spoil;
    const char* reason;
    bool needsRoot;
};

} // namespace

TEST(KlmonCredentialKey, AnUnfitKeyFailsTheCallWithItsReasonAndKeepsWhatIsStored)
{
    // Removes values left in the key before klmon starts; subkeys stay.
    if (auto base = RegistryKey::open(RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0")))
        for (const QString& value : base->valueNames())
            base->deleteValue(value);
    const QString keyPath = credentials::KeyFilePath();
    KlmonUnderTest klmon;
    ASSERT_TRUE(klmon.WaitReady());
    TRemoteKlClient& services = klmon.Services();
    ASSERT_TRUE(services.StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"), QStringLiteral("corp"),
                                        QStringLiteral("Kalmora-Admin1")));
    const QByteArray key = ReadAll(keyPath);
    // ReadAll gives an empty array for a file it can't open, so this also proves that the key file
    // exists by now.
    ASSERT_EQ(key.size(), 32);
    const QByteArray sealed = RegistryKey::open(RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"))
                                  ->readBinary(QStringLiteral("passdb"));

    const TUnfitKey cases[] = {
        {"mode 0644", [](const QString& path) { ::chmod(QFile::encodeName(path).constData(), 0644); },
         "has mode 0644", false},
        {"31 bytes", [](const QString& path) { ::truncate(QFile::encodeName(path).constData(), 31); },
         "holds 31 bytes", false},
        {"another owner", [](const QString& path) { ::chown(QFile::encodeName(path).constData(), 65534, 65534); },
         "belongs to another user", true},
    };
    for (const TUnfitKey& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another user needs root, so other users pass over this case.
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: only root can give the key file to another user\n", c.name);
            continue;
        }
        c.spoil(keyPath);
        EXPECT_FALSE(services.StoreTreeLogin(QStringLiteral("SECOND_TREE"), QStringLiteral("someone"), QString(),
                                             QStringLiteral("pw")));
        EXPECT_TRUE(services.LastError().contains(QLatin1String(c.reason))) << services.LastError().toStdString();
        // Put right again, byte for byte.
        QFile::remove(keyPath);
        // The file was removed, not just overwritten, so the new one belongs to the test's user
        // again, which undoes the change of owner too.
        QFile file(keyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(key);
        file.close();
        ::chmod(QFile::encodeName(keyPath).constData(), 0600);
        EXPECT_TRUE(services.IsTreeLoggedIn(QStringLiteral("DEMO_TREE")));
        EXPECT_FALSE(services.IsTreeLoggedIn(QStringLiteral("SECOND_TREE"))) << "a login not stored is not kept";
    }
    EXPECT_EQ(ReadAll(keyPath), key) << "the key was never replaced";
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"))
                  ->readBinary(QStringLiteral("passdb")),
              sealed)
        << "nothing was sealed anew";

    // Killed without an orderly end, klmon can't save on its way out, so the login must have been
    // stored before.
    klmon.KillOutright();
    KlmonUnderTest again;
    ASSERT_TRUE(again.WaitReady());
    EXPECT_TRUE(again.Services().IsTreeLoggedIn(QStringLiteral("DEMO_TREE"))) << "the stored login survives";
}
