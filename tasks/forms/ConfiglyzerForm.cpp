/*
 * Compares the configuration of one or more servers with a base, which is either a stored set or
 * another attached server, and shows the differences in four grids. Control runs from FillChoices
 * through SelectBase and FillServersList to RunAnalysis, where Analyze gathers rows_ behind a
 * progress window and FillTables copies them into the grid models. The base's name, kind and file
 * are remembered from the analysis, because the text comparison and the update of set parameters
 * need them afterwards. Dialogs that ask the user something sit behind replaceable functions, so
 * the steps around them don't depend on the windows. The first page holds the choices and the
 * second the results, and UpdateButtons fits the shared buttons to the page showing.
 */
#include "tasks/forms/ConfiglyzerForm.h"

#include "tasks/CompareSets.h"
#include "tasks/KnownFileText.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/forms/EditCommandDlg.h"
#include "tasks/forms/QuickTaskWindows.h"
#include "tasks/forms/SetUpdateServerForm.h"
#include "tasks/forms/SnapshotGridLayouts.h"
#include "tasks/forms/TextFilesDiffViewer.h"
#include "ui/ComponentState.h"
#include "ui/GridExport.h"
#include "ui/GridView.h"
#include "ui/ProgressDlg.h"
#include "ui/report/preview/GridReport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both the grid layouts and the window placement are kept under this key.
const QString LayoutsKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Advanced\\Compare");

// Column order of the four grids. It must match the value lists in FillTables, which start at
// column 1 because AddRow supplies the index itself.
const QStringList Captions[4] = {
    {"Index", "Server", "Status", "Module", "Description", "Version", "BaseVersion"},
    {"Index", "Server", "Parameter", "Value", "BaseValue"},
    {"Index", "Server", "Status", "Extension", "Name", "Path", "BaseId", "NameAndPath"},
    {"Index", "Server", "Status", "No", "Type", "Path"},
};
// In the same order as the tabs, since Export picks the title by the current tab's index.
const QString ExportTitles[4] = {"Loaded NLM Modules Comparison", "NetWare Parameters Comparison",
                                 "NetWare Configuration Files Comparison", "Search Path Comparison"};
// Positions in the third caption list, counted with the hidden index as 0. A column moved there
// has to be moved here too, or ShowDifferences reads the wrong cells.
enum FileColumns { FileServer = 1, FileStatus = 2, FileName = 4, FilePath = 5, FileBaseId = 6, FileKey = 7 };

void AddRow(QStandardItemModel* model, const QStringList& values)
{
    QList<QStandardItem*> items{new QStandardItem};
    // The row count before the append becomes the index: 0 for the first row, 1 for the next. It
    // is stored as a number, not as text, so 10 doesn't sort before 2.
    items[0]->setData(model->rowCount(), Qt::DisplayRole);
    for (const QString& value : values) {
        auto* item = new QStandardItem(value);
        item->setEditable(false);
        items << item;
    }
    model->appendRow(items);
}

} // namespace

void SetGridViewColors(TGridView* grid)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With 256 colours or fewer the pale shades can't be relied on, so the grid keeps its standard
    // palette. Without a primary screen the colours are still set.
    if (!grid || (screen && screen->depth() <= 8))
        return;
    QPalette palette = grid->palette();
    const QColor button = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Highlight);
    // Moves each channel the given percentage of the way to white, in whole numbers: a channel of
    // 100 at 45 percent becomes 100 + 155 * 45 / 100 = 169.
    auto lighten = [](const QColor& c, int percent) {
        return QColor(c.red() + (255 - c.red()) * percent / 100, c.green() + (255 - c.green()) * percent / 100,
                      c.blue() + (255 - c.blue()) * percent / 100);
    };
    // Both shades derive from the highlight colour read above, so replacing Highlight in the next
    // step doesn't affect the alternate rows.
    palette.setColor(QPalette::AlternateBase, lighten(highlight, 95));
    palette.setColor(QPalette::Highlight, lighten(highlight, 30));
    palette.setColor(QPalette::Mid, lighten(button, 45));
    grid->setPalette(palette);
    grid->setStyleSheet(QStringLiteral("QTreeView { gridline-color: %1; }").arg(lighten(button, 45).name()));
}

