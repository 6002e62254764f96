#pragma once
// "Files analyze report" (kind 1001): searches a server's files with the
// stored searches (every volume from its root when there are none) and
// adds their sizes and counts up in groups by owner, file type, size or
// creation date. The body:
//   <server system="NETWARE" version="650" name="FS1">
//     <reporttotal size=".." filescount=".."/>
//     <reportgroup type="filesizes" sizelo="$00" sizehi="$3FF" size=".." filescount=".."/>
//   </server>
#include "tasks/DescribedTask.h"
#include "tasks/ReportGroups.h"
#include "tasks/SearchCtrlObject.h"
#include "tasks/TaskReport.h"

#include <memory>
#include <mutex>
#include <vector>

class TReportFilesAnalyze : public TDescribedTask<TReportFilesAnalyze, TNWTaskReport> {
public:
    static constexpr std::int32_t TypeId = 1001;

    TReportFilesAnalyze();
    ~TReportFilesAnalyze() override;

    static const TTaskFields<TReportFilesAnalyze>& Fields();
    // Never raises: a failure becomes a report line, after the body (as
    // far as it got) has been closed and written to the temporary file.
    void Execute(ConnRef connection) override;

    void AddSearchControl(std::unique_ptr<TSearchCtrlObject> search);
    TSearchCtrlObject& GetSearchControl(int index) { return *searches_.at(index); }
    int SearchControlCount() const { return int(searches_.size()); }
    void ClearSearchControls() { searches_.clear(); }

    std::int32_t GroupKind = 0;
    QStringList GroupDefinitions;
    // The groups of the last run.
    const TReportGroups* Groups() const { return groups_.get(); }

private:
    void RunSearches(ConnRef connection);
    void SearchAllVolumes(ConnRef connection);
    void WriteBody();

    std::vector<std::unique_ptr<TSearchCtrlObject>> searches_;
    std::unique_ptr<TReportGroups> groups_;
    std::mutex groupsLock_;
    QString currentPath_;
};
