/*
 * Runs a file search from one form: the criteria fields are packed into a search record, the list
 * view runs the search, and its signals come back to refresh the status line. A stack swaps the
 * criteria for a progress row while a search runs, and the advanced panel and the list share the
 * remaining space, one shown at a time. Commands on the found files take their paths from the
 * list's selection or focus and pass them to the copy, delete and attribute operations or to the
 * page. The form also works without a page, which is why page_ is tested before use.
 */
#include "console/files/search/SearchResultsForm.h"

#include "netware/filescore/SearchResultsFile.h"
#include "netware/filescore/SearchThreads.h"
#include "console/widgets/GetOwnerDlg.h"
#include "netware/filescore/CopyJob.h"
#include "netware/filescore/SetFileAttrCtrl.h"
#include "console/files/ops/DeleteWindows.h"
#include "console/files/ops/FileAttrProgressDlg.h"
#include "console/files/ops/FileCopyDlg.h"
#include "console/files/ops/FileOperations.h"
#include "console/files/ops/SetFileAttrDlg.h"
#include "console/files/search/NWFoundFileListView.h"
#include "shell/files/views/FileMaskDlg.h"
#include "console/widgets/DiskManForm.h"
#include "shell/ConsoleOptions.h"
#include "foundation/EAbort.h"
#include "netware/DirEntries.h"
#include "netware/FileMatch.h"
#include "netware/NDSObjects.h"
#include "netware/ServerPaths.h"
#include "platform/DelphiDateTime.h"
#include "platform/Paths.h"
#include "ui/ExportListView.h"
#include "ui/ProgressDlg.h"
#include "ui/SendExportData.h"
#include "ui/TovikComboBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace searchparams;

namespace {

// The blank first item is what lets the user take a test back after choosing one. The order of the
// items carries meaning: their positions are compared in the handlers and go into the stored
// parameters, so new entries belong at the end.
QComboBox* Choice(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItem(QString());
    box->addItems(items);
    return box;
}

// Choice lists carry an empty first item: index -1 is "nothing chosen".
int IndexOf(const QComboBox* box)
{
    return box->currentIndex() - 1;
}

// Takes the index without the blank item and keeps it inside the box. In a box of four entries,
// blank included, -1 selects entry 0, 2 selects entry 3, and a stray 9 from a stored file is cut
// to entry 3 as well.
void SetIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(std::clamp(index + 1, 0, box->count() - 1));
}

// Empty text, text that is no number and a value too large for an int all give 0, so "abc" and
// "3000000000" read the same as an empty field.
int Number(const QLineEdit* edit)
{
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Rounds to whole kilobytes and groups the digits by the user's locale: 1536 bytes show as 2, and
// 2048000 bytes as 2,000 in an English locale.
QString KBText(double bytes)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(bytes / 1024, 'f', 0);
}

} // namespace

