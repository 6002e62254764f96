/*
 * Scans a folder on a statistics thread and shows the totals in four labels and the shares in a
 * grid. Scan leads to StartScan, progress reports refresh the totals, and RunEnded shows the final
 * figures and calls the finish callback. The lists stay in the thread object after a run, so Fill
 * can rebuild the grid for the other tab without scanning again. The generation number ties each
 * report to its run: raising it disowns a run, and the code does so before waiting for one to end.
 * FreeThread ends scanning for good.
 */
#include "console/files/erased/DirStats.h"

#include "netware/DiskSizes.h"
#include "netware/filescore/SearchThreads.h"
#include "netware/ServerRights.h"
#include "platform/Registry.h"
#include "ui/GridExport.h"
#include "ui/GridView.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fill compares row names with this text exactly, so the leading space is part of the match.
const QString kUnowned = QStringLiteral(" UNOWNED");
constexpr const char* kLayoutKey = "Software\\Tovik\\Kalmora\\7.0\\Disk Manager\\Directory Space Usage";

QString TotalText(double value)
{
    return QLocale().toString(value, 'f', 0);
}

// "#0.##": up to two decimals, no trailing zeros.
QString PercentText(double percent)
{
    // The fixed two decimals guarantee a point, which stops the loop before it reaches the zeros
    // of the whole part: "100.00" becomes "100." and then "100", "12.50" becomes "12.5" and "0.00"
    // becomes "0".
    QString text = QString::number(percent, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QLabel* ValueLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

int TDirStatsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TDirStatsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TDirStats::ColumnCount;
}

QVariant TDirStatsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& r = rows_[index.row()];
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == TDirStats::ObjectColumn ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && column == TDirStats::ObjectColumn) {
        static const QStyle::StandardPixmap images[] = {QStyle::SP_FileIcon, QStyle::SP_DirIcon,
                                                        QStyle::SP_MessageBoxQuestion};
        // The clamp keeps an image number outside 0 to 2 from reading past the array.
        return QApplication::style()->standardIcon(images[std::clamp(r.image, 0, 2)]);
    }
    if (role == Qt::UserRole && column == TDirStats::ObjectColumn)
        return r.image;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Sizes and percentages are formatted for display only. The edit role returns the plain
    // double, so that sorting compares amounts and not texts.
    const bool text = role == Qt::DisplayRole;
    switch (column) {
    case TDirStats::ObjectColumn:
        return r.name;
    case TDirStats::FilesColumn:
        return r.files;
    case TDirStats::DataSizeColumn:
        return text ? QVariant(FormatDiskSize(dsuAuto, r.size)) : QVariant(r.size);
    case TDirStats::SpaceUsedColumn:
        return text ? QVariant(FormatDiskSize(dsuAuto, r.allocated)) : QVariant(r.allocated);
    case TDirStats::PercentColumn:
        return text ? QVariant(PercentText(r.percent)) : QVariant(r.percent);
    default:
        return {};
    }
}

QVariant TDirStatsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order follows TDirStats::Column. A new column needs a caption here and a case in data().
    static const char* captions[] = {"Object", "Files", "Data size", "Space used", "%"};
    if (orientation != Qt::Horizontal || section < 0 || section >= TDirStats::ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(captions[section]);
    return {};
}

