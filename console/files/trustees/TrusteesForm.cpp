/*
 * Drives the tab that shows and changes trustees, and the dialog that adds them. FollowPage takes
 * the page's current item to SetDirectory or SetFile, which store the path, and RefreshRights
 * starts the list's scan with the options of the checked toolbar buttons. Nothing is scanned while
 * the tab is hidden: hideEvent empties the list and showEvent fills it again. Adding runs from
 * PrepareAddDialog through the dialog to AddTrusteeFor, once per selected object, while removal
 * and undo are carried out by the list. UpdateButtons then brings the buttons in line with the
 * list.
 */
#include "console/files/trustees/TrusteesForm.h"

#include "console/files/diskman/DiskManPage.h"
#include "console/files/trustees/RightsButtons.h"
#include "console/files/trustees/TrusteeList.h"
#include "console/files/trustees/TrusteeListExport.h"
#include "shell/directory/NDSObjectwin.h"
#include "shell/KLShell.h"
#include "shell/parts/ImagesModule.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "ui/ComponentState.h"
#include "ui/SendExportData.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The dialog and the tab keep their state below this key, in a section each. With another key,
// settings saved so far would no longer be found.
const QString RegistryKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");

// The shell's pictures of directory objects; none without a shell or pictures.
const ImageList* ObjectImagesOf(const IKLShell* shell)
{
    const TImagesModule* images = shell ? shell->Images() : nullptr;
    return images ? &images->ObjectImages : nullptr;
}

// The console's object pictures for the rows; its own drawings of a folder
// and a file give way to the style's, as the disk views show them. A site's
// picture strip is kept as it is.
std::unique_ptr<ImageList> RowImages(const ImageList* shared, const QStyle* style)
{
    // Without shared pictures there are none for the rows either, and the export falls back to
    // pictures of the style.
    if (!shared)
        return nullptr;
    auto images = std::make_unique<ImageList>(QStringLiteral("TrusteeRowImages"), shared->pictureSize());
    // The copy keeps the order and number of the pictures, because the rows refer to them by
    // index. Pictures 14 and 15 are replaced in place for that reason, not left out or appended.
    for (int i = 0; i < shared->count(); ++i) {
        if (!shared->pictureMode() && (i == 14 || i == 15))
            images->add(style->standardIcon(i == 14 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon).pixmap(shared->pictureSize()));
        else
            images->add(shared->pixmap(i));
    }
    return images;
}

QColor Lightened(const QColor& c, double amount)
{
    // Moves each part of the colour towards 255 by the given share: 0 leaves it alone, 1 gives
    // white. A value of 200 with 0.15 becomes 208. An amount outside 0 to 1 could leave the range
    // of a colour.
    return QColor(int(c.red() + (255 - c.red()) * amount), int(c.green() + (255 - c.green()) * amount),
                  int(c.blue() + (255 - c.blue()) * amount));
}

} // namespace

// --- add-trustee dialog -------------------------------------------------------------

QStringList TAddRightDlg::ClassFilter()
{
    // The classes offered until "Show all NDS objects" is checked; the check box replaces this
    // list with an empty one.
    return {QStringLiteral("User"),         QStringLiteral("Group"),
            QStringLiteral("Alias"),        QStringLiteral("Country"),
            QStringLiteral("Organization"), QStringLiteral("Organizational Unit"),
            QStringLiteral("NCP Server"),   QStringLiteral("Server")};
}

