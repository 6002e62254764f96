#pragma once
// A folder of the data shipped with the programs ("Styles", "Templates"),
// made fresh for one test: what stood there is moved aside and put back
// afterwards. The tests that use it hold the pgview_shipped_folders lock,
// which the model's tests (the other writers there) share.
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

class ShippedFolder {
public:
    explicit ShippedFolder(const QString& name)
        : path_(QDir(platform::paths::programDataFolder()).filePath(name)),
          aside_(path_ + QStringLiteral(".aside-%1").arg(QCoreApplication::applicationPid()))
    {
        if (QFileInfo::exists(path_))
            QDir().rename(path_, aside_);
        QDir().mkpath(path_);
    }
    ~ShippedFolder()
    {
        MakeWritable();
        QDir(path_).removeRecursively();
        if (QFileInfo::exists(aside_))
            QDir().rename(aside_, path_);
    }
    QString FilePath(const QString& name) const { return QDir(path_).filePath(name); }
    const QString& Path() const { return path_; }
    // Read-only as installed program data is.
    void MakeReadOnly() { QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup); }

private:
    void MakeWritable() { QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    QString path_;
    QString aside_;
};
