/*
 * Builds the options window and moves values between its controls and the console's options
 * object. Each bound control has an entry in one list that holds a load and a store closure, so
 * filling the window and reading it back are plain walks over that list. Pages are made first,
 * each with a depth tag, and the tree is derived from them; picking a tree item brings up the page
 * whose index it carries. Showing the window loads the controls, and OK runs the portal page, the
 * bindings, the registry write and the server defaults frame in that order. Control names tie it
 * together: the interlocks find their controls by name, so a renamed control must be renamed there
 * too.
 */
#include "shell/options/SettingsDlg.h"

#include "shell/ConsoleOptions.h"
#include "shell/health/PortalTrustPages.h"
#include "shell/health/ServerPropertiesFrame.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"
#include "ui/ColorUtils.h"
#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int HelpContext = 1000;
// Item data role under which a tree item keeps the index of its page in pages_.
constexpr int PageRole = Qt::UserRole + 1;

// The row has no parent yet; the caller's addLayout() hands it to the page. The stretch at the end
// keeps the widgets together at the left when the window is widened.
QLayout* RowOf(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

// The unchecked cast holds because AddPage gives each page a QVBoxLayout. A page made in another
// way, or given another layout, must not be passed here.
QVBoxLayout* LayoutOf(QWidget* page)
{
    return static_cast<QVBoxLayout*>(page->layout());
}

} // namespace

// Ties one control to one option. The closures keep a bare pointer to the control, which stays
// valid because the control is a child of its page and lives as long as the window. The name is
// the control's object name, by which Control() looks it up.
struct TSettingsDlg::Binding {
    QString name;
    QWidget* control;
    std::function<void(const TOptionValues&)> load;
    std::function<void(TOptionValues&)> store;
};

// The pages must exist before BuildTree, which reads their titles and tags. The tree's signals are
// connected before that, which is fine because the widgets TreeChanged uses are already made in
// the initialiser list.
TSettingsDlg::TSettingsDlg(TConsoleOptions& options, QWidget* parent)
    : QDialog(parent), options_(options), tree_(new QTreeWidget(this)), pages_(new QStackedWidget(this)),
      header_(new QLabel(tr("Kalmora Options"), this)), headerLabel_(new QLabel(this)), top_(new QWidget(this)),
      bottom_(new QWidget(this))
{
    setObjectName(QStringLiteral("SettingsDlg"));
    setWindowTitle(tr("Kalmora 6.x Options"));
    setProperty("helpContext", HelpContext);
    header_->setObjectName(QStringLiteral("HeaderInfo"));
    headerLabel_->setObjectName(QStringLiteral("HeaderLabel"));
    tree_->setObjectName(QStringLiteral("ParamTree"));
    pages_->setObjectName(QStringLiteral("SetupPages"));
    QFont big = header_->font();
    big.setBold(true);
    // A 10 pt dialog font gives a 14 pt title.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    header_->setFont(big);
    QFont pageFont = headerLabel_->font();
    pageFont.setBold(true);
    headerLabel_->setFont(pageFont);

    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setMinimumWidth(150);
    tree_->setMaximumWidth(190);
    // The tree shows every page at all times.
    connect(tree_, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TSettingsDlg::TreeChanged);

    BuildPages();
    BuildTree();

    auto* topLayout = new QHBoxLayout(top_);
    // header_ was made as a child of the window; the layout moves it under top_, so it is drawn on
    // that band.
    topLayout->addWidget(header_);
    // Without this the band would not paint the Window colour that ApplyColors puts into its
    // palette.
    top_->setAutoFillBackground(true);
    ok_ = new QPushButton(tr("OK"), bottom_);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), bottom_);
    cancel_->setObjectName(QStringLiteral("CancelButton"));
    connect(ok_, &QPushButton::clicked, this, &TSettingsDlg::OkClicked);
    connect(cancel_, &QPushButton::clicked, this, &TSettingsDlg::CancelClicked);
    auto* bottomLayout = new QHBoxLayout(bottom_);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(ok_);
    bottomLayout->addWidget(cancel_);
    bottom_->setAutoFillBackground(true);

    auto* right = new QVBoxLayout;
    right->addWidget(headerLabel_);
    right->addWidget(pages_, 1);
    auto* centre = new QHBoxLayout;
    centre->addWidget(tree_);
    centre->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    // No margins here, so the top and bottom bands reach the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top_);
    // The middle part gets a widget of its own because a layout set on a widget takes the style's
    // margins, while one nested in the outer layout would get none and stick to the edges.
    auto* centreBox = new QWidget(this);
    centreBox->setLayout(centre);
    layout->addWidget(centreBox, 1);
    layout->addWidget(bottom_);
    resize(640, 580);
}

