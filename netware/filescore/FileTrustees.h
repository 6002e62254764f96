#pragma once
// The trustee assignments of one server path, read to be carried over to
// a copy of it.
#include "netware/Connections.h"

#include <QList>
#include <functional>
#include <QString>
#include <cstdint>

struct TTrusteeObj {
    std::uint32_t ObjectID = 0;
    QString Name; // the object's full name
    std::uint16_t Rights = 0;
};

class TFileTrustees : public QList<TTrusteeObj> {
public:
    // Reads the trustees of path on server through ref. Raises
    // "Error reading trustee list \r<path>" with the code.
    TFileTrustees(::ConnRef ref, const QString& server, const QString& path);

    // Adds each trustee to path on server: the stored id on the same
    // server, else the id of the object of the same full name there
    // (skipped when it has none). A failing assignment is reported through
    // failed, which returns false to cancel (EAbort).
    void ApplyTo(::ConnRef ref, const QString& server, const QString& path,
                 const std::function<bool(const QString& message)>& failed) const;

    const QString& Path() const { return path_; }
    const QString& Server() const { return server_; }

private:
    QString path_;
    QString server_;
};
