#pragma once
// "Loaded NLM's": prints or previews the information sheet of the selected
// module or the list of all loaded modules. The report of the last choice
// is kept and reused.
#include <QDialog>

#include <memory>

class QPushButton;
class QRadioButton;
class TNlmListForm;
class TRepNlmForm;
class TRepNlmList;
class TReport;

class TPrnNlmDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPrnNlmDlg(TNlmListForm* page);
    ~TPrnNlmDlg() override;

    // The report of the current choice, prepared.
    TReport& GetReport();
    QRadioButton* ModuleChoice() const { return module_; }
    QRadioButton* ListChoice() const { return all_; }
    // Which report form is kept now ("module", "list" or "").
    const char* ReportKind() const;
    // How many report forms were made so far (reuse test).
    int ReportsMade() const { return made_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PrintClicked();
    void PreviewClicked();

    TNlmListForm* page_;
    QRadioButton* module_ = nullptr;
    QRadioButton* all_ = nullptr;
    std::unique_ptr<TRepNlmForm> moduleReport_;
    std::unique_ptr<TRepNlmList> listReport_;
    int made_ = 0;
};