TAddRightDlg::TAddRightDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), DSObjects(new TNDSObjectwin(shell, this)),
      CB_ShowAllNDSObjects(new QCheckBox(QStringLiteral("Show all NDS objects"), this)), cbPath(new QComboBox(this)),
      Rights(new TNWRightsButtons(this)), Btn_AddTrustee(new QPushButton(QStringLiteral("All..."), this)),
      Btn_DelTrustee(new QPushButton(QStringLiteral("None..."), this)), state_(new TxOvcComponentState(this))
{
    setWindowTitle(QStringLiteral("Add trustee right"));
    setMinimumSize(350, 340);
    DSObjects->setObjectName(QStringLiteral("DSObjects"));
    CB_ShowAllNDSObjects->setObjectName(QStringLiteral("CB_ShowAllNDSObjects"));
    cbPath->setObjectName(QStringLiteral("cbPath"));
    Rights->setObjectName(QStringLiteral("Rights"));
    // Several objects can be granted the same rights in one go, and containers count as objects
    // here because they can be trustees too.
    DSObjects->SetMultiSelect(true);
    DSObjects->SetSelectContainers(true);
    DSObjects->SetMultiContainer(false);
    DSObjects->SetClassFilter(ClassFilter());
    DSObjects->SetExcludeObjects({QStringLiteral("[Supervisor]")});
    DSObjects->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
    DSObjects->SetShowStatusLine(true);
    // Read (0x0001) and File Scan (0x0040) are set to begin with, by the bits in keyPressEvent.
    Rights->SetRights(0x0041);
    setProperty("helpContext", HelpContext);
    CB_ShowAllNDSObjects->setProperty("helpContext", ShowAllHelpContext);
    Rights->setProperty("helpContext", RightsHelpContext);
    Btn_AddTrustee->setToolTip(QStringLiteral("All..."));
    Btn_DelTrustee->setToolTip(QStringLiteral("None..."));

    auto* top = new QWidget(this);
    top->setAutoFillBackground(true);
    QPalette light = top->palette();
    // The panel and the rights buttons share one palette, so the buttons do not stand out from the
    // lighter background.
    light.setColor(QPalette::Window, Lightened(palette().color(QPalette::Button), 0.15));
    top->setPalette(light);
    Rights->setPalette(light);
    auto* topLayout = new QVBoxLayout(top);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("To directory:"), top));
    pathRow->addWidget(cbPath, 1);
    auto* rightsRow = new QHBoxLayout;
    rightsRow->addWidget(new QLabel(QStringLiteral("Grant rights: "), top));
    rightsRow->addWidget(Rights);
    rightsRow->addWidget(Btn_AddTrustee);
    rightsRow->addWidget(Btn_DelTrustee);
    rightsRow->addStretch();
    topLayout->addLayout(pathRow);
    topLayout->addLayout(rightsRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(new QLabel(QStringLiteral("For objects:"), this));
    layout->addWidget(DSObjects, 1);
    layout->addWidget(CB_ShowAllNDSObjects);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Despite their names these two buttons add or remove no trustee; they set the rights shown in
    // the dialog. 0x00FB is the sum of the seven bits that have a key in keyPressEvent, so
    // "All..." leaves Supervisor out and it must be chosen on its own button.
    connect(Btn_AddTrustee, &QPushButton::clicked, this, [this] { Rights->SetRights(0x00FB); });
    connect(Btn_DelTrustee, &QPushButton::clicked, this, [this] { Rights->SetRights(0); });
    connect(CB_ShowAllNDSObjects, &QCheckBox::toggled, this, [this](bool all) {
        // The tree is built anew for the other filter: the container shown
        // is taken first and shown again, its objects read with the filter.
        const QString context = DSObjects->CurrentContext();
        DSObjects->SetShowAllObjects(all);
        DSObjects->SetClassFilter(all ? QStringList() : ClassFilter());
        DSObjects->BrowseContext(context, QString());
    });

    // Storage, section and property list are set before the component is made active, as it needs
    // them to find its values. The check box is already connected here, so a restored check mark
    // changes the filter as a click would.
    state_->SetStorage(platform::RegRoot::CurrentUser, RegistryKey);
    state_->SetSection(QStringLiteral("Dialogs\\TrusteesDlg"));
    state_->SetStoresPlacement(true);
    state_->SetStoredProperties({QStringLiteral("CB_ShowAllNDSObjects.Checked")});
    state_->SetActive(true);
}

TAddRightDlg::~TAddRightDlg()
{
    // The child widgets are deleted by the base class later, so DSObjects is still whole here and
    // its scans end before it goes.
    DSObjects->StopScans();
}

void TAddRightDlg::showEvent(QShowEvent* event)
{
    // The display mode is looked at on showing and not in the constructor, because
    // PrepareAddDialog sets the connection after the dialog has been made.
    QDialog::showEvent(event);
    // A bindery server has no directory classes to widen the list to.
    CB_ShowAllNDSObjects->setVisible(DSObjects->DisplayMode() != TDSDisplayMode::dsdmBindery);
    DSObjects->setFocus();
}

