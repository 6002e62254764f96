/*
 * Runs file searches on a server and writes the grouped sums as an XML body. Execute builds the
 * groups, opens the server tag, lets RunSearches feed found files into the groups, then writes
 * them out and closes the tag. Without stored searches, SearchAllVolumes makes one per volume and
 * goes through the same RunSearches. The search callbacks and Execute share the groups, which a
 * mutex guards while they are replaced or added to.
 */
#include "tasks/ReportFilesAnalyze.h"

#include "foundation/Exception.h"
#include "netware/filescore/SearchThreads.h"
#include "netware/Volumes.h"
#include "tasks/TaskStream.h"

#include <exception>

TReportFilesAnalyze::TReportFilesAnalyze()
{
    SetKindCaption(QStringLiteral("Files analyze report"));
}

TReportFilesAnalyze::~TReportFilesAnalyze() = default;

const TTaskFields<TReportFilesAnalyze>& TReportFilesAnalyze::Fields()
{
    // A search record is at least its strings' lengths and its fixed bytes.
    constexpr int MinSearchBytes = 4 * 2 + 8 + 2 + 4 * 4 + 3 + 1 + 4 * 2;
    // Built once, on the first call, and shared by all reports of this kind.
    static const auto fields = TTaskFields<TReportFilesAnalyze>()
                                   .Records("searches", &TReportFilesAnalyze::searches_, TSearchCtrlObject::Fields(),
                                            MinSearchBytes)
                                   .Int32("group kind", &TReportFilesAnalyze::GroupKind)
                                   .Strings("group definitions", &TReportFilesAnalyze::GroupDefinitions);
    return fields;
}

void TReportFilesAnalyze::AddSearchControl(std::unique_ptr<TSearchCtrlObject> search)
{
    searches_.push_back(std::move(search));
}

void TReportFilesAnalyze::Execute(ConnRef connection)
{
    TXMLProducer& producer = Producer();
    producer.Clear();
    bool opened = false;
    QString failure;
    try {
        {
            std::lock_guard<std::mutex> guard(groupsLock_);
            // Bad definitions throw here, before the tag is opened, so no body is written for
            // them.
            groups_ = MakeReportGroups(GroupKind, GroupDefinitions, connection);
        }
        // An unknown kind is reported but does not stop the run: its groups hold totals alone.
        if (!IsReportGroupKind(GroupKind))
            ReportLine(QStringLiteral("Invalid group kind %1").arg(GroupKind));
        producer.AddAttr(QStringLiteral("system"), QStringLiteral("NETWARE"));
        producer.AddAttr(QStringLiteral("version"), QString::number(GetServerVersion(connection)));
        producer.AddAttr(QStringLiteral("name"), GetConnServerName(connection));
        producer.OpenTag(QStringLiteral("server"));
        opened = true;
        if (searches_.empty())
            SearchAllVolumes(connection);
        else
            RunSearches(connection);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A second try block, so that a failed search still gets its partial body closed and saved. If
    // both blocks fail, the first failure is the one reported.
    try {
        if (opened) {
            if (groups_)
                groups_->WriteXml(producer);
            producer.CloseTag();
            if (!TempFile().isEmpty())
                producer.SaveToFile(TempFile());
        }
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(error.what());
    }
    if (Aborted())
        ReportLine(QStringLiteral("User abort"));
    if (!failure.isEmpty())
        ReportLine(failure);
}

void TReportFilesAnalyze::RunSearches(ConnRef connection)
{
    auto searcher = TExThread::Create<TNWFileSearchThread>();
    TNWFileSearchThread& thread = *searcher;
    // The found callback takes the directory from currentPath_, so this callback has to be set as
    // well.
    thread.SetOnDirectory([this](TNWFileSearchThread&, const QString& path) { currentPath_ = path; });
    thread.SetOnFound([this, connection](TNWFileSearchThread&, const QString&, const TNWEntryInfo& entry) {
        std::lock_guard<std::mutex> guard(groupsLock_);
        if (groups_) {
            groups_->SetConnection(connection);
            groups_->AddFile(currentPath_, entry);
        }
    });
    for (const auto& search : searches_) {
        if (Aborted())
            break;
        thread.StartSearch(connection, search->Ctrl);
        // Waits in short steps to notice an abort during a search. The loop ends only when the
        // thread is inactive, so searches on the one thread do not overlap.
        while (thread.Active()) {
            if (Aborted())
                thread.BreakRun(false);
            thread.WaitActive(50);
        }
    }
    thread.Stop();
}

void TReportFilesAnalyze::SearchAllVolumes(ConnRef connection)
{
    // Clears the made-up searches on every way out, an exception included. Left in place, they
    // would pass for stored searches and the next run would not read the volume list again.
    struct Forget {
        TReportFilesAnalyze& report;
        ~Forget() { report.ClearSearchControls(); }
    } forget{*this};
    const auto volumes = GetVolumeList(connection);
    if (!volumes)
        throw Exception(QStringLiteral("Can't read the volumes of the server"));
    for (const TVolumeItem& volume : *volumes) {
        auto search = std::make_unique<TSearchCtrlObject>();
        // A volume SYS is searched from "SYS:".
        search->Ctrl.Path = volume.Name + QLatin1Char(':');
        search->Ctrl.SubDirs = 1;
        AddSearchControl(std::move(search));
    }
    RunSearches(connection);
}
