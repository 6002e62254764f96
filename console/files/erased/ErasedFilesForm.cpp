/*
 * Wraps a list of a folder's erased entries in a header, a status line and a pop-up menu, and
 * turns clicks, keypad keys and folder changes into work on that list. LoadDirectory hands
 * connection and folder to the list, whose signals then refresh the status text and the enabled
 * state of the commands. Salvage and purge both go through SalvageOrPurgeFiles on the current
 * selection; the "All" commands select first and then take the same way. Removal notices are
 * folded into a single later LoadDirectory by a batch counter and two flags. PageStopped ends the
 * listening and frees the scan thread, after which the list reads nothing more.
 */
#include "console/files/erased/ErasedFilesForm.h"
#include "netware/filescore/FileNotificator.h"

#include "console/files/erased/ErasedListView.h"
#include "console/files/erased/SalvageOrPurge.h"
#include "shell/files/views/FileMaskDlg.h"
#include "console/widgets/DiskManForm.h"
#include "shell/OptionGlobals.h"
#include "platform/Registry.h"
#include "ui/ExportListView.h"
#include "ui/SendExportData.h"

#include <QAction>
#include <QBuffer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// SaveState and RestoreState share this key; if it changes, sorts and column layouts already
// stored are no longer found.
constexpr const char* kStateKey = "Software\\Tovik\\Kalmora\\7.0\\Disk Manager\\Erased View";
// Marks the status line while a list is being read; UpdateStatus drops it again once the view is
// idle.
constexpr const char* kActiveColor = "color: #0000FF;";

} // namespace