void TAddRightDlg::keyPressEvent(QKeyEvent* event)
{
    // Alt and a letter flips a right; Supervisor has no key.
    if (event->modifiers() == Qt::AltModifier) {
        static const QList<std::pair<int, std::uint16_t>> keys{{Qt::Key_R, 0x0001}, {Qt::Key_W, 0x0002},
                                                               {Qt::Key_C, 0x0008}, {Qt::Key_E, 0x0010},
                                                               {Qt::Key_M, 0x0080}, {Qt::Key_F, 0x0040},
                                                               {Qt::Key_A, 0x0020}};
        for (const auto& [key, bit] : keys)
            if (event->key() == key) {
                // The bit is flipped and the others stay: Alt+F turns 0x0041 into 0x0001, and a
                // second press brings it back.
                Rights->SetRights(Rights->Rights() ^ bit);
                event->accept();
                return;
            }
    }
    QDialog::keyPressEvent(event);
}

// --- the tab ------------------------------------------------------------------------

TTrusteesForm::TTrusteesForm(TDiskManForm& page, QWidget* parent)
    : QWidget(parent), Buttons(new QToolBar(this)), lbStatus(new QLabel(this)),
      btnBreak(new QPushButton(QStringLiteral("Stop"), this)), RHeader(new QHeaderView(Qt::Horizontal, this)),
      TrusteeList(new TNWTrusteeList(this)), RightsMenu(new QMenu(this)), TrusteeState(new TxOvcComponentState(this)),
      ExportTrustees(new TExportTrusteeList(this)), page_(page)
{
    // The object names are not decoration: the stored properties at the end of the constructor,
    // such as "RHeader.Tag", address the widgets by them. Renaming one loses its saved value.
    setObjectName(QStringLiteral("TrusteesForm"));
    Buttons->setObjectName(QStringLiteral("Buttons"));
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    RHeader->setObjectName(QStringLiteral("RHeader"));
    TrusteeList->setObjectName(QStringLiteral("TrusteeList"));
    Btn_AddTrustee = Buttons->addAction(QStringLiteral("Add"));
    Btn_AddTrustee->setToolTip(QStringLiteral("Add Trustee Right"));
    Btn_DelTrustee = Buttons->addAction(QStringLiteral("Remove"));
    Btn_DelTrustee->setToolTip(QStringLiteral("Remove Right"));
    btn_Undo = Buttons->addAction(QStringLiteral("Undo"));
    btn_Undo->setToolTip(QStringLiteral("Undo changes"));
    Buttons->addSeparator();
    sbt_InheritedUp = Buttons->addAction(QStringLiteral("Inherited"));
    sbt_InheritedUp->setToolTip(QStringLiteral("Show Inherited Rights"));
    sbt_InheritedDown = Buttons->addAction(QStringLiteral("Descendant"));
    sbt_InheritedDown->setToolTip(QStringLiteral("Show Descendant Rights"));
    sbt_IncludeFiles = Buttons->addAction(QStringLiteral("Files"));
    sbt_IncludeFiles->setToolTip(QStringLiteral("Scan Files for Trustees."));
    Buttons->addSeparator();
    sbt_Outlined = Buttons->addAction(QStringLiteral("Outlined"));
    sbt_Outlined->setToolTip(QStringLiteral("Show Outlined"));
    for (QAction* a : {sbt_InheritedUp, sbt_InheritedDown, sbt_IncludeFiles, sbt_Outlined})
        a->setCheckable(true);
    // Set before the toggled handler is connected, so the list gets its matching mode by the
    // explicit call further down.
    sbt_Outlined->setChecked(true);
    sbt_InheritedUp->setObjectName(QStringLiteral("sbt_InheritedUp"));
    sbt_InheritedDown->setObjectName(QStringLiteral("sbt_InheritedDown"));
    sbt_IncludeFiles->setObjectName(QStringLiteral("sbt_IncludeFiles"));
    sbt_Outlined->setObjectName(QStringLiteral("sbt_Outlined"));
    btnBreak->setToolTip(QStringLiteral("Stop Scanning"));
    btnBreak->hide();

    // The list is a QListView and has no header of its own. This one stands above it and needs a
    // model merely for its two captions; the widths are passed on by hand.
    auto* headerModel = new QStandardItemModel(0, 2, this);
    headerModel->setHorizontalHeaderLabels({QStringLiteral("Object"), QStringLiteral("Rights/Inheritance Mask")});
    RHeader->setModel(headerModel);
    RHeader->setMinimumSectionSize(100);
    RHeader->setStretchLastSection(true);
    // One line of captions: the header has no rows to size itself by.
    RHeader->setFixedHeight(RHeader->fontMetrics().height() + 10);
    // Tag repeats the width of the name column as a property, which is what the state component
    // can save. 250 is also the width the list starts with.
    RHeader->setProperty("Tag", 250);
    RHeader->resizeSection(0, 250);

    TrusteeList->SetDisplayMode(ttdIndent);
    TrusteeList->SetUpdateTime(250);
    // The form owns these pictures and the list just points to them, so they must outlive that
    // use; the destructor takes them back from the list.
    rowImages_ = RowImages(ObjectImagesOf(page.Shell().get()), style());
    TrusteeList->SetImages(rowImages_.get());
    // A QPointer on the exporter's side, so it turns null by itself if the list is deleted first.
    ExportTrustees->TrusteeList = TrusteeList;
    ExportTrustees->OptionsKey = ExportOptionsKey(page.Shell().get());
    ExportTrustees->ExportFormat = efHTML;
    ExportTrustees->HTMLOptions.Header = QStringLiteral("Trustee Rights");
    ExportTrustees->HTMLOptions.CSSFile = QStringLiteral("html.css");
    ExportTrustees->HTMLColumnCaptions = true;
    TrusteeList->setContextMenuPolicy(Qt::CustomContextMenu);
    QAction* menuAdd = RightsMenu->addAction(QStringLiteral("Add"));
    menuAdd->setShortcut(Qt::Key_Insert);
    MenuDelete = RightsMenu->addAction(QStringLiteral("Delete"));
    MenuDelete->setShortcut(Qt::Key_Delete);
    RightsMenu->addSeparator();
    QAction* send = RightsMenu->addAction(QStringLiteral("Send To..."));
    QAction* exportAction = RightsMenu->addAction(QStringLiteral("Export"));

    auto* status = new QHBoxLayout;
    status->addWidget(lbStatus, 1);
    status->addWidget(btnBreak);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Buttons);
    layout->addWidget(RHeader);
    layout->addWidget(TrusteeList, 1);
    layout->addLayout(status);

    connect(Btn_AddTrustee, &QAction::triggered, this, &TTrusteesForm::AddTrustees);
    connect(menuAdd, &QAction::triggered, this, &TTrusteesForm::AddTrustees);
    connect(Btn_DelTrustee, &QAction::triggered, this, &TTrusteesForm::DeleteTrustees);
    connect(MenuDelete, &QAction::triggered, this, &TTrusteesForm::DeleteTrustees);
    connect(btn_Undo, &QAction::triggered, this, [this] {
        // An undo may fail halfway with some changes already taken back. The error is shown, and
        // the buttons are then set from what the list reports in either case.
        try {
            TrusteeList->Undo();
        } catch (const std::exception& e) {
            ShowError(ExceptionMessage(e));
        }
        btn_Undo->setEnabled(TrusteeList->Modified());
        UpdateButtons();
    });
    // triggered comes from the user and not from setChecked, so restoring the saved check marks
    // starts no scan. The outline button uses toggled instead, because it changes nothing but the
    // display and should follow in both cases.
    for (QAction* a : {sbt_InheritedUp, sbt_InheritedDown, sbt_IncludeFiles})
        connect(a, &QAction::triggered, this, &TTrusteesForm::RefreshRights);
    connect(sbt_Outlined, &QAction::toggled, this,
            [this](bool on) { TrusteeList->SetDisplayMode(on ? ttdIndent : ttdSimple); });
    connect(btnBreak, &QPushButton::clicked, this, [this] { TrusteeList->StopScan(); });
    connect(send, &QAction::triggered, this, [this] { DoExport(true); });
    connect(exportAction, &QAction::triggered, this, [this] { DoExport(false); });
    connect(TrusteeList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { RightsMenu->popup(TrusteeList->viewport()->mapToGlobal(at)); });
    connect(TrusteeList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The row just clicked can be removed, so the buttons are opened here without waiting for
        // UpdateButtons. The status line shows the folder or file the row belongs to.
        Btn_DelTrustee->setEnabled(index.isValid());
        MenuDelete->setEnabled(index.isValid());
        lbStatus->setText(TrusteeList->ItemPath(index.row()));
    });
    connect(RHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // The second section stretches with the window, so its size says nothing the user chose.
        // The first is passed to the list and noted in Tag for saving.
        if (section != 0)
            return;
        TrusteeList->SetColumnWidth(0, size);
        RHeader->setProperty("Tag", size);
    });
    // Called with a path while a scan runs. The blue text marks the status line as progress;
    // OnTerminated gives it the form's own palette back and hides the stop button.
    TrusteeList->OnUpdate = [this](const QString& path) {
        QPalette p = lbStatus->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        lbStatus->setPalette(p);
        lbStatus->setText(path);
        btnBreak->show();
    };
    TrusteeList->OnTerminated = [this] {
        UpdateButtons();
        lbStatus->clear();
        lbStatus->setPalette(palette());
        btnBreak->hide();
    };
    TrusteeList->OnChanged = [this] { btn_Undo->setEnabled(TrusteeList->Modified()); };
    connect(&page_, &TDiskManForm::CurrentItemChanged, this, &TTrusteesForm::FollowPage);

    TrusteeState->SetStorage(platform::RegRoot::CurrentUser, RegistryKey);
    TrusteeState->SetSection(QStringLiteral("Disk Manager\\Trustees"));
    TrusteeState->SetStoredProperties({QStringLiteral("RHeader.Tag"), QStringLiteral("sbt_IncludeFiles.Checked"),
                                       QStringLiteral("sbt_InheritedDown.Checked"),
                                       QStringLiteral("sbt_InheritedUp.Checked"), QStringLiteral("sbt_Outlined.Checked")});
    // Connected before RestoreState so that the restored values take effect. A width of 0, as from
    // a missing value, is ignored and would otherwise hide the name column.
    connect(TrusteeState, &TxOvcComponentState::restoredState, this, [this] {
        const int width = RHeader->property("Tag").toInt();
        if (width > 0) {
            RHeader->resizeSection(0, width);
            TrusteeList->SetColumnWidth(0, width);
        }
        TrusteeList->SetDisplayMode(sbt_Outlined->isChecked() ? ttdIndent : ttdSimple);
    });
    TrusteeState->RestoreState();
    // The tab starts disabled, until SetDirectory or SetFile gives it a path.
    SetActive(false);
    UpdateButtons();
}

