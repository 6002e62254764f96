/*
 * Writes, lists and reads zip archives through libzip. Each public function opens its own Archive,
 * works through the function table from Api, and reports failures as EZipError. Archive's
 * destructor discards whatever was not closed, so an exception leaves no handle open and commits
 * no partial write.
 */
#include "ui/ZipArchive.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

// The libzip entry points in use.
struct ZipApi {
    decltype(&zip_open) open = &zip_open;
    decltype(&zip_source_file) sourceFile = &zip_source_file;
    decltype(&zip_source_free) sourceFree = &zip_source_free;
    decltype(&zip_file_add) fileAdd = &zip_file_add;
    decltype(&zip_close) close = &zip_close;
    decltype(&zip_discard) discard = &zip_discard;
    decltype(&zip_strerror) strerror = &zip_strerror;
    decltype(&zip_error_init_with_code) errorInit = &zip_error_init_with_code;
    decltype(&zip_error_strerror) errorText = &zip_error_strerror;
    decltype(&zip_error_fini) errorFini = &zip_error_fini;
    decltype(&zip_get_num_entries) entries = &zip_get_num_entries;
    decltype(&zip_stat_index) statIndex = &zip_stat_index;
    decltype(&zip_name_locate) locate = &zip_name_locate;
    decltype(&zip_fopen_index) fopenIndex = &zip_fopen_index;
    decltype(&zip_fread) fread = &zip_fread;
    decltype(&zip_fclose) fclose = &zip_fclose;
};

const ZipApi& Api()
{
    static const ZipApi api;
    return api;
}

// An open archive, discarded unless closed.
class Archive {
public:
    Archive(const QString& path, int flags) : api_(Api()), path_(path)
    {
        int code = 0;
        archive_ = api_.open(QFile::encodeName(path).constData(), flags, &code);
        if (!archive_) {
            // Without an archive handle there is nothing to ask for an error text, so the code is
            // turned into a temporary error object. Its text is copied before errorFini releases
            // it.
            zip_error_t error;
            api_.errorInit(&error, code);
            const QString text = QString::fromUtf8(api_.errorText(&error));
            api_.errorFini(&error);
            throw EZipError(QStringLiteral("Cannot open the zip file \"%1\": %2").arg(path, text));
        }
    }
    ~Archive()
    {
        // Reached with a handle after reading, or when writing stopped early; discarding drops
        // pending changes.
        if (archive_)
            api_.discard(archive_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* Get() const { return archive_; }
    const ZipApi& Functions() const { return api_; }
    [[noreturn]] void Fail(const QString& what) const
    {
        throw EZipError(QStringLiteral("%1 \"%2\": %3").arg(what, path_, QString::fromUtf8(api_.strerror(archive_))));
    }
    void Close()
    {
        if (api_.close(archive_) != 0)
            Fail(QStringLiteral("Cannot write the zip file"));
        // Only a successful close frees the handle. After a failed one it is still valid, so Fail
        // can read its error and the destructor must discard it; clearing it here prevents a
        // second release.
        archive_ = nullptr;
    }

private:
    const ZipApi& api_;
    QString path_;
    zip_t* archive_ = nullptr;
};

} // namespace

void ZipFiles(const QString& archivePath, const QStringList& files)
{
    Archive archive(archivePath, ZIP_CREATE | ZIP_TRUNCATE);
    const ZipApi& api = archive.Functions();
    for (const QString& file : files) {
        // Folders are refused as well as missing paths. The exception discards the archive, so
        // files added earlier in the loop are not written either.
        if (!QFileInfo(file).isFile())
            throw EZipError(QStringLiteral("Cannot add \"%1\" to a zip file: there is no such file").arg(file));
        // Start 0 and length -1 take the whole file. libzip reads the contents only during Close,
        // so the files must still exist then.
        zip_source_t* source = api.sourceFile(archive.Get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source)
            archive.Fail(QStringLiteral("Cannot read \"%1\" for the zip file").arg(file));
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        // Entries carry no folder, so "a/x.txt" and "b/x.txt" both become "x.txt" and the later
        // one replaces the earlier.
        if (api.fileAdd(archive.Get(), name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it
            // still belongs to the caller.
            api.sourceFree(source);
            archive.Fail(QStringLiteral("Cannot add \"%1\" to the zip file").arg(file));
        }
    }
    archive.Close();
}

QList<TZipEntry> ListZipEntries(const QString& archivePath)
{
    Archive archive(archivePath, ZIP_RDONLY);
    const ZipApi& api = archive.Functions();
    QList<TZipEntry> entries;
    const zip_int64_t count = api.entries(archive.Get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (api.statIndex(archive.Get(), zip_uint64_t(i), 0, &stat) != 0)
            archive.Fail(QStringLiteral("Cannot read the zip file"));
        TZipEntry entry{QString::fromUtf8(stat.name), qint64(stat.size)};
        // libzip marks which fields it filled in; without the mark the entry keeps its default of
        // 0 or an invalid date.
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            entry.CompressedSize = qint64(stat.comp_size);
        if (stat.valid & ZIP_STAT_MTIME)
            entry.Modified = QDateTime::fromSecsSinceEpoch(qint64(stat.mtime));
        entries.append(entry);
    }
    return entries;
}

QByteArray ReadZipEntry(const QString& archivePath, const QString& name)
{
    Archive archive(archivePath, ZIP_RDONLY);
    const ZipApi& api = archive.Functions();
    const zip_int64_t index = api.locate(archive.Get(), name.toUtf8().constData(), 0);
    if (index < 0)
        throw EZipError(QStringLiteral("The zip file \"%1\" holds no \"%2\"").arg(archivePath, name));
    zip_file_t* file = api.fopenIndex(archive.Get(), zip_uint64_t(index), 0);
    if (!file)
        archive.Fail(QStringLiteral("Cannot read the zip file"));
    QByteArray data;
    char buffer[16384];
    zip_int64_t read = 0;
    // Each pass takes at most 16384 bytes, so an entry of 40000 needs at least three. Zero ends
    // the data and a negative result is an error, which is checked after the entry is closed so
    // that both paths release it.
    while ((read = api.fread(file, buffer, sizeof buffer)) > 0)
        data.append(buffer, qsizetype(read));
    api.fclose(file);
    if (read < 0)
        archive.Fail(QStringLiteral("Cannot read the zip file"));
    return data;
}
