#pragma once
// A path entry with history that completes folder names: when no history
// item completes the typed text, the folders of the typed directory part
// are listed (once per directory) and the rest of the text is completed
// against their names.
//
// Directories are read as the workstation sees them -- local folders, UNC
// paths and "SERVER/VOL:" paths through the redirector -- and, when that
// fails and a connection is set, as a path on that connection's server
// ("SYS:PUBLIC\").
#include "netware/Connections.h"
#include "ui/TovikComboBox.h"

#include <QString>
#include <QStringList>

class TNWPathComboBox : public TTovikComboBox {
    Q_OBJECT
public:
    explicit TNWPathComboBox(QWidget* parent = nullptr);

    ConnRef GetConnRef() const { return connRef_; }
    void SetConnRef(ConnRef ref) { connRef_ = ref; }
    // What an empty directory part stands for.
    QString BaseDir() const { return baseDir_; }
    void SetBaseDir(const QString& dir) { baseDir_ = dir; }
    // Leave "\\SERVER\..." paths uncompleted.
    bool IgnoreUNCPaths() const { return ignoreUNCPaths_; }
    void SetIgnoreUNCPaths(bool on) { ignoreUNCPaths_ = on; }

    QString GetCompletion() override;
    // Fills the folder list for dir ("" = BaseDir) unless it is the one
    // listed last.
    void ListSubdirs(const QString& dir);
    QStringList Subdirs() const { return subdirs_; }
    // The directory the list was made for (the UNC form when the
    // connection's server was asked).
    QString ListedDir() const { return listedDir_; }

    // "SYS:PUBLIC\" of "SYS:PUBLIC\NW"; "" when the text has no separator.
    static QString DirectoryPart(const QString& text);

private:
    ConnRef connRef_ = 0;
    QString baseDir_;
    bool ignoreUNCPaths_ = false;
    QStringList subdirs_;
    QString listedDir_;
    QString askedDir_;
    bool listed_ = false;
};
