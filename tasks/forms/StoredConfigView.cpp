/*
 * Shows one stored snapshot in four grids, with a text preview below the configuration files, and
 * prints or exports what is shown. Execute calls LoadSnapshot, which fills one model per grid from
 * snapshot_, and then runs the dialog. The hidden Index column links a row of the files grid to
 * its file in the snapshot, whatever the sorting or grouping; FocusedFile follows it for the
 * preview and the printing. snapshot_ must therefore stay in place as long as its rows do. Grid
 * layouts, window placement and splitter heights are kept in the registry.
 */
#include "tasks/forms/StoredConfigView.h"

#include "shell/textfiles/NcfLexer.h"
#include "shell/textfiles/TextPrint.h"
#include "platform/Registry.h"
#include "tasks/CompareResult.h"
#include "tasks/CompareSets.h"
#include "tasks/ConfigAnalysis.h"
#include "tasks/forms/SnapshotGridLayouts.h"
#include "ui/ComponentState.h"
#include "ui/GridExport.h"
#include "ui/GridView.h"
#include "ui/report/preview/GridReport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>


namespace {

const QString GridLayoutsKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Advanced\\ConfigStorageViewer\\");
const QString PlacementKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Advanced\\ConfigStorage\\View");
// Names a subkey of PlacementKey that holds the three splitter values below.
const QString SplitterSection = QStringLiteral("StoredConfigViewer");
const QString SplitterTag = QStringLiteral("BottomSplitter.Tag");
const QString SplitterPosition = QStringLiteral("BottomSplitter.PositionAfterOpen");
const QString PreviewHeight = QStringLiteral("pnlBottom.Height");

QStandardItemModel* MakeModel(QObject* parent, const QStringList& captions)
{
    // One column more than there are captions, for Index in front: four captions make five
    // columns.
    auto* model = new QStandardItemModel(0, int(captions.size()) + 1, parent);
    model->setHorizontalHeaderLabels(QStringList{QStringLiteral("Index")} + captions);
    return model;
}

// The values must come in the order of the captions given to MakeModel.
void AddRow(QStandardItemModel* model, const QList<QVariant>& values)
{
    QList<QStandardItem*> items{new QStandardItem};
    // Read before the row is appended, so the first row gets 0 and the number is the row's place
    // in the model.
    items[0]->setData(model->rowCount(), Qt::DisplayRole);
    for (const QVariant& value : values) {
        auto* item = new QStandardItem;
        item->setData(value, Qt::DisplayRole);
        item->setEditable(false);
        items << item;
    }
    model->appendRow(items);
}

} // namespace