TErasedFilesForm::TErasedFilesForm(QWidget* parent, IDiskManForm* page, std::function<ConnRef()> connRef,
                                   std::function<QString()> serverName)
    : QWidget(parent), page_(page), connRef_(std::move(connRef)), serverName_(std::move(serverName)),
      view_(new TNWErasedListView(this)), dirLabel_(new QLabel(this)), info_(new QLabel(this)),
      progress_(new QProgressBar(this)), salvageButton_(new QToolButton(this)), purgeButton_(new QToolButton(this)),
      popup_(new QMenu(this))
{
    setObjectName(QStringLiteral("ErasedFilesForm"));
    // The object names matter for the actions: Action() looks them up by name and UpdateCommands
    // lists four of them as text.
    dirLabel_->setObjectName(QStringLiteral("dirLabel"));
    // Plain text keeps a folder name that holds something like "<b>" from being drawn as markup.
    dirLabel_->setTextFormat(Qt::PlainText);
    info_->setObjectName(QStringLiteral("ErasedFilesInfo"));
    info_->setTextFormat(Qt::PlainText);
    progress_->setObjectName(QStringLiteral("ErasedProgress"));
    progress_->setVisible(false);
    progress_->setMaximumHeight(14);

    // The action belongs to the form, not to the menu, and carries the object name by which
    // Action() finds it.
    const auto action = [this](const QString& name, const QString& text, std::function<void()> run) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    popup_->addAction(action(QStringLiteral("pm_Purge"), QStringLiteral("Purge"), [this] { spb_PurgeClick(); }));
    popup_->addAction(action(QStringLiteral("pm_Salvage"), QStringLiteral("Salvage"), [this] { spb_SalvageClick(); }));
    popup_->addSeparator();
    popup_->addAction(
        action(QStringLiteral("pm_SalvageAll"), QStringLiteral("Salvage All"), [this] { pm_SalvageAllClick(); }));
    popup_->addAction(action(QStringLiteral("pm_PurgeAll"), QStringLiteral("Purge All"), [this] { pm_PurgeAllClick(); }));
    popup_->addSeparator();
    popup_->addAction(action(QStringLiteral("pm_SendTo"), QStringLiteral("Send To..."), [this] { ExportList(true); }));
    popup_->addAction(action(QStringLiteral("pm_Export"), QStringLiteral("Export"), [this] { ExportList(false); }));

    salvageButton_->setObjectName(QStringLiteral("spb_Salvage"));
    salvageButton_->setText(QStringLiteral("Salvage"));
    purgeButton_->setObjectName(QStringLiteral("spb_Purge"));
    purgeButton_->setText(QStringLiteral("Purge"));
    connect(salvageButton_, &QToolButton::clicked, this, [this] { spb_SalvageClick(); });
    connect(purgeButton_, &QToolButton::clicked, this, [this] { spb_PurgeClick(); });
    const auto selectButton = [this](const QString& name, const QString& text, const QString& hint,
                                     std::function<void()> run) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, [run = std::move(run)] { run(); });
        return b;
    };

    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The filter sees the view's key presses before the view does, which lets eventFilter keep
    // some of them from keyboardSearch.
    view_->installEventFilter(this);
    // The position arrives in the viewport's coordinates, so it is the viewport, not the view with
    // its header, that maps it to the screen.
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(view_->viewport()->mapToGlobal(at)); });
    connect(view_, &TFileListView::itemChange, this, [this] {
        UpdateCommands();
        UpdateStatus();
    });
    // Raised for each batch during a scan. The interim UpdateList leaves the total at zero, so the
    // status line counts files up but shows 0 KB until the scan has ended.
    connect(view_, &TNWErasedListView::updateList, this, [this] {
        view_->UpdateList(true);
        UpdateStatus();
    });
    // By now the view has run its final UpdateList, so the total size is there to be shown.
    connect(view_, &TNWErasedListView::terminateScanning, this, [this] { UpdateStatus(); });

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("InfoHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 2, 4, 2);
    headerLayout->addWidget(dirLabel_, 1);
    headerLayout->addWidget(salvageButton_);
    headerLayout->addWidget(purgeButton_);
    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    statusLayout->addWidget(info_, 1);
    statusLayout->addWidget(progress_);
    statusLayout->addWidget(selectButton(QStringLiteral("sbt_SelectErasedFiles"), QStringLiteral("+"),
                                         QStringLiteral("Select file(s)"), [this] { SelectByMaskDialog(true); }));
    statusLayout->addWidget(selectButton(QStringLiteral("sbt_ClrSelectionErasedFiles"), QStringLiteral("-"),
                                         QStringLiteral("Unselect file(s)"), [this] { SelectByMaskDialog(false); }));
    statusLayout->addWidget(selectButton(QStringLiteral("sbt_InvSelectionErasedFiles"), QStringLiteral("*"),
                                         QStringLiteral("Invert selection"), [this] { view_->InvertSelection(); }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(view_, 1);
    layout->addWidget(status);
    // The list is still empty here, so a sort signal raised by restoring the header ends at once
    // in SortItems and cannot override the stored sort.
    RestoreState();
    // The page is still being built: it asks for its commands itself.
    page_ = nullptr;
    UpdateStatus();
    page_ = page;
}

// Asked anew for each run, so a changed page option counts from the next salvage on.
bool TErasedFilesForm::RestoreCreator() const
{
    return page_ ? page_->OptionGlobals().restoreCreatorOnSalvage : TOptionGlobals().restoreCreatorOnSalvage;
}

TErasedFilesForm::~TErasedFilesForm()
{
    // The notificator holds a plain pointer to this form, which must be gone before the form is.
    FileNotificator().RemoveListener(this);
    // The view is a child widget and is deleted only by the base class destructor, so its header
    // and sort can still be read here.
    SaveState();
}

void TErasedFilesForm::PageStopped()
{
    FileNotificator().RemoveListener(this);
    // Forgetting the folder makes a later LoadDirectory of the same path register again instead of
    // taking it as still listened to.
    listened_.clear();
    view_->FreeThread();
}

QAction* TErasedFilesForm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TErasedFilesForm::LoadDirectory(const QString& path)
{
    // Paths are compared without case: going from "SYS:Data" to "sys:data", or reloading the same
    // folder, keeps the registration. An empty path only ends the old one.
    if (listened_.compare(path, Qt::CaseInsensitive) != 0) {
        FileNotificator().RemoveListener(this);
        if (!path.isEmpty())
            FileNotificator().AddListener(path, this);
        listened_ = path;
    }
    path_ = path;
    // Before the layout has run the label may be very narrow, so at least 100 pixels are assumed;
    // the tooltip keeps the full path.
    dirLabel_->setText(fontMetrics().elidedText(path, Qt::ElideMiddle, std::max(100, dirLabel_->width())));
    dirLabel_->setToolTip(path);
    info_->setStyleSheet(QLatin1String(kActiveColor));
    info_->setText(QStringLiteral("Reading list..."));
    // Paints the message at once rather than at the next turn of the event loop.
    info_->repaint();
    // The connection goes in before the folder, because SetDirectory may start the scan straight
    // away with whatever connection the view then holds.
    view_->SetConnRef(connRef_ ? connRef_() : 0);
    view_->SetDirectory(path);
    // Entries can still be here when a scan was running: SetDirectory then only breaks it and
    // leaves the old rows until it has ended.
    if (view_->ItemCount() > 0)
        view_->SetFocusedIndex(0);
    UpdateStatus();
}

// Batches may nest. With two open, removals only set reloadPending_, and the second
// EndFileChanges, which brings the count back to 0, queues the one reload.
void TErasedFilesForm::BeginFileChanges()
{
    ++changeBatches_;
}

void TErasedFilesForm::EndFileChanges()
{
    // An end without a begin is ignored, so the count cannot go below zero and block later
    // reloads.
    if (changeBatches_ > 0)
        --changeBatches_;
    if (changeBatches_ == 0 && reloadPending_)
        QueueReload();
}

void TErasedFilesForm::QueueReload()
{
    // Out of the notificator's round: the reload may register anew.
    if (reloadQueued_)
        return;
    // Further requests before the timer fires are dropped, since the one queued reload will show
    // their changes too.
    reloadQueued_ = true;
    reloadPending_ = false;
    // Runs at the next turn of the event loop, and not at all if the form is destroyed first.
    // Visibility and path_ are read only then, so a tab hidden meanwhile is skipped and a newly
    // chosen folder is the one read.
    QTimer::singleShot(0, this, [this] {
        reloadQueued_ = false;
        if (isVisible())
            LoadDirectory(path_);
    });
}

void TErasedFilesForm::FileChanged(FileChangeKind change, const QString&, const TNWEntryInfo*, const QString&)
{
    if (change != FileChangeKind::Removed && change != FileChangeKind::DirectoryRemoved)
        return;
    // Hidden, the tab reads its folder when it shows again.
    if (!isVisible())
        return;
    if (changeBatches_ > 0)
        reloadPending_ = true;
    else
        QueueReload();
}

// With no entries and a scan still running the text is left alone, so "Reading list..." from
// LoadDirectory stays until the first entries come or the scan ends empty.
void TErasedFilesForm::UpdateStatus()
{
    info_->setStyleSheet(view_->IsScanning() ? QLatin1String(kActiveColor) : QString());
    const QLocale locale;
    // Rounded to whole kilobytes: 300 bytes show as 0, 1900 bytes as 2.
    const auto kb = [&](double bytes) { return locale.toString(bytes / 1024, 'f', 0); };
    if (view_->ItemCount() > 0) {
        QString text = QStringLiteral(" Total files: %1  (%2 KB)").arg(view_->ItemCount()).arg(kb(view_->TotalSize()));
        const int selected = int(view_->SelectedIndexes().size());
        // A single selected row is just the focused one in ordinary use, so the selected part
        // appears from two rows on.
        if (selected > 1)
            text += QStringLiteral("  ") +
                    QStringLiteral(" Selected: %1  (%2 KB)").arg(selected).arg(kb(double(view_->SelSize())));
        info_->setText(text);
    } else if (!view_->IsScanning()) {
        info_->setText(QStringLiteral(" No files found "));
    }
    UpdateCommands();
}

void TErasedFilesForm::UpdateCommands()
{
    const bool selected = !view_->SelectedIndexes().isEmpty();
    for (const char* name : {"pm_Purge", "pm_Salvage", "pm_SalvageAll", "pm_PurgeAll"})
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setEnabled(selected);
    // The buttons need only entries, not a selection: clicked without one, they offer to take the
    // whole list.
    salvageButton_->setEnabled(view_->ItemCount() > 0);
    purgeButton_->setEnabled(view_->ItemCount() > 0);
    // Null while the constructor runs, when the page cannot be called back yet.
    if (page_)
        page_->UpdateCommands();
}

void TErasedFilesForm::SelectAll()
{
    view_->SelectByMask(QStringLiteral("*.*"), true);
}

// Without a selection it asks first, then goes through pm_PurgeAllClick, which selects and calls
// back here; with rows now selected the first branch runs and the question is not repeated.
void TErasedFilesForm::spb_PurgeClick()
{
    if (view_->ItemCount() == 0)
        return;
    if (!view_->SelectedIndexes().isEmpty()) {
        // The true picks purge; spb_SalvageClick passes false to the same function.
        SalvageOrPurgeFiles(connRef_(), path_, *view_, true, RestoreCreator(), progress_, info_, Questions);
        UpdateStatus();
        return;
    }
    if (AskErasedConfirmation(Questions, QStringLiteral("Do you want to purge all erased files?")))
        pm_PurgeAllClick();
}

void TErasedFilesForm::pm_PurgeAllClick()
{
    SelectAll();
    spb_PurgeClick();
}

void TErasedFilesForm::spb_SalvageClick()
{
    if (view_->ItemCount() == 0)
        return;
    // The question comes before SelectAll, so a refusal leaves the list unselected as it was.
    if (view_->SelectedIndexes().isEmpty()) {
        if (!AskErasedConfirmation(Questions, QStringLiteral("Do you want to salvage all files?")))
            return;
        SelectAll();
    }
    SalvageOrPurgeFiles(connRef_(), path_, *view_, false, RestoreCreator(), progress_, info_, Questions);
}

void TErasedFilesForm::pm_SalvageAllClick()
{
    // With rows selected beforehand, spb_SalvageClick skips its question about all files.
    SelectAll();
    spb_SalvageClick();
}

void TErasedFilesForm::SelectByMaskDialog(bool select)
{
    TFileMaskDlg dlg(this);
    dlg.setWindowTitle(select ? QStringLiteral("Select files") : QStringLiteral("Unselect files"));
    if (dlg.exec() == QDialog::Accepted)
        view_->SelectByMask(dlg.Mask(), select);
}

bool TErasedFilesForm::eventFilter(QObject* watched, QEvent* event)
{
    // The keypad's "+", "-" and "*" select, unselect and invert instead of
    // reaching the incremental search.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The same characters typed on the main keys lack this modifier and go on to the view.
        if (key->modifiers() & Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Plus) {
                SelectByMaskDialog(true);
                return true;
            }
            if (key->key() == Qt::Key_Minus) {
                SelectByMaskDialog(false);
                return true;
            }
            if (key->key() == Qt::Key_Asterisk) {
                view_->InvertSelection();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TErasedFilesForm::FillCommandInputs(TCommandInputs& in) const
{
    in.erasedSelected = int(view_->SelectedIndexes().size());
    in.erasedCount = view_->ItemCount();
}

void TErasedFilesForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Raised after the base class has handled the event. FileChanged ignores notices while the tab
    // is hidden, so this signal is the cue to read the folder again.
    Q_EMIT shown();
}

void TErasedFilesForm::hideEvent(QHideEvent* event)
{
    // Only breaks the scan; the thread stays, so the list can be read again at the next show.
    view_->StopScan();
    QWidget::hideEvent(event);
}

// Goes further than the view's own StopScan: it frees the thread, and later calls of LoadDirectory
// leave the list empty.
void TErasedFilesForm::StopScan()
{
    view_->FreeThread();
}

namespace {

// Shared by ExportList and ExportText, so both produce the same header, path and footer.
void PrepareExport(TExportListView& exporter, QAbstractItemView* view, const QString& path, const QString& server)
{
    exporter.ListView = view;
    exporter.ExportFormat = efHTML;
    exporter.HTMLOptions.Header = QStringLiteral("Erased File List");
    exporter.HTMLOptions.CSSFile = QStringLiteral("html.css");
    exporter.ColumnCaptions = true;
    exporter.HTMLOptions.TableHeader = path;
    exporter.HTMLOptions.Footer = QStringLiteral("Exported from %1 at %2")
                          .arg(server, QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

} // namespace

void TErasedFilesForm::ExportList(bool send)
{
    TExportListView exporter(this);
    PrepareExport(exporter, view_, path_, serverName_ ? serverName_() : QString());
    if (send) {
        TSendExportData sender(this);
        // The sender only points at the exporter, which is declared in the outer scope and so
        // outlives it.
        sender.ExportModule = &exporter;
        sender.ZipAtachment = true;
        sender.ZipMinSizeKB = 100;
        sender.Send();
    } else {
        exporter.Execute();
    }
}

QString TErasedFilesForm::ExportText()
{
    TExportListView exporter(this);
    PrepareExport(exporter, view_, path_, serverName_ ? serverName_() : QString());
    return exporter.GetLines().join(u'\n');
}

void TErasedFilesForm::SaveState()
{
    // Runs from the destructor, where an escaping exception would end the program.
    try {
        platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser,
                                                                  QLatin1String(kStateKey));
        // Key and direction share one number: key 3 is stored as 259 when ascending and as 3 when
        // descending. This holds while keys stay within 0 to 15.
        key.writeString(QStringLiteral("ErasedView.Tag"),
                        QString::number(view_->SortKey() + (view_->SortAscending() ? 256 : 0)));
        key.writeBinary(QStringLiteral("Header"), view_->horizontalHeader()->saveState());
    } catch (const std::exception&) {
        // The sort is not kept; nothing else depends on it.
    }
}

void TErasedFilesForm::RestoreState()
{
    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, QLatin1String(kStateKey))) {
            // The columns first: their state holds a sort indicator of its
            // own, which the stored sort then replaces.
            view_->horizontalHeader()->restoreState(key->readBinary(QStringLiteral("Header"), {}));
            bool ok = false;
            // Undoes SaveState's packing: 259 gives key 259 & 15 = 3, ascending. Text that is no
            // number leaves ok false and the view's default sort in place.
            const int tag = key->readString(QStringLiteral("ErasedView.Tag")).toInt(&ok);
            if (ok)
                view_->SetSort(tag & 15, tag >= 256);
        }
    } catch (const std::exception&) {
    }
}
