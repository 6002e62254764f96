/*
 * Shows the saved reports as a tree, by template and then day or by day and then template, and
 * tells the owner when one is double-clicked. The data comes from the folder layout: numbered
 * template folders, year folders inside them, and files named by day of year. Refresh walks this
 * layout and merges the result into the tree by KeyRole, so that nodes still valid stay. By
 * template, a day's reports are read when it is first expanded; by date, they are read at once.
 * Selection, refresh and deletion lead to ShowInfo and UpdateDelete.
 */
#include "reporter/main/ReportsFrame.h"

#include "reporter/ReporterState.h"
#include "reporter/main/ReportsWatcher.h"
#include "reporter/model/PgvFolders.h"
#include "reporter/model/PgvReport.h"
#include "ui/BusyCursor.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// KeyRole is what MergeChildren matches by. FileRole holds the folder on a template node and the
// file on a report node; day nodes have none.
enum { KindRole = Qt::UserRole + 1, KeyRole, NumberRole, FileRole };
// A kind of -1, outside this list, marks the placeholder child of a day not read yet.
enum { kTemplateNode = 0, kDayNode = 1, kReportNode = 2 };

const QString kPlaceholder = QStringLiteral("-");

// A folder or file name as a non-zero integer; 0 otherwise.
qint32 NameNumber(const QString& name)
{
    // toInt also fails on a number too large for the type, so such a name counts as 0 like any
    // other text. Leading zeros pass: "036" gives 36.
    bool ok = false;
    const qint32 value = name.toInt(&ok);
    return ok ? value : 0;
}

// Subfolder names that read as non-zero integers, sorted as text.
QStringList NumericFolders(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (NameNumber(name) != 0)
            names << name;
    names.sort();
    names.removeDuplicates();
    return names;
}

QStringList ReportFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pgr")}, QDir::Files | QDir::Hidden | QDir::System);
}

// "36_1.pgr" -> day 36, k 1; the day is 0 when it does not read.
void SplitReportName(const QString& file, qint32& day, qint32& k)
{
    const QString base = QFileInfo(file).completeBaseName();
    const qsizetype bar = base.indexOf(u'_');
    day = NameNumber(bar < 0 ? base : base.left(bar));
    k = bar < 0 ? 0 : NameNumber(base.mid(bar + 1));
}

// For example "2024:36". The year stays text, because it is also the name of the folder to read.
QString DayKey(const QString& year, qint32 day) { return year + u':' + QString::number(day); }

void SplitDayKey(const QString& key, QString& year, qint32& day)
{
    year = key.section(u':', 0, 0);
    day = NameNumber(key.section(u':', 1, 1));
}

// The year:day keys of a template folder's reports, sorted as text.
QStringList DayKeys(const QString& templateFolder)
{
    QStringList keys;
    for (const QString& year : NumericFolders(templateFolder))
        for (const QString& file : ReportFiles(QDir(templateFolder).filePath(year))) {
            qint32 day = 0, k = 0;
            SplitReportName(file, day, k);
            // Several files can share a day, hence the removal of duplicates below; a name without
            // a readable day goes under day 0.
            keys << DayKey(year, day);
        }
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

QString DayText(const QString& year, qint32 day)
{
    // Day 1 is 1 January, so day 36 of 2024 adds 35 days and gives "5, February 2024".
    const QDate date = QDate(NameNumber(year), 1, 1).addDays(day - 1);
    return QLocale::c().toString(date, QStringLiteral("d, MMMM yyyy"));
}

QStandardItem* NewNode(int kind, const QString& key, const QString& text, qint32 number)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(kind, KindRole);
    item->setData(key, KeyRole);
    item->setData(number, NumberRole);
    return item;
}

QStandardItem* NewDayNode(const QString& key, bool lazy)
{
    QString year;
    qint32 day = 0;
    SplitDayKey(key, year, day);
    // 512 is larger than any day of the year, so year and day do not run into each other: 2024 and
    // 36 give 1036324.
    QStandardItem* node = NewNode(kDayNode, key, DayText(year, day), NameNumber(year) * 512 + day);
    // The view offers to expand a node that has children; the placeholder provides one before any
    // report is read.
    if (lazy)
        node->appendRow(NewNode(-1, QString(), kPlaceholder, 0));
    return node;
}

