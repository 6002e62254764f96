/*
 * Moves whole files between disk or server and memory, and turns their bytes into text and back by
 * byte-order mark. IsServerPath chooses the server calls or Qt's file classes. The encoding that
 * loading reports must be passed to saving, or the file changes its encoding.
 */
#include "console/pages/files/TextFileWithBom.h"

#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "netware/ServerFileReplace.h"
#include "platform/CodePages.h"
#include "netware/client/ServerFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        ReplaceServerFile(path, bytes);
        return;
    }
    // QSaveFile writes beside the target and renames; the permissions of
    // the old file are kept.
    QSaveFile file(path);
    // Read before commit(), which puts a new file in the old one's place.
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QFile::Permissions permissions = existed ? info.permissions() : QFile::Permissions();
    // Any failed step, a short write included, throws before the target is replaced; an
    // uncommitted QSaveFile drops its temporary file.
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
        // Two bytes make one unit, so an odd last byte is dropped: 7 bytes give 3 units.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    }
    // Without a mark the bytes count as ANSI, even if they would be valid UTF-8.
    encoding = TTextEncoding::Ansi;
    return platform::codepages::fromAnsi(bytes);
}

QByteArray EncodeWithBOM(const QString& text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TTextEncoding::Utf16: {
        QByteArray bytes("\xFF\xFE");
        // Low byte first: U+20AC becomes AC 20. A character beyond U+FFFF is two QChars and so
        // four bytes.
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
