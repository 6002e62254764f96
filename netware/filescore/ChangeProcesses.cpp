/*
 * Starts deletions and property changes as processes on the server's agent and asks about their
 * progress. A requester's constructor starts the process, and later calls fetch fixed-layout
 * replies by number. Deleting files combines two parts: a directory search that finds the entries
 * and a deletion process that it is tied to, so their lifetimes must be kept in order.
 */
#include "netware/filescore/ChangeProcesses.h"

#include "netware/filescore/DeleteEngine.h"
#include "netware/filescore/FileProcessBlocks.h"
#include "netware/filescore/SearchCtrl.h"
#include "netware/Volumes.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QtEndian>

namespace {

namespace agent = nwwire::agent::cse6;

const QString ServiceName = QString::fromLatin1(nwwire::agent::Cse6Service);

// Reads a little-endian number at any offset, aligned or not. There is no bounds check: the four
// bytes from at must lie within b.
std::uint32_t u32At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

// Builds the search that feeds the deletion: one mask, subdirectories included, and the path
// converted to its DOS form.
TSearchCtrl deletionSearch(ConnRef connRef, const QString& path, const TDeleteOptions& options)
{
    TSearchCtrl ctrl;
    InitSearchCtrl(ctrl);
    ctrl.Path = GetDosNameByRef(connRef, path, QString());
    ctrl.Masks = QStringList{options.Mask};
    ctrl.SubDirs = 1;
    ctrl.LegacyServer = 1;
    return ctrl;
}

} // namespace

// --- TDelRProc ---------------------------------------------------------------

TDelRProc::TDelRProc(ConnRef connRef, const TDeleteOptions& options) : TRProcRequester(connRef, ServiceName)
{
    // With the switch off or no connection, the object exists but no process is started.
    if (!nwswitches::RP_DeleteFiles || GetConnHandle() == 0)
        return;
    // The option bytes are positional, so their order is part of the agent's protocol.
    QByteArray params(5, '\0');
    params[0] = char(options.DeleteReadOnly);
    params[1] = char(options.SkipReadOnly);
    params[2] = char(options.SkipOpenFiles);
    params[3] = char(options.PurgeDeleted);
    params[4] = char(options.FilesOnly);
    StartProcess(agent::DeleteKind, params);
}

TDelRProc::~TDelRProc() = default;

bool TDelRProc::ReadCounters()
{
    QByteArray reply;
    if (!Call(0, QByteArray(), &reply, 20))
        return false;
    // Four consecutive 32-bit counters; after a failed call the previous values remain.
    deletedFiles_ = u32At(reply, 0);
    skippedFiles_ = u32At(reply, 4);
    skippedDirs_ = u32At(reply, 8);
    deletedDirs_ = u32At(reply, 12);
    return true;
}

QString TDelRProc::GetCurrentFile()
{
    QByteArray reply;
    if (!Call(1, QByteArray(), &reply, 257))
        return {};
    return fileblocks::FieldText(reply);
}

// --- TDelFilesProcess --------------------------------------------------------

TDelFilesProcess::TDelFilesProcess(ConnRef connRef, const QString& path, const TDeleteOptions& options)
    : TDelFilesProcess(connRef, path, std::make_unique<TDelRProc>(connRef, options), options)
{
}

// The base is initialized before deletion_, so it gets the raw pointer while the parameter still
// owns the object; the move follows.
TDelFilesProcess::TDelFilesProcess(ConnRef connRef, const QString& path, std::unique_ptr<TDelRProc> deletion,
                                   const TDeleteOptions& options)
    : TDirSearchProcess(connRef, deletionSearch(connRef, path, options), deletion.get(), OwnCopy{}),
      deletion_(std::move(deletion))
{
}

// The search goes first: the agent stops feeding a deletion it no longer
// reaches.
TDelFilesProcess::~TDelFilesProcess()
{
    // Closed explicitly because members are destroyed before the base class, which would otherwise
    // outlive the deletion it points to.
    Close();
    deletion_.reset();
}

// --- TSetFielPropProcess -----------------------------------------------------

TSetFielPropProcess::TSetFielPropProcess(ConnRef connRef, const QByteArray& openBlock)
    : TRProcRequester(connRef, ServiceName)
{
    if (!nwswitches::RP_SetProperties || openBlock.isEmpty() || GetConnHandle() == 0)
        return;
    StartProcess(agent::SetFilePropKind, openBlock);
}

TSetFielPropProcess::~TSetFielPropProcess() = default;

bool TSetFielPropProcess::QueryStatus()
{
    QByteArray reply;
    if (!Call(0, QByteArray(), &reply, 514))
        return false;
    // One status byte comes first, so the numbers sit at the odd offsets 1, 5 and 9, and the path
    // starts at 13.
    done_ = reply[0] != 0;
    changed_ = u32At(reply, 1);
    errors_ = u32At(reply, 5);
    question_ = u32At(reply, 9);
    path_ = fileblocks::FieldText(reply.mid(13));
    return true;
}

void TSetFielPropProcess::Answer(bool askAgain)
{
    QByteArray reply;
    // The argument is a single byte holding 1 or 0, not a text digit.
    Call(1, QByteArray(1, askAgain ? 1 : 0), &reply, 1);
}