TStoredConfigView::TStoredConfigView(TCompareSets& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("StoredConfigView"));
    setWindowTitle(QStringLiteral("Stored configuration viewer"));
    resize(820, 560);
    auto* layout = new QVBoxLayout(this);
    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("lbConfigInfo"));
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    layout->addWidget(header_);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_, 1);

    // captions and widths are indexed by the same t as models_ and grids_, so their rows must stay
    // in step with the Tab values. Widths beyond a tab's captions are not read, such as the last
    // two of Parameters.
    const QStringList captions[4] = {
        {QStringLiteral("Module"), QStringLiteral("Description"), QStringLiteral("Version"), QStringLiteral("Date")},
        {QStringLiteral("Parameter"), QStringLiteral("Value")},
        {QStringLiteral("Extension"), QStringLiteral("Name"), QStringLiteral("Path")},
        {QStringLiteral("No"), QStringLiteral("Type"), QStringLiteral("Path")},
    };
    const int widths[4][4] = {{110, 260, 70, 90}, {300, 160}, {90, 200, 200}, {50, 100, 300}};
    const QString titles[4] = {QStringLiteral("Modules"), QStringLiteral("Parameters"),
                               QStringLiteral("Configuration Files"), QStringLiteral("Search Path")};
    for (int t = 0; t < 4; ++t) {
        models_[t] = MakeModel(this, captions[t]);
        grids_[t] = new TGridView(this);
        grids_[t]->SetSourceModel(models_[t]);
        // Index is for the code alone: it is hidden and kept out of the column choice.
        grids_[t]->SetColumnVisible(0, false);
        grids_[t]->SetColumnChoosable(0, false);
        // c + 1 skips the Index column, so caption 0 sets the width of column 1.
        for (int c = 0; c < captions[t].size(); ++c)
            grids_[t]->setColumnWidth(c + 1, widths[t][c]);
    }
    filesNote_ = new QLabel(QStringLiteral("The selected configuration was saved in the previous version of Kalmora that "
                                           "didn't provide the ability to store configuration files."),
                            this);
    pathsNote_ = new QLabel(QStringLiteral("The selected configuration was saved in the previous version of Kalmora that "
                                           "didn't provide the ability to store search paths."),
                            this);
    for (QLabel* note : {filesNote_, pathsNote_}) {
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
    }
    preview_ = new QsciScintilla(this);
    preview_->setLexer(new TNcfLexer(preview_));
    preview_->setReadOnly(true);
    preview_->setWrapMode(QsciScintilla::WrapWord);
    preview_->setEolMode(QsciScintilla::EolWindows);
    preview_->setUtf8(true);
    preview_->setObjectName(QStringLiteral("pnlBottom"));
    auto* filesPage = new QSplitter(Qt::Vertical, this);
    filesPage->setObjectName(QStringLiteral("BottomSplitter"));
    splitter_ = filesPage;
    // Page 0 is the grid and page 1 the note. LoadSnapshot relies on these positions and finds the
    // stack as the parent of the grid.
    auto* filesStack = new QStackedWidget(filesPage);
    filesStack->addWidget(grids_[FilesTab]);
    filesStack->addWidget(filesNote_);
    filesPage->addWidget(filesStack);
    filesPage->addWidget(preview_);
    filesPage->setSizes({300, 200});
    auto* pathsStack = new QStackedWidget(this);
    pathsStack->addWidget(grids_[SearchPathsTab]);
    pathsStack->addWidget(pathsNote_);
    // Print and Export use the current tab position as the index into grids_, so the tabs must be
    // added in the order of the Tab values.
    tabs_->addTab(grids_[ModulesTab], titles[0]);
    tabs_->addTab(grids_[ParametersTab], titles[1]);
    tabs_->addTab(filesPage, titles[2]);
    tabs_->addTab(pathsStack, titles[3]);
    // Column 3 is Path, counted after Index, Extension and Name.
    grids_[FilesTab]->SetGroupColumns({3});

    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    auto* exportButton = new QPushButton(QStringLiteral("Export"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(print);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &TStoredConfigView::Print);
    connect(exportButton, &QPushButton::clicked, this, &TStoredConfigView::Export);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The preview follows the current row, not the selection.
    connect(grids_[FilesTab]->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TStoredConfigView::ShowFocusedFile);

    auto* printText = new QAction(QStringLiteral("Print"), preview_);
    connect(printText, &QAction::triggered, this, &TStoredConfigView::PrintConfigFile);
    preview_->setContextMenuPolicy(Qt::ActionsContextMenu);
    preview_->addAction(printText);

    // Comes after the default widths and the grouping, so that a stored layout is applied over
    // them.
    RestoreSnapshotGridLayouts({grids_[0], grids_[1], grids_[2], grids_[3]}, GridLayoutsKey);
    auto* placement = new TxOvcComponentState(this);
    placement->SetStorage(platform::RegRoot::CurrentUser, PlacementKey);
    placement->SetSection(QStringLiteral("ViewDlg"));
    placement->SetStoresPlacement(true);
    // Activated last, when the key, the section and the kind of state are set.
    placement->SetActive(true);
    RestoreSplitter();
}

// The grids are children of the dialog and still exist here; Qt deletes them after this body has
// run.
TStoredConfigView::~TStoredConfigView()
{
    SaveSnapshotGridLayouts({grids_[0], grids_[1], grids_[2], grids_[3]}, GridLayoutsKey);
}

