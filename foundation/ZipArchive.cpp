/*
 * Writes and reads zip archives through libzip. Each path in goes through Archive, which owns the
 * open handle and throws the archive away unless Close succeeded, so an exception halfway writes
 * nothing. libzip takes up sources while entries are added but reads their bytes only at Close, so
 * files and buffers must last until then. TZipWriter builds on this with a temporary file that
 * Commit renames over the target. ReadZipEntry and TZipReader share ReadEntry, the one with an
 * archive opened for the call, the other with one kept open.
 */
#include "foundation/ZipArchive.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <cstdio>

namespace {

// The libzip entry points in use.
struct ZipApi {
    // decltype takes each pointer type from zip.h itself, so the table cannot drift from the
    // declarations it is built against.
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
    decltype(&zip_source_buffer) sourceBuffer = &zip_source_buffer;
    decltype(&zip_dir_add) dirAdd = &zip_dir_add;
    decltype(&zip_set_file_compression) setCompression = &zip_set_file_compression;
};

// One table for the process, built on the first call; C++ makes that first construction
// thread-safe.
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
        // libzip gives no handle when opening fails, only this code, so the reason has to be built
        // through a zip_error_t.
        int code = 0;
        archive_ = api_.open(QFile::encodeName(path).constData(), flags, &code);
        if (!archive_) {
            zip_error_t error;
            api_.errorInit(&error, code);
            // The text belongs to the error object; it is copied into a QString before errorFini
            // releases it.
            const QString text = QString::fromUtf8(api_.errorText(&error));
            api_.errorFini(&error);
            // Thrown from the constructor, so the destructor does not run; there is no handle to
            // discard either.
            throw EZipError(QStringLiteral("Cannot open the zip file \"%1\": %2").arg(path, text));
        }
    }
    ~Archive()
    {
        // Still set when Close was not reached or failed. Discarding drops the pending changes and
        // leaves the file on disk as it was.
        if (archive_)
            api_.discard(archive_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Only the handle is const here: through a const Archive the entries can still be added to or
    // changed, as TZipWriter does.
    zip_t* Get() const { return archive_; }
    const ZipApi& Functions() const { return api_; }
    // Takes the reason from the handle's last error, so it must be called while the archive is
    // open and before another libzip call on it replaces that error.
    [[noreturn]] void Fail(const QString& what) const
    {
        throw EZipError(QStringLiteral("%1 \"%2\": %3").arg(what, path_, QString::fromUtf8(api_.strerror(archive_))));
    }
    void Close()
    {
        // A failed zip_close leaves the handle open. That lets Fail read its error, and the
        // destructor then discards it; clearing archive_ earlier would lose both.
        if (api_.close(archive_) != 0)
            Fail(QStringLiteral("Cannot write the zip file"));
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
        // zip_source_file does not read the file here, so a missing one would only show at Close,
        // without its name. The test also refuses folders.
        if (!QFileInfo(file).isFile())
            throw EZipError(QStringLiteral("Cannot add \"%1\" to a zip file: there is no such file").arg(file));
        // Start 0 and length -1 take the whole file.
        zip_source_t* source = api.sourceFile(archive.Get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source)
            archive.Fail(QStringLiteral("Cannot read \"%1\" for the zip file").arg(file));
        // Only the last part of the path is kept. With the overwrite flag below, "/a/log.txt"
        // followed by "/b/log.txt" gives one entry "log.txt" holding the second file.
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        if (api.fileAdd(archive.Get(), name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A successful add hands the source to the archive; after a failed one it is still
            // ours to free.
            api.sourceFree(source);
            archive.Fail(QStringLiteral("Cannot add \"%1\" to the zip file").arg(file));
        }
    }
    archive.Close();
}

// Lists the entries in the order of their index in the archive.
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
        // The name belongs to the archive and is copied. CompressedSize and Modified keep their
        // defaults (0 and an invalid time) unless the valid bits below say that libzip filled the
        // fields.
        TZipEntry entry{QString::fromUtf8(stat.name), qint64(stat.size)};
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            entry.CompressedSize = qint64(stat.comp_size);
        if (stat.valid & ZIP_STAT_MTIME)
            entry.Modified = QDateTime::fromSecsSinceEpoch(qint64(stat.mtime));
        entries.append(entry);
    }
    return entries;
}