TTrusteesForm::~TTrusteesForm()
{
    // Saved while the widgets still exist, since the values are read from them. The scan is ended
    // next, because the list's callbacks use this form.
    TrusteeState->SaveState();
    StopAndClear();
    TrusteeList->SetImages(nullptr); // the pictures go before the list does
}

void TTrusteesForm::StorePaths(const QString& path)
{
    // "SRV/SYS:PUBLIC" is kept whole for the list and as "SYS:PUBLIC" for the page's checks. The
    // cut is at the first slash, so later ones stay in the path; without a slash both are the
    // same.
    longPath_ = path;
    const qsizetype slash = path.indexOf(u'/');
    shortPath_ = slash >= 0 ? path.mid(slash + 1) : path;
}

void TTrusteesForm::FollowPage()
{
    const QString server = page_.PropsServerName();
    const QString file = page_.SelectedFile();
    // A selected file goes before the directory it lies in. With neither, the tab keeps what it
    // shows.
    if (!file.isEmpty())
        SetFile(server + u'/' + file, isVisible());
    else if (!page_.GetCurrentDir().isEmpty())
        SetDirectory(server + u'/' + page_.GetCurrentDir());
}

void TTrusteesForm::SetActive(bool active)
{
    // The toolbar is compared as well because the flag alone is not enough at first: active_ can
    // already be false while the new widgets are still enabled, and the constructor's call must
    // get through.
    if (active == active_ && Buttons->isEnabled() == active)
        return;
    active_ = active;
    Buttons->setEnabled(active);
    lbStatus->setEnabled(active);
    btnBreak->setEnabled(active);
    Btn_AddTrustee->setEnabled(active);
    TrusteeList->setEnabled(active);
}

