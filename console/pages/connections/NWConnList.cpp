/*
 * Supplies a server's open files to an updatable tree and keeps the count and paths of the last
 * top-level load. MakeSource copies the settings and known paths into a source object, which reads
 * the server without touching the model. Its top-level answer carries the facts in the extra
 * value, and ChildrenLoaded unpacks them into the model. The next source starts from those paths,
 * so opening a directory need not scan the server again.
 */
#include "console/pages/connections/NWConnList.h"

#include "netware/OpenFiles.h"
#include "netware/ServerPaths.h"

#include <QIcon>

namespace {

using namespace openfiles;

// What a top-level load learnt: the count and the paths.
struct RootFacts {
    int count = 0;
    QStringList files;
};

QString NameInDirectory(const QString& path, const QString& dir)
{
    // Cuts by length only, so the caller must have checked that path lies in dir: "SYS:DATA\A.DBF"
    // in "SYS:DATA" gives "A.DBF".
    QString name = path.mid(dir.size());
    if (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    return name;
}

// The open files through the agent's scan when it runs, else connection by
// connection; sorted, each once.
QStringList ReadOpenFiles(ConnRef ref, ConnHandle handle, const QString& directory, const QString& filter,
                          bool includeServer, TNlmUsageType nlm, const std::atomic<bool>* breakFlag)
{
    TaggedStringList list;
    int total = 0;
    QStringList paths;
    // The agent's scan takes no directory, so it serves only the whole server; if it fails, the
    // other scan takes over.
    if (directory.isEmpty() && ScanOpenFilesEx(ref, filter, list, total, includeServer, breakFlag, nlm)) {
        // The agent's lines are "path|connection|user|...", one per holder.
        for (const TaggedString& line : list)
            paths << line.text.section(QLatin1Char('|'), 0, 0);
    } else {
        // A failed agent scan may have left lines behind, in a different format.
        list.clear();
        ScanOpenFiles(handle, list, directory, filter, includeServer, breakFlag, nlm);
        paths = list.texts();
    }
    paths.removeAll(QString());
    std::sort(paths.begin(), paths.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // unique drops only neighbours, so it must use the same case-blind comparison as the sort.
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                paths.end());
    return paths;
}

class TOpenFilesSource : public ITreeSource {
public:
    ConnRef ref = 0;
    bool grouped = false;
    bool includeServer = false;
    QString filter;
    TNlmUsageType nlm = nutDefault;
    QStringList allFiles; // the model's, refreshed by a top-level load of this run

    // The path's length selects the level. Grouped, 0 lists directories, 1 a directory's files and
    // 2 a file's connections; ungrouped, 0 lists files and 1 their connections.
    TTreeChildren Children(ConnHandle handle, const QStringList& path, const std::atomic<bool>* breakFlag) override
    {
        TTreeChildren result;
        if (path.isEmpty()) {
            const QStringList files = ReadOpenFiles(ref, handle, {}, filter, includeServer, nlm, breakFlag);
            // The count travels separately because the paths are carried only for the grouped
            // tree.
            RootFacts facts{int(files.size()), grouped ? files : QStringList()};
            allFiles = facts.files;
            if (grouped) {
                QStringList dirs;
                for (const QString& f : files) {
                    const QString dir = OpenFileDirectory(f);
                    if (dirs.isEmpty() || dirs.last().compare(dir, Qt::CaseInsensitive) != 0)
                        dirs << dir;
                }
                // Sorting by full path can split a directory: A\B.TXT, A\C\D.TXT, A\E.TXT yield A,
                // A\C, A, and the loop above compares only with the last entry.
                dirs.removeDuplicates();
                for (const QString& d : dirs)
                    result.rows << TTreeRow{d, Directory, {}, {}};
            } else {
                for (const QString& f : files)
                    result.rows << TTreeRow{f, File, {}, {}};
            }
            // The count comes first, then the paths: three grouped files give "3" and three
            // strings. ChildrenLoaded relies on this order.
            result.extra = QVariant::fromValue(QStringList{QString::number(facts.count)} + facts.files);
            return result;
        }
        if (grouped && path.size() == 1) {
            const QString dir = path[0];
            QStringList files = allFiles;
            // With no paths known, this one directory is read from the server.
            if (files.isEmpty())
                files = ReadOpenFiles(ref, handle, dir.toUpper(), filter, includeServer, nlm, breakFlag);
            for (const QString& f : files)
                if (OpenFileDirectory(f).compare(dir, Qt::CaseInsensitive) == 0)
                    result.rows << TTreeRow{NameInDirectory(f, dir), File, {}, {}};
            return result;
        }
        const QString file = grouped ? JoinServerPath(path[0], path[1]) : path[0];
        TaggedStringList users;
        ListFileUsers(handle, users, file);
        // The trimmed number is the node's key: "  3: ..." gives "3", so a changed lock or address
        // does not make it another node.
        for (const TaggedString& line : users)
            result.rows << TTreeRow{line.text, Connection, line.text.section(QLatin1Char(':'), 0, 0).trimmed(), {}};
        return result;
    }
};

} // namespace

int ConnectionNumberOf(const QString& nodeText)
{
    const qsizetype colon = nodeText.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return -1;
    bool ok = false;
    const int number = nodeText.left(colon).trimmed().toInt(&ok);
    // A failed toInt returns 0, which is also an accepted number, hence the ok test. "12: X" gives
    // 12; "-5: X" and "abc: X" give -1.
    return ok && number >= 0 ? number : -1;
}

TNWConnList::TNWConnList(QObject* parent) : TUpdateableTreeModel(QStringLiteral("Update Thread"), parent) {}

std::shared_ptr<ITreeSource> TNWConnList::MakeSource()
{
    // Settings are copied, so a later change reaches only the next source.
    auto source = std::make_shared<TOpenFilesSource>();
    source->ref = GetConnRef();
    source->grouped = groupByDir_;
    source->includeServer = includeServerFiles_;
    source->filter = fileFilter_.trimmed().isEmpty() ? QStringLiteral("*.*") : fileFilter_;
    source->nlm = nlmUsage_;
    source->allFiles = allFiles_;
    return source;
}

bool TNWConnList::CanHaveChildren(int level, int kind) const
{
    Q_UNUSED(level);
    return kind == Directory || kind == File;
}

void TNWConnList::ChildrenLoaded(const QStringList& path, const QVariant& extra)
{
    // Only a top-level load brings facts; a directory's or file's load must not reset the count
    // and paths.
    if (!path.isEmpty())
        return;
    QStringList facts = extra.toStringList();
    count_ = facts.isEmpty() ? 0 : facts.takeFirst().toInt();
    allFiles_ = facts;
}

QString TNWConnList::FilePath(const QModelIndex& index) const
{
    switch (Kind(index)) {
    case File:
        // A file at the top level already has its full path as text; below a directory it holds
        // just the name.
        return groupByDir_ && index.parent().isValid() ? JoinServerPath(Text(index.parent()), Text(index)) : Text(index);
    case Connection:
        // A connection's parent is its file, so this recurses once.
        return FilePath(index.parent());
    default:
        return {};
    }
}

QModelIndex TNWConnList::FindRootNode(const QString& text) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex node = index(row, 0);
        if (Text(node).compare(text, Qt::CaseInsensitive) == 0)
            return node;
    }
    return {};
}

QVariant TNWConnList::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole) {
        switch (Kind(index)) {
        case Directory: return QIcon::fromTheme(QStringLiteral("folder"));
        case File: return QIcon::fromTheme(QStringLiteral("text-x-generic"));
        case Connection: return QIcon::fromTheme(QStringLiteral("network-workgroup"));
        // Other kinds get no icon at all; the base class is not asked for one.
        default: return {};
        }
    }
    return TUpdateableTreeModel::data(index, role);
}