namespace {

// Has its own exception type, so a caller can tell an entry over its limit from a damaged or
// missing one.
[[noreturn]] void EntryTooLarge(const QString& archivePath, const QString& name, qint64 maxSize)
{
    throw EZipEntryTooLarge(QStringLiteral("The entry \"%1\" of the zip file \"%2\" is larger than %3 bytes")
                                .arg(name, archivePath)
                                .arg(maxSize));
}

// Reads one entry whole. A negative maxSize means no limit, 0 lets only an empty entry through.
// archivePath serves the messages alone.
QByteArray ReadEntry(const Archive& archive, const QString& archivePath, const QString& name, qint64 maxSize = -1)
{
    const ZipApi& api = archive.Functions();
    // Without flags the search matches the full name exactly, folders and case included: "Log.txt"
    // does not find "log.txt" or "a/log.txt".
    const zip_int64_t index = api.locate(archive.Get(), name.toUtf8().constData(), 0);
    if (index < 0)
        throw EZipError(QStringLiteral("The zip file \"%1\" holds no \"%2\"").arg(archivePath, name));
    // A first test on the stated size, which refuses an oversized entry before anything is
    // unpacked. When no size is stated, the test in the loop still holds the limit.
    if (maxSize >= 0) {
        zip_stat_t stat;
        if (api.statIndex(archive.Get(), zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
            stat.size > zip_uint64_t(maxSize))
            EntryTooLarge(archivePath, name, maxSize);
    }
    zip_file_t* file = api.fopenIndex(archive.Get(), zip_uint64_t(index), 0);
    if (!file)
        archive.Fail(QStringLiteral("Cannot read the zip file"));
    QByteArray data;
    char buffer[16384];
    zip_int64_t read = 0;
    while ((read = api.fread(file, buffer, sizeof buffer)) > 0) {
        // The stated size is the archive's word only; the bytes decide.
        if (maxSize >= 0 && qint64(data.size()) + read > maxSize) {
            // The entry handle has no owner object, so it is closed by hand before each throw.
            // With maxSize 20000, a first block of 16384 bytes is kept; a second full one would
            // make 32768, so it throws before appending.
            api.fclose(file);
            EntryTooLarge(archivePath, name, maxSize);
        }
        data.append(buffer, qsizetype(read));
    }
    // Reached at the end of the entry (0) and after a read error (negative), so both cases close
    // the handle.
    api.fclose(file);
    if (read < 0)
        archive.Fail(QStringLiteral("Cannot read the zip file"));
    return data;
}

} // namespace

QByteArray ReadZipEntry(const QString& archivePath, const QString& name)
{
    Archive archive(archivePath, ZIP_RDONLY);
    return ReadEntry(archive, archivePath, name);
}

// Looks at the first four bytes only and does not check that the archive is whole. A shorter file
// gives a shorter head, which matches neither signature.
bool IsZipFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

struct TZipWriter::Impl {
    QString target;
    QString temporary;
    std::unique_ptr<Archive> archive;
    // libzip reads the buffers only when the archive is closed.
    std::list<QByteArray> buffers;
};

// Makes the target's folder when needed and opens the temporary file in it. For "/cfg/snap.zip"
// that is "/cfg/.snap.zip.part"; being in the same folder keeps the later rename within one file
// system.
TZipWriter::TZipWriter(const QString& archivePath) : impl_(std::make_unique<Impl>())
{
    impl_->target = archivePath;
    const QFileInfo info(archivePath);
    if (!QDir().mkpath(info.absolutePath()))
        throw EZipError(QStringLiteral("Cannot create the folder of the zip file \"%1\"").arg(archivePath));
    impl_->temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    // Clears away a part file that an interrupted run may have left.
    QFile::remove(impl_->temporary);
    impl_->archive = std::make_unique<Archive>(impl_->temporary, ZIP_CREATE | ZIP_TRUNCATE);
}

TZipWriter::~TZipWriter()
{
    // Null after a Commit that got past Close. Otherwise the archive goes first, explicitly: Impl
    // would destroy its buffers before the archive that still refers to them.
    if (impl_->archive) {
        impl_->archive.reset(); // discards
        QFile::remove(impl_->temporary);
    }
}

// To be called before Commit, which releases the archive; the same holds for AddEntry. Adding a
// folder that is already there fails, as no overwrite flag is given.
void TZipWriter::AddFolder(const QString& name)
{
    QString folder = name;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const Archive& archive = *impl_->archive;
    if (archive.Functions().dirAdd(archive.Get(), folder.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        archive.Fail(QStringLiteral("Cannot add the folder \"%1\" to the zip file").arg(folder));
}

void TZipWriter::AddEntry(const QString& name, const QByteArray& data)
{
    const Archive& archive = *impl_->archive;
    const ZipApi& api = archive.Functions();
    // The list keeps a copy sharing the caller's bytes, so they live on until Commit even if the
    // caller drops or changes its own array.
    const QByteArray& kept = impl_->buffers.emplace_back(data);
    // The last argument, 0, tells libzip not to free the bytes: the list owns them.
    zip_source_t* source = api.sourceBuffer(archive.Get(), kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source)
        archive.Fail(QStringLiteral("Cannot add \"%1\" to the zip file").arg(name));
    const zip_int64_t index =
        api.fileAdd(archive.Get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        api.sourceFree(source);
        archive.Fail(QStringLiteral("Cannot add \"%1\" to the zip file").arg(name));
    }
    if (api.setCompression(archive.Get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
        archive.Fail(QStringLiteral("Cannot compress \"%1\" in the zip file").arg(name));
}

void TZipWriter::Commit()
{
    // The order matters: Close reads the buffers and writes the part file, and only then may the
    // buffers go. When Close throws, the archive stays set and the destructor removes the part
    // file.
    impl_->archive->Close();
    impl_->archive.reset();
    impl_->buffers.clear();
    // POSIX rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // target exists.
    if (std::rename(QFile::encodeName(impl_->temporary).constData(), QFile::encodeName(impl_->target).constData()) != 0) {
        // The archive is already released here, so the destructor would no longer remove the part
        // file.
        QFile::remove(impl_->temporary);
        throw EZipError(QStringLiteral("Cannot write the zip file \"%1\"").arg(impl_->target));
    }
}

struct TZipReader::Impl {
    QString path;
    std::unique_ptr<Archive> archive;
};

TZipReader::TZipReader(const QString& archivePath) : impl_(std::make_unique<Impl>())
{
    impl_->path = archivePath;
    impl_->archive = std::make_unique<Archive>(archivePath, ZIP_RDONLY);
}

TZipReader::~TZipReader() = default;

// Uses the same exact search as Read, so a name found here is one that Read can locate.
bool TZipReader::Contains(const QString& name) const
{
    const Archive& archive = *impl_->archive;
    return archive.Functions().locate(archive.Get(), name.toUtf8().constData(), 0) >= 0;
}

QByteArray TZipReader::Read(const QString& name, qint64 maxSize) const
{
    return ReadEntry(*impl_->archive, impl_->path, name, maxSize);
}
