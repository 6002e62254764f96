/*
 * Works out each folder from the environment on every call and caches nothing, so a changed
 * variable takes effect at once. The user's folders derive from one override variable when it is
 * non-empty, else from the XDG variables with fixed fallbacks. The path functions create nothing;
 * a caller passes their result through ensureFolder before writing there.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::paths {
namespace {

// Unset and empty variables look the same to callers. Cleaning turns "/a/b/" into "/a/b", so
// appended parts join with a single slash.
QString envFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(value);
}

QString homeOverride() { return envFolder("KALMORA_HOME"); }

// A relative value is ignored, since its meaning would change with the current folder.
QString xdgFolder(const char* name, const char* fallbackBelowHome)
{
    const QString value = envFolder(name);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}

} // namespace

QString programFolder()
{
    // applicationDirPath() needs an application object; before one exists, the kernel's link to
    // the executable serves instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString programDataFolder()
{
    return QDir::cleanPath(programFolder() + QStringLiteral("/../share/kalmora"));
}

QString configFolder()
{
    const QString home = homeOverride();
    return home.isEmpty() ? xdgFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Tovik") : home;
}

QString dataFolder()
{
    const QString home = homeOverride();
    // The override is used without a subfolder: "/t" gives "/t" here but "/t/Tovik" from
    // machineDataFolder().
    return home.isEmpty() ? machineDataFolder() + QStringLiteral("/Kalmora") : home;
}

QString sshFolder()
{
    const QString home = homeOverride();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.ssh");
}

QString machineDataFolder()
{
    const QString home = homeOverride();
    return home.isEmpty() ? xdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Tovik")
                          : home + QStringLiteral("/Tovik");
}

QString logFolder() { return dataFolder() + QStringLiteral("/Logs"); }

QString runtimeFolder()
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return home + QStringLiteral("/run");
    const QString runtime = envFolder("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/Tovik");
    return QStringLiteral("/tmp/Tovik-%1").arg(getuid());
}

QString ensureFolder(const QString& path, bool privateToUser)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("Cannot create the folder " + path.toStdString());
    if (privateToUser) {
        // A private folder must be ours and closed to others, or someone
        // else could plant files in it.
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || st.st_uid != ::getuid())
            throw std::runtime_error("The folder " + path.toStdString() + " does not belong to this user");
        // The mask 077 selects the group and other bits: 0755 leaves 055 and is tightened, 0700
        // leaves 0 and stays untouched.
        if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
            throw std::runtime_error("Cannot make the folder " + path.toStdString() + " private");
    }
    return path;
}

} // namespace platform::paths
