#pragma once
// "Load/Execute": console commands to run, a module to load (with its
// parameters) or an NCF file to execute on the selected server. The caller
// fills the folders, page and name, and reads the result after OK.
#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class TNLMLoadDlg : public QDialog {
    Q_OBJECT
public:
    enum Page { CommandsPage = 0, NlmPage = 1, NcfPage = 2 };
    // connRef: the server whose folder lists the names.
    explicit TNLMLoadDlg(int connRef, QWidget* parent = nullptr);

    // The server folder listed in the name combos ("SYS:SYSTEM").
    QString ServerFolder;
    // Where browsing starts, and after a choice the chosen file's folder.
    QString BrowseFolder;

    void SetActivePage(Page page);
    Page ActivePage() const;
    QTabWidget* CmdPages() const { return pages_; }
    QPlainTextEdit* CmdMemo() const { return memo_; }
    QComboBox* NlmName() const { return nlmName_; }
    QLineEdit* NlmParams() const { return nlmParams_; }
    QComboBox* NcfName() const { return ncfName_; }

    // Browse buttons: run shows the chooser (exec by default).
    std::function<int(class TServerFileDlg&)> RunChooser;
    void BrowseNlm();
    void BrowseNcf();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PageChanged(int index);
    void Browse(QComboBox* target, int filter);

    int connRef_;
    QTabWidget* pages_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QComboBox* nlmName_ = nullptr;
    QLineEdit* nlmParams_ = nullptr;
    QComboBox* ncfName_ = nullptr;
};

// Turns every typed character of the combo's text into upper case.
void MakeUpperCaseCombo(QComboBox* combo);
