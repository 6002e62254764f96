/*
 * Lets a local program work on a server file through a copy, and carries later changes of that
 * copy back. MakeCopy reads the file, stores it and remembers its time and size in copies_. Open
 * starts the program and the one-second timer, whose WriteBackChanged compares each copy with the
 * remembered values. The timer runs only after a successful Open, so a caller using MakeCopy alone
 * has to call WriteBackChanged itself.
 */
#include "console/files/diskman/LocalCopyOpener.h"

#include "netware/NWErrors.h"
#include "netware/ServerFileReplace.h"
#include "netware/client/ServerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// Slashes count as separators too: "\\SRV\SYS\DOC/A.TXT" gives "A.TXT". The result therefore holds
// no separator, and a path ending in one gives an empty name, which MakeCopy refuses.
QString FileNameOf(const QString& uncPath)
{
    QString name = uncPath;
    name.replace(u'/', u'\\');
    return name.mid(name.lastIndexOf(u'\\') + 1);
}
} // namespace

TLocalCopyOpener::TLocalCopyOpener(QObject* parent) : QObject(parent)
{
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, [this] { WriteBackChanged(); });
}

TLocalCopyOpener::~TLocalCopyOpener() = default;

// Case and outer blanks don't matter: " notepad.EXE " gives "xdg-open". A Notepad with a directory
// in front is kept as it stands.
QString TLocalCopyOpener::ProgramFor(const QString& configured)
{
    const QString program = configured.trimmed();
    if (program.isEmpty() || program.compare(QLatin1String("Notepad.exe"), Qt::CaseInsensitive) == 0 ||
        program.compare(QLatin1String("Notepad"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("xdg-open");
    return program;
}

QString TLocalCopyOpener::Folder() const
{
    return folder_ ? folder_->path() : QString();
}

QString TLocalCopyOpener::MakeCopy(const QString& uncPath)
{
    lastError_.clear();
    const QString name = FileNameOf(uncPath);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        lastError_ = QStringLiteral("Not a file name: %1").arg(uncPath);
        return {};
    }
    // Made at the first copy and shared by later ones; QTemporaryDir deletes it with its contents
    // when the opener is destroyed.
    if (!folder_) {
        // QTemporaryDir makes its folder with mode 0700.
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kalmora-open-XXXXXX"));
        if (!folder_->isValid()) {
            lastError_ = QStringLiteral("Can't create a private folder: %1").arg(folder_->errorString());
            folder_.reset();
            return {};
        }
    }
    QByteArray data;
    const auto code = nwclient::ReadServerFile(uncPath, data);
    if (code != 0) {
        lastError_ = QStringLiteral("Can't read file %1 (error 0x%2)").arg(uncPath).arg(code, 0, 16);
        return {};
    }
    // One folder per copy keeps the file's own name for the program.
    const QString dir = folder_->filePath(QString::number(++next_));
    if (!QDir().mkpath(dir)) {
        lastError_ = QStringLiteral("Can't create %1").arg(dir);
        return {};
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString local = dir + u'/' + name;
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        lastError_ = QStringLiteral("Can't write %1: %2").arg(local, file.errorString());
        return {};
    }
    // Closing flushes the data, so the time and size taken next are those of the finished file;
    // earlier values would look like a change at the first poll.
    file.close();
    const QFileInfo info(local);
    copies_.append({uncPath, local, info.lastModified(), info.size()});
    return local;
}

bool TLocalCopyOpener::Open(const QString& uncPath, const QString& program)
{
    const QString local = MakeCopy(uncPath);
    if (local.isEmpty())
        return false;
    // The program text is not split at blanks: "viewer -r" would be looked up as one program name.
    lastArguments_ = {local};
    if (!QProcess::startDetached(ProgramFor(program), lastArguments_)) {
        lastError_ = QStringLiteral("Can't start %1").arg(ProgramFor(program));
        return false;
    }
    poll_.start();
    return true;
}

int TLocalCopyOpener::WriteBackChanged()
{
    int written = 0;
    for (Copy& copy : copies_) {
        const QFileInfo info(copy.local);
        if (!info.exists() || (info.lastModified() == copy.modified && info.size() == copy.size))
            continue;
        QFile file(copy.local);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        try {
            ReplaceServerFile(copy.unc, data);
        } catch (const Exception& e) {
            lastError_ = e.message();
            Q_EMIT writeBackFailed(copy.unc, lastError_);
            continue;
        }
        // Updated only after the server write succeeded, so a failed copy still counts as changed.
        // info dates from before the read, so a save made during it shows up at the next poll.
        copy.modified = info.lastModified();
        copy.size = info.size();
        ++written;
        Q_EMIT writtenBack(copy.unc);
    }
    return written;
}