// Defined here and not in the header because destroying the list of bindings needs the complete
// Binding, which the header only declares.
TSettingsDlg::~TSettingsDlg() = default;

// Appends the control to the page's column and returns it with its own type, so that callers can
// go on using it as a check box or radio button.
template <typename T>
T* TSettingsDlg::Add(QWidget* page, T* control, const QString& name)
{
    control->setObjectName(name);
    LayoutOf(page)->addWidget(control);
    return control;
}

// Keeps pages_ and tags_ in step: tags_[i] is the depth of page i, so a page put into pages_ by
// other means would shift the tags of those after it. The title is parked in the window title,
// where BuildTree picks it up.
QWidget* TSettingsDlg::AddPage(const QString& title, int tag)
{
    auto* page = new QWidget(pages_);
    page->setWindowTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    pages_->addWidget(page);
    tags_ << tag;
    return page;
}

// Makes the pages in tree order. The check and radio helpers put their control into the page's
// column at once; color, spin and text only create and bind it, and the caller has to place it.
// The interlock signals are connected last, when the controls they look up by name exist.
void TSettingsDlg::BuildPages()
{
    using V = TOptionValues;
    // The member pointer chooses the option: with &V::useShortNames, load sets the box from
    // v.useShortNames and store writes the box's state back there.
    auto check = [this](QWidget* page, const char* name, const QString& caption, bool V::*member) {
        auto* box = Add(page, new QCheckBox(caption, page), QString::fromLatin1(name));
        bindings_.append({box->objectName(), box, [box, member](const V& v) { box->setChecked(v.*member); },
                          [box, member](V& v) { v.*member = box->isChecked(); }});
        return box;
    };
    // Radio buttons under one parent exclude each other, so at most one of a page's options is
    // stored as true. Loading false into the checked button does not clear it; loading true into
    // another one does. With the first checked and false, true, false to load, the second button's
    // true does the switch.
    auto radio = [this](QWidget* page, const char* name, const QString& caption, bool V::*member) {
        auto* button = Add(page, new QRadioButton(caption, page), QString::fromLatin1(name));
        bindings_.append({button->objectName(), button, [button, member](const V& v) { button->setChecked(v.*member); },
                          [button, member](V& v) { v.*member = button->isChecked(); }});
        return button;
    };
    auto color = [this](QWidget* page, const char* name, const QString& hint, V::Color V::*member) {
        auto* picker = new TColorPicker(page);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setToolTip(hint);
        bindings_.append({picker->objectName(), picker,
                          [picker, member](const V& v) { picker->SetSelectedColor(v.*member); },
                          [picker, member](V& v) { v.*member = picker->SelectedColor(); }});
        return picker;
    };
    auto spin = [this](QWidget* page, const char* name, int low, int high, int V::*member) {
        auto* edit = new QSpinBox(page);
        edit->setObjectName(QString::fromLatin1(name));
        // The range is set before any value is loaded, and the box clamps what it is given: with 1
        // to 365, a stored 0 shows as 1, and OK then stores 1.
        edit->setRange(low, high);
        bindings_.append({edit->objectName(), edit, [edit, member](const V& v) { edit->setValue(v.*member); },
                          [edit, member](V& v) { v.*member = edit->value(); }});
        return edit;
    };
    // Loading reads the first member alone. Where a second one is given, a different value in it
    // does not show and is replaced by the text at the next OK.
    auto text = [this](QWidget* page, const char* name, QString V::*member, QString V::*second = nullptr) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        bindings_.append({edit->objectName(), edit, [edit, member](const V& v) { edit->setText(v.*member); },
                          [edit, member, second](V& v) {
                              v.*member = edit->text();
                              if (second)
                                  v.*second = edit->text(); // the file name goes with the text
                          }});
        return edit;
    };
    // Makes the "..." button for a path field. The field's present text is where the file dialog
    // starts, and the field is also the connection's context, so the connection ends with it.
    auto browse = [](QWidget* page, QLineEdit* edit, bool folder) {
        auto* button = new QToolButton(page);
        button->setText(QStringLiteral("..."));
        QObject::connect(button, &QToolButton::clicked, edit, [edit, folder] {
            const QString picked = folder ? QFileDialog::getExistingDirectory(edit, QString(), edit->text())
                                          : QFileDialog::getOpenFileName(edit, QString(), edit->text());
            // An empty result means the file dialog was cancelled; the path in the field then
            // stays.
            if (!picked.isEmpty())
                edit->setText(picked);
        });
        return button;
    };

    // General
    QWidget* general = AddPage(tr("General"), 0);
    check(general, "CanonicBox", tr("Use short object names"), &V::useShortNames)->setToolTip(tr("Use canonical names"));

    QWidget* monitoring = AddPage(tr("Monitoring"), 1);
    auto* trendsLabel = new QLabel(tr("Path to trends directory:"), monitoring);
    LayoutOf(monitoring)->addWidget(trendsLabel);
    QLineEdit* trends = text(monitoring, "TrendsPath", &V::trendsPath);
    LayoutOf(monitoring)->addLayout(RowOf({trends, browse(monitoring, trends, true)}));
    trends->setMinimumWidth(260);
    QCheckBox* autoDelete =
        check(monitoring, "cb_AutoDeleteTrends", tr("Automatically remove trends data older than"), &V::autoDeleteTrends);
    QSpinBox* olderDays = spin(monitoring, "edRemoveTrendsOlder", 1, 365, &V::removeTrendsOlderDays);
    // check() has already put the box into the page's column. Adding it to the row takes it out of
    // there, since a widget sits in one layout at a time. The other rows that start with a check
    // box work the same way.
    LayoutOf(monitoring)->addLayout(RowOf({autoDelete, olderDays, new QLabel(tr("days"), monitoring)}));
    auto* group = new QGroupBox(tr(" Default Server Properties "), monitoring);
    group->setObjectName(QStringLiteral("DefServerPropertiesGroup"));
    // The frame has no binding: LoadControls restores its state and OkClicked saves it.
    frame_ = new TServerPropertiesFrame(group);
    frame_->setObjectName(QStringLiteral("DefServerProperties"));
    (new QVBoxLayout(group))->addWidget(frame_);
    LayoutOf(monitoring)->addWidget(group);

    QWidget* active = AddPage(tr("Active/Opened"), 1);
    auto* colours = new QHBoxLayout;
    colours->addWidget(new QLabel(tr("Current connection"), active));
    colours->addWidget(color(active, "clCurrCon", tr("Current connection"), &V::currentConnColor));
    colours->addWidget(color(active, "clCnReceived", tr("Received KB/Sec"), &V::receivedColor));
    colours->addWidget(color(active, "clCnSent", tr("Sent KB/Sec"), &V::sentColor));
    colours->addWidget(color(active, "clCnRequests", tr("Requests/Sec"), &V::requestsColor));
    TColorPicker* totals = color(active, "clCnTotals", tr("All graphs"), &V::totalsColor);
    // Hidden but still bound, so its colour is loaded and written back at OK like the others.
    totals->hide();
    colours->addWidget(totals);
    colours->addStretch(1);
    LayoutOf(active)->addLayout(colours);
    check(active, "CB_AllowMultipleNodes", tr("Allow to expand multiple  nodes in open files list"),
          &V::allowMultipleNodes);
    check(active, "CB_ShowLongFileNames", tr("Show long file names"), &V::showLongFileNames);
    check(active, "CB_HighlighCurrentConn", tr("Highlight current connection"), &V::highlightCurrentConn);

    QWidget* advanced = AddPage(tr("Advanced"), 1);
    check(advanced, "cb_ShowHidenSets", tr("Show hidden settable parameters"), &V::showHiddenSets);
    check(advanced, "cb_ShowNSS", tr("Show NSS_ADMIN volume"), &V::showNss);
    LayoutOf(advanced)->addWidget(new QLabel(tr("Search path for STARTUP.NCF"), advanced));
    LayoutOf(advanced)->addWidget(text(advanced, "StartupSearchPath", &V::startupSearchPath));
    QCheckBox* checkUpdates = check(advanced, "cb_CheckUpdates", tr("Check product updates every"), &V::checkUpdates);
    QSpinBox* everyDays = spin(advanced, "CheckEveryDays", 1, 365, &V::checkEveryDays);
    auto* daysLabel = new QLabel(tr("days"), advanced);
    // The label has no binding. The object name is what lets UpdateInterlocks find it, through the
    // child search in Control().
    daysLabel->setObjectName(QStringLiteral("CheckEveryDaysLabel"));
    LayoutOf(advanced)->addLayout(RowOf({checkUpdates, everyDays, daysLabel}));
    // The user cannot reach this box, but its binding carries the stored value through a load and
    // an OK.
    check(advanced, "cb_UseSLP", tr("Use SLP for server discovery"), &V::useSlp)->hide();

    QWidget* chart = AddPage(tr("Chart Colors"), 1);
    auto* chartLabel = new QLabel(tr("Default chart color"), chart);
    LayoutOf(chart)->addLayout(RowOf({chartLabel, color(chart, "clChart", tr("Default chart color"), &V::chartColor)}));
    check(chart, "HighlightUtilization", tr("Use multiple colors in percentage charts"), &V::highlightUtilization);
    // Builds the two threshold rows. For n = 1 the names are lblHigh1, speHigh1 and clHigh1, bound
    // to high1Percent and high1Color; UpdateInterlocks lists the same names.
    for (int n : {1, 2}) {
        auto* over = new QLabel(tr("For values over:"), chart);
        over->setObjectName(QStringLiteral("lblHigh%1").arg(n));
        QSpinBox* percent = spin(chart, n == 1 ? "speHigh1" : "speHigh2", 1, 99,
                                 n == 1 ? &V::high1Percent : &V::high2Percent);
        TColorPicker* picker =
            color(chart, n == 1 ? "clHigh1" : "clHigh2", tr("For values over:"), n == 1 ? &V::high1Color : &V::high2Color);
        LayoutOf(chart)->addLayout(RowOf({over, percent, new QLabel(QStringLiteral("%"), chart), picker}));
    }
    auto* otherLabel = new QLabel(tr("Other values"), chart);
    otherLabel->setObjectName(QStringLiteral("lblOther"));
    LayoutOf(chart)->addLayout(RowOf({otherLabel, color(chart, "clOther", tr("Other values"), &V::otherColor)}));
    // The object name and the option differ here: the box carries chartColorsMigrated. It is
    // hidden, so the "?" is not seen.
    check(chart, "chbNewChartsHidden", QStringLiteral("?"), &V::chartColorsMigrated)->hide();

    QWidget* opened = AddPage(tr("Opened Files"), 1);
    radio(opened, "rbClearConnLockingFile", tr("Clear connection(s) locking the file"), &V::clearConnLockingFile);
    radio(opened, "rbCloseFileForConns", tr("Force system to close the file for connection(s)"), &V::closeFileForConns);
    radio(opened, "rbAskForCloseFileOp", tr("Always Ask"), &V::askForCloseFileOp);

    QWidget* portal = AddPage(tr("Portal Certificates"), 1);
    // This page too stays out of the bindings; it is filled by its Load() and written by its
    // Apply().
    portalTrust_ = new TPortalTrustOptionsPage(portal);
    LayoutOf(portal)->addWidget(portalTrust_);

    // File Manager
    QWidget* files = AddPage(tr("File Manager"), 0);
    check(files, "cb_ExplorerMenus", tr("Show explorer context menus as default"), &V::explorerMenus);
    check(files, "ShowExeFileIcons", tr("Show executable files icons"), &V::showExeFileIcons);
    check(files, "CB_UseExternalEditor", tr("Use external text editor"), &V::useExternalEditor);
    QLineEdit* editor = text(files, "ExternalEditor", &V::externalEditorText, &V::externalEditorFile);
    LayoutOf(files)->addLayout(RowOf({editor, browse(files, editor, false)}));
    check(files, "CB_UseExternalViewer", tr("Use external viewer"), &V::useExternalViewer);
    QLineEdit* viewer = text(files, "ExternalViewer", &V::externalViewerText, &V::externalViewerFile);
    LayoutOf(files)->addLayout(RowOf({viewer, browse(files, viewer, false)}));
    editor->setMinimumWidth(260);
    viewer->setMinimumWidth(260);
    check(files, "cb_RestoreCreatorOnSalvage", tr("Restore original creator on salvage"), &V::restoreCreatorOnSalvage);
    check(files, "SaveResultsAsUNCCB", tr("Save search results as UNC paths"), &V::saveResultsAsUnc);

    QWidget* highlighting = AddPage(tr("Highlighting"), 1);
    // One line per kind of file: the box that switches the mark on and the picker for its colour.
    // A new line also needs its enabling rule in UpdateInterlocks and its box among the
    // connections below.
    const struct {
        const char* box;
        QString caption;
        bool V::*on;
        const char* picker;
        V::Color V::*colour;
    } marks[] = {
        {"MarkHidden", tr("Hidden files"), &V::markHidden, "clrHidden", &V::hiddenColor},
        {"HighlightReadOnly", tr("Read-only files"), &V::highlightReadOnly, "clrReadOnly", &V::readOnlyColor},
        {"HighlightCompressed", tr("Compressed files"), &V::highlightCompressed, "clrCompressed", &V::compressedColor},
        {"HighlightMigrated", tr("Migrated files"), &V::highlightMigrated, "clrMigrated", &V::migratedColor},
    };
    for (const auto& m : marks) {
        QCheckBox* box = check(highlighting, m.box, m.caption, m.on);
        LayoutOf(highlighting)->addLayout(RowOf({box, color(highlighting, m.picker, m.caption, m.colour)}));
    }

    // Remote
    QWidget* remote = AddPage(tr("Remote"), 0);
    auto* note = new QLabel(tr("Remote procedures run on the server. They are very fast and greatly reduce network "
                               "traffic, but can increase the server's utilization."),
                            remote);
    note->setWordWrap(true);
    LayoutOf(remote)->addWidget(note);
    check(remote, "RP_LocalDisk", tr("Enable access to server local files"), &V::localDisk);
    QWidget* scanning = AddPage(tr("Scanning"), 1);
    check(scanning, "RP_ScanOpen", tr("Scanning open files"), &V::scanOpen);
    check(scanning, "RP_ScanActive", tr("Scanning connections"), &V::scanActive);
    check(scanning, "RP_DirStats", tr("File directory statistics"), &V::dirStats);
    check(scanning, "RP_DirScan", tr("File directory contents"), &V::dirScan);
    QWidget* operations = AddPage(tr("File Operations"), 1);
    check(operations, "RP_SearchFiles", tr("File searching"), &V::searchFiles);
    check(operations, "RP_PurgeFiles", tr("Purging deleted files"), &V::purgeFiles);
    check(operations, "RP_DeleteFiles", tr("Deleting files"), &V::deleteFiles);
    check(operations, "RP_SetProperties", tr("Setting file properties"), &V::setProperties);

    // The interlocks.
    for (const char* name : {"cb_AutoDeleteTrends", "cb_CheckUpdates", "HighlightUtilization", "MarkHidden",
                             "HighlightMigrated"})
        connect(Check(name), &QCheckBox::toggled, this, &TSettingsDlg::UpdateInterlocks);
    // "Read-only files" and "Compressed files" exclude each other.
    connect(Check("HighlightReadOnly"), &QCheckBox::toggled, this, [this](bool on) {
        // Only switching on clears the other box. Its toggled(false) then skips this branch, so
        // the two handlers do not chase each other. Should both options be stored as true,
        // "Compressed files" wins, because its binding is loaded after that of "Read-only files"
        // and unchecks it.
        if (on)
            Check("HighlightCompressed")->setChecked(false);
        UpdateInterlocks();
    });
    connect(Check("HighlightCompressed"), &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Check("HighlightReadOnly")->setChecked(false);
        UpdateInterlocks();
    });
}

