/*
 * Reads the server's bindery context parameter, lets the dialog edit it, sets the result on the
 * running server and then, if asked, writes it to the startup file.
 */
#include "shell/directory/BinderyContext.h"

#include "shell/directory/SetBindCtxDlg.h"
#include "foundation/Exception.h"
#include "netware/ServerPaths.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/setparams/SetReads.h"

#include <QMessageBox>

QString ChangeBinderyContext(ConnRef ref, QWidget* owner, const ImageList* objectImages, const TBinderyDialogRun& run)
{
    std::optional<TSetCmd> cmd = FindSetParameter(ref, QStringLiteral("Bindery Context"));
    if (!cmd)
        return {};
    TSetBindCtxDlg dialog(objectImages, owner);
    dialog.SetConnRef(ref);
    QString context;
    bool ok = run ? run(dialog, cmd->ValueText, context) : dialog.Execute(cmd->ValueText, context);
    if (!ok)
        return {}; // cancelled: nothing changes
    cmd->SetValueText(context);
    // The running server comes first: if this throws, the function is left before the file is
    // touched.
    ApplySetParameter(*cmd, ref);
    if (dialog.SaveInAutoexec()) {
        try {
            WriteSetLineToNcf(ref, GetUNCPathByRef(ref, QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF")),
                              QStringLiteral("Set Bindery Context"), cmd->ValueText, false, false);
        } catch (const Exception& e) {
            // The server has the new context; only the file stays behind.
            QMessageBox::critical(owner, QStringLiteral("Change bindery context"), e.message());
        }
    }
    // Also returned when the file update failed, since the server has taken the value by then.
    return context;
}
