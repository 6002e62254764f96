#pragma once
// Copying and moving server files and folder trees between volumes,
// servers and local folders.
//
// A file that replaces another is written under a temporary name in its
// destination folder (an 8.3 name, valid in every name space) and renamed
// over the destination only once it is complete; a file whose name is
// free is made under that name exclusively. A failure or an Abort removes
// what was written, so it leaves the destination as it was and no
// temporary file behind; a move deletes its source only after a complete
// copy. Within one server the data is
// copied by the server itself; otherwise it passes a 16 KB buffer.
//
// The engine runs on the main thread inside the job's progress window
// (job.Progress, required); Abort anywhere raises EAbort, which ends the
// operation where it is.
#include "netware/filescore/CopyJob.h"

#include <QString>

// One end of a file copy: a server file ("VOL:DIR\NAME" on server) or a
// local file (server empty).
struct TCopySpot {
    QString server;
    QString path;
    // The connection to server; without one the server is looked up by
    // name at every call.
    ConnRef ref = 0;
    // A handle on ref that the caller holds open: calls then go on it
    // without a handle or a server look-up of their own.
    ConnHandle conn = 0;
    bool isLocal() const { return server.isEmpty(); }
    bool isServer() const { return !server.isEmpty(); }
};

inline constexpr int CopyBufferSize = 16384;

// Copies or moves job.FileList from job.Source to job.Dest.
void CopyFiles(TCopyJob& job);
// Copies or moves the folder job.Source into job.Dest (its files matching
// job.Masks; with job.IncludeSubdirs its whole tree).
void CopyDirectories(TCopyJob& job);
// The files of one source folder (job.Source) into job.Dest.
void CopyDirectoryFiles(TCopyJob& job);

// The data of one file, written through a temporary name and renamed over
// dest once complete. sameServer: the server copies it. Raises "Can not
// open file %s", "Can not create file %s", "Error reading file", "Error
// writing file"; EAbort from the progress window. keepDate: the copy gets
// the source's modification date (off when the caller writes the whole
// entry information afterwards).
void CopyFileContents(const TCopySpot& source, const TCopySpot& dest, TCopyInteraction& progress, bool sameServer,
                      bool keepDate = true);
// CopyFileContents, then the source is deleted (a missing source does
// nothing; its protecting attributes are cleared first).
void MoveFileContents(const TCopySpot& source, const TCopySpot& dest, TCopyInteraction& progress, bool sameServer,
                      bool keepDate = true);

// Whether a name from a server may become a local file or folder name:
// not empty, not "." or "..", no '/' and no NUL.
bool IsSafeLocalName(const QString& name);