// Turns the flat list of pages into a tree by their tags: 0 starts a top item, 1 goes under the
// latest top item, 2 under the latest child. File Manager is page 7 with tag 0 and Highlighting is
// page 8 with tag 1, so Highlighting hangs under File Manager and carries index 8. A page with no
// parent to hang on, or with another tag, gets no item and cannot be picked.
void TSettingsDlg::BuildTree()
{
    QTreeWidgetItem* lastTop = nullptr;
    QTreeWidgetItem* lastChild = nullptr;
    for (int i = 0; i < pages_->count(); ++i) {
        const QString title = pages_->widget(i)->windowTitle();
        QTreeWidgetItem* item = nullptr;
        switch (tags_[i]) {
        case 0: item = lastTop = new QTreeWidgetItem(tree_, {title}); break;
        case 1:
            if (lastTop)
                item = lastChild = new QTreeWidgetItem(lastTop, {title});
            break;
        case 2:
            if (lastChild)
                item = new QTreeWidgetItem(lastChild, {title});
            break;
        default: break;
        }
        if (item)
            item->setData(0, PageRole, i);
    }
}

// Looks through the bindings first and then through all child widgets, which finds unbound ones
// such as the labels and the server defaults frame.
QWidget* TSettingsDlg::Control(const QString& name) const
{
    for (const Binding& b : bindings_)
        if (b.name == name)
            return b.control;
    return findChild<QWidget*>(name);
}