void TDirStatsModel::SetRows(QList<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The scan and stop buttons take buttons_ as their parent, which works because buttons_ is
// declared before them and so initialised first. The total labels start as children of the widget
// and move to the results panel with the form layout.
TDirStats::TDirStats(QWidget* parent)
    : QWidget(parent), thread_(TExThread::Create<TFileStatsThread>()), tabs_(new QTabBar(this)),
      view_(new TGridView(this)), model_(new TDirStatsModel(this)), buttons_(new QWidget(this)),
      results_(new QWidget(this)),
      scanButton_(new QPushButton(QStringLiteral("Scan"), buttons_)),
      stopButton_(new QPushButton(QStringLiteral("Stop"), buttons_)), sublocations_(new QToolButton(buttons_)),
      totalFiles_(ValueLabel(this, QStringLiteral("lbTotalFiles"))),
      compressedFiles_(ValueLabel(this, QStringLiteral("lbCompressedFiles"))),
      spaceUsed_(ValueLabel(this, QStringLiteral("lbSpaceUsed"))),
      spaceAlloc_(ValueLabel(this, QStringLiteral("lbSpaceAlloc")))
{
    setObjectName(QStringLiteral("DirStats"));
    thread_->SetRetryOnError(false);
    tabs_->setObjectName(QStringLiteral("ViewByTabs"));
    tabs_->addTab(QStringLiteral("By Users"));
    tabs_->addTab(QStringLiteral("By Subdirectories"));
    // The tab index is cast straight to the view type, so the tabs must be added in the order of
    // TDirStatsViewTypes. The connection follows addTab because adding the first tab already emits
    // currentChanged.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { SetViewBy(TDirStatsViewTypes(index)); });
    view_->setObjectName(QStringLiteral("UsageView"));
    view_->SetSourceModel(model_);
    view_->SetFooterVisible(false);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setColumnWidth(ObjectColumn, 180);
    view_->setColumnWidth(DataSizeColumn, 100);
    view_->setColumnWidth(SpaceUsedColumn, 100);
    scanButton_->setObjectName(QStringLiteral("btn_Scan"));
    stopButton_->setObjectName(QStringLiteral("btn_STop"));
    sublocations_->setObjectName(QStringLiteral("spb_Sublocations"));
    sublocations_->setToolTip(QStringLiteral("Include subdirectories"));
    sublocations_->setText(QStringLiteral("Subdirectories"));
    sublocations_->setCheckable(true);
    sublocations_->setChecked(true);
    connect(scanButton_, &QPushButton::clicked, this, [this] { Scan(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { StopScan(false); });
    // clicked, unlike toggled, is not emitted by setChecked, so a caller that sets the button from
    // code must reset the path itself.
    connect(sublocations_, &QToolButton::clicked, this, [this] { SetPath(path_); });
    auto* buttonLayout = new QHBoxLayout(buttons_);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(scanButton_);
    buttonLayout->addWidget(stopButton_);
    buttonLayout->addWidget(sublocations_);
    buttonLayout->addStretch();

    results_->setObjectName(QStringLiteral("ResultPanel"));
    auto* form = new QFormLayout(results_);
    form->addRow(QStringLiteral("Total files:"), totalFiles_);
    form->addRow(QStringLiteral("Files Compressed:"), compressedFiles_);
    form->addRow(QStringLiteral("Data size:"), spaceUsed_);
    form->addRow(QStringLiteral("Space allocated:"), spaceAlloc_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons_);
    layout->addWidget(tabs_);
    layout->addWidget(view_, 1);
    layout->addWidget(results_);
    ClearResults();
    // Comes after the default column widths, so that a saved layout can override them.
    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, QLatin1String(kLayoutKey)))
            view_->RestoreLayout(*key);
    } catch (const std::exception&) {
        // An unreadable layout leaves the built-in one.
    }
}

TDirStats::~TDirStats()
{
    // An exception must not leave a destructor, so a failed save is swallowed and the thread is
    // still freed below.
    try {
        view_->SaveLayout(platform::RegistryKey::create(platform::RegRoot::CurrentUser, QLatin1String(kLayoutKey)));
    } catch (const std::exception&) {
        // A registry that cannot be written keeps the last layout.
    }
    FreeThread();
}

void TDirStats::FreeThread()
{
    if (!thread_)
        return;
    // Raised before the break and the wait, so that reports arriving meanwhile are ignored. A
    // second call returns at the top, which lets an owner free the thread early and the destructor
    // call this again.
    ++generation_;
    thread_->BreakRun(false);
    thread_->WaitWhileActive();
    thread_->Stop();
    thread_.reset();
    scanning_ = false;
}

void TDirStats::SetConnection(ConnRef ref, const QString& serverName)
{
    connRef_ = ref;
    serverName_ = serverName;
    // Figures from the former connection do not fit the new one, so the path is set again to drop
    // them. Before a first path there is nothing to drop.
    if (!path_.isEmpty())
        SetPath(path_);
}

void TDirStats::SetPath(const QString& path)
{
    path_ = path;
    // Runs even when the path is unchanged; callers rely on that to discard results after an
    // option or the connection has changed.
    StopScan(true);
}

void TDirStats::SetViewBy(TDirStatsViewTypes viewBy)
{
    viewBy_ = viewBy;
    // Changing the tab emits currentChanged and enters this method again. The inner call finds the
    // index already equal, so the recursion ends there.
    if (tabs_->currentIndex() != int(viewBy))
        tabs_->setCurrentIndex(int(viewBy));
    model_->SetRows({});
    // During a run the list stays empty, and the end of the run fills it for the view chosen by
    // then.
    if (!scanning_)
        Fill();
}

void TDirStats::Scan()
{
    if (scanning_) {
        // The new scan starts once the broken run has ended.
        restartAfterRun_ = true;
        // The generation is left alone here, unlike in StopScan: RunEnded has to accept this run's
        // end, or the restart would never happen.
        thread_->BreakRun(false);
        return;
    }
    StartScan();
}

