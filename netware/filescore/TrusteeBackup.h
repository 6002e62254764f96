#pragma once
// The trustee backup file: what a trustee scan reports of a tree, written
// line by line, and read back to put the inherited rights masks and the
// trustee assignments onto the same or another server, at the recorded
// place or under another folder. Trustees travel by their full directory
// names, so a backup restores where the object ids differ.
//
// The file is Windows-1252 text, lines ended by CR LF, no declaration:
//   <trustees server="FS1" date="12/16/2026 11:05:00 PM">
//    <folder name="DATA:PROJECTS" mask="0FB">
//    <entry name="staff.corp" mask="041"/>
//     <file name="PLAN.TXT" mask="0FB">
//     <entry name="jsmith.sales.corp" mask="0FB"/>
//    </file>
//    </folder>
//   </trustees>
// Indentation is the scan level in blanks (at least one), a file's start
// line one more. Masks are upper-case hexadecimal, at least three digits.
// In values a double quote, a backslash and every byte from 0x80 up get a
// backslash in front.
#include "foundation/HTMLParser.h"
#include "netware/Connections.h"
#include "netware/filescore/TrusteeScanner.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>

// The value as it stands in the file (Windows-1252 bytes, escaped).
QByteArray EscapeBackupText(const QString& text);
// A value read from the file: the character after a backslash is taken
// literally and the backslash dropped; one at the very end stays.
QString UnescapeBackupText(const QString& text);

// Writes one backup. The lines go to a temporary file beside the target,
// which becomes the backup only when WriteEnd succeeds; a failed write
// leaves no file (and an older backup of that name untouched).
class TTrusteeBackupWriter {
public:
    explicit TTrusteeBackupWriter(QString fileName);

    // The start line; false (ErrorText) when the file cannot be made.
    bool WriteHeader(const QString& server, const QString& date);
    bool WriteNode(const TTrusteeNode& node);
    bool WriteFolderEnd(int level);
    bool WriteFileEnd(int level);
    // The last line; the backup takes its place.
    bool WriteEnd();
    // Drops what was written.
    void Cancel();

    bool Failed() const { return failed_; }
    QString ErrorText() const { return error_; }
    QString FileName() const { return fileName_; }

private:
    bool Line(const QByteArray& text);

    QString fileName_;
    std::unique_ptr<QSaveFile> file_;
    bool failed_ = false;
    QString error_;
};

// A backup file read back. Load refuses ("Invalid file format") a file
// whose single top element is not "trustees", one without a top folder
// ("VOL:PATH" as the first element inside), and names below the top
// folder that would lead elsewhere ("\", "/", ":", "..").
class TTrusteeBackupFile {
public:
    TTrusteeBackupFile();
    // Raises Exception with the file error or "Invalid file format".
    void Load(const QString& fileName);

    QString Server() const { return server_; }
    QString Date() const { return date_; }
    // The top folder as recorded ("DATA:PROJECTS").
    QString Location() const { return location_; }
    // The "trustees" element.
    const TTagNode* Trustees() const { return trustees_; }

private:
    THTMLParser parser_;
    const TTagNode* trustees_ = nullptr;
    QString server_;
    QString date_;
    QString location_;
};

// What a restore asks its window: OK (true) or Abort (false) for a
// message, and where it is.
struct TRestoreCallbacks {
    std::function<bool(const QString& message)> warn;
    std::function<void(const QString& folder)> progress;
    // Lets waiting window messages run between elements.
    std::function<void()> idle;
};

// Writes the backup onto the server of ref: every folder's mask (files keep
// theirs) and every trustee, its id found by its full name on that server.
// With an alternate location the top folder goes there. A missing folder
// or file is asked about (OK skips it with its contents); a failing
// assignment too (OK goes on). Abort ends quietly. A folder mask the server
// refuses raises. False when aborted.
bool RestoreTrustees(ConnRef ref, const TTrusteeBackupFile& backup, const QString& alternateLocation,
                     const TRestoreCallbacks& callbacks);
