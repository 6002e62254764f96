#pragma once
// Zip archives through libzip: writing the mailed attachments, reading an
// archive's entries back. libzip is bound at run time (libzip.so.4), so
// the interface library needs no link-time dependency on it; a missing
// library is an EZipError like any other failure.
#include "foundation/Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class EZipError : public Exception {
public:
    using Exception::Exception;
};

struct TZipEntry {
    QString Name;
    qint64 Size = 0;
    qint64 CompressedSize = 0;
    QDateTime Modified; // invalid when the archive does not say
};

// A new archive (an existing one is replaced; libzip writes a temporary
// file and renames it into place) holding the files, deflated, each under
// its file name.
void ZipFiles(const QString& archive, const QStringList& files);
QList<TZipEntry> ListZipEntries(const QString& archive);
// The unpacked bytes of the entry; EZipError when it is missing.
QByteArray ReadZipEntry(const QString& archive, const QString& name);
