#pragma once
// The shell's "Change Bindery Context": the server's SET parameter
// "Bindery Context" edited in the bindery context dialog, set on the
// running server and, when the dialog says so, written into the server's
// SYS:SYSTEM\AUTOEXEC.NCF ("Set Bindery Context = <value>").
#include "netware/Connections.h"

#include <QString>
#include <functional>

class ImageList;
class QWidget;
class TSetBindCtxDlg;

// Runs the dialog, its tree showing objectImages (run stands in for its modal showing in tests: it gets
// the dialog and the current value and gives the result, false for a
// cancel). The context chosen; "" when the server has no such parameter
// or the dialog was cancelled. A file that cannot be updated is reported
// in a message box.
using TBinderyDialogRun = std::function<bool(TSetBindCtxDlg& dialog, const QString& current, QString& result)>;
QString ChangeBinderyContext(ConnRef ref, QWidget* owner, const ImageList* objectImages,
                             const TBinderyDialogRun& run = {});
