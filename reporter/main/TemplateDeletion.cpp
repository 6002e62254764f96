/*
 * Deletes a folder tree depth first with unlink and rmdir, stopping at the first failure and
 * leaving what is already deleted gone. DeleteTemplateFolder settles links and missing folders,
 * then RemoveTree empties the folder, calling itself for subfolders. Fail reads errno, so it has
 * to run right after the call that failed.
 */
#include "reporter/main/TemplateDeletion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

const QString kTemplateFile = QStringLiteral("template.dtp");

bool Fail(const QString& path, QString* error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Removes a file or a link (the link itself).
bool RemoveEntry(const QString& path, QString* error)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || Fail(path, error);
}

bool RemoveTree(const QString& folder, const QString& keepForLast, QString* error)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == keepForLast)
            continue;
        // isDir() is also true for a link to a folder, hence the link check. Subfolders get an
        // empty keepForLast, so a template.dtp deeper down goes like other files.
        const bool ok = entry.isDir() && !entry.isSymLink() ? RemoveTree(entry.filePath(), QString(), error)
                                                            : RemoveEntry(entry.filePath(), error);
        if (!ok)
            return false;
    }
    if (!keepForLast.isEmpty()) {
        const QString last = dir.filePath(keepForLast);
        // exists() follows links and is false for a broken one, which would then make rmdir fail.
        if (QFileInfo(last).exists() || QFileInfo(last).isSymLink())
            if (!RemoveEntry(last, error))
                return false;
    }
    return ::rmdir(QFile::encodeName(folder).constData()) == 0 || Fail(folder, error);
}

} // namespace

bool DeleteTemplateFolder(const QString& folder, QString* error)
{
    const QFileInfo info(folder);
    if (info.isSymLink())
        return RemoveEntry(folder, error);
    if (!info.isDir()) {
        // No system call has failed here, so errno is set by hand for the message.
        errno = ENOENT;
        return Fail(folder, error);
    }
    return RemoveTree(folder, kTemplateFile, error);
}
