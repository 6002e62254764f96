#pragma once
// The console's copy of a server's ZELM.DAT and the two requests to the
// scheduler module on "TOVIK:ZELM": read the file again (1) and the stamp
// of the data it holds (2).
#include "netware/schedformat/ZelmData.h"
#include "netware/Connections.h"

#include <QString>
#include <cstdint>

class TEventsList {
public:
    // "\\FS1\SYS\SYSTEM\ZELM.DAT"
    static QString FileName(ConnRef ref);

    // Replaces the list with the file's events; a missing file gives an
    // empty list. A file that is not an event file raises Exception
    // "Invalid data file format" and leaves the list as it was; a read
    // failure raises TNWException. Afterwards LoadProblem() holds the first
    // stamp of the events that is not a date ("Invalid date: 2007-2-29"),
    // or "".
    void Load(ConnRef ref);
    // Writes the whole list, stamped now, through a temporary file renamed
    // into place (the module never reads half a file); raises TNWException.
    void Save(ConnRef ref);

    zelm::TEventsData data;
    QString LoadProblem() const { return loadProblem_; }

private:
    QString loadProblem_;
};

// Request 1: the module reads ZELM.DAT again. True on completion code 0;
// false without the module's extension or connection.
bool ZelmReload(ConnRef ref);
// Request 2: whether the module's data differ from those stamped
// savedAt (a negative stamp counts as different); false when the module
// cannot be asked.
bool ZelmDataChanged(ConnRef ref, std::uint32_t savedAt);
