#pragma once
// What every window in a tab of the reporter offers its main window: the
// report window and the template editor. Each also tells its changes
// (name, file, modified state) through a change handler the main window
// sets.
#include <QString>

#include <memory>

class IRemoteClient;
class QWidget;
class TPgvCustomReport;
class TTrendMessages;

class IReportForm {
public:
    virtual ~IReportForm();

    // Changed since it was saved (false without a report or template).
    virtual bool GetModified() const = 0;
    virtual QWidget* GetForm() = 0;
    // The panes the main window shows beside it; null when it has none.
    virtual QWidget* GetLeftPane() = 0;
    virtual QWidget* GetRightPane() = 0;
    // The object name of the tool bar the main window merges; a window that
    // makes its tool bars on first need has it made by the time it answers.
    virtual QString GetToolbarName() const = 0;
    virtual QString GetFileName() const = 0;
    virtual void LoadFromFile(const QString& fileName) = 0;
    // True when it was saved.
    virtual bool Save() = 0;
    virtual TPgvCustomReport* GetReport() = 0;
    // Takes over a newly built report or template.
    virtual void SetReport(TPgvCustomReport* report) = 0;
    virtual void UpdateColors() = 0;
    // The base path its charts read the trend database at, as the monitor
    // reports it (empty: no monitor).
    virtual void SetTrendsBasePath(const QString& path) = 0;
    // Who shows its charts' analysis messages (no monitor): its main
    // window's.
    virtual void SetTrendMessages(std::shared_ptr<TTrendMessages> messages) = 0;
    // The monitor connection its charts read through: its main window's.
    virtual void SetMonitorClient(std::shared_ptr<IRemoteClient> client) = 0;
    virtual bool CanPrint() const = 0;
    virtual void Print() = 0;
};
