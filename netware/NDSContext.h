#pragma once
// Directory contexts of the access layer, and the trees and name contexts
// of connections. Every directory operation makes its own context, uses it
// and frees it; nothing is kept between calls.
#include "netware/Connections.h"
#include "netware/client/DirectoryClient.h"

#include <QString>
#include <cstdint>

using DSContext = nwclient::DSContext;

// Makes treeName the preferred tree (when given) and creates a context
// with typeless names. With a name context, names are read relative to it;
// without one, names are taken as full names and the context keeps the
// workstation's name context for the tree. Returns 0 or the code of the
// creation; a failed creation leaves the preferred tree as it was. The
// preferred tree is process-wide in the client library, so
// setting it and creating the context happen under one lock: a thread gets
// the tree it asked for even when another asks for a different one.
std::int32_t CreateNDSContext(DSContext& context, const QString& treeName, const QString& nameContext);

// Reads the flag word, sets setBits, clears clearBits and writes it back.
void ModifyNDSContextFlags(DSContext context, std::uint32_t setBits, std::uint32_t clearBits);

// A context for one operation (CreateNDSContext), freed in every case.
// Throws TNDSException "NDS: CreateContextHandle - ..." when it cannot be
// created.
class NDSContextScope {
public:
    NDSContextScope(const QString& treeName, const QString& nameContext);
    ~NDSContextScope();
    NDSContextScope(const NDSContextScope&) = delete;
    NDSContextScope& operator=(const NDSContextScope&) = delete;
    DSContext context() const { return context_; }
    operator DSContext() const { return context_; }

private:
    DSContext context_ = 0;
};

// True when the connection's directory version can be read and is not 0.
bool IsNDSConnection(ConnHandle handle);
// The same by reference; false for the reference 0.
bool IsNDSConnectionRef(ConnRef ref);

// The tree name as the handle's connection holds it, '_' padding included;
// empty when it cannot be read.
QString GetConnHandleTreeName(ConnHandle handle);
// The tree name of a reference without its '_' padding; empty for 0 or on
// failure.
QString GetConnRefTreeName(ConnRef ref);

// DefaultNDSContext() (empty while the console has not set it).
QString GetDefaultNDSContext();
// The name context of a fresh context for the tree. Throws TNDSException
// when no context can be made, and Exception "NWDSgetContext failed
// <code as 8 hex digits>" when its name context cannot be read.
QString GetNDSTreeContext(const QString& treeName);
// The container of the user logged in on the connection (admin.sales.corp
// gives sales.corp); "[Root]" for a name without a dot and for a connection
// with nobody logged in; empty for 0 or an unreadable reference.
QString GetConnUserContext(ConnRef ref);
// The user's context, else the tree's; empty for the references 0 and -1.
QString GetConnNDSContext(ConnRef ref);

// The name shortened relative to the workstation's name context; the name
// itself when that fails, empty for an empty name. Throws TNDSException
// when no context can be made.
QString AbbreviateNDSName(const QString& name);