// Also null when the name belongs to a control of another kind.
QCheckBox* TSettingsDlg::Check(const QString& name) const
{
    return qobject_cast<QCheckBox*>(Control(name));
}

TColorPicker* TSettingsDlg::Color(const QString& name) const
{
    return qobject_cast<TColorPicker*>(Control(name));
}

// Enables the controls that depend on a check box. The lookups are used without a null check, so
// each name here must match one given in BuildPages. Disabling touches no value: a greyed control
// is still loaded and stored.
void TSettingsDlg::UpdateInterlocks()
{
    Control("edRemoveTrendsOlder")->setEnabled(Check("cb_AutoDeleteTrends")->isChecked());
    const bool updates = Check("cb_CheckUpdates")->isChecked();
    Control("CheckEveryDays")->setEnabled(updates);
    Control("CheckEveryDaysLabel")->setEnabled(updates);
    const bool multiple = Check("HighlightUtilization")->isChecked();
    for (const char* name : {"clHigh1", "clHigh2", "clOther", "lblHigh1", "lblHigh2", "lblOther", "speHigh1", "speHigh2"})
        Control(name)->setEnabled(multiple);
    Control("clrHidden")->setEnabled(Check("MarkHidden")->isChecked());
    Control("clrReadOnly")->setEnabled(Check("HighlightReadOnly")->isChecked());
    Control("clrCompressed")->setEnabled(Check("HighlightCompressed")->isChecked());
    Control("clrMigrated")->setEnabled(Check("HighlightMigrated")->isChecked());
}