void TTrusteesForm::SetDirectory(const QString& path)
{
    SetActive(true);
    // The same directory again needs no new scan, which would also throw away the changes Undo can
    // take back. After a file the scan is needed in any case.
    if (path == longPath_ && !showsFile_)
        return;
    showsFile_ = false;
    StorePaths(path);
    // While hidden the path is just stored; showEvent does the scan later.
    if (isVisible())
        RefreshRights();
}

void TTrusteesForm::SetFile(const QString& path, bool refresh)
{
    SetActive(true);
    showsFile_ = true;
    StorePaths(path);
    // Unlike SetDirectory this does not compare paths, so the same file is read again whenever
    // refresh is set.
    if (refresh)
        RefreshRights();
}

void TTrusteesForm::RefreshRights()
{
    if (!active_ || !isVisible())
        return;
    // The page is asked before the list is touched, so when the path no longer exists the rows and
    // the undo state stay as they were.
    const bool exists = showsFile_ ? page_.CheckFileExists(shortPath_, true) : page_.CheckDirectoryExists(shortPath_, true);
    if (!exists)
        return;
    qDebug("Refreshing rights: %s", qUtf8Printable(shortPath_));
    // One bit per button: inherited rights 1, descendants 2, files 4. With the first and the last
    // checked the scan runs with 5. The options go to the list before SetPath, which starts the
    // scan.
    int options = 0;
    if (sbt_InheritedUp->isChecked())
        options |= 1;
    if (sbt_InheritedDown->isChecked())
        options |= 2;
    if (sbt_IncludeFiles->isChecked())
        options |= 4;
    TrusteeList->SetScanOptions(options);
    TrusteeList->SetDisplayMode(sbt_Outlined->isChecked() ? ttdIndent : ttdSimple);
    TrusteeList->SetPath(longPath_);
    UpdateButtons();
    // These two lines must follow UpdateButtons, which sets both buttons from the list's state.
    // Undo applies to the current view, and that has just been replaced.
    btn_Undo->setEnabled(false);
    btnBreak->show();
}

