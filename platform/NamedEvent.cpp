#include "platform/NamedEvent.h"

#include "platform/Paths.h"
#include "platform/Process.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// File names stay well below NAME_MAX (255 bytes); longer names are cut
// and made unique by a hash of the whole name.
constexpr qsizetype kMaxEncodedLength = 200;
constexpr qsizetype kCutEncodedLength = 150;
const QLatin1String kSuffix(".event");

const QByteArray kUnsetRecord("unset\n");

QString encodedName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray encoded;
    for (const char c : utf8) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                           || c == '.' || c == '_' || c == '-';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        }
    }
    if (encoded.size() > kMaxEncodedLength)
        encoded = encoded.left(kCutEncodedLength) + '-'
                  + QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(encoded);
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Identifies this boot, so that a record left in a folder that survives a
// reboot cannot match a new process with the same pid and start time.
const QByteArray& bootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
        return text.isEmpty() || text.contains(' ') ? QByteArray("-") : text;
    }();
    return id;
}

// "set <pid> <start time> <boot id>" names the process that set the event.
struct Setter {
    qint64 pid = 0;
    quint64 startTime = 0;
    QByteArray bootId;
};

std::optional<Setter> readSetter(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char buffer[128];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    const QByteArrayList fields = QByteArray(buffer, n).trimmed().split(' ');
    if (fields.size() != 4 || fields[0] != "set")
        return std::nullopt;
    bool pidOk = false;
    bool startOk = false;
    Setter setter{fields[1].toLongLong(&pidOk), fields[2].toULongLong(&startOk), fields[3]};
    if (!pidOk || !startOk || setter.pid <= 0)
        return std::nullopt;
    return setter;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Replaces the state file as a whole, so a reader never sees half a record.
void writeRecord(const QString& filePath, const QByteArray& record)
{
    const QByteArray path = QFile::encodeName(filePath);
    QByteArray temporary = path + ".XXXXXX";   // never ends in ".event"
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);   // mode 0600
    if (fd < 0)
        throw NamedEventError(QStringLiteral("Cannot write the event file %1: %2").arg(filePath, errnoText()));
    const bool written = writeAll(fd, record);
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        const QString reason = written ? errnoText() : QString::fromLocal8Bit(std::strerror(savedErrno));
        ::unlink(temporary.constData());
        throw NamedEventError(QStringLiteral("Cannot write the event file %1: %2").arg(filePath, reason));
    }
}

void requireName(const QString& name)
{
    if (name.isEmpty())
        throw NamedEventError(QStringLiteral("The event name is empty"));
}

// True when the path exists; throws when something other than an event
// file is in the way.
bool eventFileExists(const QString& filePath)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(filePath).constData(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        throw NamedEventError(QStringLiteral("Cannot open the event file %1: %2").arg(filePath, errnoText()));
    }
    if (!S_ISREG(st.st_mode))
        throw NamedEventError(QStringLiteral("%1 is not an event file").arg(filePath));
    return true;
}

// Wakes a waiter when a file in the folder is written, renamed or removed.
// Without inotify it just sleeps; the caller then polls.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0
            && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                   IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ONLYDIR)
                   < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool watching() const { return fd_ >= 0; }

    // Returns after a change or after timeoutMs.
    void waitForChange(int timeoutMs)
    {
        if (fd_ < 0) {
            ::poll(nullptr, 0, timeoutMs);
            return;
        }
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) > 0) {
            alignas(inotify_event) char buffer[4096];
            while (::read(fd_, buffer, sizeof buffer) > 0) {
            }
        }
    }

private:
    int fd_;
};

} // namespace

NamedEventError::NamedEventError(const QString& message) : std::runtime_error(message.toStdString()) {}

NamedEvent::NamedEvent(QString name, QString filePath)
    : name_(std::move(name)), filePath_(std::move(filePath))
{
}

QString NamedEvent::filePathFor(const QString& name)
{
    return paths::runtimeFolder() + QLatin1Char('/') + encodedName(name) + kSuffix;
}

NamedEvent NamedEvent::createOrOpen(const QString& name)
{
    requireName(name);
    try {
        paths::ensureFolder(paths::runtimeFolder(), true);
    } catch (const std::runtime_error& error) {
        throw NamedEventError(QString::fromStdString(error.what()));
    }
    const QString filePath = filePathFor(name);
    // O_EXCL: an existing event keeps its state. Until the record is
    // written the file is empty, which reads as unset, as it is.
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        writeAll(fd, kUnsetRecord);
        ::close(fd);
    } else if (errno != EEXIST || !eventFileExists(filePath)) {
        throw NamedEventError(QStringLiteral("Cannot create the event file %1: %2").arg(filePath, errnoText()));
    }
    return NamedEvent(name, filePath);
}

std::optional<NamedEvent> NamedEvent::open(const QString& name)
{
    requireName(name);
    const QString filePath = filePathFor(name);
    if (!eventFileExists(filePath))
        return std::nullopt;
    return NamedEvent(name, filePath);
}

void NamedEvent::set()
{
    const qint64 pid = ::getpid();
    const std::optional<process::ProcessStat> self = process::readStat(pid);
    if (!self)
        throw NamedEventError(QStringLiteral("Cannot set the event %1: /proc/%2/stat is unreadable").arg(name_).arg(pid));
    writeRecord(filePath_, "set " + QByteArray::number(pid) + ' ' + QByteArray::number(self->startTime) + ' '
                               + bootId() + '\n');
}

void NamedEvent::reset() { writeRecord(filePath_, kUnsetRecord); }

bool NamedEvent::isSet() const
{
    const std::optional<Setter> setter = readSetter(QFile::encodeName(filePath_));
    if (!setter || setter->bootId != bootId())
        return false;
    const std::optional<process::ProcessStat> stat = process::readStat(setter->pid);
    return stat && stat->startTime == setter->startTime && stat->state != 'Z' && stat->state != 'X';
}

bool NamedEvent::wait(int timeoutMs) const
{
    if (timeoutMs == 0)
        return isSet();
    const QDeadlineTimer deadline(timeoutMs);   // negative: forever
    // Watch before the first test, so a set in between is not missed.
    FolderWatch watch(QFileInfo(filePath_).path());
    // The watch wakes at once on a change; the slice only bounds how long
    // a missed notification (or a folder without inotify) can delay us.
    const int sliceMs = watch.watching() ? 1000 : 50;
    for (;;) {
        if (isSet())
            return true;
        if (deadline.hasExpired())
            return false;
        const int remaining = deadline.isForever() ? sliceMs : int(std::min<qint64>(deadline.remainingTime(), sliceMs));
        watch.waitForChange(remaining);
    }
}

} // namespace platform
