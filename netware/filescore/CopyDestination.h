#pragma once
// What the copy and rename dialogs make of the destination the user typed:
// an absolute job path, and for files the name pattern split off a
// destination that is not an existing folder.
#include <QString>
#include <functional>

// typed made absolute against sourceDir ("FS1/VOL:DIR"): a UNC path or a
// local path ('/' first) stays; '\' first is below the source's volume; a
// path without ':' is below the source folder; a path without a server
// gets pageServer and '/' in front.
QString NormalizeCopyDestination(const QString& typed, const QString& sourceDir, const QString& pageServer);

// The folder part and the name part of a destination.
QString DestinationFolderPart(const QString& dest);
QString DestinationNamePart(const QString& dest);

// A file name the user may type: not empty, no '/', '\', '<', '>', '?',
// '*', '|' or '"'.
bool IsValidFileName(const QString& name);

struct TFileDestination {
    QString dest; // the folder the files go into
    QString namePattern; // "" keeps the names
    QString error; // "Invalid file name", "Destination path does not exist"
};

// The files' rules: when dest is not an existing folder, its name part
// becomes the pattern (one file: its new name, which must be valid; several
// files or asDirectory: a pattern, which must hold '*' or '?').
TFileDestination ResolveFileDestination(const QString& dest, int fileCount, bool asDirectory,
                                        const std::function<bool(const QString&)>& folderExists);

// The limit of a destination's name part.
inline constexpr int MaxDestinationName = 255;
