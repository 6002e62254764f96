#pragma once
// Report tasks: kinds whose run writes an XML report body into a temporary
// file instead of changing servers; the executor then wraps it with the
// run's date and files it in the task's report folder
// (<data folder>/Reports/<task>/).
#include "foundation/XMLWriter.h"
#include "netware/Connections.h"
#include "tasks/TaskObject.h"

#include <functional>

template <class Record>
class TTaskFields;

class TTaskReport : public TTaskObject {
public:
    TTaskReport();

    void SaveToStream(TTaskWriter& stream) const override;
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override;
    // The base step, then a new temporary file and the report folder.
    void RunOnServer(const QString& serverName, TTaskExecutor* executor) override;

    // The task's report folder with a trailing '/'; made with its parents
    // when missing. Raises "Invalid task name" for a name that is no plain
    // file name, so a report never lands outside the reports folder.
    QString EnsureFolder() const;
    // A new empty file "REP......" in the system's temporary folder (after
    // EnsureFolder); empty when none can be made.
    QString GetTempFile();
    void ReportLine(const QString& text);

    std::function<void(const QString& text)> OnReportLine;

    bool Incremental = false;
    QString ReportFile;
    const QString& TempFile() const { return tempFile_; }
    TXMLProducer& Producer() { return producer_; }

private:
    // The report fields, after the base fields, in file order.
    static const TTaskFields<TTaskReport>& ReportFields();

    TXMLProducer producer_;
    QString tempFile_;
};

class TNWTaskReport : public TTaskReport {
public:
    // The report step, then Execute on the authenticated connection to
    // the server (0 when there is none).
    void RunOnServer(const QString& serverName, TTaskExecutor* executor) override;
    virtual void Execute(ConnRef connection) = 0;
};
