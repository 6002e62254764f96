#pragma once
// Registration of the help viewer: a D-Bus service file in the user's data
// folder ($XDG_DATA_HOME/dbus-1/services/com.tovik.Vuedoc.service) that
// names the Vuedoc program. The session bus starts Vuedoc through it, and
// callers read it to start a Vuedoc process of their own for every help
// object (the bus would start only one per name).
#include <QString>
#include <QStringList>

namespace helpview {

// Where registration writes the service file.
QString serviceFilePath();

// Writes the service file for the program (an absolute path), started with
// "-Embedding". Throws std::runtime_error when the file cannot be written.
void writeServiceFile(const QString& program);
// Removes the service file; false when there was none.
bool removeServiceFile();

// The registered command line (program and arguments) from the first
// service file found in the XDG data folders; empty when Vuedoc is not
// registered or the file names no program.
QStringList registeredCommand();

// The Exec line's quoting, as the bus reads it: blanks separate
// arguments, single quotes take everything literally, double quotes and
// backslashes escape. splitExecLine returns an empty list for an
// unterminated quote.
QString quoteExecArgument(const QString& argument);
QStringList splitExecLine(const QString& line);

} // namespace helpview