// Fills the controls from the options object as it stands in memory, without reading the registry
// here. The frame and the portal page fetch their own values.
void TSettingsDlg::LoadControls()
{
    for (const Binding& b : bindings_)
        b.load(options_.Values());
    frame_->State()->RestoreState();
    portalTrust_->Load();
    // Needed although the boxes are connected to it: toggled() is sent only on a change. A box
    // that is unchecked and is loaded with false sends nothing, and its dependent controls would
    // stay enabled.
    UpdateInterlocks();
}

// Changes the options object in memory and nothing else; OkClicked writes the registry and takes
// care of the portal page and the frame. Hidden and disabled controls are stored as well.
void TSettingsDlg::StoreControls()
{
    for (const Binding& b : bindings_)
        b.store(options_.Values());
}

void TSettingsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored
    // after being minimised. Loading again then would throw away the user's unsaved edits.
    if (event->spontaneous())
        return;
    // Loading at each show lets one window object be used repeatedly: edits left from a show that
    // ended without OK are replaced.
    LoadControls();
    ApplyColors();
    tree_->expandAll();
    if (QTreeWidgetItem* first = tree_->topLevelItem(0))
        tree_->setCurrentItem(first);
    // Called directly because setCurrentItem() sends no signal when the first item is already the
    // current one, as on a second show that was left on that page.
    TreeChanged();
}

