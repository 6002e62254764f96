#include "console/pages/files/TextFileWithBom.h"

#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "platform/CodePages.h"
#include "platform/nwclient/ServerFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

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

void WriteServerFileSafely(const QString& path, const QByteArray& bytes)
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

} // namespace

QString EncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TTextEncoding::Utf16: return QStringLiteral("UTF-16");
    default: return QStringLiteral("ANSI");
    }
}

QByteArray ReadFileBytes(const QString& path)
{
    if (nwclient::IsServerPath(path)) {
        QByteArray data;
        CheckNWError(QStringLiteral("Can't read %1").arg(path), nwclient::ReadServerFile(path, data));
        return data;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void WriteFileBytesSafely(const QString& path, const QByteArray& bytes)
{
    if (nwclient::IsServerPath(path)) {
        WriteServerFileSafely(path, bytes);
        return;
    }
    // QSaveFile writes beside the target and renames; the permissions of
    // the old file are kept.
    QSaveFile file(path);
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QFile::Permissions permissions = existed ? info.permissions() : QFile::Permissions();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (existed)
        QFile::setPermissions(path, permissions);
}

QString DecodeWithBOM(const QByteArray& bytes, TTextEncoding& encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TTextEncoding::Utf8;
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = TTextEncoding::Utf16;
        const QByteArray body = bytes.mid(2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    }
    encoding = TTextEncoding::Ansi;
    return platform::codepages::fromAnsi(bytes);
}

QByteArray EncodeWithBOM(const QString& text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TTextEncoding::Utf16: {
        QByteArray bytes("\xFF\xFE");
        for (QChar c : text) {
            const char16_t unit = c.unicode();
            bytes.append(char(unit & 0xFF));
            bytes.append(char(unit >> 8));
        }
        return bytes;
    }
    default: return platform::codepages::toAnsi(text);
    }
}

QString LoadTextFileWithBOM(const QString& path, TTextEncoding& encoding)
{
    return DecodeWithBOM(ReadFileBytes(path), encoding);
}

void SaveTextFileWithBOM(const QString& path, const QString& text, TTextEncoding encoding)
{
    WriteFileBytesSafely(path, EncodeWithBOM(text, encoding));
}