// Makes the parent's children the keys in order: nodes of keys no longer
// there go, new keys get a node from make at their place; existing nodes
// stay (with their children and expansion).
template <typename Make>
QList<QStandardItem*> MergeChildren(QStandardItem* parent, const QStringList& keys, Make make)
{
    QList<QStandardItem*> nodes;
    // Rows before i are already final. With children a, b, c and keys b, d: b moves to the front,
    // d is inserted after it, and a and c, now from row 2 on, are cut off at the end. Repeated
    // keys would give repeated nodes, so callers pass lists without duplicates.
    for (int i = 0; i < keys.size(); ++i) {
        int found = -1;
        for (int j = i; j < parent->rowCount(); ++j)
            if (parent->child(j)->data(KeyRole).toString() == keys[i]) {
                found = j;
                break;
            }
        if (found < 0) {
            parent->insertRow(i, make(keys[i]));
        } else if (found != i) {
            parent->insertRow(i, parent->takeRow(found));
        }
        nodes << parent->child(i);
    }
    if (parent->rowCount() > keys.size())
        parent->removeRows(int(keys.size()), parent->rowCount() - int(keys.size()));
    return nodes;
}

// False once FillReports has run, even when it found no reports, so a day already read is not
// taken for an unread one.
bool HasPlaceholder(const QStandardItem* day)
{
    return day->rowCount() == 1 && day->child(0)->data(KindRole).toInt() == -1;
}

// The report nodes of one day of a template, replacing the children.
void FillReports(QStandardItem* day, const QString& templateFolder, TDamagedFileNotices& damaged)
{
    QString year;
    qint32 dayNumber = 0;
    SplitDayKey(day->data(KeyRole).toString(), year, dayNumber);
    // Drops the placeholder too, which marks the day as read.
    day->removeRows(0, day->rowCount());
    const QString yearFolder = QDir(templateFolder).filePath(year);
    QStringList files = ReportFiles(yearFolder);
    files.sort();
    for (const QString& file : files) {
        qint32 fileDay = 0, k = 0;
        SplitReportName(file, fileDay, k);
        if (fileDay != dayNumber)
            continue;
        const QString path = QDir(yearFolder).filePath(file);
        QString text;
        TPgvReport header;
        try {
            header.LoadFromFile(path, true);
            QStringList names = header.ServerNames();
            for (QString& name : names)
                name = name.trimmed();
            text = names.join(QStringLiteral(", "));
        } catch (const std::exception& e) {
            // Listed by its file name, so it can still be deleted.
            text = file;
            damaged.Note(path, QString::fromUtf8(e.what()));
        }
        // "36_1.pgr" gets 1 * 512 + 36 = 548.
        QStandardItem* node = NewNode(kReportNode, file, text, k * 512 + dayNumber);
        node->setData(path, FileRole);
        day->appendRow(node);
    }
}

// The template node's name and id from its header (kept when it does not read).
void UpdateTemplateNode(QStandardItem* node, const QString& templateFolder)
{
    TPgvReportTemplate header;
    if (ReadTemplateHeader(QDir(templateFolder).filePath(QStringLiteral("template.dtp")), header)) {
        node->setText(header.Name());
        node->setData(header.Id(), NumberRole);
    }
    // Set even when the header does not read, since ExpandDay takes the template folder from here.
    node->setData(templateFolder, FileRole);
}

} // namespace

