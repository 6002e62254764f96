#pragma once
// Session-bus service files of the suite's programs: a file in the user's
// data folder ($XDG_DATA_HOME/dbus-1/services/<bus name>.service) names the
// program the bus starts, with "-Embedding", when a caller asks for the bus
// name. Vuedoc and pgview register themselves this way.
#include <QString>
#include <QStringList>

namespace platform::dbus {

// Where the service file of the bus name is written.
QString serviceFilePath(const QString& busName);

// Writes the service file naming the program (made absolute) started with
// "-Embedding". Throws std::runtime_error when the file cannot be written.
void writeServiceFile(const QString& busName, const QString& program);
// Removes the service file; false when there was none.
bool removeServiceFile(const QString& busName);

// The registered command line (program and arguments) from the first
// service file of the bus name found in the XDG data folders; empty when
// none is registered or the file names no program.
QStringList registeredCommand(const QString& busName);

// The Exec line's quoting, as the bus reads it: blanks separate
// arguments, single quotes take everything literally, double quotes and
// backslashes escape. splitExecLine returns an empty list for an
// unterminated quote.
QString quoteExecArgument(const QString& argument);
QStringList splitExecLine(const QString& line);

} // namespace platform::dbus
