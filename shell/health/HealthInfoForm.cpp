/*
 * Shows health records in a filtered grid with a detail pane below. Records flow from
 * TNwHealtDataSource through THealthRowFilter into the grid, and FocusedRowChanged walks the same
 * chain backwards to find the record whose text it shows. Both Prepare overloads end in Attach,
 * which swaps the source, refreshes it and picks the tab; ShowHealthDetails then runs the dialog.
 * The form owns the source while the filter holds only a bare pointer to it, so the filter has to
 * be redirected before a source is destroyed. Layout state is read in the constructor and written
 * in done.
 */
#include "shell/health/HealthInfoForm.h"

#include "counters/NWPortalHealthMonitorPageData.h"
#include "counters/NwHealtDataSource.h"
#include "shell/parts/ImagesModule.h"
#include "platform/Registry.h"
#include "ui/ColorUtils.h"
#include "ui/GridView.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString StateKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Health Details");

} // namespace

// Hides the rows the tab does not show and gives the grid its captions and
// the status pictures.
class THealthRowFilter : public QSortFilterProxyModel {
public:
    THealthRowFilter(const TImagesModule* images, QObject* parent) : QSortFilterProxyModel(parent), images_(images) {}

    // Rows are tested again only after invalidateFilter, so the flag has to be set first.
    void SetProblemsOnly(bool on)
    {
        problemsOnly_ = on;
        invalidateFilter();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QSortFilterProxyModel::headerData(section, orientation, role);
        // The order follows the Column enum. A new column needs its caption here and a higher
        // bound in the next line; sections outside 0 to 6 get an empty value.
        static const char* const captions[] = {"RecNo", "Status", "Description", "Value", "Peak", "Max", "Server"};
        return section >= 0 && section < 7 ? QVariant(QString::fromLatin1(captions[section])) : QVariant();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() != THealthInfoForm::Status)
            return QSortFilterProxyModel::data(index, role);
        // The source delivers the status as a number, which the grid sees only as text and
        // picture: 1 is shown as "Problem", while 4 or -1 leaves the cell without text.
        const int status = QSortFilterProxyModel::data(index, Qt::DisplayRole).toInt();
        if (role == Qt::DisplayRole) {
            static const char* const names[] = {"OK", "Problem", "Error", "Unknown"};
            return status >= 0 && status < 4 ? QVariant(QString::fromLatin1(names[status])) : QVariant();
        }
        if (role == Qt::DecorationRole && images_)
            return images_->HealthStatusImages.icon(status);
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // Reads the source model directly, because this class's own data() would return the status
        // name, which toInt turns into 0.
        const QVariant value = sourceModel()->data(sourceModel()->index(row, THealthInfoForm::Status, parent));
        const int status = value.toInt();
        // Validity is tested separately since toInt also gives 0 for a missing value, which could
        // pass for a real status. These rows stay hidden on both tabs.
        if (!value.isValid() || status == HealthStatus::Other)
            return false;
        return !(problemsOnly_ && status == HealthStatus::Green);
    }

private:
    const TImagesModule* images_;
    bool problemsOnly_ = false;
};

