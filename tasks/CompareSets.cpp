/*
 * Manages a folder in which each snapshot is one file named after it, and answers questions about
 * such files without loading them fully. Store and Load pass the work to TCompareSet, while List
 * and GetInfo read just the data.ini text and pick the version and comment by line position. The
 * free functions take a file path and turn read errors into empty text or 0, whereas Load throws.
 * StoredConfigs supplies the shared instance for the console's own folder.
 */
#include "tasks/CompareSets.h"

#include "foundation/ZipArchive.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// GetFileName appends it, List filters by it and ConfigNameFromPath removes it again.
const QString Extension = QStringLiteral(".cts");

} // namespace

TCompareSets::TCompareSets(QString folder) : folder_(std::move(folder)) {}

QString TCompareSets::GetFileName(const QString& name) const
{
    return folder_ + QLatin1Char('/') + name + Extension;
}

void TCompareSets::Store(ConnRef ref, const QString& name) const
{
    TCompareSet snapshot;
    // Both phases feed the same callback. A full capture adds up to 100 and saving files to
    // another 30, so a listener should expect 130 in all.
    snapshot.OnCaptureProgress = OnProgress;
    snapshot.OnSaveProgress = OnProgress;
    snapshot.Capture(ref, true);
    snapshot.Save(GetFileName(name));
}

std::unique_ptr<TCompareSet> TCompareSets::Load(const QString& name) const
{
    auto snapshot = std::make_unique<TCompareSet>();
    snapshot->Load(GetFileName(name));
    return snapshot;
}

QStringList TCompareSets::List(int version) const
{
    QStringList names;
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QStringLiteral("*") + Extension}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.fileName().startsWith(QLatin1Char('.')) && file.fileName().endsWith(QLatin1String(".part")))
            continue;
        // Filtering opens every file in turn, while version 0 skips that cost. A file whose
        // version cannot be read counts as 0 and so appears only in the unfiltered list.
        if (version != 0 && GetStoredConfigVersion(file.filePath()) != version)
            continue;
        names.append(ConfigNameFromPath(file.fileName()));
    }
    return names;
}

void TCompareSets::GetInfo(const QString& name, int& version, QString& comment) const
{
    // Both results are cleared first, so a file that cannot be read never leaves the caller's old
    // values in place.
    version = 0;
    comment.clear();
    const QStringList lines = ReadSnapshotDataIni(GetFileName(name)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Relies on the layout DataIniText writes: "[Header]", then "Version=6.50", then
    // "Comment=...". The prefixes are matched with exact case, unlike in LoadDataIni.
    if (lines.size() >= 2 && lines[1].startsWith(QLatin1String("Version="))) {
        int parsed = 0;
        if (ParseVersionHundredths(lines[1].mid(8), parsed))
            version = parsed;
    }
    if (lines.size() >= 3) {
        const QString third = lines[2].trimmed();
        if (third.startsWith(QLatin1String("Comment=")))
            comment = third.mid(8);
    }
}

bool TCompareSets::Delete(const QString& name) const
{
    return QFile::remove(GetFileName(name));
}

bool TCompareSets::Rename(const QString& oldName, const QString& newName) const
{
    // An occupied name is refused, so no other snapshot is replaced; renaming one to its own name
    // fails for the same reason.
    if (!IsPlainConfigName(newName) || Exists(newName))
        return false;
    return QFile::rename(GetFileName(oldName), GetFileName(newName));
}

bool TCompareSets::IsWritable(const QString& name) const
{
    // The owner's write bit is the read-only attribute (also for root,
    // whom the file system would let write anyway).
    const QFileInfo file(GetFileName(name));
    return file.isFile() && (file.permissions() & QFile::WriteOwner);
}

bool TCompareSets::Exists(const QString& name) const
{
    return QFileInfo(GetFileName(name)).exists();
}

TCompareSets& StoredConfigs()
{
    static TCompareSets store{QString()};
    // Set again on each call, so the store follows the current data folder. A folder set by a
    // caller on this shared object lasts only until the next call.
    store.SetFolder(platform::paths::dataFolder() + QStringLiteral("/COMPARE"));
    return store;
}

bool IsPlainConfigName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A separator would make the name point into another folder. Dots and spaces are allowed, so
    // "FS1 v6.50" passes.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

QString GetStoredConfigPath(const QString& name)
{
    return StoredConfigs().GetFileName(name);
}

bool IsSnapshotContainer(const QString& fileName)
{
    return IsZipFile(fileName);
}

QString ReadStoredConfigItem(const QString& fileName, const QString& entryName)
{
    // Tested before a reader is opened, so a missing file or a directory gives empty text.
    if (!QFileInfo(fileName).isFile())
        return {};
    try {
        return DecodeSnapshotText(TZipReader(fileName).Read(entryName, SnapshotEntryLimit));
    } catch (const std::exception&) {
        return {};
    }
}

QString ReadStoredConfigFile(const QString& fileName, int id)
{
    // The id is the number Save gave the entry, counted from 1: 3 reads "ConfigFiles/3".
    return ReadStoredConfigItem(fileName, QStringLiteral("ConfigFiles/%1").arg(id));
}

QString ReadSnapshotDataIni(const QString& fileName)
{
    // The file's content, not its name, decides which form is read. Both are subject to
    // SnapshotEntryLimit.
    if (IsSnapshotContainer(fileName))
        return ReadStoredConfigItem(fileName, QStringLiteral("data.ini"));
    try {
        return DecodeSnapshotText(ReadPlainSnapshotFile(fileName));
    } catch (const std::exception&) {
        return {};
    }
}

int GetStoredConfigVersion(const QString& fileName)
{
    const QStringList lines = ReadSnapshotDataIni(fileName).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Empty text still splits into one line, so an unreadable file ends here with 0.
    if (lines.size() < 2)
        return 0;
    const QString line = lines[1].trimmed();
    int version = 0;
    if (!line.startsWith(QLatin1String("Version=")) || !ParseVersionHundredths(line.mid(8), version))
        return 0;
    return version;
}

QString ConfigNameFromPath(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // Only this suffix is cut, in any case: "FS1.CTS" gives "FS1", and "FS1 v6.50" keeps its
    // ".50".
    if (name.endsWith(Extension, Qt::CaseInsensitive))
        name.chop(Extension.size());
    return name;
}

QString MakeConfigDefaultName(const QString& serverName, int major, int minor)
{
    // The minor number is padded to two digits: 6 and 5 give "FS1 v6.05".
    return QStringLiteral("%1 v%2.%3").arg(serverName).arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}