void TTrusteesForm::Reset()
{
    // Leaves the tab empty and disabled; the next SetDirectory or SetFile enables it again.
    TrusteeList->StopScan();
    TrusteeList->ClearItems();
    UpdateButtons();
    shortPath_.clear();
    SetActive(false);
}

void TTrusteesForm::StopAndClear()
{
    // The running scan is waited for before the rows are dropped, so that it does not go on
    // filling the list after it has been cleared.
    if (TrusteeList->IsScanning()) {
        TrusteeList->StopScan();
        TrusteeList->WaitScan();
    }
    TrusteeList->ClearItems();
}

void TTrusteesForm::ClearList()
{
    StopAndClear();
    TrusteeList->ClearItems();
    UpdateButtons();
}

void TTrusteesForm::DeselectAll()
{
    TrusteeList->DeselectAll();
}

void TTrusteesForm::UpdateButtons()
{
    const bool rows = TrusteeList->Count() > 0;
    // A current row is enough for Remove, even if nothing is selected. The Add button is not
    // handled here; it follows SetActive.
    const bool some = !TrusteeList->SelectedRows().isEmpty() || TrusteeList->currentIndex().isValid();
    Btn_DelTrustee->setEnabled(rows && some);
    MenuDelete->setEnabled(rows && some);
    btnBreak->setVisible(TrusteeList->IsScanning());
    btn_Undo->setEnabled(TrusteeList->Modified());
}

void TTrusteesForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FollowPage catches up with changes made while the tab was hidden. RefreshRights is still
    // needed after it: hideEvent has emptied the list, and SetDirectory returns early when the
    // path is the same as before.
    FollowPage();
    RefreshRights();
    UpdateButtons();
}

void TTrusteesForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden tab keeps no scan running and no rows.
    StopAndClear();
}

