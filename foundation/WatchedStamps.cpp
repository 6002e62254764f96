#include "foundation/WatchedStamps.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name made, removed or moved in a watched folder.
constexpr quint32 NamesMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The watched file or folder itself moved or removed.
constexpr quint32 GoneMask = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT;
// What changes a stamp's times and size, or who may look (permissions).
constexpr quint32 ContentMask = IN_MODIFY | IN_ATTRIB;
// Some thousand files; beyond it all start over.
constexpr qsizetype MaxEntries = 8192;
// Links followed to a file, as the C library gives up after some.
constexpr int MaxLinks = 8;

bool AtOrUnder(const QString& path, const QString& top)
{
    return path.startsWith(top) && (path.size() == top.size() || path.at(top.size()) == QLatin1Char('/'));
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The path a link's text names from its folder, or empty where the text
// could lead elsewhere than it reads: a step back after a name steps out
// of whatever that name is (a link among them).
QString LinkTarget(const QString& link)
{
    char text[4096];
    const ssize_t got = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    if (got <= 0 || got == ssize_t(sizeof text))
        return {};
    const QString target = QFile::decodeName(QByteArray(text, qsizetype(got)));
    bool named = false;
    for (const QStringView part : QStringView(target).split(QLatin1Char('/'))) {
        if (part == u"..") {
            if (named)
                return {};
        } else if (!part.isEmpty() && part != u".") {
            named = true;
        }
    }
    return QDir::cleanPath(target.startsWith(QLatin1Char('/')) ? target : FolderOf(link) + QLatin1Char('/') + target);
}

} // namespace

TWatchedStamps::TWatchedStamps() = default;

TWatchedStamps::~TWatchedStamps() { Close(); }

void TWatchedStamps::Close()
{
    if (queue_ >= 0)
        ::close(queue_);
    queue_ = -1;
    entries_.clear();
    pathsOfWatch_.clear();
    watchOfPath_.clear();
    watchedFolders_.clear();
    linksTo_.clear();
}

void TWatchedStamps::Refresh()
{
    if (queue_ < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(queue_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN) {
            Close(); // nothing told can be trusted any more
            return;
        }
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += ssize_t(sizeof event) + ssize_t(event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Changes were lost: every watch starts over.
                Close();
                return;
            }
            const auto watched = pathsOfWatch_.constFind(event.wd);
            if (watched == pathsOfWatch_.constEnd())
                continue;
            const QStringList paths = watched.value();
            const QString child = event.len > 0 ? QFile::decodeName(QByteArray(name)) : QString();
            for (const QString& path : paths) {
                if (!child.isEmpty()) {
                    const QString named = path + QLatin1Char('/') + child;
                    if (event.mask & NamesMask) {
                        // The name may now stand for another file; the
                        // folder's own times changed with it (and those of
                        // the links to it).
                        Forget(named, true);
                        Untrust(path);
                    } else {
                        Forget(named, false);
                    }
                } else {
                    Forget(path, (event.mask & (GoneMask | IN_IGNORED)) != 0);
                }
            }
            if (event.mask & IN_IGNORED)
                pathsOfWatch_.remove(event.wd);
        }
    }
}

void TWatchedStamps::Untrust(const QString& path, int links)
{
    const auto entry = entries_.find(path);
    if (entry != entries_.end())
        entry->trusted = false;
    if (links < MaxLinks) {
        const QStringList dependents = linksTo_.values(path);
        for (const QString& link : dependents)
            Untrust(link, links + 1);
    }
}

