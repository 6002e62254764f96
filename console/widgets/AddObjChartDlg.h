#pragma once
// "Select counters to monitor": the counters of one object of the NetWare
// counter definitions ("nwpp.cnt"), of which the chosen ones are added to
// the monitor's charts of the current server for one instance. The NLM page
// and the Connections page call it.
#include <QDialog>

#include <functional>
#include <QString>
#include <QStringList>

class IKLShell;
class QListWidget;
class QPushButton;

class TAddObjChartDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddObjChartDlg(QWidget* parent = nullptr);
    QListWidget* CountersList() const { return counters_; }
    QPushButton* OkButton() const { return ok_; }

private:
    QListWidget* counters_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The counter path and per-second flag of a chosen counter: a text ending
// in "/sec" loses it and counts per second.
void CounterOfChoice(const QString& objectName, const QString& counter, const QString& instanceName, QString& path,
                     bool& perSec);

// Nothing for an empty instance. Otherwise shows the dialog (caption) with
// the counters of objectName from the definitions file (empty: "nwpp.cnt"
// in the program's data folder) and hands every chosen counter to the
// shell's AddCounterToMonitor. run shows the dialog (exec by default; tests
// choose and accept themselves).
void AddObjectCharts(QWidget* parent, IKLShell* shell, const QString& caption, const QString& objectName,
                     const QString& instanceName, const QString& definitionsFile = {},
                     const std::function<int(TAddObjChartDlg&)>& run = {});
