#include "foundation/MonitorInstance.h"

#include "platform/Paths.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The whole file, for writing. Open-file-description locks belong to the
// descriptor, not the process: a test of the lock from any process (this
// one included) never takes or drops it.
struct flock WholeFile()
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

} // namespace

QString MonitorLockFilePath()
{
    return platform::paths::runtimeFolder() + QStringLiteral("/klmon.lck");
}

MonitorInstanceLock::~MonitorInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool MonitorInstanceLock::TryLock()
{
    if (fd_ >= 0)
        return true;
    QByteArray path;
    try {
        platform::paths::ensureFolder(platform::paths::runtimeFolder(), true);
        path = QFile::encodeName(MonitorLockFilePath());
    } catch (const std::exception&) {
        return false;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct flock range = WholeFile();
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        // The lock holds all the same; readers see a monitor without an id.
    }
    fd_ = fd;
    return true;
}

qint64 RunningMonitorPid(const QString& lockFilePath)
{
    const QByteArray path = QFile::encodeName(lockFilePath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct flock range = WholeFile();
    qint64 pid = -1;
    if (::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        bool ok = false;
        pid = n > 0 ? QByteArray(text, int(n)).trimmed().toLongLong(&ok) : 0;
        if (!ok || pid < 0)
            pid = 0;
    }
    ::close(fd);
    return pid;
}
