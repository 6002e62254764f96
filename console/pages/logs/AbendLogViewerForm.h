#pragma once
// The viewer of the abend log analyser on the log viewer's "Data" tab: the
// abends of ABEND.LOG grouped by date, and for the selected one its
// information, registers, code, stack and loaded modules. Prints the list
// or one abend through the report engine and writes one abend as an HTML
// page ("Abend Data").
//
// Threads: the analyser reports records on its worker; the list takes
// them in on the main thread only, through the guarded post and at the
// end of the analysis.
#include "console/pages/logs/analyzer/LogViewerIntf.h"
#include "foundation/MainThreadDispatcher.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTreeWidget;
class TAbendData;
class TAbendLogAnalyzer;
class TGridView;
class TReport;

// Whether a command is for the selected abend or for the list.
class TAbendSelectViewDlg : public QDialog {
    Q_OBJECT
public:
    TAbendSelectViewDlg(const QString& caption, bool abendSelected, QWidget* parent = nullptr);
    bool SelectedAbend() const;
    QRadioButton* AbendButton() const { return rbAbendData_; }
    QRadioButton* ListButton() const { return rbAbendList_; }

private:
    QRadioButton* rbAbendData_;
    QRadioButton* rbAbendList_;
};

class TAbendLogViewerForm : public QWidget, public ILogViewer {
    Q_OBJECT
public:
    // The group rows show their text in column 0, so the hidden number and
    // day columns come last.
    enum Column { Date, Description, Cpu, RunningNlm, ThreadName, ThreadOwner, AbendNumber, Number, Day, ColumnCount };

    explicit TAbendLogViewerForm(QWidget* owner = nullptr);
    ~TAbendLogViewerForm() override;
    // The log viewer's factory.
    static void Create(QWidget* owner, QWidget*& control, ILogViewer*& viewer);

    TCommonLogAnalyzer* GetAnalyzer() const override;
    void SetAnalyzer(std::unique_ptr<TCommonLogAnalyzer> analyzer) override;
    void Print() override;
    void Export(QObject* sender, bool byMail) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    int GetCapabilities() const override { return CanPrint | CanExport; }
    TitleEvent GetOnGetTitle() const override { return onGetTitle_; }
    void SetOnGetTitle(TitleEvent event) override { onGetTitle_ = std::move(event); }
    void Clear() override;

    void ShowAbend(std::shared_ptr<const TAbendData> abend);
    std::shared_ptr<const TAbendData> CurrentAbend() const { return current_; }
    // "Exported from %s at %s" with the server of the title, or empty.
    QString ExportCaption() const;
    // The page of one abend.
    void ExportAbendHtml(const QString& fileName, const TAbendData& abend, const QString& caption) const;
    // The report of the list, or of one abend.
    void BuildListReport(TReport& report);
    void BuildAbendReport(TReport& report, const TAbendData& abend);

    TGridView* Grid() const { return grid_; }
    QStandardItemModel* ListModel() const { return listModel_; }
    QTabWidget* PageControl() const { return pageControl_; }
    QString InfoText() const;
    QString RegistersText() const;
    QString CodeText() const;
    QTreeWidget* StackView() const { return stackView_; }
    QTreeWidget* ModuleView() const { return moduleView_; }
    QString ModuleFooter() const;

    // The select dialog: true to go on (tests answer it).
    std::function<bool(TAbendSelectViewDlg& dialog)> RunSelectDialog;
    // The file an export of the selected abend goes to ("" to stop).
    std::function<QString()> AskHtmlFile;

    static QString HexValue(std::uint32_t value);

private:
    void SyncRows();
    void FocusChanged();

    TAbendLogAnalyzer* analyzer_ = nullptr;
    std::unique_ptr<TCommonLogAnalyzer> owned_;
    std::shared_ptr<const TAbendData> current_;
    TitleEvent onGetTitle_;
    PostGuard guard_;
    bool updating_ = false;
    std::unique_ptr<TReport> report_;
    std::shared_ptr<QStandardItemModel> printModel_;

    TGridView* grid_;
    QStandardItemModel* listModel_;
    QTabWidget* pageControl_;
    QLabel* lblDate_;
    QLabel* lblInfo_;
    QLabel* lblAdditionalInfo_;
    QPlainTextEdit* memRegisters_;
    QPlainTextEdit* memCode_;
    QTreeWidget* stackView_;
    QLabel* lblStackPointer_;
    QLabel* lblStackLimit_;
    QTreeWidget* moduleView_;
    QLabel* moduleFooter_;
};