// The callbacks are set before the widgets are built, and the list and status widgets must exist
// before Layout places them and UpdateStatus reads them. A shown dialog sits behind each of
// confirm, warn and the two file name callbacks, so the commands below work with plain answers and
// an empty name means cancelled.
TSearchResultsForm::TSearchResultsForm(IDiskManForm* page, IKLShell* shell, QWidget* parent)
    : QWidget(parent), shell_(shell), page_(page)
{
    setObjectName(QStringLiteral("SearchResultsForm"));
    setWindowTitle(QStringLiteral("Search Results"));
    InitSearchCtrl(ctrl_);
    confirm = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    warn = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Warning"), text); };
    saveFileName = [this](const QString& caption, const QString& filter, const QString& folder) {
        QFileDialog dlg(this, caption, folder, filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is cut out of the filter: "Search Results (*.sre)" gives "sre)" after its
        // last dot, then "sre". This holds for a filter with a single pattern at its end.
        dlg.setDefaultSuffix(filter.section(u'.', -1).remove(u')'));
        return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
    };
    openFileName = [this](const QString& caption, const QString& filter, const QString& folder) {
        return QFileDialog::getOpenFileName(this, caption, folder, filter);
    };
    // The paths are full ones, so the folder argument of DeleteFileList stays empty. Both branches
    // point options.Progress at a local object, which therefore has to live until the deletion has
    // returned.
    deleteFiles = [this](ConnRef ref, const QStringList& paths, bool withProgress) {
        TDeleteOptions options;
        options.Mask = QStringLiteral("*");
        options.FilesOnly = true;
        options.FileList = paths;
        if (!withProgress) {
            TDeleteProgress quiet(nullptr, this);
            options.Progress = &quiet;
            try {
                DeleteFileList(ref, QString(), options);
            } catch (const EAbort&) {
                // Abort in a question: what was erased stays erased.
            }
            return;
        }
        // The work uses ref and options by reference, so it must be finished before this callback
        // returns.
        RunWithProgress(
            QStringLiteral("Deleting files..."),
            [&](TProgressDlg& dlg) {
                TDeleteProgress shown(&dlg, this);
                options.Progress = &shown;
                DeleteFileList(ref, QString(), options);
            },
            this);
    };
    // BuildAdvanced and BuildList create their widgets as children of this form without placing
    // them; Layout does that last, when all four parts exist.
    BuildCriteria();
    BuildAdvanced();
    BuildList();
    Layout();
    UpdateStatus();
}

TSearchResultsForm::~TSearchResultsForm()
{
    // The list is a child widget and is destroyed only after this body, by the base class. Its
    // search thread is released here, while the members its signals lead to are still alive.
    if (files_)
        files_->FreeThread();
}

QComboBox* TSearchResultsForm::Mask() const
{
    return edMask_;
}
QComboBox* TSearchResultsForm::ExcludeMask() const
{
    return edXMask_;
}
QComboBox* TSearchResultsForm::Contents() const
{
    return edContents_;
}

QAction* TSearchResultsForm::Action(const QString& name) const
{
    // An unknown name gives null. The keys are the object names given in BuildCriteria and
    // BuildList, so renaming an action there means renaming it at each lookup too.
    return actions_.value(name);
}

// Builds the two pages of the stack: index 0 holds the criteria, index 1 the folder being searched
// and the Stop button. ShowResultsPage switches to 1 and Terminated back to 0, so the order in
// which the pages are added matters.
void TSearchResultsForm::BuildCriteria()
{
    criteriaPages_ = new QStackedWidget(this);
    criteriaPages_->setObjectName(QStringLiteral("CriteriaPages"));
    auto* criteria = new QWidget(criteriaPages_);
    edMask_ = new TTovikComboBox(criteria);
    edMask_->setObjectName(QStringLiteral("EdMask"));
    edMask_->setEditable(true);
    edMask_->SetHistoryLen(10);
    edXMask_ = new TTovikComboBox(criteria);
    edXMask_->setObjectName(QStringLiteral("EdXMask"));
    edXMask_->setEditable(true);
    subDirs_ = new QToolButton(criteria);
    subDirs_->setObjectName(QStringLiteral("spb_Sublocations"));
    subDirs_->setText(QStringLiteral("Subdirs"));
    subDirs_->setToolTip(QStringLiteral("Include subdirectories"));
    subDirs_->setCheckable(true);
    subDirs_->setChecked(true);
    startBtn_ = new QPushButton(QStringLiteral("Start"), criteria);
    startBtn_->setObjectName(QStringLiteral("StartBtn"));
    startBtn_->setDefault(true);
    advancedButton_ = new QToolButton(criteria);
    advancedButton_->setObjectName(QStringLiteral("spb_Advanced"));
    advancedButton_->setText(QStringLiteral("Advanced"));
    advancedButton_->setToolTip(QStringLiteral("Show advanced options"));
    advancedButton_->setCheckable(true);
    auto* restore = new QToolButton(criteria);
    restore->setObjectName(QStringLiteral("RestoreButton"));
    restore->setText(QStringLiteral("Restore"));
    restore->setToolTip(QStringLiteral("Restore or save search parameters or results"));
    restore->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(restore);
    QMenu* restoreMenu = menu->addMenu(QStringLiteral("Restore"));
    QMenu* saveMenu = menu->addMenu(QStringLiteral("Save"));
    // Files the action under its object name, as its counterpart in BuildList does. Both share the
    // one map, so a name may be used only once across the two menus.
    const auto add = [this](QMenu* m, const char* name, const QString& text, std::function<void()> run) {
        QAction* a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, run);
        actions_.insert(a->objectName(), a);
        return a;
    };
    add(restoreMenu, "pm_RestoreParams", QStringLiteral("Parameters"), [this] { pm_RestoreParamsClick(); });
    add(restoreMenu, "Results2", QStringLiteral("Results"), [this] { Results2Click(); });
    add(saveMenu, "pm_SaveParams", QStringLiteral("Parameters"), [this] { pm_SaveParamsClick(); });
    add(saveMenu, "mm_SaveResults", QStringLiteral("Results"), [this] { mm_SaveResultsClick(); });
    restore->setMenu(menu);
    // The button has two parts: its arrow opens the menu, while a click on the button itself goes
    // straight to restoring parameters.
    connect(restore, &QToolButton::clicked, this, [this] { pm_RestoreParamsClick(); });
    connect(startBtn_, &QPushButton::clicked, this, &TSearchResultsForm::StartBtnClick);
    connect(advancedButton_, &QToolButton::clicked, this, &TSearchResultsForm::spb_AdvancedClick);
    auto* grid = new QGridLayout(criteria);
    grid->addWidget(new QLabel(QStringLiteral("Mask:"), criteria), 0, 0);
    grid->addWidget(edMask_, 0, 1);
    grid->addWidget(subDirs_, 0, 2);
    grid->addWidget(startBtn_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Exclude:"), criteria), 1, 0);
    grid->addWidget(edXMask_, 1, 1);
    grid->addWidget(advancedButton_, 1, 2);
    grid->addWidget(restore, 1, 3);
    grid->setColumnStretch(1, 1);
    criteriaPages_->addWidget(criteria);

    auto* progress = new QWidget(criteriaPages_);
    pathLabel_ = new QLabel(progress);
    pathLabel_->setObjectName(QStringLiteral("PathLabel"));
    abortBtn_ = new QPushButton(QStringLiteral("Stop"), progress);
    abortBtn_->setObjectName(QStringLiteral("AbortBtn"));
    connect(abortBtn_, &QPushButton::clicked, this, &TSearchResultsForm::AbortBtnClick);
    auto* row = new QHBoxLayout(progress);
    row->addWidget(pathLabel_, 1);
    row->addWidget(abortBtn_);
    criteriaPages_->addWidget(progress);
    criteriaPages_->setCurrentIndex(0);
}

// Builds the advanced tests row by row. Fields that depend on a choice are all created here and
// afterwards only shown or hidden by the change handlers, so their contents survive while they are
// out of sight, except for the owner name, which IdRelChange clears.
void TSearchResultsForm::BuildAdvanced()
{
    advPanel_ = new QWidget(this);
    advPanel_->setObjectName(QStringLiteral("AdvPanel"));
    auto* grid = new QGridLayout(advPanel_);
    edContents_ = new TTovikComboBox(advPanel_);
    edContents_->setObjectName(QStringLiteral("EdContents"));
    edContents_->setEditable(true);
    edContents_->SetHistoryLen(10);
    caseInsensitive_ = new QCheckBox(QStringLiteral("A = a"), advPanel_);
    caseInsensitive_->setObjectName(QStringLiteral("CB_CaseInsensitive"));
    caseInsensitive_->setToolTip(QStringLiteral("Case insensitive"));
    caseInsensitive_->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Containing text:"), advPanel_), 0, 0);
    grid->addWidget(edContents_, 0, 1, 1, 3);
    grid->addWidget(caseInsensitive_, 0, 4);

    dateTypes_ = Choice(advPanel_, "FileDateTypes", {"modification", "creation", "archived", "accessed"});
    // The index in use is the position in this list, counted from 0 without the blank: "between"
    // is 3, "older" 4 and "newer" 5.
    dateRelation_ = Choice(advPanel_, "FileDateRelation", {"equal", "before", "after", "between", "older", "newer"});
    // Page 0 holds the one or two dates, page 1 the number and unit of a period.
    // FileDateRelationChange picks the page by these numbers.
    datePages_ = new QStackedWidget(advPanel_);
    auto* dates = new QWidget(datePages_);
    dateFrom_ = new QDateTimeEdit(QDateTime::currentDateTime(), dates);
    dateFrom_->setObjectName(QStringLiteral("DateFrom"));
    dateTo_ = new QDateTimeEdit(QDateTime::currentDateTime(), dates);
    dateTo_->setObjectName(QStringLiteral("DateTo"));
    dateAnd_ = new QLabel(QStringLiteral("and"), dates);
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(dateFrom_);
    dateRow->addWidget(dateAnd_);
    dateRow->addWidget(dateTo_);
    datePages_->addWidget(dates);
    auto* period = new QWidget(datePages_);
    nDays_ = new QLineEdit(period);
    nDays_->setObjectName(QStringLiteral("NDays"));
    periodType_ = Choice(period, "PeriodType", {"Days", "Weeks", "Months"});
    auto* periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->addWidget(nDays_);
    periodRow->addWidget(periodType_);
    datePages_->addWidget(period);
    grid->addWidget(new QLabel(QStringLiteral("Date:"), advPanel_), 1, 0);
    grid->addWidget(dateTypes_, 1, 1);
    grid->addWidget(dateRelation_, 1, 2);
    grid->addWidget(datePages_, 1, 3, 1, 2);

    // "between" has index 3 here, and SizeRelationChange tests for that number to show the second
    // size field.
    sizeRelation_ = Choice(advPanel_, "SizeRelation", {"equal", "less", "greater", "between"});
    sizeFrom_ = new QLineEdit(advPanel_);
    sizeFrom_->setObjectName(QStringLiteral("SizeFrom"));
    sizeLabel_ = new QLabel(QStringLiteral("and"), advPanel_);
    sizeLabel_->setObjectName(QStringLiteral("SizeLabel"));
    sizeTo_ = new QLineEdit(advPanel_);
    sizeTo_->setObjectName(QStringLiteral("SizeTo"));
    grid->addWidget(new QLabel(QStringLiteral("Size:"), advPanel_), 2, 0);
    grid->addWidget(sizeRelation_, 2, 1);
    grid->addWidget(sizeFrom_, 2, 2);
    grid->addWidget(sizeLabel_, 2, 3);
    grid->addWidget(sizeTo_, 2, 4);

    idKind_ = Choice(advPanel_, "IdKind", {"Creator", "Modifier", "Archiver"});
    idRel_ = Choice(advPanel_, "IdRel", {"equal", "not equal", "bad or unknown"});
    idName_ = new QLineEdit(advPanel_);
    idName_->setObjectName(QStringLiteral("IdName"));
    idNameButton_ = new QPushButton(QStringLiteral("..."), advPanel_);
    idNameButton_->setObjectName(QStringLiteral("IdNameButton"));
    connect(idNameButton_, &QPushButton::clicked, this, [this] {
        TGetOwnerDlg dlg(shell_, this);
        QString name;
        std::int64_t id = 0;
        // The dialog starts from the text in the field. An id of -1 leaves that text as it is but
        // is stored in ownerId_ all the same, which tells FillCriteria to look the name up on the
        // server when the search starts.
        dlg.Execute(Ref(), QStringLiteral("Select identifier"), name, id, idName_->text());
        ownerId_ = id;
        if (id != -1)
            idName_->setText(name);
    });
    grid->addWidget(new QLabel(QStringLiteral("Owner:"), advPanel_), 3, 0);
    grid->addWidget(idKind_, 3, 1);
    grid->addWidget(idRel_, 3, 2);
    grid->addWidget(idName_, 3, 3);
    grid->addWidget(idNameButton_, 3, 4);

    attrRel_ = Choice(advPanel_, "AttrRel", {"Any selected", "All selected"});
    attrHint_ = new QLabel(QStringLiteral("(Grayed = doesn't matter)"), advPanel_);
    grid->addWidget(new QLabel(QStringLiteral("Attributes:"), advPanel_), 4, 0);
    grid->addWidget(attrRel_, 4, 1);
    grid->addWidget(attrHint_, 4, 2, 1, 3);
    attrPanel_ = new QWidget(advPanel_);
    attrPanel_->setObjectName(QStringLiteral("AttrPanel"));
    auto* boxes = new QGridLayout(attrPanel_);
    // Boxes stand three to a row, so box 4 goes to row 1, column 1. They start out grey, which
    // means the attribute doesn't matter to the search.
    for (int i = 0; i < AttrBoxCount; ++i) {
        auto* box = new QCheckBox(QLatin1String(AttrBoxes[i].caption), attrPanel_);
        box->setObjectName(QLatin1String(AttrBoxes[i].name));
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        // The clicked signal comes from the user alone and not from setCheckState, so the handlers
        // can set other boxes without calling themselves again.
        connect(box, &QCheckBox::clicked, this, [this, i] { i == RO ? af_ROClick() : af_AClick(); });
        boxes->addWidget(box, i / 3, i % 3);
        attrBoxes_[i] = box;
    }
    // Rounds up to the number of rows the boxes take, which is also the first free row: 10 boxes
    // fill rows 0 to 3, and the three buttons go into row 4.
    const int r = (AttrBoxCount + 2) / 3;
    for (auto [name, text, state] : {std::tuple{"pm_ClearAll", "Clear All", Qt::Unchecked},
                                     std::tuple{"GrayAll1", "Gray All", Qt::PartiallyChecked},
                                     std::tuple{"pm_SetAll", "Set All", Qt::Checked}}) {
        auto* b = new QPushButton(QLatin1String(text), attrPanel_);
        b->setObjectName(QLatin1String(name));
        // A plain copy for the lambda below, since structured bindings can't be captured before
        // C++20.
        const Qt::CheckState s = state;
        connect(b, &QPushButton::clicked, this, [this, s] { SetAllBoxes(s); });
        boxes->addWidget(b, r, s == Qt::Unchecked ? 0 : s == Qt::PartiallyChecked ? 1 : 2);
    }
    grid->addWidget(attrPanel_, 5, 0, 1, 5);
    grid->setRowStretch(6, 1);

    // The activated signal fires for a choice made by the user, not for setCurrentIndex. Code that
    // sets a box, as ApplyParams does, therefore calls the matching handler itself.
    connect(dateTypes_, &QComboBox::activated, this, &TSearchResultsForm::FileDateTypesChange);
    connect(dateRelation_, &QComboBox::activated, this, &TSearchResultsForm::FileDateRelationChange);
    connect(sizeRelation_, &QComboBox::activated, this, &TSearchResultsForm::SizeRelationChange);
    connect(attrRel_, &QComboBox::activated, this, &TSearchResultsForm::AttrRelChange);
    connect(idKind_, &QComboBox::activated, this, &TSearchResultsForm::IdKindChange);
    connect(idRel_, &QComboBox::activated, this, &TSearchResultsForm::IdRelChange);
    // Brings the dependent fields in line with the blank choices, which hides them. Four calls
    // cover the six boxes, because the date type handler runs the date relation one and the owner
    // kind handler runs the owner relation one.
    FileDateTypesChange();
    SizeRelationChange();
    AttrRelChange();
    IdKindChange();
    advPanel_->hide();
}

// Builds the list, its popup menu and the status row. The menu's actions serve three places: the
// popup, the keyboard while the list has the focus, and the small selection buttons of the status
// row.
void TSearchResultsForm::BuildList()
{
    files_ = new TNWFoundFileListView(this);
    files_->setContextMenuPolicy(Qt::CustomContextMenu);
    files_->installEventFilter(this);
    connect(files_, &TNWFoundFileListView::updateList, this, &TSearchResultsForm::Progress);
    connect(files_, &TNWFoundFileListView::terminateScanning, this, &TSearchResultsForm::Terminated);
    connect(files_, &TFileListView::itemChange, this, [this] { UpdateStatus(); });
    connect(files_, &QAbstractItemView::doubleClicked, this, [this] { pm_GotoClick(); });
    connect(files_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click that leaves nothing selected opens no menu. With Ctrl held, the desktop menu is
        // asked for directly instead of this form's popup.
        if (files_->SelectedIndexes().isEmpty())
            return;
        UpdatePopup();
        if (QApplication::keyboardModifiers() & Qt::ControlModifier)
            pm_ExplorerClick();
        else
            popup_->popup(files_->viewport()->mapToGlobal(at));
    });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("FilePopup"));
    const auto add = [this](const char* name, const QString& text, std::function<void()> run,
                            const QKeySequence& key = {}, const QString& hint = {}) {
        QAction* a = popup_->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        // Adding the action to the list makes its shortcut work while the popup is closed. The
        // context limits it to the list and its children, so that Delete or Ctrl+C typed in a mask
        // field still edits the text there.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, run);
        actions_.insert(a->objectName(), a);
        files_->addAction(a);
        return a;
    };
    popup_->setDefaultAction(add("pm_Explorer", QStringLiteral("Explorer..."), [this] { pm_ExplorerClick(); }));
    add("pm_FileCopy", QStringLiteral("Copy"), [this] { pm_FileCopyClick(); }, QKeySequence(Qt::CTRL | Qt::Key_C));
    add("pm_FileMove", QStringLiteral("Move"), [this] { pm_FileMoveClick(); }, QKeySequence(Qt::CTRL | Qt::Key_M));
    add("pm_DelFile", QStringLiteral("Delete"), [this] { pm_DelFileClick(); }, QKeySequence(Qt::Key_Delete),
        QStringLiteral("Delete selected files"));
    add("Setproperties1", QStringLiteral("Set File Properties"), [this] { Setproperties1Click(); });
    add("pm_FileView", QStringLiteral("View"), [this] { pm_FileViewClick(); }, QKeySequence(Qt::Key_F3),
        QStringLiteral("View file as text or hex dump"));
    add("Edit1", QStringLiteral("Edit"), [this] { Edit1Click(); }, QKeySequence(Qt::Key_F4), QStringLiteral("Edit file"));
    add("pm_Goto", QStringLiteral("Go to"), [this] { pm_GotoClick(); });
    popup_->addSeparator();
    add("spb_Select", QStringLiteral("Select"), [this] {
        TFileMaskDlg dlg(this);
        dlg.setWindowTitle(QStringLiteral("Select files"));
        if (dlg.exec() == QDialog::Accepted)
            SelectClick(true, dlg.Mask());
    });
    add("spb_Unselect", QStringLiteral("Unselect"), [this] {
        TFileMaskDlg dlg(this);
        dlg.setWindowTitle(QStringLiteral("Unselect files"));
        if (dlg.exec() == QDialog::Accepted)
            SelectClick(false, dlg.Mask());
    });
    add("spb_InvertSelection", QStringLiteral("Invert selection"), [this] { InvertSelectionClick(); });
    add("pm_Clear", QStringLiteral("Clear"), [this] { pm_ClearClick(); });
    popup_->addSeparator();
    add("pm_SendTo", QStringLiteral("Send To..."), [this] { ExportResults(true); });
    add("pm_Export", QStringLiteral("Export"), [this] { ExportResults(false); });

    statusPanel_ = new QWidget(this);
    status_ = new QLabel(statusPanel_);
    status_->setObjectName(QStringLiteral("StatusText"));
    searchingFile_ = new QLabel(statusPanel_);
    searchingFile_->setObjectName(QStringLiteral("SearchingFile"));
    searchingProgress_ = new QProgressBar(statusPanel_);
    searchingProgress_->setObjectName(QStringLiteral("SearchingProgress"));
    searchingProgress_->setMaximumWidth(120);
    auto* row = new QHBoxLayout(statusPanel_);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(status_, 1);
    row->addWidget(searchingFile_);
    row->addWidget(searchingProgress_);
    // These buttons share the popup's actions, so the loop has to come after the add calls above.
    // The text is set after setDefaultAction because that call copies the action's own text onto
    // the button.
    for (const char* name : {"spb_Select", "spb_Unselect", "spb_InvertSelection"}) {
        auto* b = new QToolButton(statusPanel_);
        b->setDefaultAction(actions_.value(QLatin1String(name)));
        b->setText(QString::fromLatin1(name) == QLatin1String("spb_Select")     ? QStringLiteral("+")
                   : QString::fromLatin1(name) == QLatin1String("spb_Unselect") ? QStringLiteral("-")
                                                                                : QStringLiteral("*"));
        row->addWidget(b);
    }
    // Both stay hidden until UpdateStatus finds a current file to report.
    searchingFile_->hide();
    searchingProgress_->hide();
}