void TStoredConfigView::hideEvent(QHideEvent* event)
{
    SaveSplitter();
    QDialog::hideEvent(event);
}

void TStoredConfigView::SaveSplitter() const
{
    const QList<int> sizes = splitter_->sizes();
    // A collapsed preview has size 0; value also gives 0 if there is no second size.
    const bool open = sizes.value(1) > 0;
    try {
        platform::RegistryKey key =
            platform::RegistryKey::create(platform::RegRoot::CurrentUser, PlacementKey + u'\\' + SplitterSection);
        // The open state travels in the splitter's Tag; a closed preview
        // keeps the heights it had when last open.
        key.writeString(SplitterTag, open ? QStringLiteral("1") : QStringLiteral("0"));
        if (open) {
            key.writeString(SplitterPosition, QString::number(sizes.value(0)));
            key.writeString(PreviewHeight, QString::number(sizes.value(1)));
        }
    } catch (const std::exception&) {
        // A registry that cannot be written keeps the last state.
    }
}

void TStoredConfigView::RestoreSplitter()
{
    try {
        const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, PlacementKey + u'\\' + SplitterSection);
        if (!key)
            return;
        // toInt reports a missing or unreadable number through these flags, so that it is not
        // taken for a real 0.
        bool positionRead = false, heightRead = false;
        const int position = key->readString(SplitterPosition, QString()).toInt(&positionRead);
        const int height = key->readString(PreviewHeight, QString()).toInt(&heightRead);
        // A position of 0 is accepted, as the upper part can be collapsed, but the height is
        // written only for an open preview and so must be above 0. Anything else leaves the
        // built-in split.
        if (!positionRead || !heightRead || position < 0 || height <= 0)
            return;
        const bool open = key->readString(SplitterTag, QStringLiteral("1")) != QLatin1String("0");
        // With 300 and 200 stored, a tag of 0 gives 300 and 0, a collapsed preview. A missing tag
        // counts as open.
        splitter_->setSizes({position, open ? height : 0});
    } catch (const std::exception&) {
        // An unreadable state leaves the built-in split.
    }
}

QLabel* TStoredConfigView::Explanation(Tab tab) const
{
    // The two other tabs have no note and give null.
    return tab == FilesTab ? filesNote_ : tab == SearchPathsTab ? pathsNote_ : nullptr;
}

// The snapshot is loaded before the dialog opens, so a load error appears first and the viewer
// then opens on an empty set.
int TStoredConfigView::Execute(const QString& name)
{
    LoadSnapshot(name);
    return exec();
}

void TStoredConfigView::LoadSnapshot(const QString& name)
{
    preview_->clear();
    // The rows go before the snapshot, because removing them can move the current row and so run
    // ShowFocusedFile, which reads snapshot_.
    for (QStandardItemModel* model : models_)
        model->removeRows(0, model->rowCount());
    snapshot_.reset();
    try {
        snapshot_ = store_.Load(name);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
        // An empty set takes the place of the failed one, because the code below reads snapshot_
        // without testing it for null.
        snapshot_ = std::make_unique<TCompareSet>();
    }
    header_->setText(QStringLiteral("%1 (%2)").arg(name, snapshot_->Comment));
    for (const QString& entry : snapshot_->Modules) {
        double version = 0;
        QDate date;
        QString description;
        try {
            ParseModuleInfo(EntryValueOf(entry), version, date, description);
        } catch (const std::exception&) {
            continue; // a row that does not read is left out
        }
        // left cuts long texts, here at 60 and 120 characters; shorter ones stay whole.
        AddRow(models_[ModulesTab], {EntryNameOf(entry).left(60), description.left(120),
                                     FormatModuleVersion(version), date});
    }
    for (const QString& entry : snapshot_->Parameters)
        AddRow(models_[ParametersTab], {EntryNameOf(entry).left(60), EntryValueOf(entry).left(40)});
    // No file may be skipped in this loop, unlike the modules above: the Index that AddRow gives
    // must equal i, or the preview would show the wrong file.
    for (qsizetype i = 0; i < snapshot_->ConfigFileCount(); ++i) {
        const TCfgFileData& file = snapshot_->GetConfigFile(i);
        AddRow(models_[FilesTab], {file.Extension().left(20), file.Name().left(60), file.NWOrDOSPath().left(40)});
    }
    for (qsizetype i = 0; i < snapshot_->SearchPathCount(); ++i) {
        const TSearchPathData& path = snapshot_->GetSearchPath(i);
        AddRow(models_[SearchPathsTab], {path.No, path.GetTypeText(), path.Path.left(100)});
    }
    const bool container = snapshot_->IsContainer;
    // A snapshot that is no container shows the explaining notes instead of the two grids. The
    // casts hold because the constructor put both grids into stacks.
    static_cast<QStackedWidget*>(grids_[FilesTab]->parentWidget())->setCurrentIndex(container ? 0 : 1);
    static_cast<QStackedWidget*>(grids_[SearchPathsTab]->parentWidget())->setCurrentIndex(container ? 0 : 1);
    // Column 2 is Name; the path groups are then opened so that the files are visible.
    grids_[FilesTab]->SortBy(2);
    grids_[FilesTab]->expandAll();
}