void TTrusteesForm::PrepareAddDialog(TAddRightDlg& dlg)
{
    const int current = TrusteeList->currentIndex().row();
    // The current row can have the focus without being selected, for instance after DeselectAll.
    // It then says nothing about where the user wants to add, and the tab's own path is used.
    const bool currentSelected = current >= 0 && TrusteeList->SelectedRows().contains(current);
    const QString defaultPath = currentSelected ? TrusteeList->ItemPath(current) : shortPath_;
    QStringList paths;
    TrusteeList->GetPaths(paths);
    // An empty list still needs one entry, or the dialog would have no path to add to.
    if (paths.isEmpty())
        paths << defaultPath;
    dlg.cbPath->clear();
    dlg.cbPath->addItems(paths);
    const int at = paths.indexOf(defaultPath);
    // If the default is not among the paths, the first one is chosen, so the box never opens
    // without a choice.
    dlg.cbPath->setCurrentIndex(at >= 0 ? at : 0);
    dlg.DSObjects->SetConnRef(page_.PropsConnRef());
    dlg.DSObjects->ClearSelection();
}

void TTrusteesForm::AddTrustees()
{
    TAddRightDlg dlg(page_.Shell().get(), this);
    PrepareAddDialog(dlg);
    // Tells directory names from bindery names; just the former get a leading dot below.
    const bool directory = IsNDSConnectionRef(page_.PropsConnRef());
    // OnAddDialog, when set, answers in place of the modal dialog; its result counts as OK or
    // Cancel.
    const bool ok = OnAddDialog ? OnAddDialog(dlg) : dlg.exec() == QDialog::Accepted;
    if (ok) {
        for (const auto& [name, kind] : dlg.DSObjects->GetSelectedObjects()) {
            Q_UNUSED(kind);
            QString object = name;
            // A leading dot makes a directory name count from the root and not from the current
            // context: "ADMIN.ACME" becomes ".ADMIN.ACME". A name that has the dot already is left
            // alone.
            if (directory && !object.startsWith(u'.'))
                object.prepend(u'.');
            // Errors are handled inside, so one object that fails does not keep the others from
            // being added.
            AddTrusteeFor(dlg.cbPath->currentText(), object, dlg.Rights->Rights());
        }
    }
    UpdateButtons();
}

void TTrusteesForm::AddTrusteeFor(const QString& path, const QString& name, std::uint16_t rights)
{
    // The list works with object numbers, so the name is looked up first. Both NoObjectID and 0
    // mean that there is no such object, and nothing is written then.
    const std::uint32_t id = GetObjectIDByRef(page_.PropsConnRef(), name);
    if (id == NoObjectID || id == 0) {
        ShowError(QStringLiteral("Invalid identifier\r%1").arg(name), true);
        return;
    }
    try {
        // With true the change is logged, which lets Undo take it back.
        TrusteeList->AddTrustee(path, id, true, rights);
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
}

void TTrusteesForm::ShowError(const QString& text, bool cancelButton)
{
    // The texts part their lines with a carriage return. The message box gets line feeds instead,
    // while OnError receives the text unchanged.
    if (OnError)
        OnError(text);
    else
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString(text).replace(u'\r', u'\n'),
                              cancelButton ? QMessageBox::Cancel : QMessageBox::Ok);
}

void TTrusteesForm::DeleteTrustees()
{
    // Just a removal of several rows is confirmed; a single one is done at once.
    if (TrusteeList->SelectedRows().size() > 1) {
        const QString question = QStringLiteral("Do you want remove trustees for selected objects?");
        const bool yes = OnConfirm ? OnConfirm(question)
                                   : QMessageBox::question(this, QApplication::applicationDisplayName(), question) ==
                                         QMessageBox::Yes;
        if (!yes)
            return;
    }
    try {
        TrusteeList->DeleteSelected();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
    // Runs after a failure too, since some of the rows may be gone by then.
    UpdateButtons();
}

void TTrusteesForm::DoExport(bool send)
{
    // The header and footer depend on the path shown and the time, so they are set anew for every
    // export; the other options stay as the constructor set them.
    ExportTrustees->HTMLOptions.TableHeader = longPath_;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    ExportTrustees->HTMLOptions.Footer =
        QStringLiteral("Exported from %1 at %2")
            .arg(page_.PropsServerName(), locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                                              locale.toString(now.time(), QLocale::LongFormat));
    try {
        ExportOrSend(*ExportTrustees, send);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), ExceptionMessage(e).replace(u'\r', u'\n'));
    }
}
