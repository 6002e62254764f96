/*
 * Checks how the platform folders follow from the environment and how a private folder is created.
 * Two tests pin the variables with ScopedEnv and compare the resulting paths, while the third
 * creates a folder on disk and reads its mode.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace platform::paths;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is saved before the body changes anything. had_ is kept apart because
    // qgetenv() gives an empty array for an unset variable as well as for an empty one. A null
    // value clears the variable.
    ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as string literals do.
    const char* name_;
    QByteArray old_;
    bool had_;
};

} // namespace

TEST(Paths, HomeOverrideHoldsEverything)
{
    ScopedEnv home("KALMORA_HOME", QStringLiteral("/srv/kal/"));
    EXPECT_EQ(configFolder(), QStringLiteral("/srv/kal"));
    EXPECT_EQ(dataFolder(), QStringLiteral("/srv/kal"));
    EXPECT_EQ(machineDataFolder(), QStringLiteral("/srv/kal/Tovik"));
    EXPECT_EQ(logFolder(), QStringLiteral("/srv/kal/Logs"));
    EXPECT_EQ(runtimeFolder(), QStringLiteral("/srv/kal/run"));
}

TEST(Paths, XdgFoldersWithoutOverride)
{
    // Cleared first, because the override would win over the XDG variables.
    ScopedEnv home("KALMORA_HOME", QString());
    ScopedEnv config("XDG_CONFIG_HOME", QStringLiteral("/x/config"));
    ScopedEnv data("XDG_DATA_HOME", QStringLiteral("relative/is/ignored"));
    ScopedEnv runtime("XDG_RUNTIME_DIR", QStringLiteral("/run/user/1000"));
    EXPECT_EQ(configFolder(), QStringLiteral("/x/config/Tovik"));
    EXPECT_EQ(dataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Tovik/Kalmora"));
    EXPECT_EQ(runtimeFolder(), QStringLiteral("/run/user/1000/Tovik"));
    EXPECT_EQ(programDataFolder(), QDir::cleanPath(programFolder() + QStringLiteral("/../share/kalmora")));
}

TEST(Paths, PrivateFoldersAreClosedToOthers)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/a/b");
    EXPECT_EQ(ensureFolder(folder, true), folder);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // /proc takes no new folders, not even from root.
    EXPECT_THROW(ensureFolder(QStringLiteral("/proc/no/such/place")), std::runtime_error);
}