TPgvReportsFrame::TPgvReportsFrame(QWidget* parent)
    : QWidget(parent), damaged_(std::make_unique<TDamagedFileNotices>()), tree_(new QTreeView(this)),
      model_(new QStandardItemModel(this)),
      acnDeleteReport_(new QAction(QStringLiteral("Delete"), this)), baseDate_(new QLabel(this)),
      servers_(new QLabel(this)), created_(new QLabel(this)),
      watcher_(new TReportsWatcher(reporter::ReportsFolder(), this))
{
    setObjectName(QStringLiteral("TPgvReportsFrame"));
    ask = QuestionBox(this);
    showError = ErrorBox(this);
    tree_->setObjectName(QStringLiteral("ReportTree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree_->addAction(acnDeleteReport_);
    acnDeleteReport_->setObjectName(QStringLiteral("acnDeleteReport"));
    acnDeleteReport_->setToolTip(QStringLiteral("Delete Report"));
    acnDeleteReport_->setShortcut(QKeySequence(QKeySequence::Delete));
    acnDeleteReport_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    acnDeleteReport_->setEnabled(false);

    auto* info = new QFormLayout;
    info->addRow(QStringLiteral("Report Base Date:"), baseDate_);
    info->addRow(QStringLiteral("Servers:"), servers_);
    info->addRow(QStringLiteral("Created On:"), created_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_, 1);
    layout->addLayout(info);

    connect(acnDeleteReport_, &QAction::triggered, this, &TPgvReportsFrame::DeleteSelectedReport);
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) { ExpandDay(model_->itemFromIndex(index)); });
    // The selection model is the one made by setModel, so this comes after it.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        ShowInfo();
        UpdateDelete();
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        if (!SelectedReportFileName().isEmpty())
            Q_EMIT reportChosen();
    });
    connect(watcher_, &TReportsWatcher::changed, this, &TPgvReportsFrame::Refresh);
    Refresh();
}

// For a template the id from its header (the folder's number until that reads), for a day year *
// 512 + day, for a report k * 512 + day; 0 for an invalid index.
qint32 TPgvReportsFrame::NodeNumber(const QModelIndex& index) { return index.data(NumberRole).toInt(); }

void TPgvReportsFrame::SetArrangement(Arrangement arrangement)
{
    if (arrangement == arrangement_)
        return;
    arrangement_ = arrangement;
    // Top-level nodes are templates in one arrangement and days in the other, so no node can be
    // kept.
    model_->clear();
    Refresh();
}

void TPgvReportsFrame::Refresh()
{
    BusyCursor busy;
    watcher_->Rearm();
    if (arrangement_ == ByTemplate)
        RefreshByTemplate();
    else
        RefreshByDate();
    // Needed here as well, because clearing the model resets the selection without a
    // currentChanged signal.
    ShowInfo();
    UpdateDelete();
    Q_EMIT refreshed();
    // Told from the event loop, as the first read runs in the constructor.
    QMetaObject::invokeMethod(this, &TPgvReportsFrame::TellDamaged, Qt::QueuedConnection);
}

void TPgvReportsFrame::RefreshByTemplate()
{
    const QDir base(watcher_->Folder());
    const QList<QStandardItem*> templates = MergeChildren(model_->invisibleRootItem(), NumericFolders(base.path()),
                                                          [](const QString& key) { return NewNode(kTemplateNode, key, key, NameNumber(key)); });
    for (QStandardItem* node : templates) {
        const QString folder = base.filePath(node->data(KeyRole).toString());
        UpdateTemplateNode(node, folder);
        const QList<QStandardItem*> days = MergeChildren(node, DayKeys(folder), [](const QString& key) { return NewDayNode(key, true); });
        // Days already opened are read again, as their files may have changed; the others wait for
        // ExpandDay.
        for (QStandardItem* day : days)
            if (!HasPlaceholder(day))
                FillReports(day, folder, *damaged_);
    }
}

