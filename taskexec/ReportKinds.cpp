/*
 * Writes the server reports as XML, one server for each Execute call, and registers the report
 * kinds. Execute writes the server element, lets the kind's WriteServer fill it, then closes what
 * is still open and saves the text, even after a failure. Attributes are added before the OpenTag
 * of the element they belong to, so the order of these calls shapes the output. Cancelling works
 * by polling: CheckAbort throws between steps, and Execute catches that like any other failure.
 */
#include "taskexec/ReportKinds.h"

#include "foundation/Exception.h"
#include "netware/Connections.h"
#include "netware/NDSObjects.h"
#include "netware/Volumes.h"
#include "netware/client/VolumeEntries.h"
#include "tasks/TaskRegistry.h"

#include <exception>
#include <mutex>

namespace {

constexpr std::uint32_t NoRestrictionBlocks = 0x40000000;

// Widened to 64 bits before multiplying: 5000000 kilobytes give 5120000000 bytes, which 32 bits
// cannot hold.
QString Bytes(std::int64_t kilobytes)
{
    return QString::number(quint64(kilobytes) * 1024u);
}

// Each name is followed by a blank, the last one too; a volume without name spaces gives an empty
// text.
QString NameSpaceText(const TVolInfo& info)
{
    QString text;
    for (int n = 0; n < int(NameSpaceNames.size()); ++n)
        if (info.HasNameSpace(n))
            text += QLatin1String(NameSpaceNames[n]) + QLatin1Char(' ');
    return text;
}

void AddUnsigned(TXMLProducer& producer, const char* name, quint64 value)
{
    producer.AddAttr(QLatin1String(name), QString::number(value));
}

void RemoveAll(QStringList& from, const QStringList& names)
{
    // Walks backwards so that removing an entry does not shift those still to be checked;
    // duplicates of a name all go.
    for (const QString& name : names)
        for (qsizetype i = from.size() - 1; i >= 0; --i)
            if (from[i].compare(name, Qt::CaseInsensitive) == 0)
                from.removeAt(i);
}

// Keeps the order of first appearance and the first spelling: adding "ANN" to a list with "Ann"
// changes nothing.
void AddNew(QStringList& to, const QStringList& names)
{
    for (const QString& name : names)
        if (!to.contains(name, Qt::CaseInsensitive))
            to << name;
}

} // namespace

TServerReport::TServerReport()
{
    // Server and user data: every "&" escaped, control characters as references.
    Producer().Escaping = TXmlEscaping::Strict;
}

void TServerReport::CheckAbort() const
{
    if (Aborted())
        throw Exception(QStringLiteral("User abort"));
}

