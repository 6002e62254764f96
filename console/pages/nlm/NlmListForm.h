#pragma once
// Page 4, "Running NLM List": the modules running on the selected server
// in a grid (name, version, date, description, memory, processor share),
// the details of the chosen module (memory chart, resource tags), and
// load, unload, reload, profiling, print, export and monitor charts.
//
// The list is read by a job on the page's job server ("NLM List Job"):
// it fills a list of its own and hands it to the main thread, which shows
// it; a periodic refresh with profiling on reads the list again at most
// every 30 s and the processor shares at every tick.
#include "console/pages/nlm/NlmList.h"
#include "shell/BasePage.h"
#include "platform/Ticks.h"

#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QMenu;
class QLabel;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class TChart;
class TColorStandardDlg;
class TExportListView;
class TGridView;
class TJob;
class TJobSrv;
class TPageDescriptors;
class TNlmGridModel;
class TNlmPageReader;
class TNlmProfiler;
class TxOvcComponentState;

class TNlmListForm : public TBasePage {
    Q_OBJECT
public:
    static constexpr platform::ticks::Tick ReloadInterval = 30000;

    TNlmListForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TNlmListForm() override;

    void ReloadData() override;
    void Refresh(bool periodic) override;
    bool CanPrint() override { return true; }
    bool CanExport() override { return true; }
    void Print(QObject* sender) override;
    void Export(QObject* sender, bool sendTo) override;
    void Stop() override;
    void ApplyStyles() override;

    void Unload();
    void Reload();
    void Load();
    void CreateChart();
    void SetGroupByType(bool byType);
    // Opens or closes the details pane ("Details Pane", Ctrl+F3).
    void ShowDetailsPane(bool on);
    // The resource tags of the selected module to a file ("Resource Tag
    // List"); asks for the file when fileName is empty.
    void ExportTags(const QString& fileName = QString());

    // The colour swatches of the memory chart (0 code, 1 static data, 2
    // dynamic data): a click opens the colour drop-down at the click; the
    // chosen colour goes to the swatch and its series.
    enum Swatch { SwatchCode, SwatchData, SwatchDynamic };
    QWidget* SwatchControl(int swatch) const;
    QColor SwatchColor(int swatch) const;
    void SetSwatchColor(int swatch, const QColor& color);
    void EditSwatch(int swatch, const QPoint& globalAt);
    // The drop-down while it is open (tests), else null.
    TColorStandardDlg* ColorDialog() const;

    // The page's named actions (menus, pop-up, bar) and menus ("mnuView",
    // "mnuActions", "NLMMenu").
    QAction* Action(const char* name) const;
    QMenu* Menu(const char* name) const;

    // Form state ("NLM List") and the grid's layout under the shell's
    // registry key: restored at the first show, saved on hide and close.
    void RestoreSettings();
    void SaveSettings();

    // Questions and errors the page asks and shows (message boxes; tests
    // answer them).
    std::function<bool(const QString& question)> Confirm;
    std::function<void(const QString& message)> ShowError;
    // Makes the profiler's portal reader (the real portal by default).
    static inline std::function<std::unique_ptr<TNlmPageReader>()> MakePageReader;

    // What the page shows.
    const TNlmList& List() const { return list_; }
    TNlmGridModel* Model() const { return model_; }
    TGridView* Grid() const { return grid_; }
    QLabel* Header() const { return header_; }
    QCheckBox* ProfileBox() const { return profile_; }
    QLabel* Details(const QString& name) const;
    QTreeWidget* TagList() const { return tags_; }
    TChart* MemChart() const { return chart_; }
    QTabWidget* Pages() const { return pages_; }
    // The footer's sums of "Dynamic Data" and "Total memory".
    QString FooterText() const;
    // The selected module, null when none.
    const TNlmObject* Selected() const;
    bool SelectModule(const QString& name);
    // Jobs started so far, lists the job read, profiling passes (tests).
    int JobsStarted() const { return jobsStarted_; }
    int ListLoads() const { return listLoads_; }
    bool JobBusy() const;
    TNlmProfiler* Profiler() const { return profiler_.get(); }

Q_SIGNALS:
    // A list (or new processor shares) reached the grid.
    void listShown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct JobState;
    void StartLoad(bool showLoading);
    void JobExecute(const std::shared_ptr<JobState>& state);
    void JobTerminated(const std::shared_ptr<JobState>& state);
    void ShowList(const TNlmList& list, bool freshLoad);
    void UpdateColumns();
    void ShowDetails();
    void LoadModuleDetails(const TNlmObject& module);
    void ProfileClicked(bool checked);
    void BuildActions();
    void ApplySwatchColors();
    QString ExportFooter();
    QString LayoutKey() const;
    bool Profiling() const;
    int ConnRefNow();

    std::unique_ptr<TNlmProfiler> profiler_;
    TNlmList list_;
    TNlmGridModel* model_ = nullptr;
    TGridView* grid_ = nullptr;
    QLabel* header_ = nullptr;
    QWidget* navPanel_ = nullptr;
    QCheckBox* profile_ = nullptr;
    QRadioButton* groupNone_ = nullptr;
    QRadioButton* groupType_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* infoPanel_ = nullptr;
    QTabWidget* pages_ = nullptr;
    TChart* chart_ = nullptr;
    QTreeWidget* tags_ = nullptr;
    QMap<QString, QLabel*> labels_;
    QSplitter* splitter_ = nullptr;
    QGroupBox* groupBox_ = nullptr;
    QWidget* swatches_[3] = {};
    QColor swatchColors_[3];
    QPointer<TColorStandardDlg> colorDialog_;
    TExportListView* tagExport_ = nullptr;
    TxOvcComponentState* formState_ = nullptr;
    bool restored_ = false;

    std::shared_ptr<TJobSrv> jobs_;
    std::shared_ptr<TJob> job_;
    bool shownOnce_ = false;
    platform::ticks::Tick lastLoad_ = 0;
    bool loadedOnce_ = false;
    bool lastProfileOk_ = false;
    int jobsStarted_ = 0;
    int listLoads_ = 0;
};

// Registers page 4 with the page descriptors.
void RegisterNlmListPage(TPageDescriptors& pages);
