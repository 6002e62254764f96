#pragma once
// "Stored configuration viewer": one stored snapshot read-only in four
// tabs (modules, SET parameters, configuration files with a preview of
// the focused file, search paths), printable and exportable.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QSplitter;
class QStandardItemModel;
class QTabWidget;
class QsciScintilla;
class TCompareSet;
class TCompareSets;
class TGridReport;
class TGridView;
class TReport;

class TStoredConfigView : public QDialog {
    Q_OBJECT
public:
    explicit TStoredConfigView(TCompareSets& store, QWidget* parent = nullptr);
    ~TStoredConfigView() override;

    // Loads the snapshot and shows the window modally.
    int Execute(const QString& name);
    // Loads and fills the tables without the modal run.
    void LoadSnapshot(const QString& name);

    enum Tab { ModulesTab, ParametersTab, FilesTab, SearchPathsTab };
    TGridView* Grid(Tab tab) const { return grids_[tab]; }
    QTabWidget* Tabs() const { return tabs_; }
    QsciScintilla* Preview() const { return preview_; }
    QLabel* Header() const { return header_; }
    QLabel* Explanation(Tab tab) const;

    QSplitter* PreviewSplitter() const { return splitter_; }

    // The active tab's grid, or the previewed file's text when the preview
    // has the focus on the files tab.
    void Print();
    void Export();
    // The print preview of the previewed file's text, its long lines
    // wrapped, under the file's name.
    void PrintConfigFile();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void ShowFocusedFile();
    // The snapshot's file in the preview, -1 when none.
    int FocusedFile() const;
    // The preview splitter: open or closed, the grid's and the preview's
    // heights, in the "StoredConfigViewer" section.
    void RestoreSplitter();
    void SaveSplitter() const;

    TCompareSets& store_;
    std::unique_ptr<TCompareSet> snapshot_;
    QLabel* header_;
    QTabWidget* tabs_;
    TGridView* grids_[4];
    QStandardItemModel* models_[4];
    QLabel* filesNote_;
    QLabel* pathsNote_;
    QsciScintilla* preview_;
    QSplitter* splitter_;
    std::unique_ptr<TReport> report_;
    std::unique_ptr<TGridReport> gridReport_;
};
