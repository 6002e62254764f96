#pragma once
// Chart style files: ANSI text, one "name=value" entry a line, every line
// ended by CR LF (CR or LF alone are read too). Lines without "=" are
// skipped.
//
// Files are read whole, but only up to kMaxStyleFileSize; a larger file, a
// line longer than kMaxStyleLineLength, or a line holding control
// characters (binary data, a damaged file) is refused with an
// EStyleFileError that names the file and the line.
#include "foundation/Exception.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class EStyleFileError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr qint64 kMaxStyleFileSize = 1024 * 1024;
inline constexpr int kMaxStyleLineLength = 4096;

using TStyleEntry = std::pair<QString, QString>;

// The entries of a file in the order of their lines, every line as it is
// written (a name twice stays twice: the reader decides which wins).
std::vector<TStyleEntry> ReadStyleFile(const QString& fileName);
// The same for the file's bytes (fileName only names it in errors).
std::vector<TStyleEntry> ParseStyleText(const QByteArray& bytes, const QString& fileName);

// Writes the lines, each followed by CR LF, through a temporary file that
// replaces the file; EStyleFileError when it cannot be written.
void WriteStyleFile(const QString& fileName, const QStringList& lines);