// Goes from the view's current index to the model row and from there to its Index value, as
// sorting and grouping give the view an order of its own. The result is -1 when there is no
// snapshot, no matching model row or a number out of range: with three files, 0 to 2 pass.
int TStoredConfigView::FocusedFile() const
{
    const QModelIndex source = grids_[FilesTab]->SourceIndexOf(grids_[FilesTab]->currentIndex());
    if (!snapshot_ || !source.isValid())
        return -1;
    const int row = models_[FilesTab]->index(source.row(), 0).data().toInt();
    return row >= 0 && row < snapshot_->ConfigFileCount() ? row : -1;
}

// Empties the preview when no file is focused, so the text of an earlier one does not stay beside
// a different row.
void TStoredConfigView::ShowFocusedFile()
{
    const int row = FocusedFile();
    if (row < 0) {
        preview_->clear();
        return;
    }
    preview_->setText(snapshot_->GetConfigFile(row).GetText());
}

void TStoredConfigView::Print()
{
    if (tabs_->currentIndex() == FilesTab && preview_->hasFocus()) {
        PrintConfigFile();
        return;
    }
    TGridView* grid = grids_[tabs_->currentIndex()];
    // The preview reads the report while it is open.
    report_ = std::make_unique<TReport>();
    gridReport_ = std::make_unique<TGridReport>();
    // The grid is added before Build is given the report. Both objects are members, so they stay
    // alive after this method returns, until the next grid print replaces them.
    gridReport_->AddGrid(*grid);
    gridReport_->Build(*report_, TGridPrintTitles{header_->text(), QString(), QString()});
    report_->title = header_->text();
    TReportPreview::Open(*report_, this);
}

void TStoredConfigView::Export()
{
    // On the files tab this exports the table, not the previewed text.
    ExportGridToFile(grids_[tabs_->currentIndex()], header_->text(), header_->text());
}

void TStoredConfigView::PrintConfigFile()
{
    // The pair comes first in the pattern, so a CR LF counts as one break. The text a, CR LF, b,
    // CR LF splits into a, b and an empty string, which is dropped below so that no blank line is
    // added at the end.
    QStringList lines = preview_->text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const int file = FocusedFile();
    QString title = header_->text();
    if (file >= 0) {
        const TCfgFileData& data = snapshot_->GetConfigFile(file);
        // With the path SYS:ETC and the name HOSTS the title is SYS:ETC\HOSTS; without a path it
        // is the name alone. The header text stays as the title when no file is focused.
        title = data.NWOrDOSPath().isEmpty() ? data.Name() : data.NWOrDOSPath() + QLatin1Char('\\') + data.Name();
    }
    PreviewTextLines(title, lines, preview_->font(), this);
}
