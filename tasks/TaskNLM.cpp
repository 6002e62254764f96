/*
 * Runs the module update for one server. The source is checked on the workstation, the destination
 * folder is made where needed and the file is copied. Only then may the module be unloaded and
 * loaded, and the AUTOEXEC.NCF line written. Exceptions from the server steps end up as status
 * lines, so a failure on one server does not leave Execute as an exception.
 */
#include "tasks/TaskNLM.h"

#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/ServerOperations.h"
#include "netware/ServerPaths.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/client/ServerFiles.h"
#include "tasks/TaskStream.h"

#include <QFileInfo>

TTaskNLM::TTaskNLM()
{
    SetKindCaption(QStringLiteral("NLM Update"));
}

const TTaskFields<TTaskNLM>& TTaskNLM::Fields()
{
    static const auto fields = TTaskFields<TTaskNLM>()
                                   .String("source module", &TTaskNLM::SourcePath)
                                   .String("destination folder", &TTaskNLM::DestinationFolder)
                                   .Flag("reload when loaded", &TTaskNLM::ReloadWhenLoaded)
                                   .Flag("load when not loaded", &TTaskNLM::LoadWhenNotLoaded)
                                   .Flag("add to AUTOEXEC.NCF", &TTaskNLM::AddToAutoexec);
    return fields;
}

void TTaskNLM::Load(ConnRef connection, const QString& target)
{
    // The code is shown in hexadecimal through an unsigned cast, so -1 reads FFFFFFFF. A failure
    // is only reported, and the caller goes on.
    const std::int32_t e = LoadNLM(connection, ResolveNetWarePath(target));
    if (e != 0)
        ReportStatus(QStringLiteral("Error loading module (%1)").arg(QString::number(std::uint32_t(e), 16).toUpper()));
}

void TTaskNLM::Execute(ConnRef connection)
{
    const QString source = ExpandText(SourcePath);
    if (!QFileInfo(source).isFile()) {
        ReportStatus(QStringLiteral("Can't find source file."));
        // A missing source also sets the abort flag, while a failed copy further down only ends
        // the run on this server.
        Abort();
        return;
    }
    try {
        const QString destination = ExpandText(DestinationFolder);
        // Both texts become parts of a server path, so they are checked after variables are
        // expanded and before the path is built.
        CheckPlainServerText(destination);
        const QString fileName = QFileInfo(source).fileName();
        CheckPlainServerText(fileName);
        const QString folder = GetUNCPathByRef(connection, destination);
        nwclient::ServerEntry entry;
        if (nwclient::StatServerEntry(folder, entry, connection) != 0) {
            ReportStatus(QStringLiteral("Creating destination directory: %1").arg(destination));
            // Each missing parent in turn, from the volume down.
            const QStringList parts = folder.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            // The server and volume are taken as given and the loop starts behind them. For
            // \\SRV\SYS\APPS\NLM the parts are SRV, SYS, APPS and NLM; the path starts as
            // \\SRV\SYS, then \\SRV\SYS\APPS and \\SRV\SYS\APPS\NLM are tested and made if
            // missing.
            QString path = QStringLiteral("\\\\") + parts.value(0) + QLatin1Char('\\') + parts.value(1);
            for (qsizetype i = 2; i < parts.size(); ++i) {
                path += QLatin1Char('\\') + parts[i];
                if (nwclient::StatServerEntry(path, entry, connection) != 0)
                    nwclient::CreateServerDirectory(path, connection);
            }
        }
        const QString target = JoinServerPath(folder, fileName);
        try {
            CopyFileOver(source, target);
        } catch (const std::exception&) {
            // A module that did not arrive is not loaded in its old form.
            ReportStatus(QStringLiteral("Can't copy file: %1").arg(target));
            // Leaving here also skips the AUTOEXEC.NCF step, so no LOAD line is added for a file
            // that was not copied.
            return;
        }
        if (ReloadWhenLoaded || LoadWhenNotLoaded) {
            // The state is asked once, before anything is unloaded, so exactly one of the two
            // branches can apply.
            const bool loaded = IsNLMLoaded(connection, fileName);
            if (loaded && ReloadWhenLoaded) {
                ReportStatus(QStringLiteral("Reloading module"));
                const std::int32_t e = UnloadNLM(connection, fileName);
                // A failed unload is reported, and the load is still tried.
                if (e != 0)
                    ReportStatus(QStringLiteral("Error unloading module (%1)").arg(QString::number(std::uint32_t(e), 16).toUpper()));
                Load(connection, target);
            } else if (!loaded && LoadWhenNotLoaded) {
                ReportStatus(QStringLiteral("Loading module"));
                Load(connection, target);
            }
        }
        // Depends only on the copy: the line is written even when loading failed or neither load
        // option is set.
        if (AddToAutoexec)
            ReplaceFileLine(GetUNCPathByRef(connection, QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF")), QString(),
                            QStringLiteral("LOAD ") + ResolveNetWarePath(target));
    } catch (const std::exception& e) {
        ReportStatus(ExceptionMessage(e));
    }
}