// The advanced panel and the list have the same stretch. As one of them is hidden whenever the
// other is shown, whichever is visible gets the whole free height.
void TSearchResultsForm::Layout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(criteriaPages_);
    layout->addWidget(advPanel_, 1);
    layout->addWidget(files_, 1);
    layout->addWidget(statusPanel_);
}

// Derives the button and the visibility of the three panes from advanced_ again each time the form
// is shown. A change to this rule belongs in spb_AdvancedClick as well.
void TSearchResultsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    advancedButton_->setChecked(advanced_);
    advPanel_->setVisible(advanced_);
    files_->setVisible(!advanced_);
    statusPanel_->setVisible(!advanced_);
}

// Sees the list's key presses before the list does; returning true swallows the key. Plus, minus
// and asterisk count only with the keypad modifier, so the same characters on the main keys still
// reach the list.
bool TSearchResultsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == files_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the list means "Go to", never a new search.
            pm_GotoClick();
            return true;
        }
        if (keypad && key->key() == Qt::Key_Plus) {
            actions_.value(QStringLiteral("spb_Select"))->trigger();
            return true;
        }
        if (keypad && key->key() == Qt::Key_Minus) {
            actions_.value(QStringLiteral("spb_Unselect"))->trigger();
            return true;
        }
        if (keypad && key->key() == Qt::Key_Asterisk) {
            InvertSelectionClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- advanced panel -------------------------------------------------------------------

void TSearchResultsForm::spb_AdvancedClick()
{
    // Flips the form's own flag and makes the button follow it, instead of reading the button.
    // That is why ApplyParams, FillCriteria and RestoreResults can call this as a plain toggle,
    // after checking advanced_ first.
    advanced_ = !advanced_;
    advancedButton_->setChecked(advanced_);
    advPanel_->setVisible(advanced_);
    files_->setVisible(!advanced_);
    statusPanel_->setVisible(!advanced_);
    if (advanced_)
        edContents_->setFocus();
    else
        edMask_->setFocus();
}

// Choosing a date type for the first time also picks "equal", so that a visible relation box is
// not left blank. The relation's handler runs last, because the date fields depend on both boxes.
void TSearchResultsForm::FileDateTypesChange()
{
    const bool kind = IndexOf(dateTypes_) >= 0;
    dateRelation_->setVisible(kind);
    if (kind && IndexOf(dateRelation_) < 0)
        SetIndex(dateRelation_, DateEqual);
    FileDateRelationChange();
}

void TSearchResultsForm::FileDateRelationChange()
{
    const int relation = IndexOf(dateRelation_);
    // The fields need both a type and a relation. With "modification" and "between" page 0 shows
    // two dates; with "newer" page 1 shows the period, and a blank unit becomes days.
    datePages_->setVisible(IndexOf(dateTypes_) >= 0 && relation >= 0);
    const bool period = relation == DateOlder || relation == DateNewer;
    datePages_->setCurrentIndex(period ? 1 : 0);
    if (period && IndexOf(periodType_) < 0)
        SetIndex(periodType_, Days);
    dateTo_->setVisible(relation == DateBetween);
    dateAnd_->setVisible(relation == DateBetween);
}

// No relation hides all the size fields, "between" shows both with the word "and", and the other
// relations show the first one alone.
void TSearchResultsForm::SizeRelationChange()
{
    const int relation = IndexOf(sizeRelation_);
    sizeFrom_->setVisible(relation >= 0);
    sizeTo_->setVisible(relation == 3);
    sizeLabel_->setVisible(relation == 3);
}

void TSearchResultsForm::AttrRelChange()
{
    const bool on = IndexOf(attrRel_) >= 0;
    attrPanel_->setVisible(on);
    attrHint_->setVisible(on);
}

// Works like the date type: a first choice of kind sets the relation to "equal", then the
// relation's handler settles the name field.
void TSearchResultsForm::IdKindChange()
{
    const bool kind = IndexOf(idKind_) >= 0;
    idRel_->setVisible(kind);
    if (kind && IndexOf(idRel_) < 0)
        SetIndex(idRel_, 0);
    IdRelChange();
}

void TSearchResultsForm::IdRelChange()
{
    // Relation 2, "bad or unknown", needs no name. The name and the stored id are dropped just
    // when the field goes from shown to hidden. isVisibleTo asks for the field's state within the
    // panel, as isVisible would be false whenever the panel itself is closed.
    const bool show = IndexOf(idKind_) >= 0 && IndexOf(idRel_) != 2;
    if (!show && idName_->isVisibleTo(advPanel_)) {
        idName_->clear();
        ownerId_ = 0;
    }
    idName_->setVisible(show);
    idNameButton_->setVisible(show);
}

// RI and DI take over whatever state RO has, grey and unticked included. They are locked while RO
// is ticked and can be set separately again in the other two states.
void TSearchResultsForm::af_ROClick()
{
    const bool ro = attrBoxes_[RO]->checkState() == Qt::Checked;
    attrBoxes_[RI]->setCheckState(attrBoxes_[RO]->checkState());
    attrBoxes_[DI]->setCheckState(attrBoxes_[RO]->checkState());
    attrBoxes_[RI]->setEnabled(!ro);
    attrBoxes_[DI]->setEnabled(!ro);
}

// DC and IC exclude each other: ticking DC unticks IC and locks it until DC is no longer ticked.
// This runs for a click on any box except RO, which does no harm as it depends on DC alone.
void TSearchResultsForm::af_AClick()
{
    if (attrBoxes_[DC]->checkState() == Qt::Checked)
        attrBoxes_[IC]->setCheckState(Qt::Unchecked);
    attrBoxes_[IC]->setEnabled(attrBoxes_[DC]->isEnabled() && attrBoxes_[DC]->checkState() != Qt::Checked);
}

void TSearchResultsForm::SetAllBoxes(Qt::CheckState state)
{
    for (QCheckBox* b : attrBoxes_)
        b->setCheckState(state);
}

TAttrStates TSearchResultsForm::AttrStates() const
{
    TAttrStates states{};
    for (int i = 0; i < AttrBoxCount; ++i)
        states[i] = attrBoxes_[i]->checkState();
    return states;
}

void TSearchResultsForm::SetAttrStates(const TAttrStates& states)
{
    for (int i = 0; i < AttrBoxCount; ++i)
        attrBoxes_[i]->setCheckState(states[i]);
}

// Reads the fields into a record, with -1 for a choice left blank. It is not const because it also
// writes to the form: the attribute states that went through BuildAttrMasks are put back into the
// boxes, and the two click rules then set the locks to match.
TSearchParams TSearchResultsForm::Params()
{
    TSearchParams p;
    p.EdMask = edMask_->currentText();
    p.EdXMask = edXMask_->currentText();
    p.Advanced = advanced_;
    p.EdContents = edContents_->currentText();
    p.FileDateTypes = IndexOf(dateTypes_);
    p.FileDateRelation = IndexOf(dateRelation_);
    p.DateFrom = platform::toDelphiDateTime(dateFrom_->dateTime());
    p.DateTo = platform::toDelphiDateTime(dateTo_->dateTime());
    p.NDays = Number(nDays_);
    p.PeriodType = IndexOf(periodType_);
    p.SizeRelation = IndexOf(sizeRelation_);
    p.SizeFrom = Number(sizeFrom_);
    p.SizeTo = Number(sizeTo_);
    p.IdKind = IndexOf(idKind_);
    p.IdRel = IndexOf(idRel_);
    p.IdName = idName_->text();
    p.AttrRel = IndexOf(attrRel_);
    TAttrStates states = AttrStates();
    BuildAttrMasks(states, p.SetAttr, p.MaskAttr);
    SetAttrStates(states);
    af_ROClick();
    af_AClick();
    return p;
}

// Puts a stored record back into the fields. Without its Advanced flag only the two masks are
// taken, and the advanced fields and the panel's state stay as they were.
void TSearchResultsForm::ApplyParams(const TSearchParams& p)
{
    edMask_->setCurrentText(p.EdMask);
    edXMask_->setCurrentText(p.EdXMask);
    if (!p.Advanced)
        return;
    // The toggle is called only when the panel is closed; a second call would close it again.
    if (!advanced_)
        spb_AdvancedClick();
    edContents_->setCurrentText(p.EdContents);
    // Each index is followed by its handler, since setting it from code triggers none. The kind
    // goes before the relation in the date and owner pairs, because the kind's handler may fill in
    // a default relation that the stored one then replaces.
    SetIndex(dateTypes_, p.FileDateTypes);
    FileDateTypesChange();
    SetIndex(dateRelation_, p.FileDateRelation);
    FileDateRelationChange();
    SetIndex(sizeRelation_, p.SizeRelation);
    SizeRelationChange();
    SetIndex(idKind_, p.IdKind);
    IdKindChange();
    SetIndex(idRel_, p.IdRel);
    IdRelChange();
    SetIndex(attrRel_, p.AttrRel);
    AttrRelChange();
    dateFrom_->setDateTime(platform::fromDelphiDateTime(p.DateFrom));
    dateTo_->setDateTime(platform::fromDelphiDateTime(p.DateTo));
    nDays_->setText(QString::number(p.NDays));
    SetIndex(periodType_, p.PeriodType);
    sizeFrom_->setText(QString::number(p.SizeFrom));
    sizeTo_->setText(QString::number(p.SizeTo));
    // The name comes after IdRelChange, which clears the field when it hides it.
    idName_->setText(p.IdName);
    // With no attribute relation the boxes keep their present states. Otherwise they are rebuilt
    // from the two masks, and RI and DI are locked if RO comes out ticked.
    if (p.AttrRel >= 0) {
        TAttrStates states{};
        ApplyAttrMasks(states, p.SetAttr, p.MaskAttr);
        SetAttrStates(states);
        const bool ro = states[RO] == Qt::Checked;
        attrBoxes_[RI]->setEnabled(!ro);
        attrBoxes_[DI]->setEnabled(!ro);
    }
}

// --- running ---------------------------------------------------------------------------

void TSearchResultsForm::FillCriteria(TSearchCtrl& ctrl, const QDateTime& now)
{
    // The record is reset first, so nothing of the last search remains in it, and then filled from
    // the fields. Without a page the path stays as the reset left it.
    InitSearchCtrl(ctrl);
    if (page_)
        page_->GetTreePath(ctrl.Path);
    // Text stays Unicode here; the client library converts names to the
    // server's code page on the wire.
    ctrl.Masks = SplitFileMasks(edMask_->currentText(), false);
    ctrl.ExcludeMasks = SplitFileMasks(edXMask_->currentText(), true);
    ctrl.SubDirs = subDirs_->isChecked() ? 1 : 0;
    ctrl.AttrValue = ctrl.AttrMask = 0;
    ctrl.AttrRelation = 255;
    // The owner test starts switched off and is turned on further down only when the chosen kind
    // comes with an id or with relation 2.
    ctrl.OwnerKind = searchctrl::NoOwnerTest;
    ctrl.OwnerRelation = 0;
    ctrl.OwnerName.clear();
    edMask_->AddToHistory();
    const ConnRef ref = Ref();
    if (advanced_) {
        // Closes the panel, so the list is in view for the results; the hidden fields keep their
        // values and can still be read. It also clears advanced_, so the next Start uses the
        // advanced tests only if the panel has been opened again.
        spb_AdvancedClick();
        edContents_->AddToHistory();
        const TSearchParams p = Params();
        FillAdvancedCriteria(p, AttrStates(), caseInsensitive_->isChecked(), now, ctrl);
        // An id of -1 stands for a name still to be looked up. The lookup answers 0xFFFFFFFF for
        // failure, which becomes 0 here, meaning no owner id.
        if (ownerId_ == -1) {
            const std::uint32_t id = GetObjectIDByRef(ref, idName_->text());
            ownerId_ = id == 0xFFFFFFFF ? 0 : id;
        }
        // With kind 1 and no id, relation 0 leaves the test off, because there is nobody to
        // compare with, while relation 2 turns it on with an empty name.
        if (p.IdKind >= 0 && (ownerId_ != 0 || p.IdRel == 2)) {
            ctrl.OwnerKind = std::uint8_t(p.IdKind);
            // A blank relation is -1 and would turn into 255 in the unsigned byte, so it is raised
            // to 0, "equal".
            ctrl.OwnerRelation = std::uint8_t(std::max(p.IdRel, 0));
            if (ownerId_ != 0)
                ctrl.OwnerName = GetObjectFullNameByRef(ref, std::uint32_t(ownerId_));
        }
    } else {
        // A basic search tests no contents, date or size, whatever the closed panel still holds.
        ctrl.Text.clear();
        ctrl.DateKind = searchctrl::NoDateTest;
        ctrl.SizeRelation = searchctrl::NoSizeTest;
    }
    // Both flags become 1 for a connected server older than 5.0. Without a connection the version
    // is not asked for and they stay 0.
    ctrl.SpareFlag1 = ctrl.LegacyServer = ref && !IsServerVersionAtLeast(ref, 5, 0) ? 1 : 0;
    ctrl.SpareFlag2 = 0;
}

// Prepares the form for a new set of results: progress row in front, counters at zero, and the
// list given the current connection. It needs ctrl_.Path, so StartBtnClick fills the criteria
// first, and it runs before the search so that no early count is wiped.
void TSearchResultsForm::ShowResultsPage()
{
    criteriaPages_->setCurrentIndex(1);
    pathLabel_->setText(ctrl_.Path);
    searched_ = 0;
    currentFile_.clear();
    percent_ = 0;
    files_->SetConnRef(Ref());
}

void TSearchResultsForm::StartBtnClick()
{
    // While the list has the focus, Enter belongs to the entry there, so a start triggered at that
    // moment is ignored.
    if (files_->hasFocus())
        return;
    FillCriteria(ctrl_, QDateTime::currentDateTime());
    ShowResultsPage();
    files_->StartSearch(ctrl_);
    UpdateStatus();
}

// Only asks the search to stop. The criteria page returns when the list reports the end of the run
// and Terminated is called.
void TSearchResultsForm::AbortBtnClick()
{
    files_->StopSearch();
}

// Copies the thread's figures into the form, from where UpdateStatus shows them. If there is no
// thread the last figures stay, and the count of found files is still brought up to date.
void TSearchResultsForm::Progress()
{
    if (TFileSearchThread* t = files_->Thread()) {
        pathLabel_->setText(t->CurrentDir());
        searched_ = t->ScannedCount();
        currentFile_ = t->CurrentFile();
        percent_ = t->Percent();
    }
    UpdateStatus();
}

void TSearchResultsForm::Terminated()
{
    // Takes the final count, as entries scanned after the last progress signal would otherwise be
    // missing from it.
    if (TFileSearchThread* t = files_->Thread())
        searched_ = t->ScannedCount();
    UpdateStatus();
    criteriaPages_->setCurrentIndex(0);
}

// Rewrites the whole status row from the list's state, so it can be called at any time after
// BuildList. While searching it shows the found and searched counts in blue; otherwise the totals
// in the form's own text colour.
void TSearchResultsForm::UpdateStatus()
{
    QPalette pal = status_->palette();
    if (files_->IsSearching()) {
        pal.setColor(QPalette::WindowText, Qt::blue);
        status_->setText(QStringLiteral(" Searching...  Found: %1  Searched: %2").arg(files_->ItemCount()).arg(searched_));
    } else {
        // An idle list has no current file. Emptying the name here is what hides the file label
        // and the progress bar at the end of this method.
        currentFile_.clear();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        if (files_->ItemCount() == 0) {
            status_->setText(QStringLiteral(" No files found "));
        } else {
            QString text = QStringLiteral(" Total files: %1  (%2 KB)").arg(files_->ItemCount()).arg(KBText(files_->TotalSize()));
            const int selected = int(files_->SelectedIndexes().size());
            // A single selected file is not worth its own total, so this part appears from two
            // files on.
            if (selected > 1)
                text += QStringLiteral("   Selected: %1  (%2 KB)").arg(selected).arg(KBText(double(files_->SelSize())));
            status_->setText(text);
        }
    }
    status_->setPalette(pal);
    const bool contents = !currentFile_.isEmpty();
    searchingFile_->setVisible(contents);
    searchingProgress_->setVisible(contents);
    if (contents) {
        searchingFile_->setText(currentFile_);
        searchingProgress_->setValue(percent_);
    }
}

// --- commands on found files ------------------------------------------------------------

QString TSearchResultsForm::FocusedDir() const
{
    // The focus can be -1 or point past the end once entries have been removed, and GetFile and
    // its relatives raise an exception for such an index. An empty string stands for no focused
    // entry, here and in SelectedName.
    const int focused = files_->FocusedIndex();
    return focused >= 0 && focused < files_->ItemCount() ? files_->GetFileDir(focused) : QString();
}

QString TSearchResultsForm::SelectedName() const
{
    const int focused = files_->FocusedIndex();
    return focused >= 0 && focused < files_->ItemCount() ? files_->GetFile(focused).Name : QString();
}

QStringList TSearchResultsForm::SelectedPaths() const
{
    QStringList paths;
    for (int i : files_->SelectedIndexes())
        paths << files_->FullPath(i);
    return paths;
}

void TSearchResultsForm::pm_GotoClick()
{
    // Folder and name both of the focused entry: the first selected one
    // may lie in another folder.
    if (files_->FocusedIndex() < 0)
        return;
    const QString dir = FocusedDir();
    const QString name = SelectedName();
    TNWEntryInfo info{};
    // The results are a snapshot, and the file may have gone since it was found. It is therefore
    // looked up on the server before the page is sent there, and a missing one gives a warning
    // instead.
    if (FindEntryInfoByRef(Ref(), dir, name, info)) {
        if (page_)
            page_->GoToFile(dir, name);
    } else {
        warn(QStringLiteral("File %1 does not exist").arg(name));
    }
}

void TSearchResultsForm::pm_FileViewClick()
{
    if (files_->FocusedIndex() < 0 || !page_)
        return;
    // The viewer takes a UNC path, so the server's name is put in front of folder and name. Like
    // Edit1Click, this acts on the focused entry and not on the selection.
    page_->ViewFile(BuildUNCPath(Ref(), JoinServerPath(FocusedDir(), SelectedName())));
}

void TSearchResultsForm::Edit1Click()
{
    if (files_->FocusedIndex() < 0 || !page_)
        return;
    page_->EditFile(BuildUNCPath(Ref(), JoinServerPath(FocusedDir(), SelectedName())));
}

void TSearchResultsForm::pm_DelFileClick()
{
    const QList<int> selected = files_->SelectedIndexes();
    if (selected.isEmpty())
        return;
    const QString question = selected.size() == 1
                                 ? QStringLiteral("Do you want to erase file: \r%1?").arg(files_->GetFile(selected.first()).Name)
                                 : QStringLiteral("You have selected %1 files\rDo you want to delete them all?").arg(selected.size());
    if (!confirm(question))
        return;
    // The paths are collected before anything is erased: the list follows deletions, so row
    // numbers would shift during the work while paths stay valid.
    const QStringList paths = SelectedPaths();
    try {
        // One file is erased quietly, two or more with the progress dialog. After an error the
        // page is refreshed all the same, because some of the files may already be gone.
        deleteFiles(Ref(), paths, paths.size() >= 2);
    } catch (const std::exception& e) {
        warn(QString::fromUtf8(e.what()));
    }
    if (page_)
        page_->RefreshSelection();
    UpdateStatus();
}

// Shared by Copy and Move, which differ only in the flag passed to the dialog. The job runs only
// once the dialog has been accepted; the dialog gets the job itself, so the choices made there can
// go into it.
void TSearchResultsForm::CopyOrMove(bool move)
{
    QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return;
    paths.sort(Qt::CaseInsensitive);
    // Full paths from the server's root: the job's source is the server alone.
    TCopyJob job;
    InitCopyJob(Ref(), job);
    const QString server = GetConnServerName(Ref());
    job.Source = server + u'/';
    job.FileList = paths;
    TFileCopyDlg dlg(this);
    if (dlg.ExecuteFiles(move, job, true, server))
        RunCopyJob(job, false, this);
    UpdateStatus();
}

void TSearchResultsForm::pm_FileCopyClick()
{
    CopyOrMove(false);
}

void TSearchResultsForm::pm_FileMoveClick()
{
    CopyOrMove(true);
}

// The folder stays empty in both calls because the list holds full paths, which may come from many
// folders. The second Reset empties the control record whether or not the dialog was accepted.
void TSearchResultsForm::Setproperties1Click()
{
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return;
    TSetFileAttrCtrl ctrl;
    ctrl.Reset();
    ctrl.FileList = paths;
    TSetFileAttrDlg dlg(shell_, this);
    if (dlg.Execute(Ref(), QString(), ctrl))
        ExecuteSetFileAttr(ctrl, Ref(), QString(), this);
    ctrl.Reset();
}

void TSearchResultsForm::pm_ClearClick()
{
    files_->Clear();
    UpdateStatus();
}

void TSearchResultsForm::SelectClick(bool select, const QString& mask)
{
    files_->SelectByMask(mask, select);
    UpdateStatus();
}

void TSearchResultsForm::InvertSelectionClick()
{
    files_->InvertSelection();
    UpdateStatus();
}

// True when all selected files lie in one folder. Comparing the folder index is enough, with no
// need to build the paths: indexes 4, 4, 4 give true, 4 and 7 give false, and an empty selection
// gives false.
bool TSearchResultsForm::ExplorerEnabled() const
{
    const QList<int> selected = files_->SelectedIndexes();
    if (selected.isEmpty())
        return false;
    const int dir = files_->GetFile(selected.first()).DirIndex;
    for (int i : selected)
        if (files_->GetFile(i).DirIndex != dir)
            return false;
    return true;
}

// Must run before each popup, as the states are not kept up to date in between. The names have to
// match those in BuildList, because a missing one would give a null action to call setEnabled on.
void TSearchResultsForm::UpdatePopup()
{
    const bool any = !files_->SelectedIndexes().isEmpty();
    actions_.value(QStringLiteral("pm_Explorer"))->setEnabled(ExplorerEnabled());
    for (const char* name : {"pm_FileCopy", "pm_FileMove", "pm_DelFile", "Setproperties1", "pm_FileView", "Edit1", "pm_Goto"})
        actions_.value(QLatin1String(name))->setEnabled(any);
}

void TSearchResultsForm::pm_ExplorerClick()
{
    const QList<int> selected = files_->SelectedIndexes();
    if (selected.isEmpty())
        return;
    // Files from several folders can't share one desktop menu, so the form's own popup opens at
    // the cursor instead, with this command greyed out.
    if (!ExplorerEnabled()) {
        UpdatePopup();
        popup_->popup(QCursor::pos());
        return;
    }
    // The first file's folder holds for the whole selection, as ExplorerEnabled has just
    // confirmed.
    const QString dir = files_->GetFileDir(selected.first());
    QStringList names;
    for (int i : selected)
        names << files_->GetFile(i).Name;
    if (desktopMenu)
        desktopMenu(dir, names);
}

// --- stored criteria and results ---------------------------------------------------

QString TSearchResultsForm::ParamsFolder()
{
    return QDir(platform::paths::dataFolder()).filePath(QStringLiteral("params"));
}

bool TSearchResultsForm::SaveParams(const QString& fileName)
{
    QString error;
    if (!SaveSearchParams(fileName, Params(), &error)) {
        warn(error);
        return false;
    }
    return true;
}

bool TSearchResultsForm::RestoreParams(const QString& fileName)
{
    // Starts from the form's present values with Advanced off. Whatever the load leaves alone thus
    // keeps its value, and ApplyParams restores the masks alone unless the load turns Advanced on.
    // After a failed load the stored values are not applied.
    TSearchParams p = Params();
    p.Advanced = false;
    QString error;
    if (!LoadSearchParams(fileName, p, &error)) {
        warn(error);
        return false;
    }
    ApplyParams(p);
    return true;
}

void TSearchResultsForm::pm_SaveParamsClick()
{
    // The default folder is worked out on first use and then kept. It is created here, before the
    // dialog is to open in it.
    if (paramsFolder_.isEmpty())
        paramsFolder_ = ParamsFolder();
    QDir().mkpath(paramsFolder_);
    const QString name = saveFileName(QStringLiteral("Save search parameters"),
                                      QStringLiteral("Search File Parameters (*.spa)"), paramsFolder_);
    // The ending is added only when missing, in either case of letters: "old.SPA" stays, "old"
    // becomes "old.spa" and "old.txt" becomes "old.txt.spa".
    if (!name.isEmpty())
        SaveParams(name.endsWith(QStringLiteral(".spa"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".spa"));
}

void TSearchResultsForm::pm_RestoreParamsClick()
{
    if (paramsFolder_.isEmpty())
        paramsFolder_ = ParamsFolder();
    const QString name = openFileName(QStringLiteral("Retrieve stored search parameters"),
                                      QStringLiteral("File Search Parameters (*.spa)"), paramsFolder_);
    if (!name.isEmpty())
        RestoreParams(name);
}

bool TSearchResultsForm::SaveResults(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The page's options decide whether the lines hold UNC paths; without a page the default
    // options apply.
    const QStringList lines = SearchResultLines(Ref(), files_->Cache(), (page_ ? page_->Options().Values() : TOptionValues()).saveResultsAsUnc);
    QString error;
    const bool ok = WriteSearchResults(fileName, lines, &error);
    // The normal cursor is back before a warning can open, so the message box doesn't show the
    // wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok)
        warn(error);
    return ok;
}

void TSearchResultsForm::mm_SaveResultsClick()
{
    const QString name = saveFileName(QStringLiteral("Save search results"), QStringLiteral("Search Results (*.sre)"), QString());
    if (!name.isEmpty())
        SaveResults(name.endsWith(QStringLiteral(".sre"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".sre"));
}

// Closes the advanced panel so that the list is visible, then empties the list and resets the
// counters before the stored entries are loaded.
void TSearchResultsForm::RestoreResults(const QString& fileName)
{
    if (advanced_)
        spb_AdvancedClick();
    pm_ClearClick();
    ShowResultsPage();
    files_->LoadResults(fileName);
    UpdateStatus();
}

void TSearchResultsForm::Results2Click()
{
    const QString name = openFileName(QStringLiteral("Open search results"), QStringLiteral("Search Results (*.sre)"), QString());
    if (!name.isEmpty())
        RestoreResults(name);
}

// --- called by the page --------------------------------------------------------------

void TSearchResultsForm::StopAndClear()
{
    // The order matters: stopping is only a request, and a batch that arrived after an early Clear
    // would fill the list again. The wait makes sure that the run has ended before the list is
    // emptied.
    files_->StopSearch();
    files_->WaitForSearch();
    files_->Clear();
    UpdateStatus();
}

void TSearchResultsForm::FreeSearchThread()
{
    files_->FreeThread();
}

// Sends the list or writes it to a file; both ways use the same exporter, so they produce the same
// HTML. An exception from either becomes a warning instead of leaving the menu action.
void TSearchResultsForm::ExportResults(bool send)
{
    TExportListView exporter(this);
    exporter.ExportFormat = efHTML;
    exporter.HTMLOptions.Header = QStringLiteral("Search Result");
    exporter.HTMLOptions.CSSFile = QStringLiteral("html.css");
    exporter.HTMLOptions.TableHeader = ctrl_.Path;
    // The server is the one the list was given for its results, which need not be the page's
    // present connection. Passing both values in one arg call keeps a "%2" inside the server's
    // name from being replaced.
    exporter.HTMLOptions.Footer = QStringLiteral("Exported from %1 at %2")
                                      .arg(GetConnServerName(files_->GetConnRef()),
                                           QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    exporter.ListView = files_;
    try {
        if (send) {
            TSendExportData sender(this);
            sender.ExportModule = &exporter;
            sender.Send();
        } else {
            exporter.Execute();
        }
    } catch (const std::exception& e) {
        warn(QString::fromUtf8(e.what()));
    }
}
