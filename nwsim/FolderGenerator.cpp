/*
 * Writes a uniform tree of folders and equal-sized files to disk below a folder of a volume.
 * generateTree first asks treeEntries whether the shape is acceptable, then checks the folder
 * names, and only then lets fill recurse through the levels, so a refused shape or name makes no
 * files. A failure inside fill stops the whole recursion, and what was written before it stays on
 * disk.
 */
#include "nwsim/FolderGenerator.h"

#include "nwsim/DosNames.h"
#include "nwsim/Volume.h"

#include "platform/nwwire/Records.h"

#include <QDir>
#include <QFile>

namespace nwsim {

std::optional<std::uint64_t> treeEntries(const TreeShape& shape)
{
    if (shape.files > 9999999 || shape.folders > 999 || shape.bytes > MaxGeneratedBytes)
        return std::nullopt;
    // Folders per level grow as folders^level; stop counting once too many.
    std::uint64_t total = shape.files;
    std::uint64_t level = 1;
    // Each pass adds one level: level is its number of folders, and each of them counts itself
    // plus its files. With 2 files, 3 folders and depth 2, total goes from 2 to 2 + 3*3 = 11, then
    // to 11 + 9*3 = 38.
    for (std::uint32_t d = 1; d <= shape.depth; ++d) {
        level *= shape.folders;
        total += level * (1 + std::uint64_t(shape.files));
        // Checking in each pass keeps the products small enough for 64 bits, and ends the loop
        // early for a huge depth.
        if (level > MaxGeneratedEntries || total > MaxGeneratedEntries)
            return std::nullopt;
        // Without folders no deeper level exists, so the remaining passes would add nothing.
        if (level == 0)
            break;
    }
    return total;
}

namespace {

bool fill(const QString& absolute, const TreeShape& shape, std::uint32_t depth, const QByteArray& content,
          QString& why)
{
    if (!QDir().mkpath(absolute)) {
        why = QStringLiteral("cannot make the folder %1").arg(absolute);
        return false;
    }
    for (std::uint32_t i = 1; i <= shape.files; ++i) {
        QFile f(absolute + QStringLiteral("/F%1.DAT").arg(i, 7, 10, QLatin1Char('0')));
        // WriteOnly truncates, so a file of the same name is overwritten; a short write counts as
        // a failure.
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            why = QStringLiteral("cannot write %1").arg(f.fileName());
            return false;
        }
    }
    // The starting folder is depth 0, so a shape of depth 0 gets files but no subfolders.
    if (depth >= shape.depth)
        return true;
    for (std::uint32_t i = 1; i <= shape.folders; ++i)
        if (!fill(absolute + QStringLiteral("/D%1").arg(i, 3, 10, QLatin1Char('0')), shape, depth + 1, content, why))
            return false;
    return true;
}

} // namespace

bool generateTree(Volume& volume, const QString& folder, const TreeShape& shape, QString& why)
{
    if (!treeEntries(shape)) {
        why = QStringLiteral("a generated tree has at most %1 entries, 9999999 files and 999 folders a folder and "
                             "files of at most %2 bytes")
                  .arg(MaxGeneratedEntries)
                  .arg(MaxGeneratedBytes);
        return false;
    }
    QStringList names = QString(folder).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& n : names)
        if (!isValidLongName(n)) {
            why = QStringLiteral("not a plain folder name: %1").arg(n);
            return false;
        }
    // A folder that is there is taken in its own letter case.
    QString relative = names.join(u'/');
    Resolved there;
    if (!names.isEmpty() && volume.resolve(QString(), names, nwwire::ns::Long, there) == 0 && there.exists)
        relative = there.path;
    QString absolute = volume.absolute(relative);
    return fill(absolute, shape, 0, QByteArray(int(shape.bytes), 'x'), why);
}

} // namespace nwsim
