#pragma once
// TCntSelDlg ("Select Counters"): an object of the trend database, some of
// its counters and their instances (or all of them), with a value function
// and a scale. "Add" fires added(); the owner reads the choice and decides
// whether the dialog closes.
//
// Counter names read "object|counter|instance" (the instance may be
// empty); a name ending in "/sec" is a per-second counter.
#include <QDialog>
#include <QStringList>

#include <memory>

class IRemoteClient;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// Where the dialog's counter names come from.
class ICounterList {
public:
    virtual ~ICounterList() = default;
    // Cleared, then every counter name; false when they cannot be read.
    virtual bool ListAllCounters(QStringList& names) = 0;
};
// The monitor's trend database through the local server atlas, over the
// client of the window that asks (the process's client without one).
std::unique_ptr<ICounterList> MonitorCounterList(std::shared_ptr<IRemoteClient> client = {});

class TCntSelDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 3;

    explicit TCntSelDlg(QWidget* parent = nullptr, std::unique_ptr<ICounterList> counters = MonitorCounterList());
    ~TCntSelDlg() override;

    bool Connected() const { return connected_; }
    const QStringList& AllCounters() const { return all_; }

    // Cleared, then "object\counter", "object\counter\*" or
    // "object\counter\instance" (a per-second one ending in "/sec").
    void GetSelectedCounters(QStringList& list) const;
    // 0 average, 1 minimum, 2 maximum.
    int GetFunction() const;
    // The factor values are multiplied by.
    double GetScale() const;

    QComboBox* Objects() const { return objects_; }
    QListWidget* Counters() const { return counters_; }
    QListWidget* Instances() const { return instances_; }
    QCheckBox* AllInstances() const { return allInstances_; }
    QComboBox* Function() const { return function_; }
    QComboBox* Scale() const { return scale_; }
    QPushButton* AddButton() const { return add_; }

Q_SIGNALS:
    void added();

private:
    void ObjectChosen();
    void UpdateEnabling();

    QStringList all_;
    bool connected_ = false;
    QComboBox* objects_ = nullptr;
    QListWidget* counters_ = nullptr;
    QLabel* instancesLabel_ = nullptr;
    QListWidget* instances_ = nullptr;
    QCheckBox* allInstances_ = nullptr;
    QComboBox* function_ = nullptr;
    QComboBox* scale_ = nullptr;
    QPushButton* add_ = nullptr;
};
