#pragma once
// Server files by path, as a workstation's redirector offers them: read,
// write, create, truncate, rename, delete, list and stat on paths in
// either form:
//
//   "\\FS1\SYS\SYSTEM\AUTOEXEC.NCF"  (UNC; "//" works too), also
//   "FS1/SYS:SYSTEM\AUTOEXEC.NCF" and "FS1\SYS:SYSTEM\AUTOEXEC.NCF":
//        on the local user's connection to that server;
//   "SYS:SYSTEM\AUTOEXEC.NCF": on the connection reference given;
//   "F:\SYSTEM\AUTOEXEC.NCF": through a mapped drive (DriveTable.h).
//
// Names go to the server in the long name space where the volume has it,
// else in the DOS name space (upper case). Every call returns the
// completion code (0 success) and never throws; the server refuses paths
// that would leave the volume.
#include "netware/client/NWClient.h"
#include "netware/client/WireTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwclient {

// Not a server path in any of the forms.
constexpr NWCCODE NotAServerPath = codes::INVALID_PATH;
// A drive letter that is not mapped.
constexpr NWCCODE DriveNotMapped = codes::INVALID_DRIVE_NUM;

struct ServerLocation {
    ConnRef ref = 0;
    QString server;
    QString volume; // "SYS"
    QString path; // "SYSTEM\AUTOEXEC.NCF": no leading '\', "" for the root
    QString volumePath() const; // "SYS:SYSTEM\AUTOEXEC.NCF"
    QString uncPath() const; // "\\FS1\SYS\SYSTEM\AUTOEXEC.NCF"
};

// The local user's connection to the server, an authenticated one first;
// 0 when there is none.
ConnRef FindServerConnection(const QString& server);

// True when text has the shape of a server path (UNC, "VOL:" or a
// server-and-volume prefix, or a drive letter that is mapped).
bool IsServerPath(const QString& text);
// Splits a server path; ref serves the "VOL:" form (and wins for the
// server-prefixed forms when it is a connection to that server).
// NoConnectionToServer when the user has no connection to the server.
NWCCODE ParseServerPath(const QString& text, ConnRef ref, ServerLocation& out);

struct ServerEntry {
    QString name;
    bool isDirectory = false;
    std::uint32_t size = 0;
    std::uint32_t attributes = 0;
    std::uint32_t owner = 0;
    QDateTime created;
    QDateTime modified;
};
ServerEntry entryFromRecord(const EntryInfoRecord& record);

// One open server file. Reads and writes move from the position on and
// advance it; large transfers go in pieces.
class ServerFile {
public:
    ServerFile() = default;
    ~ServerFile();
    ServerFile(const ServerFile&) = delete;
    ServerFile& operator=(const ServerFile&) = delete;

    // flags: openflags of FileEntries.h.
    NWCCODE open(const QString& path, std::uint8_t flags, ConnRef ref = 0);
    // Opens "VOL:DIR\NAME" on a connection handle the caller holds open
    // (see the ...On calls below); closing leaves the handle open.
    NWCCODE openOn(ConnHandle conn, const QString& volumePath, std::uint8_t flags);
    NWCCODE read(QByteArray& data, std::uint32_t maxBytes);
    NWCCODE readAll(QByteArray& data);
    NWCCODE write(const QByteArray& data);
    NWCCODE resize(std::uint32_t size);
    void seek(std::uint32_t position) { position_ = position; }
    std::uint32_t position() const { return position_; }
    std::uint32_t size() const { return size_; }
    bool isOpen() const { return fileHandle_ != 0; }
    // The client library's handle (for the server-side copy).
    std::uint32_t handle() const { return fileHandle_; }
    void close();

private:
    // The open on conn_, in the location's name space.
    NWCCODE openAt(const ServerLocation& loc, std::uint8_t flags);

    ConnHandle conn_ = 0;
    bool ownsConn_ = false;
    std::uint32_t fileHandle_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t size_ = 0;
};

NWCCODE ReadServerFile(const QString& path, QByteArray& data, ConnRef ref = 0);
// Creates the file or replaces its content; when the content does not fit
// (0x8901) the file is left empty.
NWCCODE WriteServerFile(const QString& path, const QByteArray& data, ConnRef ref = 0);
NWCCODE DeleteServerFile(const QString& path, ConnRef ref = 0);
// newName: a name in the same folder, or (for files) a path on the same
// volume in any of the forms.
NWCCODE RenameServerEntry(const QString& path, const QString& newName, ConnRef ref = 0);
NWCCODE CreateServerDirectory(const QString& path, ConnRef ref = 0);
NWCCODE RemoveServerDirectory(const QString& path, ConnRef ref = 0);
// The entries of a folder whose names match pattern ("*" and "?").
NWCCODE ListServerDirectory(const QString& path, const QString& pattern, QList<ServerEntry>& entries,
                            ConnRef ref = 0);
// The same entries as their whole information records (dates, creator,
// modifier, archiver, inherited rights mask, name), as the server lists them.
NWCCODE ListServerEntryRecords(const QString& path, const QString& pattern, QList<EntryInfoRecord>& records,
                               ConnRef ref = 0);
// The folders of a folder (hidden and system ones too): a request for each
// of them, none for the files beside them.
NWCCODE ListServerFolders(const QString& path, QList<ServerEntry>& entries, ConnRef ref = 0);
NWCCODE StatServerEntry(const QString& path, ServerEntry& entry, ConnRef ref = 0);
// Sets the attributes of a file or folder (the folder bit stays as it is).
NWCCODE SetServerEntryAttributes(const QString& path, std::uint32_t attributes, ConnRef ref = 0);

// --- On a connection handle the caller holds open -----------------------------
// For many calls in a row (the files of a tree): each is one request (two on
// a volume without long names), with no handle opened and no server looked
// up per call. volumePath is "VOL:DIR\NAME" on the handle's server; any
// other form gives NotAServerPath.

NWCCODE StatServerEntryOn(ConnHandle conn, const QString& volumePath, ServerEntry& entry);
NWCCODE DeleteServerFileOn(ConnHandle conn, const QString& volumePath);
// Renames a file (never a folder): newName is a name in the same folder or
// a "VOL:" path on the same volume.
NWCCODE RenameServerFileOn(ConnHandle conn, const QString& volumePath, const QString& newName);
NWCCODE CreateServerDirectoryOn(ConnHandle conn, const QString& volumePath);
NWCCODE SetServerEntryAttributesOn(ConnHandle conn, const QString& volumePath, std::uint32_t attributes);

} // namespace nwclient
