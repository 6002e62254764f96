#include "netware/ServerFileReplace.h"

#include "netware/NWErrors.h"
#include "netware/client/ServerFiles.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

QString FileNamePart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(slash + 1);
}

// A short name (8.3) in the target's folder.
QString SiblingName(const QString& path, const char* extension)
{
    const QString name = QStringLiteral("KL%1.%2")
                             .arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0'))
                             .arg(QLatin1String(extension))
                             .toUpper();
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.left(slash + 1) + name;
}

} // namespace

void ReplaceServerFile(const QString& path, const QByteArray& bytes)
{
    nwclient::ServerEntry old;
    const bool existed = nwclient::StatServerEntry(path, old) == 0;
    const QString temp = SiblingName(path, "TMP");
    if (nwclient::NWCCODE rc = nwclient::WriteServerFile(temp, bytes); rc != 0) {
        nwclient::DeleteServerFile(temp);
        CheckNWError(QStringLiteral("Can't write %1").arg(FileNamePart(path)), rc);
    }
    QString parked;
    if (existed) {
        // The old file steps aside first, so that it can come back.
        parked = SiblingName(path, "OLD");
        if (old.attributes & 1u)
            nwclient::SetServerEntryAttributes(path, old.attributes & ~1u);
        if (nwclient::NWCCODE rc = nwclient::RenameServerEntry(path, FileNamePart(parked)); rc != 0) {
            nwclient::DeleteServerFile(temp);
            nwclient::SetServerEntryAttributes(path, old.attributes);
            CheckNWError(QStringLiteral("Can't replace %1").arg(FileNamePart(path)), rc);
        }
    }
    if (nwclient::NWCCODE rc = nwclient::RenameServerEntry(temp, FileNamePart(path)); rc != 0) {
        if (existed) {
            nwclient::RenameServerEntry(parked, FileNamePart(path));
            nwclient::SetServerEntryAttributes(path, old.attributes);
        }
        nwclient::DeleteServerFile(temp);
        CheckNWError(QStringLiteral("Can't replace %1").arg(FileNamePart(path)), rc);
    }
    if (existed) {
        nwclient::DeleteServerFile(parked);
        nwclient::SetServerEntryAttributes(path, old.attributes);
    }
}
