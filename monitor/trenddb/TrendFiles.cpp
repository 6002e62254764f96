/*
 * Positioned file access on one POSIX descriptor, followed by stateless helpers that look up,
 * create, delete and stamp directory entries. TTrendFile's methods share fd_, where -1 means
 * closed: Open sets it, reads and writes pass it explicit offsets, and failed reads, writes, cuts
 * and syncs end in Fail, which throws with the text of errno. Listing, name lookup and tree
 * removal walk folders through ForEachEntry and so share its view of links. FileStamp and
 * FolderStamp pack stat fields into bytes that StampSettled takes apart again by position.
 */
#include "monitor/trenddb/TrendFiles.h"

#include "foundation/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TTrendFile::Open(const QString& path, bool writable, bool create)
{
    // A reused object gives up its earlier descriptor first, so a failed Open leaves it closed;
    // path_ changes only on success.
    Close();
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    const QByteArray name = QFile::encodeName(path);
    // Trend files are the user's own: readable by nobody else.
    fd_ = ::open(name.constData(), flags, 0600);
    if (fd_ < 0)
        return false;
    struct stat info {};
    // Checks the descriptor, hence the very file that was opened; a folder opened read-only gets
    // past open() and is refused here.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    path_ = path;
    return true;
}

void TTrendFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TTrendFile::Fail(const char* what) const
{
    // Takes its reason from errno, so call it straight after the failing call.
    throw Exception(QStringLiteral("Cannot %1 file \"%2\": %3")
                        .arg(QString::fromLatin1(what), path_, QString::fromLocal8Bit(std::strerror(errno))));
}

qint64 TTrendFile::Size() const
{
    struct stat info {};
    // A closed file and a failed fstat both give 0, the same as an empty file.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return 0;
    return info.st_size;
}

QByteArray TTrendFile::ReadAt(qint64 offset, qint64 length) const
{
    QByteArray data;
    if (fd_ < 0 || offset < 0 || length <= 0)
        return data;
    data.resize(length);
    qint64 done = 0;
    // pread may return less than asked, so the loop goes on until length is reached or 0 marks the
    // end. In a file of 100 bytes, ReadAt(90, 20) gets 10 bytes, then 0, and the result is cut to
    // 10.
    while (done < length) {
        const ssize_t got = ::pread(fd_, data.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail("read");
        if (got == 0)
            break;
        done += got;
    }
    data.truncate(done);
    return data;
}

void TTrendFile::WriteAt(qint64 offset, const char* data, qint64 length)
{
    if (fd_ < 0) {
        // No system call has failed yet, so errno is set by hand to give Fail a reason to report.
        errno = EBADF;
        Fail("write");
    }
    qint64 done = 0;
    // A short write continues where it stopped. When a later part fails, the first done bytes are
    // already in the file.
    while (done < length) {
        const ssize_t put = ::pwrite(fd_, data + done, size_t(length - done), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            Fail("write");
        done += put;
    }
}

void TTrendFile::Truncate(qint64 size)
{
    if (fd_ < 0 || ::ftruncate(fd_, off_t(size)) != 0)
        Fail("cut");
}

void TTrendFile::Sync()
{
    if (fd_ < 0 || ::fdatasync(fd_) != 0)
        Fail("sync");
}

namespace trendfiles {

namespace {
// Calls visit(name, isFolder, isFile) for each entry; links are neither.
// The entry's type comes from the directory itself where the file system
// gives it, else from lstat.
template <class Visit>
void ForEachEntry(const QString& folder, Visit visit)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            const QByteArray full = QFile::encodeName(folder) + '/' + entry->d_name;
            // An entry that cannot be examined, such as one deleted since readdir returned it, is
            // skipped.
            if (::lstat(full.constData(), &info) != 0)
                continue;
            isFolder = S_ISDIR(info.st_mode);
            isFile = S_ISREG(info.st_mode);
        }
        visit(QFile::decodeName(entry->d_name), isFolder, isFile);
    }
    ::closedir(dir);
}
} // namespace

QString FindEntry(const QString& folder, const QString& name, bool folders)
{
    // The exact name costs one lstat; the folder is scanned only when that misses or finds the
    // wrong kind.
    struct stat exact {};
    if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &exact) == 0 &&
        (folders ? S_ISDIR(exact.st_mode) : S_ISREG(exact.st_mode)))
        return name;
    QString found;
    ForEachEntry(folder, [&](const QString& entry, bool isFolder, bool isFile) {
        const bool kindMatches = folders ? isFolder : isFile;
        if (!kindMatches || QString::compare(entry, name, Qt::CaseInsensitive) != 0)
            return;
        // The first match stays unless the exact name turns up, so among several other spellings
        // the directory's own order decides.
        if (found.isEmpty() || entry == name)
            found = entry;
    });
    return found;
}