// Brings up the page whose index the current item carries, at whatever depth the item sits, and
// repeats its title above. With no current item the pages are hidden and the heading keeps its
// last text.
void TSettingsDlg::TreeChanged()
{
    QTreeWidgetItem* item = tree_->currentItem();
    pages_->setVisible(item != nullptr);
    if (!item)
        return;
    pages_->setCurrentIndex(item->data(0, PageRole).toInt());
    headerLabel_->setText(item->text(0));
}

// Derives the heading colours from the window's palette by darkening its background colour, so
// they follow the colour scheme. Each show runs it again, which picks up a palette changed in
// between. The colour goes through TColor because DarkenColor works on that type.
void TSettingsDlg::ApplyColors()
{
    const QColor base = palette().color(QPalette::Window);
    const TColor baseColor = QColorToColor(base);
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::WindowText, ColorToQColor(DarkenColor(baseColor, 50)));
    header_->setPalette(headerPalette);
    QPalette labelPalette = headerLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, ColorToQColor(DarkenColor(baseColor, 75)));
    headerLabel_->setPalette(labelPalette);
    for (QWidget* panel : {top_, bottom_}) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, base);
        panel->setPalette(p);
    }
}

// exec() shows the window, so showEvent has filled the controls before the user can edit them. The
// result is true when OkClicked got as far as accept().
bool TSettingsDlg::Execute()
{
    return exec() == QDialog::Accepted;
}

// The portal page goes first because it can refuse: at that point neither the options object nor
// the registry has been touched, and the user can correct the entry or cancel.
void TSettingsDlg::OkClicked()
{
    // A CA file the store refuses keeps the window open.
    if (!portalTrust_->Apply())
        return;
    // Must come before WriteSettings, which would otherwise write the values from before the edit.
    StoreControls();
    // The time is not noted: the next tick reloads and tells everyone.
    options_.WriteSettings();
    // StoreControls did not take the frame's values, so they are saved here, before the options
    // object loads its server defaults.
    frame_->State()->SaveState();
    options_.LoadServerDefaults();
    accept();
}

// The edits are still in the controls alone, so loading again is enough to drop them. Esc goes
// straight to reject() and skips this; the load at the next show covers that case.
void TSettingsDlg::CancelClicked()
{
    LoadControls();
    reject();
}