void TPgvReportsFrame::RefreshByDate()
{
    const QDir base(watcher_->Folder());
    const QStringList templateNames = NumericFolders(base.path());
    QStringList allDays;
    QMap<QString, QStringList> templatesOfDay;
    // Collects the days of the templates before touching the tree. If templates 3 and 7 both have
    // a report for 2024:36, that day becomes one node with children 3 and 7.
    for (const QString& name : templateNames)
        for (const QString& key : DayKeys(base.filePath(name))) {
            allDays << key;
            templatesOfDay[key] << name;
        }
    allDays.sort();
    allDays.removeDuplicates();
    const QList<QStandardItem*> days = MergeChildren(model_->invisibleRootItem(), allDays, [](const QString& key) { return NewDayNode(key, false); });
    for (QStandardItem* day : days) {
        const QString dayKey = day->data(KeyRole).toString();
        const QList<QStandardItem*> templates = MergeChildren(day, templatesOfDay.value(dayKey), [](const QString& key) {
            return NewNode(kTemplateNode, key, key, NameNumber(key));
        });
        for (QStandardItem* node : templates) {
            const QString folder = base.filePath(node->data(KeyRole).toString());
            UpdateTemplateNode(node, folder);
            // The template node stands for the day here: its reports are that day's.
            auto* holder = NewDayNode(dayKey, false);
            // FillReports takes year and day from the key of the node it fills, and a template
            // node's key is its folder name; a temporary day node carries the right key instead.
            FillReports(holder, folder, *damaged_);
            node->removeRows(0, node->rowCount());
            // takeRow hands over ownership of the row, so deleting the holder below leaves the
            // moved nodes alive.
            while (holder->rowCount() > 0)
                node->appendRow(holder->takeRow(0));
            delete holder;
        }
    }
}

void TPgvReportsFrame::ExpandDay(QStandardItem* day)
{
    // Goes on only for an unread day under a template. A day at the top level has no parent() and
    // was filled by RefreshByDate.
    if (!day || day->data(KindRole).toInt() != kDayNode || !HasPlaceholder(day) || !day->parent())
        return;
    FillReports(day, day->parent()->data(FileRole).toString(), *damaged_);
    QMetaObject::invokeMethod(this, &TPgvReportsFrame::TellDamaged, Qt::QueuedConnection);
}

void TPgvReportsFrame::TellDamaged()
{
    const QStringList damaged = damaged_->TakeNew();
    if (!damaged.isEmpty() && showError)
        showError(QStringLiteral("These reports cannot be read:\n%1").arg(damaged.join(QLatin1Char('\n'))));
}

QString TPgvReportsFrame::ReportFile(const QModelIndex& index) const
{
    // The kind is tested because a template node has FileRole too; without the test its folder
    // would pass as a report, and DeleteSelectedReport would try to remove it.
    if (!index.isValid() || index.data(KindRole).toInt() != kReportNode)
        return {};
    return index.data(FileRole).toString();
}

QString TPgvReportsFrame::SelectedReportFileName() const { return ReportFile(tree_->currentIndex()); }

void TPgvReportsFrame::ShowInfo()
{
    // Cleared first, so a node that is no report, or a file that does not read, shows blanks
    // rather than the previous report's data.
    baseDate_->clear();
    servers_->clear();
    created_->clear();
    const QString file = SelectedReportFileName();
    if (file.isEmpty())
        return;
    TPgvReport header;
    try {
        header.LoadFromFile(file, true);
    } catch (const std::exception&) {
        return;
    }
    const QLocale locale;
    baseDate_->setText(locale.toString(header.ReportDate().date(), QLocale::ShortFormat));
    servers_->setText(header.ServerNames().join(QStringLiteral(", ")));
    created_->setText(locale.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
}

void TPgvReportsFrame::UpdateDelete() { acnDeleteReport_->setEnabled(!SelectedReportFileName().isEmpty()); }

void TPgvReportsFrame::DeleteSelectedReport()
{
    const QString file = SelectedReportFileName();
    if (file.isEmpty())
        return;
    if (ask(QStringLiteral("Do you want to delete selected report?"), QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // On failure the system's error text goes into the message and the node stays.
    if (::remove(QFile::encodeName(file).constData()) != 0) {
        showError(QStringLiteral("Can't delete report file %1. %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Only the report's own row goes here; a day left without reports stays in the tree until the
    // next Refresh.
    model_->removeRow(tree_->currentIndex().row(), tree_->currentIndex().parent());
    ShowInfo();
    UpdateDelete();
}