QStringList FilesEndingIn(const QString& folder, const QString& suffix)
{
    QStringList names;
    ForEachEntry(folder, [&](const QString& entry, bool, bool isFile) {
        if (isFile && entry.endsWith(suffix, Qt::CaseInsensitive))
            names.append(entry);
    });
    return names;
}

QStringList SubFolders(const QString& folder)
{
    QStringList names;
    ForEachEntry(folder, [&](const QString& entry, bool isFolder, bool) {
        if (isFolder)
            names.append(entry);
    });
    return names;
}

bool MakeFolders(const QString& path)
{
    // Each missing folder is made closed to other users; folders that are
    // there already keep their modes.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Walks the path from the top, since mkdir makes one level at a time: "/a/b" gives "/a" at
    // index 2, then the whole path when at becomes -1, which ends the loop.
    qsizetype at = 0;
    while (at >= 0) {
        at = clean.indexOf(QLatin1Char('/'), at + 1);
        const QByteArray part = QFile::encodeName(at < 0 ? clean : clean.left(at));
        struct stat info {};
        // mkdir on an existing folder can fail with something other than EEXIST, for example on a
        // read-only file system, so a folder that is there counts as success.
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST &&
            !(::stat(part.constData(), &info) == 0 && S_ISDIR(info.st_mode)))
            return false;
    }
    // EEXIST is also the answer for a plain file of that name; this last stat tells the two apart.
    struct stat info {};
    return ::stat(QFile::encodeName(clean).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RemoveTree(const QString& path)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // lstat, not stat, so a link to a folder is refused instead of having its target emptied.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    bool ok = true;
    ForEachEntry(path, [&](const QString& entry, bool isFolder, bool) {
        const QString full = path + QLatin1Char('/') + entry;
        // The removal stands before "&& ok" so that it still runs after an earlier failure: as
        // much as possible is deleted, and the result stays false.
        if (isFolder)
            ok = RemoveTree(full) && ok;
        else
            ok = ::unlink(QFile::encodeName(full).constData()) == 0 && ok;
    });
    return ::rmdir(name.constData()) == 0 && ok;
}

void SyncFolder(const QString& folder)
{
    // Best effort: a folder that cannot be opened or synced is passed over without telling the
    // caller.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool IsFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {
QByteArray StampOf(const struct stat& info)
{
    // StampSettled reads entries 3 to 6 by index, so this order and the count of seven must change
    // together with it.
    const qint64 fields[] = {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                             qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec),
                             qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)};
    return QByteArray(reinterpret_cast<const char*>(fields), sizeof(fields));
}
} // namespace

QByteArray FileStamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return StampOf(info);
}

QByteArray FolderStamp(const QString& path)
{
    struct stat info {};
    // A folder's times move when entries are added, removed or renamed, not when a file inside is
    // written.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return StampOf(info);
}

namespace {

constexpr qint64 NsPerSecond = 1000000000LL;
// Wider than the clock tick that stamps file times (a few milliseconds),
// or than a whole second where the file system keeps no fractions.
constexpr qint64 SettleNs = 50 * 1000000LL;
// A change at 10.9 s may be stamped 10 s; waiting until past 12 s leaves more than a second after
// the real change.
constexpr qint64 SettleWholeSecondsNs = 2 * NsPerSecond;

} // namespace

bool StampSettled(const QByteArray& stamp)
{
    qint64 fields[7];
    // The empty stamp of a missing file ends here and never counts as settled.
    if (stamp.size() != qsizetype(sizeof fields))
        return false;
    std::memcpy(fields, stamp.constData(), sizeof fields);
    // The later of the two times counts, because the modification time can be set back while the
    // change time still moves.
    const qint64 changed = std::max(fields[3] * NsPerSecond + fields[4], fields[5] * NsPerSecond + fields[6]);
    const bool fractions = fields[4] != 0 || fields[6] != 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000LL;
    // With fractions, a stamp 30 ms old is unsettled and one 60 ms old is settled. A file time
    // ahead of the clock gives a negative age, so it is unsettled too.
    return now - changed > (fractions ? SettleNs : SettleWholeSecondsNs);
}

} // namespace trendfiles
