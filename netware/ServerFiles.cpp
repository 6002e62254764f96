#include "netware/ServerFiles.h"

#include <QStringList>
#include <mutex>

namespace {

std::mutex filesMutex;
std::shared_ptr<TServerFiles> installed;

} // namespace

void SetServerFiles(std::shared_ptr<TServerFiles> files)
{
    std::lock_guard lock(filesMutex);
    installed = std::move(files);
}

std::shared_ptr<TServerFiles> ServerFiles()
{
    std::lock_guard lock(filesMutex);
    return installed;
}

QString ServerPathToUnc(const QString& serverName, const QString& serverPath)
{
    QString path = QString(serverPath).replace(u'/', u'\\');
    qsizetype colon = path.indexOf(u':');
    if (serverName.isEmpty() || colon <= 0)
        return {};
    QString volume = path.left(colon);
    QStringList parts = path.mid(colon + 1).split(u'\\', Qt::SkipEmptyParts);
    QString unc = QStringLiteral("\\\\") + serverName + u'\\' + volume;
    for (const QString& p : parts)
        unc += u'\\' + p;
    return unc;
}
