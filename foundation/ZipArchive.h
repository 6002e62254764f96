#pragma once
// Zip archives through libzip: the mailed attachments, the configuration
// snapshots (named entries in folders, written from memory), reading an
// archive's entries back. Every failure is an EZipError naming the file.
#include "foundation/Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>

class EZipError : public Exception {
public:
    using Exception::Exception;
};

// An entry that unpacks to more than the reader allows.
class EZipEntryTooLarge : public EZipError {
public:
    using EZipError::EZipError;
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

// The zip signature at the start of the file ("PK" 3 4 for an archive with
// entries, "PK" 5 6 for an empty one); false for a file that cannot be read.
bool IsZipFile(const QString& path);

// A new archive built entry by entry and put into place by Commit: the
// entries go to a temporary file beside the target, which is renamed over
// the target only when everything was written. A writer destroyed without
// Commit leaves the target as it was and removes the temporary file.
class TZipWriter {
public:
    explicit TZipWriter(const QString& archive);
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // A folder entry ("ConfigFiles/"; the trailing "/" is added when missing).
    void AddFolder(const QString& name);
    // A deflated entry holding the bytes; folders in the name are "/"-separated.
    void AddEntry(const QString& name, const QByteArray& data);
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An archive kept open for reading entries one by one.
class TZipReader {
public:
    // EZipError when the file is no readable zip archive.
    explicit TZipReader(const QString& archive);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    bool Contains(const QString& name) const;
    // The unpacked bytes; EZipError when the entry is missing or unreadable.
    // With maxSize of 0 or more, EZipEntryTooLarge when the entry says or
    // turns out to unpack to more bytes than that; reading stops there, so
    // a small archive claiming or holding a huge entry costs no memory.
    QByteArray Read(const QString& name, qint64 maxSize = -1) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