void TServerReport::Execute(ConnRef connection)
{
    TXMLProducer& producer = Producer();
    // Elements already open at entry belong to the caller; closing stops at this depth and leaves
    // them open.
    const int depth = producer.Depth();
    QString failure;
    try {
        producer.AddAttr(QStringLiteral("system"), QStringLiteral("NETWARE"));
        producer.AddAttr(QStringLiteral("version"), QString::number(GetServerVersion(connection)));
        producer.AddAttr(QStringLiteral("name"), GetConnServerName(connection));
        producer.OpenTag(QStringLiteral("server"));
        WriteServer(connection);
    } catch (const std::exception& e) {
        // Kept instead of rethrown, because the open elements must still be closed and the text
        // saved.
        failure = QString::fromUtf8(e.what());
    }
    // Has its own try so that a failure to save is reported too, but only when nothing failed
    // before: the first cause wins.
    try {
        while (producer.Depth() > depth)
            producer.CloseTag();
        if (!TempFile().isEmpty())
            producer.SaveToFile(TempFile());
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        ReportLine(failure);
}

TReportOveralSpace::TReportOveralSpace()
{
    SetKindCaption(QStringLiteral("Overall disk space report"));
}

void TReportOveralSpace::WriteServer(ConnRef connection)
{
    TXMLProducer& producer = Producer();
    const auto volumes = GetVolumeList(connection);
    if (!volumes)
        return;
    for (const TVolumeItem& volume : *volumes) {
        CheckAbort();
        producer.AddAttr(QStringLiteral("name"), volume.Name);
        TVolInfo info;
        // An unreadable volume still gets its element, with an error attribute in place of the
        // figures; the user space report skips such a volume.
        if (!GetVolumeInfoByRef(connection, volume.Name, info)) {
            producer.AddAttr(QStringLiteral("error"), QStringLiteral("Information unavailable"));
            producer.OpenTag(QStringLiteral("volume"), true);
            continue;
        }
        AddUnsigned(producer, "volnum", info.VolumeNumber);
        producer.AddAttr(QStringLiteral("filesystem"), NameSpaceText(info));
        producer.AddAttr(QStringLiteral("totalsize"), Bytes(info.Total));
        producer.AddAttr(QStringLiteral("totalfree"), Bytes(info.Free));
        producer.AddAttr(QStringLiteral("purgesize"), Bytes(info.Salvageable));
        producer.AddAttr(QStringLiteral("unit"), Bytes(info.BlockSize));
        AddUnsigned(producer, "totalentries", info.TotalDirEntries);
        AddUnsigned(producer, "availentries", info.AvailableDirEntries);
        producer.AddAttr(QStringLiteral("reserved"), Bytes(info.Reserved));
        producer.AddAttr(QStringLiteral("bytesused"), Bytes(info.Uncompressed));
        // Only mounted volumes are listed and read.
        producer.AddBoolAttr(QStringLiteral("mounted"), true);
        // Without extended information these attributes are absent rather than zero, so a reader
        // can tell unknown from none.
        if (info.ExtendedInfo) {
            producer.AddAttr(QStringLiteral("compress"), Bytes(info.Compressed));
            producer.AddAttr(QStringLiteral("uncomprsize"), Bytes(info.PreCompressed));
            AddUnsigned(producer, "volnwstatus", info.StatusFlags);
            AddUnsigned(producer, "filescount", info.TotalFiles);
            AddUnsigned(producer, "erasedcount", info.ErasedFiles);
            AddUnsigned(producer, "comprcnt", info.CompressedFiles);
            AddUnsigned(producer, "noncompressiblecount", info.NotCompressibleFiles);
            AddUnsigned(producer, "migratedcount", info.MigratedFiles);
            producer.AddAttr(QStringLiteral("volid"), info.ObjectName);
        }
        producer.OpenTag(QStringLiteral("volume"), true);
    }
}

TReportUserSpace::TReportUserSpace()
{
    SetKindCaption(QStringLiteral("User disk space usage report"));
}

const TTaskFields<TReportUserSpace>& TReportUserSpace::Fields()
{
    // Built on first use and then shared by all instances, which is why the fields are given as
    // member pointers.
    static const auto fields = TTaskFields<TReportUserSpace>()
                                   .LongStrings("include", &TReportUserSpace::Include)
                                   .LongStrings("exclude", &TReportUserSpace::Exclude);
    return fields;
}

QStringList TReportUserSpace::Resolve(const QString& entry)
{
    if (!entry.startsWith(QLatin1String("*.")))
        return {entry};
    // Cutting only the asterisk keeps the leading dot: "*.Sales.Acme" asks for the users of
    // ".Sales.Acme".
    QStringList users;
    collector_.GetContainerUsers(entry.mid(1), users);
    return users;
}

void TReportUserSpace::BuildUserList(ConnRef connection)
{
    users_.clear();
    // Must come before any Resolve call, since Resolve queries the collector for the server set
    // here.
    collector_.SetServer(connection);
    if (Include.isEmpty()) {
        collector_.GetContainerUsers(QString(), users_);
    } else {
        for (const QString& entry : Include)
            AddNew(users_, Resolve(entry));
    }
    // Exclusion runs after all includes are gathered, so a user named in both lists is left out.
    // An exclude entry may be a container as well, which removes each user it resolves to.
    for (const QString& entry : Exclude)
        RemoveAll(users_, Resolve(entry));
}

void TReportUserSpace::WriteServer(ConnRef connection)
{
    TXMLProducer& producer = Producer();
    CheckAbort();
    // Resolved anew for each server and then used for all its volumes.
    BuildUserList(connection);
    CheckAbort();
    const auto volumes = GetVolumeList(connection);
    if (!volumes)
        return;
    // One handle serves every volume of the server. If it did not open, the users are still
    // listed, but without sizes.
    ConnHandleScope handle(connection);
    for (const TVolumeItem& volume : *volumes) {
        CheckAbort();
        TVolInfo info;
        if (!GetVolumeInfoByRef(connection, volume.Name, info))
            continue;
        producer.AddAttr(QStringLiteral("name"), volume.Name);
        producer.AddAttr(QStringLiteral("totalsize"), Bytes(info.Total));
        producer.AddAttr(QStringLiteral("totalfree"), Bytes(info.Free));
        producer.OpenTag(QStringLiteral("volume"));
        for (const QString& user : users_) {
            // A user this server has no object for is left out of the volume rather than shown
            // without figures.
            const std::uint32_t id = GetObjectIDByRef(connection, user);
            if (id == NoObjectID || id == 0)
                continue;
            producer.AddAttr(QStringLiteral("name"), user);
            std::uint32_t limit = 0, inUse = 0;
            if (handle.isOpen()
                && nwclient::GetObjectVolumeRestriction(handle.handle(), info.VolumeNumber, id, limit, inUse) == 0) {
                // Counts are in blocks of 4096 bytes and widened first: 2000000 blocks give
                // 8192000000 bytes.
                producer.AddAttr(QStringLiteral("size"), QString::number(quint64(inUse) * 4096u));
                // A limit of 0x40000000 blocks or more is no restriction: no total to give.
                if (limit < NoRestrictionBlocks)
                    producer.AddAttr(QStringLiteral("totalsize"), QString::number(quint64(limit) * 4096u));
            }
            producer.OpenTag(QStringLiteral("user"), true);
        }
        producer.CloseTag();
    }
}

TEmptyReport::TEmptyReport(std::int32_t typeId, const QString& caption) : typeId_(typeId)
{
    SetKindCaption(caption);
}

void RegisterExecutorReportKinds()
{
    static std::once_flag once;
    // Later calls do nothing. Should a registration throw, the flag stays unset and the next call
    // runs the whole list again.
    std::call_once(once, [] {
        RegisterTaskKinds();
        RegisterTaskClass(OverallSpaceReportId, [] { return std::make_unique<TReportOveralSpace>(); });
        RegisterTaskClass(UserSpaceReportId, [] { return std::make_unique<TReportUserSpace>(); });
        // TEmptyReport serves two kinds, so the number is given both as the registry key and to
        // the constructor; the two must agree for TaskTypeId to match the key.
        RegisterTaskClass(ConfigurationReportId, [] {
            return std::make_unique<TEmptyReport>(ConfigurationReportId, QStringLiteral("Configuration analyze"));
        });
        RegisterTaskClass(TrusteeRightsReportId, [] {
            return std::make_unique<TEmptyReport>(TrusteeRightsReportId, QStringLiteral("Trustee rights report"));
        });
    });
}
