#pragma once
// "Create Chart": a counter of the statistics pages as it is, or per
// second, added to the monitor's charts of the current server.
#include <QDialog>

#include <functional>

class QRadioButton;

class TAddChartDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddChartDlg(QWidget* parent = nullptr);
    void SetCounterPath(const QString& counterPath);
    QRadioButton* ObjectButton() const { return rbObject_; }
    QRadioButton* PerSecButton() const { return rbObjectPerSec_; }

private:
    QRadioButton* rbObject_ = nullptr;
    QRadioButton* rbObjectPerSec_ = nullptr;
};

// The dialog for a viewer's counter path ("LAN\C.2"): the monitor path
// ("LAN|C|2") is offered as it is and with "/Sec"; OK hands it to add
// with the choice. False when cancelled.
bool ShowAddChartDialog(const QString& counterPath, QWidget* parent,
                        const std::function<void(const QString& path, bool perSec)>& add);
