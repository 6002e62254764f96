#pragma once
// "Health Details": the rows of one server's health page, or of several
// servers' pages one after another (then with a "Server" column), in a
// grid with the tabs "Status" (every row with a known status) and
// "Problems" (the rows that are not good), and below it the detail text of
// the focused row. The splitter and the bottom panel's height are kept
// under "Health Details" in the console's registry store.
#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabBar;
class QWidget;
class TGridView;
class THealthRowFilter;
class TNWPortalHealthMonitorPageData;
class TNwHealtDataSource;

class TImagesModule;

class THealthInfoForm : public QDialog {
    Q_OBJECT
public:
    enum Tab { StatusTab = 0, ProblemsTab = 1 };
    // The grid's columns, as the data source gives them.
    enum Column { RecNo = 0, Status, Description, Value, Peak, Max, Server };

    // images: the program's pictures for the status column; none, no
    // pictures.
    explicit THealthInfoForm(QWidget* parent = nullptr, const TImagesModule* images = nullptr);
    ~THealthInfoForm() override;

    // Shows one server's rows modally (the Server column hidden); with
    // problemsOnly the "Problems" tab is chosen. The page data stays the
    // caller's.
    void ShowHealthDetails(const QString& serverName, TNWPortalHealthMonitorPageData* pageData, bool problemsOnly);
    // The same for several servers at once, with the Server column shown.
    void ShowHealthDetails(const QList<std::pair<QString, TNWPortalHealthMonitorPageData*>>& servers,
                           bool problemsOnly);
    // klmon's entry: flag set opens the "Problems" tab.
    void Execute(const QString& serverName, TNWPortalHealthMonitorPageData* pageData, bool flag)
    {
        ShowHealthDetails(serverName, pageData, flag);
    }

    // Fills the window as the calls above do, without running it.
    void Prepare(const QString& serverName, TNWPortalHealthMonitorPageData* pageData, bool problemsOnly);
    void Prepare(const QList<std::pair<QString, TNWPortalHealthMonitorPageData*>>& servers, bool problemsOnly);

    // Focuses the first shown row of the server (several servers); false
    // when it has none on the current tab.
    bool FocusServer(const QString& serverName);

    QTabBar* ViewTabs() const { return tabs_; }
    TGridView* HealthGrid() const { return grid_; }
    QLabel* Header() const { return header_; }
    QPlainTextEdit* InfoMemo() const { return memo_; }
    QSplitter* BottomSplitter() const { return splitter_; }
    // The rows the grid shows, as records of the data source.
    QList<int> VisibleRecords() const;

protected:
    void done(int result) override;

private:
    void Attach(std::unique_ptr<TNwHealtDataSource> source, bool showServer, bool problemsOnly);
    void ApplyTabFilter();
    void FocusedRowChanged();
    void RestoreState();
    void SaveState() const;

    QTabBar* tabs_;
    TGridView* grid_;
    QLabel* header_;
    QPlainTextEdit* memo_;
    QWidget* bottomPanel_;
    QSplitter* splitter_;
    std::unique_ptr<TNwHealtDataSource> source_;
    THealthRowFilter* filter_;
};
