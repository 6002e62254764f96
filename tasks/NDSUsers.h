#pragma once
// The users of a directory container and of every container below it, by
// full name ("JDOE.SALES.ACME"), each once. Aliases are never descended
// into: an alias of a parent container cannot make the walk loop.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>

class TNDSUsers {
public:
    // Reads the tree of the server's connection.
    void SetServer(ConnRef ref);
    const QString& TreeName() const { return treeName_; }

    // container: typeless dotted with a leading '.' (".SALES.ACME"), or
    // empty for the tree's root.
    void GetContainerUsers(const QString& container, QStringList& list);

private:
    void Collect(const QString& container, QStringList& list, int depth);

    ConnRef ref_ = 0;
    QString treeName_;
};
