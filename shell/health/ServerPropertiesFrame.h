#pragma once
// How the monitor watches one server: continuous monitoring, health and
// NLM monitoring with its interval, advanced (XML) monitoring, the
// console's status-check interval and whether the agent may be loaded.
// The server properties dialog shows it on its first page; the options
// window reuses it for the defaults of new servers, with its state stored
// under "DefServerProperties". Like any plain Qt frame it paints no
// background of its own, so it takes on the page it sits on.
#include <QFrame>

class QCheckBox;
class QLabel;
class QSpinBox;
class TxOvcComponentState;

class TServerPropertiesFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int MinInterval = 1;
    static constexpr int MaxInterval = 99999;
    // What a restored interval of 0 (never stored) becomes.
    static constexpr int DefaultHealthInterval = 60;
    static constexpr int DefaultStatusCheckInterval = 30;

    explicit TServerPropertiesFrame(QWidget* parent = nullptr);

    QCheckBox* cbMonitoring() const { return monitoring_; }
    QCheckBox* cbHealthMonitoring() const { return healthMonitoring_; }
    QSpinBox* edHealthMonitoringTime() const { return healthTime_; }
    QCheckBox* cbXMLMonitoring() const { return xmlMonitoring_; }
    QSpinBox* edNLMMonitoringTime() const { return statusCheckTime_; }
    QCheckBox* cbNeverLoadNLM() const { return neverLoad_; }
    // The stored defaults; inactive until a host activates it.
    TxOvcComponentState* State() const { return state_; }

private:
    void HealthMonitoringChanged();
    void CopyIntervalsToTags();
    void CopyIntervalsFromTags();

    QCheckBox* monitoring_;
    QCheckBox* healthMonitoring_;
    QLabel* healthTimeLabel_;
    QSpinBox* healthTime_;
    QLabel* healthSeconds_;
    QCheckBox* xmlMonitoring_;
    QSpinBox* statusCheckTime_;
    QCheckBox* neverLoad_;
    TxOvcComponentState* state_;
};
