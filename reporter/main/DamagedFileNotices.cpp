/*
 * Keeps a key of path, size and change time for each complaint told and queues its text; TakeNew
 * empties the queue but leaves the keys, so an unchanged file stays quiet after its text was
 * taken.
 */
#include "reporter/main/DamagedFileNotices.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

bool TDamagedFileNotices::Note(const QString& file, const QString& problem)
{
    const QFileInfo info(file);
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
    if (told_.contains(key))
        return false;
    told_.insert(key);
    pending_.append(QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(file), problem));
    return true;
}

QStringList TDamagedFileNotices::TakeNew()
{
    QStringList taken;
    taken.swap(pending_);
    return taken;
}
