#pragma once
// TNWConnList: the open files of a server as an updatable tree. Grouped by
// directory: directories, their files, the connections holding each;
// otherwise files (full server paths) and their connections. Connection
// nodes hold the file-users line ("%3d: user access lock - address") and
// are the same node while the number before ":" is.
#include "shell/files/UpdateableTreeModel.h"
#include "netware/NlmUsageType.h"

#include <QStringList>

namespace openfiles {
enum NodeKind { Connection = 2, Directory = 3, File = 4 };
} // namespace openfiles

// The number before the first ":" of a connection node's text; -1 when it
// is no number.
int ConnectionNumberOf(const QString& nodeText);

class TNWConnList : public TUpdateableTreeModel {
    Q_OBJECT
public:
    explicit TNWConnList(QObject* parent = nullptr);

    void SetGroupByDir(bool on) { groupByDir_ = on; }
    bool GroupByDir() const { return groupByDir_; }
    void SetIncludeServerFiles(bool on) { includeServerFiles_ = on; }
    bool IncludeServerFiles() const { return includeServerFiles_; }
    // The mask list ("*.DBF,*.XML"); empty: "*.*".
    void SetFileFilter(const QString& filter) { fileFilter_ = filter; }
    QString FileFilter() const { return fileFilter_; }
    void SetNlmUsage(TNlmUsageType usage) { nlmUsage_ = usage; }
    TNlmUsageType NlmUsage() const { return nlmUsage_; }

    // Open files of the last top-level load (files, not directories).
    int OpenFileCount() const { return count_; }
    // Every open file path of the last top-level load, sorted.
    const QStringList& AllFiles() const { return allFiles_; }

    // The full server path of a file node, and of the file above a
    // connection node; empty for other nodes.
    QString FilePath(const QModelIndex& index) const;
    // The top-level node whose text equals text, ignoring case.
    QModelIndex FindRootNode(const QString& text) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    std::shared_ptr<ITreeSource> MakeSource() override;
    bool CanHaveChildren(int level, int kind) const override;
    void ChildrenLoaded(const QStringList& path, const QVariant& extra) override;

private:
    bool groupByDir_ = false;
    bool includeServerFiles_ = false;
    QString fileFilter_;
    TNlmUsageType nlmUsage_ = nutDefault;
    int count_ = 0;
    QStringList allFiles_;
};