void TWatchedStamps::Forget(const QString& path, bool unwatch, int links)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (AtOrUnder(entry.key(), path))
            entry->trusted = false;
    }
    // The links to what changed: their stamps are their targets'.
    if (links < MaxLinks) {
        QStringList dependents;
        for (auto link = linksTo_.cbegin(); link != linksTo_.cend(); ++link) {
            if (AtOrUnder(link.key(), path))
                dependents.append(link.value());
        }
        for (const QString& link : std::as_const(dependents))
            Forget(link, false, links + 1);
    }
    if (!unwatch)
        return;
    for (auto watch = watchOfPath_.begin(); watch != watchOfPath_.end();) {
        if (!AtOrUnder(watch.key(), path)) {
            ++watch;
            continue;
        }
        const auto paths = pathsOfWatch_.find(watch.value());
        if (paths != pathsOfWatch_.end()) {
            paths->removeAll(watch.key());
            if (paths->isEmpty()) {
                ::inotify_rm_watch(queue_, watch.value());
                pathsOfWatch_.erase(paths);
            }
        }
        watch = watchOfPath_.erase(watch);
    }
    for (auto folder = watchedFolders_.begin(); folder != watchedFolders_.end();)
        folder = AtOrUnder(*folder, path) ? watchedFolders_.erase(folder) : std::next(folder);
    // Links whose own names went.
    for (auto link = linksTo_.begin(); link != linksTo_.end();)
        link = AtOrUnder(link.value(), path) ? linksTo_.erase(link) : std::next(link);
}

bool TWatchedStamps::AddWatch(const QString& path, quint32 mask)
{
    const int wd = ::inotify_add_watch(queue_, QFile::encodeName(path).constData(), mask | IN_MASK_ADD | IN_DONT_FOLLOW);
    if (wd < 0)
        return false;
    const auto known = watchOfPath_.constFind(path);
    if (known != watchOfPath_.constEnd() && known.value() != wd) {
        const auto paths = pathsOfWatch_.find(known.value());
        if (paths != pathsOfWatch_.end())
            paths->removeAll(path);
    }
    watchOfPath_.insert(path, wd);
    QStringList& paths = pathsOfWatch_[wd];
    if (!paths.contains(path))
        paths.append(path);
    return true;
}

bool TWatchedStamps::WatchFolder(const QString& folder, quint32 mask)
{
    // Every folder above for being moved or removed (or its permissions),
    // the folder itself for its names too. A link on the way fails the
    // watch: IN_ONLYDIR with IN_DONT_FOLLOW refuses it.
    for (qsizetype from = 1;;) {
        const qsizetype next = folder.indexOf(QLatin1Char('/'), from);
        if (next < 0)
            return AddWatch(folder, mask | IN_ONLYDIR);
        if (!AddWatch(folder.left(next), GoneMask | IN_ATTRIB | IN_ONLYDIR))
            return false;
        from = next + 1;
    }
}

bool TWatchedStamps::Watch(const QString& path, int links)
{
    if (queue_ < 0)
        queue_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (queue_ < 0 || !path.startsWith(QLatin1Char('/')) || path.size() < 2 || QDir::cleanPath(path) != path)
        return false;
    const QString folder = FolderOf(path);
    if (!watchedFolders_.contains(folder)) {
        if (!WatchFolder(folder, NamesMask | GoneMask | IN_ATTRIB))
            return false;
        watchedFolders_.insert(folder);
    }
    // Watched before it is stamped: a change in between is told.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT; // its folder tells when the name comes
    if (S_ISLNK(info.st_mode)) {
        if (links >= MaxLinks)
            return false;
        const QString target = LinkTarget(path);
        if (target.isEmpty() || !Watch(target, links + 1))
            return false;
        if (!linksTo_.contains(target, path))
            linksTo_.insert(target, path);
        return true;
    }
    // A folder is never written itself: on its watch IN_MODIFY would only
    // tell of writes to the files in it, which their own watches tell.
    const quint32 mask = S_ISDIR(info.st_mode) ? IN_ATTRIB | GoneMask | NamesMask | IN_ONLYDIR : ContentMask | GoneMask;
    return AddWatch(path, mask);
}

QByteArray TWatchedStamps::Stamp(const QString& path, StampOf stampOf)
{
    const auto found = entries_.constFind(path);
    if (found != entries_.constEnd() && found->trusted && found->stampOf == stampOf)
        return found->stamp;
    if (entries_.size() >= MaxEntries)
        Close();
    const bool trusted = Watch(path, 0);
    Entry entry;
    entry.stamp = stampOf(path);
    entry.stampOf = stampOf;
    entry.trusted = trusted;
    entries_.insert(path, entry);
    return entry.stamp;
}

bool TWatchedStamps::Trusted(const QString& path) const
{
    const auto found = entries_.constFind(path);
    return found != entries_.constEnd() && found->trusted;
}
