#pragma once
// "Directory Statistics": the statistics display of one folder in a modal
// window with its own tool bar (the folder and its chooser, Scan, Stop,
// "Scan Subdirectories", Export, Print), scanning mode while a run lasts.
#include "netware/Connections.h"

#include <QDialog>

class QAction;
class QLineEdit;
class TDirStats;
class TReport;
class TSelectServerDirDlg;

class TDirStatForm : public QDialog {
    Q_OBJECT
public:
    explicit TDirStatForm(QWidget* parent = nullptr);
    ~TDirStatForm() override;

    // Sets the window up for the folder and shows it modally.
    int Execute(const QString& path, ConnRef ref, const QString& serverName);
    // Execute without the modal loop (tests).
    void Prepare(const QString& path, ConnRef ref, const QString& serverName);
    void SetDirectory(const QString& path);
    void SetScanning(bool on);

    void btnStartClick();
    void btnStopClick();
    void btnScanSubDirsClick();
    // "Directory Statistics " + the active tab's caption + CR + the path.
    QString PrintTitle() const;
    void BuildReport(TReport& report) const;
    void btnPrintClick();

    TDirStats* DirStats() const { return stats_; }
    QLineEdit* Directory() const { return directory_; }
    QAction* Action(const QString& name) const;

private:
    void ChooseDirectory();
    // The totals' panel in the button face lightened by the percentage.
    void ColorResultPanel(int lightenPercent);

    TDirStats* stats_;
    QLineEdit* directory_;
    TSelectServerDirDlg* chooser_ = nullptr;
};
