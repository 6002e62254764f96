#pragma once
// "Print server parameters": one category or all of them, hidden
// parameters or not, printed or previewed. The lines are read once per
// choice of sections; the hidden-parameters box takes effect at the next
// such choice, and the read passes it explicitly (no process-wide switch
// is flipped while other readers run).
#include "console/pages/sets/RepSetsForm.h"
#include "netware/Connections.h"
#include "netware/setparams/SetCmd.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

class TPrnSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPrnSetDlg(QWidget* parent = nullptr);

    // Fills the categories of the server and selects the first.
    void SetConnection(ConnRef ref);
    // Selects the category, or checks "All sections" when it is not listed.
    void SelectCategory(const QString& category);

    // Reads the lines when they are not read yet and gives the report.
    TRepSetsForm& PrepareReport();
    const TCmdList& Lines() const { return lines_; }
    int FetchCount() const { return fetches_; }

    QComboBox* C_Sections;
    QCheckBox* CBAll;
    QCheckBox* cb_IncludeHidden;
    QPushButton* OKBtn;
    QPushButton* btnPreview;

private:
    void Forget();
    void Preview();
    void PrintNow();

    ConnRef ref_ = 0;
    TCmdList lines_;
    bool fetched_ = false;
    int fetches_ = 0;
    std::unique_ptr<TRepSetsForm> report_;
};