TFConfiglyzerForm::TFConfiglyzerForm(TCompareSets& store, IKLShell* shell, QWidget* parent)
    : QDialog(parent), store_(store), shell_(shell)
{
    setObjectName(QStringLiteral("ConfiglyzerForm"));
    setWindowTitle(QStringLiteral("Multiple Server Configuration Analysis"));
    resize(860, 580);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Compare servers....\nChoose base server or saved configuration and "
                                             "compare to selected servers."),
                              this);
    header->setAutoFillBackground(true);
    layout->addWidget(header);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_, 1);

    auto* config = new QWidget(pages_);
    auto* configLayout = new QVBoxLayout(config);
    configLayout->addWidget(new QLabel(QStringLiteral("Compare to: (base configuration)"), config));
    baseBox_ = new QComboBox(config);
    baseBox_->setObjectName(QStringLiteral("BaseSetsBox"));
    configLayout->addWidget(baseBox_);
    comment_ = new QLabel(config);
    comment_->setObjectName(QStringLiteral("lbComment"));
    configLayout->addWidget(comment_);
    configLayout->addWidget(new QLabel(QStringLiteral("Servers to compare:"), config));
    servers_ = new QListWidget(config);
    servers_->setObjectName(QStringLiteral("ServersList"));
    configLayout->addWidget(servers_, 1);
    auto* note = new QLabel(QStringLiteral("Note: You can compare configuration of servers with the same major and minor "
                                           "versions. You have to be console operator of given server."),
                            config);
    note->setWordWrap(true);
    configLayout->addWidget(note);
    pages_->addWidget(config);

    auto* results = new QWidget(pages_);
    auto* resultsLayout = new QVBoxLayout(results);
    info_ = new QLabel(results);
    info_->setObjectName(QStringLiteral("lbConfigInfo"));
    resultsLayout->addWidget(info_);
    tabs_ = new QTabWidget(results);
    resultsLayout->addWidget(tabs_, 1);
    const QString titles[4] = {"Modules", "Parameters", "Configuration Files", "Search Path"};
    showDiff_ = new QAction(QStringLiteral("Show &Differences"), this);
    auto* printAction = new QAction(QStringLiteral("Print"), this);
    auto* exportAction = new QAction(QStringLiteral("Export"), this);
    // Each grid shares its index with its model, its captions and its tab. Column 0 is the row
    // index, hidden and kept out of the column chooser, and rows are grouped by column 1, the
    // server.
    for (int t = 0; t < 4; ++t) {
        models_[t] = new QStandardItemModel(0, int(Captions[t].size()), this);
        models_[t]->setHorizontalHeaderLabels(Captions[t]);
        grids_[t] = new TGridView(results);
        grids_[t]->SetSourceModel(models_[t]);
        grids_[t]->SetColumnVisible(0, false);
        grids_[t]->SetColumnChoosable(0, false);
        grids_[t]->SetGroupColumns({1});
        grids_[t]->setContextMenuPolicy(Qt::CustomContextMenu);
        SetGridViewColors(grids_[t]);
        // The tab number is captured by value, as the loop variable is gone when the menu is asked
        // for. The action for differences is brought up to date just before the menu shows it.
        connect(grids_[t], &QWidget::customContextMenuRequested, this, [this, t, printAction, exportAction](const QPoint& at) {
            QMenu menu;
            if (t == FilesTab) {
                UpdateShowDifferences();
                menu.addAction(showDiff_);
                menu.addSeparator();
            }
            menu.addAction(printAction);
            menu.addAction(exportAction);
            menu.exec(grids_[t]->viewport()->mapToGlobal(at));
        });
    }
    // These two columns are hidden but still filled: ShowDifferences takes from them the id and
    // the key with which it finds the file texts.
    grids_[FilesTab]->SetColumnVisible(FileBaseId, false);
    grids_[FilesTab]->SetColumnVisible(FileKey, false);
    grids_[SearchPathsTab]->setColumnWidth(5, 300);
    notes_[0] = new QLabel(QStringLiteral("The selected configuration was saved in the previous version of Kalmora that "
                                          "didn't provide the ability to store configuration files. As a result, the "
                                          "configuration files comparison of the selected configurations is not possible."),
                           results);
    notes_[1] = new QLabel(QStringLiteral("The selected configuration was saved in the previous version of Kalmora that "
                                          "didn't provide the ability to store search paths. As a result, the search "
                                          "paths comparison of the selected configurations is not possible."),
                           results);
    tabs_->addTab(grids_[ModulesTab], titles[0]);
    tabs_->addTab(grids_[ParametersTab], titles[1]);
    // The last two tabs each hold a stack with the grid as page 0 and the explanation as page 1;
    // FillTables chooses between them. The tabs must be added in the order of the grids, because
    // Print and Export use the current tab's index to pick a grid.
    for (int i = 0; i < 2; ++i) {
        notes_[i]->setWordWrap(true);
        notes_[i]->setAlignment(Qt::AlignCenter);
        stacks_[i] = new QStackedWidget(results);
        stacks_[i]->addWidget(grids_[FilesTab + i]);
        stacks_[i]->addWidget(notes_[i]);
        tabs_->addTab(stacks_[i], titles[2 + i]);
    }
    pages_->addWidget(results);

    auto* buttons = new QHBoxLayout;
    updateSets_ = new QPushButton(QStringLiteral("Update Set Parameters..."), this);
    print_ = new QPushButton(QStringLiteral("Print"), this);
    print_->setObjectName(QStringLiteral("btnPrint"));
    export_ = new QPushButton(QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("BtnExport"));
    analyse_ = new QPushButton(QStringLiteral("Analyze >"), this);
    analyse_->setObjectName(QStringLiteral("btnAnalyse"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(updateSets_);
    buttons->addWidget(print_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(analyse_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(baseBox_, &QComboBox::currentIndexChanged, this, &TFConfiglyzerForm::SelectBase);
    connect(servers_, &QListWidget::itemChanged, this, &TFConfiglyzerForm::UpdateButtons);
    // One button serves both pages: it starts the analysis on the first and goes back from the
    // second. UpdateButtons changes its caption to suit.
    connect(analyse_, &QPushButton::clicked, this, [this] {
        if (pages_->currentIndex() == 0)
            RunAnalysis();
        else
            ShowConfigPage();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(print_, &QPushButton::clicked, this, &TFConfiglyzerForm::Print);
    connect(printAction, &QAction::triggered, this, &TFConfiglyzerForm::Print);
    connect(export_, &QPushButton::clicked, this, &TFConfiglyzerForm::Export);
    connect(exportAction, &QAction::triggered, this, &TFConfiglyzerForm::Export);
    connect(updateSets_, &QPushButton::clicked, this, &TFConfiglyzerForm::UpdateSetParameters);
    connect(showDiff_, &QAction::triggered, this, &TFConfiglyzerForm::ShowDifferences);
    connect(grids_[FilesTab]->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFConfiglyzerForm::UpdateShowDifferences);

    ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    // Returns false on cancel and leaves the outputs as they were.
    AskSetSource = [this](const QStringList& servers, bool& useBase, QString& chosen) {
        TSetUpdateServerForm dialog(servers, this);
        if (!dialog.Execute())
            return false;
        useBase = dialog.UseBaseSet();
        chosen = dialog.GetSelectedServer();
        return true;
    };
    EditTask = [this](TTaskUpdateSets& task, bool& saveAsQuickTask, bool& runNow, bool& schedule) {
        TdlgEditCommand wizard(TaskStore(), shell_, this);
        // The wizard opens set to run at once, without a question and without saving a quick task;
        // the user can change all three.
        wizard.PrepareEdit(task);
        wizard.SaveAsQuickTaskBox()->setChecked(false);
        wizard.AskBeforeRunBox()->setChecked(false);
        wizard.RunNowBox()->setChecked(true);
        // On cancel StoreTask isn't reached, so the caller's task keeps its values and the three
        // flags keep their defaults.
        if (wizard.exec() != QDialog::Accepted)
            return false;
        wizard.StoreTask(task);
        saveAsQuickTask = wizard.SaveAsQuickTaskBox()->isChecked();
        runNow = wizard.RunNowBox()->isChecked();
        schedule = wizard.ScheduleBox()->isChecked();
        return true;
    };
    ShowDiffViewer = [this](const QString& caption, const QString& left, const QString& right, const QString& leftText,
                            const QString& rightText) {
        TTextFilesDiffViewer viewer(this);
        viewer.setWindowTitle(caption);
        viewer.SetLeftDescr(left);
        viewer.SetRightDescr(right);
        viewer.ShowDiff(leftText, rightText);
    };
    // Done after the columns and the default visibility are set up, so that a saved layout is laid
    // over the defaults and not the other way round.
    RestoreSnapshotGridLayouts({grids_[0], grids_[1], grids_[2], grids_[3]}, LayoutsKey + u'\\');
    auto* placement = new TxOvcComponentState(this);
    placement->SetStorage(platform::RegRoot::CurrentUser, LayoutsKey);
    placement->SetSection(QStringLiteral("CompareDlg"));
    placement->SetStoresPlacement(true);
    placement->SetActive(true);
    UpdateButtons();
}

TFConfiglyzerForm::~TFConfiglyzerForm()
{
    // The grids are child widgets, deleted after this body by the base class, so their layouts can
    // still be read here.
    SaveSnapshotGridLayouts({grids_[0], grids_[1], grids_[2], grids_[3]}, LayoutsKey + u'\\');
}

// The note shown in place of the grid on the last two tabs; null for the other tabs, which have
// none.
QLabel* TFConfiglyzerForm::Explanation(Tab tab) const
{
    return tab == FilesTab ? notes_[0] : tab == SearchPathsTab ? notes_[1] : nullptr;
}

void TFConfiglyzerForm::hideEvent(QHideEvent* event)
{
    // The results belong to the one showing; a closed form holds none.
    rows_ = {};
    // Removing the rows keeps the column headers, which clearing the whole model would drop.
    for (QStandardItemModel* model : models_)
        model->removeRows(0, model->rowCount());
    QDialog::hideEvent(event);
}

void TFConfiglyzerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A filled list is kept when the form is shown again, along with the choice made in it. An
    // empty one is filled anew at each showing.
    if (baseBox_->count() == 0)
        FillChoices();
}

void TFConfiglyzerForm::FillChoices()
{
    attached_.clear();
    QList<TConnListObj> connections;
    GetConnectionList(connections, true);
    for (const TConnListObj& c : connections) {
        const QString name = QString::fromLatin1(c.info.serverName);
        // A server can turn up on several connections. The first one found is kept, and names that
        // differ only in case count as the same.
        const bool known = std::any_of(attached_.begin(), attached_.end(),
                                       [&](const Server& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
        // The version is held in hundredths: major 5 and minor 60 give 5 * 100 + 60 = 560.
        if (!known && !name.isEmpty())
            attached_.append({name, c.info.connRef, int(c.info.versionMajor * 100 + c.info.versionMinor)});
    }
    // The first item added to an empty combo box becomes current and would call SelectBase halfway
    // through the filling. Signals are held back, and SelectBase is called once by hand below.
    const QSignalBlocker block(baseBox_);
    baseBox_->clear();
    // A stored set and a live server may have the same name, so the item's data records which of
    // the two it is.
    for (const QString& name : store_.List())
        baseBox_->addItem(name, TBaseChoice{true, name}.Text());
    for (const Server& server : attached_)
        baseBox_->addItem(server.name, TBaseChoice{false, server.name}.Text());
    if (baseBox_->count() > 0) {
        baseBox_->setCurrentIndex(0);
        SelectBase(0);
    }
}

void TFConfiglyzerForm::SelectBase(int index)
{
    // The index is -1 when the box has no current item.
    if (index < 0) {
        comment_->clear();
        return;
    }
    const TBaseChoice choice = TBaseChoice::FromText(baseBox_->itemData(index).toString());
    int version = 0;
    if (choice.stored) {
        QString comment;
        store_.GetInfo(choice.name, version, comment);
        comment_->setText(comment);
    } else {
        // The version stays 0 if the server is no longer in the list.
        for (const Server& server : attached_)
            if (server.name == choice.name)
                version = server.version;
        comment_->setText(QStringLiteral("NetWare %1").arg(FormatVersionHundredths(version)));
    }
    // A live base is left out of the list, as it would be compared with itself. For a stored base
    // the name is empty, so the server it was taken from can still be compared with its saved
    // state.
    FillServersList(version, choice.stored ? QString() : choice.name);
}

void TFConfiglyzerForm::FillServersList(int version, const QString& baseServer)
{
    // Without this, adding items and ticking them would call UpdateButtons over and over; it runs
    // once at the end instead.
    const QSignalBlocker block(servers_);
    servers_->clear();
    for (const Server& server : attached_) {
        // Servers must match the base's version in both parts: a base of 560 leaves out a server
        // of 510.
        if (server.version != version || server.name.compare(baseServer, Qt::CaseInsensitive) == 0)
            continue;
        auto* item = new QListWidgetItem(server.name, servers_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // With a single candidate there is nothing to choose, so it is ticked at once and Analyze is
    // ready to press.
    if (servers_->count() == 1)
        servers_->item(0)->setCheckState(Qt::Checked);
    UpdateButtons();
}

QStringList TFConfiglyzerForm::TickedServers() const
{
    QStringList ticked;
    for (int i = 0; i < servers_->count(); ++i)
        if (servers_->item(i)->checkState() == Qt::Checked)
            ticked << servers_->item(i)->text();
    return ticked;
}

// Looks the name up among the servers gathered by FillChoices, without regard to case; 0 when it
// isn't there.
ConnRef TFConfiglyzerForm::ServerConnection(const QString& name) const
{
    for (const Server& server : attached_)
        if (server.name.compare(name, Qt::CaseInsensitive) == 0)
            return server.ref;
    return 0;
}

void TFConfiglyzerForm::UpdateButtons()
{
    const bool results = pages_->currentIndex() == 1;
    analyse_->setText(results ? QStringLiteral("< Back") : QStringLiteral("Analyze >"));
    // On the results page the button means Back and has to work whatever is ticked. On the first
    // page it needs at least one ticked server.
    analyse_->setEnabled(results || !TickedServers().isEmpty());
    print_->setVisible(results);
    export_->setVisible(results);
    updateSets_->setVisible(results && afterAnalysis_);
}

void TFConfiglyzerForm::ShowConfigPage()
{
    pages_->setCurrentIndex(0);
    afterAnalysis_ = false;
    UpdateButtons();
}

// Returns true only when the results page has been filled and shown. Without a base or a ticked
// server it stops before anything is changed.
bool TFConfiglyzerForm::RunAnalysis()
{
    const TBaseChoice choice = TBaseChoice::FromText(baseBox_->currentData().toString());
    if (choice.name.isEmpty() || TickedServers().isEmpty())
        return false;
    // Print and Export reuse this text to say what the base was, so it is fixed now, before the
    // user can pick another base.
    info_->setText(QStringLiteral("%1 (%2)").arg(choice.name, comment_->text()));
    baseName_ = choice.name;
    baseStored_ = choice.stored;
    TProgressDlg progress(this);
    // Each captured server counts for 100 steps, and a live base must be captured too. Three
    // servers make 300 with a stored base and 400 with a live one.
    progress.Bar()->setRange(0, 100 * int(TickedServers().size()) + (choice.stored ? 0 : 100));
    const int result = progress.Execute(QStringLiteral("Analyzing Server Configuration..."),
                                        [this](TProgressDlg& dlg) { Analyze(dlg); });
    // When the progress window isn't accepted, the first page stays and the tables aren't
    // refilled.
    if (result != QDialog::Accepted)
        return false;
    FillTables();
    pages_->setCurrentIndex(1);
    afterAnalysis_ = true;
    UpdateButtons();
    return true;
}

// Gets the base first, since each server is compared with it as soon as it has been captured. The
// results are gathered in a local object on the way.
void TFConfiglyzerForm::Analyze(TProgressDlg& dlg)
{
    if (OnAnalysisStarted)
        OnAnalysisStarted(dlg);
    auto report = [&dlg](double increment) { dlg.Progress(increment); };
    std::unique_ptr<TCompareSet> base;
    if (baseStored_) {
        base = store_.Load(baseName_);
        // The file is remembered so that ShowDifferences can read the stored texts later. For a
        // live base the name is cleared, and the texts are read from the server.
        baseFile_ = store_.GetFileName(baseName_);
    } else {
        dlg.ProgressLabel()->setText(baseName_);
        base = std::make_unique<TCompareSet>();
        base->OnCaptureProgress = report;
        base->Capture(ServerConnection(baseName_), true);
        baseFile_.clear();
    }
    // Decides how the ticked servers are captured and whether FillTables shows the last two grids
    // or their explanations.
    baseContainer_ = base->IsContainer;
    TAnalysisRows rows;
    for (const QString& name : TickedServers()) {
        dlg.ProgressLabel()->setText(name);
        TCompareSet current;
        current.OnCaptureProgress = report;
        current.Capture(ServerConnection(name), baseContainer_);
        rows.Add(TCompareResult(name, current, *base), *base, baseContainer_);
    }
    // Assigned only after the last server, so a run broken off by an exception doesn't leave rows_
    // half filled.
    rows_ = rows;
}

void TFConfiglyzerForm::FillTables()
{
    for (QStandardItemModel* model : models_)
        model->removeRows(0, model->rowCount());
    // The values go in caption order, without the index. A new column needs a change in both
    // places.
    for (const TModuleRow& r : rows_.Modules)
        AddRow(models_[ModulesTab], {r.Server, r.Status, r.Module, r.Description, r.Version, r.BaseVersion});
    for (const TParameterRow& r : rows_.Parameters)
        AddRow(models_[ParametersTab], {r.Server, r.Parameter, r.Value, r.BaseValue});
    for (const TFileRow& r : rows_.Files)
        AddRow(models_[FilesTab], {r.Server, r.Status, r.Extension, r.Name, r.Path, QString::number(r.BaseId), r.NameAndPath});
    for (const TSearchPathRow& r : rows_.SearchPaths)
        AddRow(models_[SearchPathsTab], {r.Server, r.Status, r.No, r.PathType, r.Path});
    // A base without files and search paths gets the explanation on both tabs, as empty grids
    // would look like a comparison that found no differences.
    for (int i = 0; i < 2; ++i)
        stacks_[i]->setCurrentIndex(baseContainer_ ? 0 : 1);
    for (TGridView* grid : grids_)
        grid->expandAll();
    UpdateShowDifferences();
}

void TFConfiglyzerForm::UpdateShowDifferences()
{
    // The grid is grouped, so its row numbers aren't those of the model; the current index has to
    // be translated before the status is read. With no valid model row the action is disabled.
    const QModelIndex source = grids_[FilesTab]->SourceIndexOf(grids_[FilesTab]->currentIndex());
    const bool different = source.isValid()
        && models_[FilesTab]->index(source.row(), FileStatus).data().toString().compare(compare_status::Different(),
                                                                                       Qt::CaseInsensitive)
               == 0;
    showDiff_->setEnabled(different);
    showDiff_->setVisible(tabs_->currentIndex() == FilesTab);
}

bool TFConfiglyzerForm::ShowDifferences()
{
    // Brings the action up to date first, so that its enabled state can serve as the test below
    // even when the menu wasn't opened.
    UpdateShowDifferences();
    if (!showDiff_->isEnabled())
        return false;
    const QModelIndex source = grids_[FilesTab]->SourceIndexOf(grids_[FilesTab]->currentIndex());
    auto cell = [&](int column) { return models_[FilesTab]->index(source.row(), column).data().toString(); };
    const int baseId = cell(FileBaseId).toInt();
    const QString key = cell(FileKey), server = cell(FileServer);
    // Used for messages and the caption only; the files themselves are found by key or by id. A
    // path "SYS:ETC" and a name "HOSTS" give "SYS:ETC\HOSTS".
    const QString fullName = cell(FilePath) + QLatin1Char('\\') + cell(FileName);
    QString baseText, serverText;
    // An id of -1 has the base text read from the live base server by key. Any other id picks a
    // text out of the stored set's file.
    if (baseId == -1) {
        if (!ReadKnownServerFile(ServerConnection(baseName_), key, baseText)) {
            ShowError(QStringLiteral("Can't read \"%1\" configuration file \"%2\"").arg(baseName_, fullName));
            return false;
        }
    } else {
        baseText = ReadStoredConfigFile(baseFile_, baseId);
    }
    if (!ReadKnownServerFile(ServerConnection(server), key, serverText)) {
        ShowError(QStringLiteral("Can't read \"%1\" configuration file \"%2\"").arg(server, fullName));
        return false;
    }
    ShowDiffViewer(QStringLiteral("Comparison of Configuration Files \"%1\"").arg(fullName), baseName_, server, baseText,
                   serverText);
    return true;
}

// Turns the parameter differences into a task of set commands: ask whose values to use, plan the
// lines and servers, let the user edit the task, then save it and perhaps run it. Cancelling
// either dialog ends it with nothing saved.
void TFConfiglyzerForm::UpdateSetParameters()
{
    const QStringList ticked = TickedServers();
    bool useBase = true;
    QString chosen;
    if (!AskSetSource(ticked, useBase, chosen))
        return;
    // The base server's name is handed over only for a live base; a stored one has no server of
    // its own to name here.
    const TSetTaskPlan plan = PlanSetUpdate(rows_.Parameters, ticked, useBase, chosen, baseStored_ ? QString() : baseName_);
    TTaskUpdateSets task;
    task.SetName(MakeNewTaskName(TaskStore().GetTaskNames()));
    task.Commands = plan.Lines;
    task.Servers = plan.Servers;
    // The task carries the servers from the plan, so the version filter and the active server
    // setting are put in a neutral state.
    task.ServerSelection = TServerSelection::TaskList;
    task.ServerVersion = 0;
    task.ActiveServerOnly = false;
    task.CloseWindowAfterRun = true;
    task.ConfirmRun = false;
    task.ConfirmServerList = false;
    bool saveAsQuickTask = false, runNow = true, schedule = false;
    if (!EditTask(task, saveAsQuickTask, runNow, schedule))
        return;
    // Taken after the wizard, which may have changed the list; empty if no server is left.
    const QString first = task.Servers.value(0);
    if (saveAsQuickTask) {
        // Saved before the run and the scheduling, because both are given just the task's name.
        TaskStore().SaveTask(task);
        if (runNow)
            TaskStore().RunTaskOn(first, task.Name());
        if (schedule)
            ScheduleQuickTask(task.Name(), this, shell_);
        return;
    }
    // A task not kept as a quick task goes to the work store under a free name, whatever name it
    // had in the wizard, and is marked as one-time.
    task.SetName(WorkStore().GetFreeTaskName());
    task.ConfirmRun = false;
    task.OneTime = true;
    WorkStore().SaveTask(task);
    if (runNow)
        WorkStore().RunTaskOn(first, task.Name());
}

void TFConfiglyzerForm::Print()
{
    TGridView* grid = grids_[tabs_->currentIndex()];
    // The report and its grid part are members, so they live on after this method returns, until
    // the next print replaces them or the form is destroyed.
    report_ = std::make_unique<TReport>();
    gridReport_ = std::make_unique<TGridReport>();
    gridReport_->AddGrid(*grid);
    gridReport_->Build(*report_, TGridPrintTitles{QStringLiteral("Multiple server configuration analysis report"),
                                                  QStringLiteral("Base configuration: %1").arg(info_->text()),
                                                  QString()});
    report_->title = QStringLiteral("Multiple server configuration analysis report");
    TReportPreview::Open(*report_, this);
}

void TFConfiglyzerForm::Export()
{
    // Exports the grid of the current tab, with the base's description and the title that belongs
    // to that tab.
    ExportGridToFile(grids_[tabs_->currentIndex()], info_->text(), ExportTitles[tabs_->currentIndex()]);
}
