#pragma once
// The file operations on the disk manager page: copy, move, delete, rename
// or move, "Set Files Properties", and the "Volume" tab; and the volume
// window the health panel opens for a volume of its list.
#include "netware/Connections.h"

#include <QString>
#include <memory>

class QWidget;
class TDiskManExtensions;
class TJobSrv;

// Registers the commands and the tab with the page's extensions; the
// volume window reads on backServer (not kept alive by the registration).
// Call before the pages are shown.
void RegisterFileOperationCommands(TDiskManExtensions& extensions, std::shared_ptr<TJobSrv> backServer);

// The volume window as a modal dialog with "Close" for volume ("SYS:").
void ShowVolumeDialog(std::shared_ptr<TJobSrv> backServer, ConnRef ref, const QString& volume, QWidget* parent);