void TDirStats::StartScan()
{
    if (!thread_)
        return;
    useAgent_ = HasConsoleRights(connRef_) ? 0 : 2;
    thread_->SetUseAgent(std::uint8_t(useAgent_));
    // Each callback keeps its own copy of the number. If run 3 is stopped, the counter goes to 4
    // and the next scan gets 5, so a late report carrying 3 matches neither.
    const int generation = ++generation_;
    thread_->SetOnTerminate([this, generation](TExThread&) { RunEnded(generation); });
    thread_->SetOnProgress([this, generation](TCustomSearchThread&) {
        if (generation == generation_)
            ShowTotals();
    });
    model_->SetRows({});
    // Blue marks interim totals; ShowResults or ClearResults restores the normal text colour.
    SetTotalsColor(Qt::blue);
    // The setting is read once, when the thread starts, so the button is locked until the run is
    // over.
    sublocations_->setEnabled(false);
    // Set before Start, so that an end reported early is not overwritten by a flag set afterwards.
    scanning_ = true;
    thread_->Start(connRef_, path_, sublocations_->isChecked());
}

void TDirStats::RunEnded(int generation)
{
    if (generation != generation_)
        return; // a run the frame has given up
    scanning_ = false;
    if (restartAfterRun_) {
        // The broken run's figures are not shown and the finish callback is not called, so the
        // owner sees one continuous scan until the new run ends.
        restartAfterRun_ = false;
        StartScan();
        return;
    }
    ShowTotals();
    ShowResults();
}

void TDirStats::ShowTotals()
{
    if (!thread_)
        return;
    totalFiles_->setText(TotalText(thread_->FileCount()));
    compressedFiles_->setText(TotalText(thread_->CompressedCount()));
    spaceUsed_->setText(TotalText(thread_->TotalSize()));
    spaceAlloc_->setText(TotalText(thread_->TotalAllocated()));
}

void TDirStats::ShowResults()
{
    if (onScanFinished_)
        onScanFinished_();
    sublocations_->setEnabled(true);
    SetTotalsColor(palette().color(QPalette::WindowText));
    Fill();
}

void TDirStats::Fill()
{
    largest_ = 0;
    view_->SetBarColumn(PercentColumn, 0);
    // The owner list decides for both views: without owners the subdirectory view stays empty too.
    if (!thread_ || thread_->Owners().Count() == 0) {
        model_->SetRows({});
        return;
    }
    const TStatResultList& list = viewBy_ == dsByUsers ? thread_->Owners() : thread_->Subdirs();
    const double total = thread_->TotalAllocated();
    QList<TDirStatsModel::Row> rows;
    for (const TStatResultList::Row& row : list.Rows()) {
        TDirStatsModel::Row r;
        r.name = row.Name;
        r.image = viewBy_ == dsByDirectories ? 1 : row.Name == kUnowned ? 2 : 0;
        r.files = row.Values.FileCount;
        r.size = row.Values.Size;
        r.allocated = row.Values.Allocated;
        // The share is taken of allocated space, not of data size: 500 out of a total of 2000
        // gives 25. A total of 0 gives 0 instead of a division by zero. The largest share becomes
        // the full length of the bar.
        r.percent = total > 0 ? row.Values.Allocated / total * 100 : 0;
        largest_ = std::max(largest_, r.percent);
        rows << r;
    }
    model_->SetRows(std::move(rows));
    // No bar at all when every share is 0.
    view_->SetBarColumn(PercentColumn, largest_);
}

// With reset the gathered lists are thrown away and the finish callback stays silent. Without it
// the lists are kept and shown, and the callback runs. When no scan is running, only a reset has
// an effect.
void TDirStats::StopScan(bool reset)
{
    if (scanning_ && thread_) {
        // Whatever the stopped run still reports is dropped by generation.
        ++generation_;
        restartAfterRun_ = false;
        thread_->BreakRun(false);
        // The lists are cleared or read below, so the thread must have finished with them first.
        thread_->WaitWhileActive();
        scanning_ = false;
        ClearResults();
        if (reset)
            thread_->ClearLists();
        else
            ShowResults();
        // The reset branch does not pass through ShowResults, so the button is unlocked here for
        // it.
        sublocations_->setEnabled(true);
        return;
    }
    if (reset) {
        ClearResults();
        if (thread_)
            thread_->ClearLists();
    }
}

void TDirStats::ClearResults()
{
    model_->SetRows({});
    SetTotalsColor(palette().color(QPalette::WindowText));
    // Blank labels mean that there is no result, which a 0 would not tell apart from an empty
    // folder.
    for (QLabel* label : {totalFiles_, compressedFiles_, spaceUsed_, spaceAlloc_})
        label->clear();
}

void TDirStats::SetTotalsColor(const QColor& color)
{
    for (QLabel* label : {totalFiles_, compressedFiles_, spaceUsed_, spaceAlloc_}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
}

void TDirStats::ExportStats(bool send)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the server name would
    // not be replaced by the time.
    const QString footer = QStringLiteral("Exported from %1 at %2")
                               .arg(serverName_, QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    if (send)
        SendGridByMail(view_, path_, footer, path_);
    else
        ExportGridToFile(view_, footer, path_);
}