THealthInfoForm::THealthInfoForm(QWidget* parent, const TImagesModule* images)
    : QDialog(parent), tabs_(new QTabBar(this)), grid_(new TGridView(this)), header_(new QLabel(this)),
      memo_(new QPlainTextEdit(this)), bottomPanel_(new QWidget(this)), splitter_(new QSplitter(Qt::Vertical, this)),
      filter_(new THealthRowFilter(images, this))
{
    setObjectName(QStringLiteral("HealthInfoForm"));
    setWindowTitle(tr("Server Health Details"));
    tabs_->setObjectName(QStringLiteral("ViewTabs"));
    tabs_->addTab(tr("Status"));
    tabs_->addTab(tr("Problems"));
    grid_->setObjectName(QStringLiteral("HealthGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setRootIsDecorated(false);
    grid_->header()->setSectionsMovable(false);
    grid_->SetFooterVisible(false);
    header_->setObjectName(QStringLiteral("HeaderPanel"));
    memo_->setObjectName(QStringLiteral("InfoMemo"));
    memo_->setReadOnly(true);
    bottomPanel_->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QVBoxLayout(bottomPanel_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(header_);
    bottom->addWidget(memo_);
    splitter_->setObjectName(QStringLiteral("BottomSplitter"));
    splitter_->addWidget(grid_);
    splitter_->addWidget(bottomPanel_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(splitter_, 1);
    layout->addWidget(buttons);
    resize(640, 480);

    // Comes before the selectionModel() connection below, as a Qt view gets its selection model
    // along with its model.
    grid_->SetSourceModel(filter_);
    connect(tabs_, &QTabBar::currentChanged, this, &THealthInfoForm::ApplyTabFilter);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &THealthInfoForm::FocusedRowChanged);
    // Last, because it hides the bottom panel or sizes the splitter, and both need the widgets in
    // place.
    RestoreState();
}

THealthInfoForm::~THealthInfoForm()
{
    // source_ is a member and is destroyed before the filter, which is a child object deleted
    // later by the QObject base. Detaching here keeps the filter from pointing at a destroyed
    // model.
    filter_->setSourceModel(nullptr);
}

void THealthInfoForm::Attach(std::unique_ptr<TNwHealtDataSource> source, bool showServer, bool problemsOnly)
{
    // The filter moves to the new model first; the assignment below then destroys the old source
    // when nothing displays it any more. After the move, source.get() would be null.
    filter_->setSourceModel(source.get());
    source_ = std::move(source);
    grid_->SetColumnVisible(RecNo, false);
    grid_->SetColumnVisible(Server, showServer);

    QFont small = grid_->font();
    small.setPointSize(7);
    grid_->setFont(small);
    const TColor base = QColorToColor(palette().color(QPalette::Window));
    QPalette look = grid_->palette();
    look.setColor(QPalette::AlternateBase, ColorToQColor(MixColors(base, 0xFFFFFF, 70)));
    grid_->setPalette(look);
    grid_->setAlternatingRowColors(true);

    source_->Refresh();
    grid_->header()->resizeSection(Description, 260);
    // currentChanged fires only if the index really changes. On a first call with problemsOnly
    // false the tab is already 0 and no signal comes, hence the direct ApplyTabFilter call.
    tabs_->setCurrentIndex(problemsOnly ? ProblemsTab : StatusTab);
    ApplyTabFilter();
}

void THealthInfoForm::Prepare(const QString& serverName, TNWPortalHealthMonitorPageData* pageData, bool problemsOnly)
{
    setWindowTitle(tr("Health Details - ") + serverName);
    Attach(std::make_unique<TNwHealtDataSource>(pageData), false, problemsOnly);
}

// The title lists the servers in the order given: FS1 and FS2 make "Health Details - FS1, FS2". An
// empty list leaves just the prefix.
void THealthInfoForm::Prepare(const QList<std::pair<QString, TNWPortalHealthMonitorPageData*>>& servers,
                              bool problemsOnly)
{
    QStringList names;
    for (const auto& server : servers)
        names << server.first;
    setWindowTitle(tr("Health Details - ") + names.join(QStringLiteral(", ")));
    Attach(std::make_unique<TNwHealtDataSource>(servers), true, problemsOnly);
}

void THealthInfoForm::ShowHealthDetails(const QString& serverName, TNWPortalHealthMonitorPageData* pageData,
                                        bool problemsOnly)
{
    Prepare(serverName, pageData, problemsOnly);
    exec();
}

void THealthInfoForm::ShowHealthDetails(const QList<std::pair<QString, TNWPortalHealthMonitorPageData*>>& servers,
                                        bool problemsOnly)
{
    Prepare(servers, problemsOnly);
    exec();
}

void THealthInfoForm::ApplyTabFilter()
{
    // The filter changes before the details are refreshed, so that they match the rows now shown.
    // The explicit refresh also covers a new source whose arrival did not move the current row.
    filter_->SetProblemsOnly(tabs_->currentIndex() == ProblemsTab);
    FocusedRowChanged();
}

QList<int> THealthInfoForm::VisibleRecords() const
{
    QList<int> records;
    // Walks the filtered rows and maps each back: if the filter hides records 0 and 2 of four, the
    // result is 1 and 3.
    for (int row = 0; row < filter_->rowCount(); ++row)
        records << filter_->mapToSource(filter_->index(row, 0)).row();
    return records;
}

bool THealthInfoForm::FocusServer(const QString& serverName)
{
    // Searches only rows that pass the filter, so a server whose records are all good is not found
    // on the "Problems" tab. Names are compared without regard to case.
    for (int row = 0; row < filter_->rowCount(); ++row) {
        // Takes the index in the Description column, since RecNo, the first column, is hidden by
        // Attach.
        const QModelIndex shown = filter_->index(row, Description);
        if (filter_->index(row, Server).data().toString().compare(serverName, Qt::CaseInsensitive) == 0) {
            grid_->setCurrentIndex(grid_->ViewIndexOf(shown));
            return true;
        }
    }
    return false;
}

void THealthInfoForm::FocusedRowChanged()
{
    // Two mappings are needed: from the grid's index to the filter's, then from the filter's to
    // the source row that GetRowInfo expects. Without a current row or a source, both detail
    // fields are emptied.
    const QModelIndex current = grid_->SourceIndexOf(grid_->currentIndex());
    const QModelIndex record = current.isValid() ? filter_->mapToSource(current) : QModelIndex();
    if (!record.isValid() || !source_) {
        header_->clear();
        memo_->clear();
        return;
    }
    header_->setText(QLatin1Char(' ') + source_->data(source_->index(record.row(), Description)).toString());
    memo_->setPlainText(source_->GetRowInfo(record.row()).trimmed());
}

// accept, reject and closing the window all end up here, so the state is saved on each of these
// ways out. Saving comes first, while the splitter is still laid out on screen.
void THealthInfoForm::done(int result)
{
    SaveState();
    QDialog::done(result);
}

void THealthInfoForm::RestoreState()
{
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, StateKey);
    if (!key)
        return;
    const int height = key->readInteger(QStringLiteral("BottomPanel.Height"), 0);
    const bool open = key->readInteger(QStringLiteral("BottomSplitter.Tag"), 1) != 0;
    const int position = key->readInteger(QStringLiteral("BottomSplitter.Position"), 0);
    // A missing Tag counts as open. Sizes are used only if both are positive: 300 and 120 are
    // applied, but 300 and 0 leave the default proportions, so the panel cannot come up collapsed.
    if (!open) {
        bottomPanel_->hide();
    } else if (height > 0 && position > 0) {
        splitter_->setSizes({position, height});
    }
}

void THealthInfoForm::SaveState() const
{
    try {
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, StateKey);
        const QList<int> sizes = splitter_->sizes();
        // isHidden reports only an explicit hide of the panel itself; isVisible would also be
        // false whenever the dialog is not on screen.
        key.writeInteger(QStringLiteral("BottomSplitter.Tag"), bottomPanel_->isHidden() ? 0 : 1);
        key.writeInteger(QStringLiteral("BottomSplitter.Position"), sizes.value(0));
        key.writeInteger(QStringLiteral("BottomPanel.Height"), sizes.value(1));
    } catch (const std::exception&) {
        // A window state that cannot be kept is no reason to fail closing.
    }
}
