#pragma once
// File access of the trend database: a plain POSIX file with positioned
// reads and writes and explicit syncs (the commit points of day files,
// counters.idx and trends.arc), and the folder helpers that find names
// ignoring letter case and delete a set folder without following links.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TTrendFile {
public:
    TTrendFile() = default;
    ~TTrendFile() { Close(); }
    TTrendFile(const TTrendFile&) = delete;
    TTrendFile& operator=(const TTrendFile&) = delete;

    // create: make the file when missing. False (and closed) on failure.
    bool Open(const QString& path, bool writable, bool create);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }

    qint64 Size() const;
    // Reads up to length bytes at offset; what was read (short at the end).
    QByteArray ReadAt(qint64 offset, qint64 length) const;
    // Writes everything or raises the file error.
    void WriteAt(qint64 offset, const char* data, qint64 length);
    void WriteAt(qint64 offset, const QByteArray& data) { WriteAt(offset, data.constData(), data.size()); }
    void Truncate(qint64 size);
    // Data reaches the disk; raises on failure.
    void Sync();

private:
    [[noreturn]] void Fail(const char* what) const;
    int fd_ = -1;
    QString path_;
};

namespace trendfiles {

// The entry of folder whose name equals name ignoring letter case; the
// exact name first. Empty when there is none.
QString FindEntry(const QString& folder, const QString& name, bool folders);
// Names of the regular files of a folder that end in suffix, ignoring case.
QStringList FilesEndingIn(const QString& folder, const QString& suffix);
// Names of the real folders (no links) inside a folder.
QStringList SubFolders(const QString& folder);
// Creates the folder and its missing parents (mode 0700); false on failure.
bool MakeFolders(const QString& path);
// Deletes a real folder with everything in it; links inside are removed,
// never followed. False when path is no real folder or a part remains.
bool RemoveTree(const QString& path);
// Makes a rename or a new entry of the folder durable.
void SyncFolder(const QString& folder);
bool IsFile(const QString& path);
// What tells a file apart from its earlier states (device, inode, size,
// modification and change times); empty when it is missing.
QByteArray FileStamp(const QString& path);
// The same for a real folder (a link is none); empty when there is none.
QByteArray FolderStamp(const QString& path);
// Whether the file of this stamp had changed long enough before now that a
// later change shows in its times (file times are coarse: a change within
// the same tick can leave them as they were).
bool StampSettled(const QByteArray& stamp);

} // namespace trendfiles
