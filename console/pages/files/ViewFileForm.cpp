/*
 * Shows one file at a time on one of four stacked sheets. OpenFile closes the previous source and
 * picks the sheet from the file's extension; a module that is not recognised or a picture that
 * does not decode falls back, normally to TextView, which opens a byte source and hands it to the
 * text viewer. Sheet changes, docking and the toolbar switch lead to UpdateDockState, which works
 * out title, path, bars and dock actions afresh from the parent widget, the current sheet and
 * fileName_. The actions must exist before BuildBars places them, and the bars before the saved
 * toolbar state is restored.
 */
#include "console/pages/files/ViewFileForm.h"

#include "console/pages/files/ByteSource.h"
#include "console/widgets/DiskManForm.h"
#include "console/pages/files/FileWindows.h"
#include "console/pages/files/FileViewForm.h"
#include "ui/FindTextDlg.h"
#include "console/pages/files/NlmHeader.h"
#include "console/pages/files/TextFileView.h"
#include "foundation/Exception.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "foundation/ZipArchive.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The object name matters beyond debugging: Action() finds the action by it, and the stored
// property "pm_ShowToolbar.Checked" refers to it. Renaming one breaks those lookups without a
// compile error.
QAction* MakeAction(QObject* owner, const char* name, const char* caption, QKeySequence key = {})
{
    auto* action = new QAction(QString::fromLatin1(caption), owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    return action;
}

// Cuts off the directories at both kinds of separator before looking for a dot, so a dot in a
// directory name does not count: "DIR.OLD\README" gives an empty string, "DIR\PIC.BMP" gives
// "bmp". A name ending in a dot also gives an empty string.
QString Extension(const QString& fileName)
{
    const QString name = fileName.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    return name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1).toLower() : QString();
}

} // namespace

TViewFileForm::TViewFileForm(IDiskManForm* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("TViewFileForm"));
    setWindowTitle(QStringLiteral("Viewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    topPanel_ = new QWidget(this);
    auto* topLayout = new QHBoxLayout(topPanel_);
    pathLabel_ = new QLabel(topPanel_);
    topLayout->addWidget(pathLabel_);
    layout->addWidget(topPanel_);
    pages_ = new QStackedWidget(this);
    viewer_ = new TTextFileView;
    // The order of the addWidget calls on pages_ must match the Sheet enum, because sheets are
    // selected and compared by index: text 0, picture 1, module 2, archive 3.
    pages_->addWidget(viewer_);
    auto* scroll = new QScrollArea;
    image_ = new QLabel;
    scroll->setWidget(image_);
    pages_->addWidget(scroll);
    auto* nlm = new QWidget;
    auto* nlmLayout = new QVBoxLayout(nlm);
    auto* viewButton = new QPushButton(QStringLiteral("View"), nlm);
    viewButton->setToolTip(QStringLiteral("Show text viewer"));
    connect(viewButton, &QPushButton::clicked, this, &TViewFileForm::ShowAsText);
    nlmInfo_ = new QPlainTextEdit(nlm);
    nlmInfo_->setReadOnly(true);
    nlmInfo_->setFont(QFont(QStringLiteral("Tahoma")));
    nlmLayout->addWidget(viewButton, 0, Qt::AlignLeft);
    nlmLayout->addWidget(nlmInfo_);
    pages_->addWidget(nlm);
    auto* zip = new QWidget;
    auto* zipLayout = new QVBoxLayout(zip);
    zipList_ = new QTreeWidget(zip);
    zipList_->setRootIsDecorated(false);
    zipList_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Date"), QStringLiteral("Compressed"),
                               QStringLiteral("Uncompressed")});
    zipList_->setColumnWidth(0, 250);
    zipError_ = new QLabel(zip);
    zipLayout->addWidget(zipList_);
    zipLayout->addWidget(zipError_);
    pages_->addWidget(zip);
    layout->addWidget(pages_, 1);

    aText_ = MakeAction(this, "AViewAsText", "Text", QKeySequence(Qt::ALT | Qt::Key_T));
    aHex_ = MakeAction(this, "AViewAsHex", "Hex", QKeySequence(Qt::ALT | Qt::Key_H));
    aText_->setCheckable(true);
    aHex_->setCheckable(true);
    aText_->setChecked(true);
    aClose_ = MakeAction(this, "AClose", "Close");
    aRefresh_ = MakeAction(this, "Arefresh", "Refresh", QKeySequence(Qt::Key_F5));
    aDock_ = MakeAction(this, "ADock", "Dock");
    aUnDock_ = MakeAction(this, "AUnDock", "UnDock");
    connect(aText_, &QAction::triggered, this, [this] { SetHexMode(false); });
    connect(aHex_, &QAction::triggered, this, [this] { SetHexMode(true); });
    // Floating, Close closes the window and so passes through closeEvent. Docked, the form stays
    // in its place and just lets go of the file: the name is cleared first so that UpdateDockState
    // empties the path label.
    connect(aClose_, &QAction::triggered, this, [this] {
        if (!Docked()) {
            close();
            return;
        }
        viewer_->Close();
        fileName_.clear();
        UpdateDockState();
        SetFileActions(false);
    });
    // Opens the file again by name, so the viewer gets a new source. Without an open source there
    // is nothing to reread.
    connect(aRefresh_, &QAction::triggered, this, [this] {
        if (viewer_->IsOpen())
            TextView();
    });
    connect(aDock_, &QAction::triggered, this, &TViewFileForm::Dock);
    connect(aUnDock_, &QAction::triggered, this, &TViewFileForm::UnDock);
    aFind_ = MakeAction(this, "AFind", "Find", QKeySequence(Qt::CTRL | Qt::Key_F));
    aFindNext_ = MakeAction(this, "AFindNext", "Find Next", QKeySequence(Qt::Key_F3));
    connect(aFind_, &QAction::triggered, this, [this] {
        if (!isVisible())
            return;
        TFindOptions options;
        options.text = findText_;
        if (AskFind(options) && !options.text.isEmpty()) {
            findText_ = options.text;
            // The choices are kept as flag bits because Find Next has to repeat them later without
            // asking.
            searchOptions_ = TFileViewForm::Find | (options.backward ? TFileViewForm::Backward : 0) |
                             (options.caseSensitive ? TFileViewForm::MatchCase : 0) |
                             (options.global ? TFileViewForm::Global : 0);
            Search();
        }
        // Runs after a cancelled dialog too: an earlier search text is still there and can still
        // be repeated.
        aFindNext_->setEnabled(!findText_.isEmpty());
    });
    connect(aFindNext_, &QAction::triggered, this, [this] {
        if (findText_.isEmpty())
            return;
        // Global is cleared for this and later repeats, while direction and case stay: of the
        // flags 8, 4 and 2, the flags 4 and 2 remain.
        searchOptions_ &= ~TFileViewForm::Global;
        Search();
    });
    aFont_ = MakeAction(this, "AFont", "Font");
    connect(aFont_, &QAction::triggered, this, [this] {
        QFont font = viewer_->font();
        if (AskFont(font))
            viewer_->setFont(font);
    });
    showToolbar_ = MakeAction(this, "pm_ShowToolbar", "Show Toolbar");
    showToolbar_->setCheckable(true);
    showToolbar_->setChecked(true);
    // Connected after the initial setChecked, so the first change that arrives here is a real one,
    // from the user or from the restored state.
    connect(showToolbar_, &QAction::toggled, this, [this] { UpdateDockState(); });
    addActions({aText_, aHex_, aClose_, aRefresh_, aDock_, aUnDock_, aFind_, aFindNext_, aFont_});
    // The actions belong to the form itself so that their keys work without a menu being open.
    // Limiting them to the form and its children keeps F5, F3 or Ctrl+F from clashing with the
    // same keys elsewhere in the window it is docked in.
    for (QAction* a : actions())
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    BuildBars();
    // The dialogs are reached through replaceable functions, so a caller can answer them without a
    // window appearing. They are set here to the real dialogs.
    AskFont = [this](QFont& font) { return RunFixedFontDialog(this, font); };
    AskFind = [this](TFindOptions& options) { return RunFindTextDlg(this, options); };
    ShowInfo = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Viewer"), text); };
    ShowError = [this](const QString& text) {
        // Messages use a carriage return as their line break, as in "Unable to open file:\r" and
        // the name; the message box needs line feeds.
        QMessageBox::critical(this, QStringLiteral("Viewer"), QString(text).replace('\r', '\n'), QMessageBox::Cancel);
    };
    // "Show Toolbar" is kept in the "Viewer" section.
    state_ = new TxOvcComponentState(this);
    state_->SetSection(QStringLiteral("Viewer"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties({QStringLiteral("pm_ShowToolbar.Checked")});
    // Restoring may toggle showToolbar_, which runs UpdateDockState at once. The bars and labels
    // it touches therefore have to be built by now.
    state_->RestoreState();
    SetFileActions(false);
    UpdateDockState();
}

// Saving has to happen in the destructor's body: the toolbar action and state_ are children of the
// form and are deleted after it, by the base class.
TViewFileForm::~TViewFileForm()
{
    state_->SaveState();
}

// Builds the menus before the tool bar. UpdateDockState takes a non-null toolBar_ as the sign that
// the Search and View menus exist as well, so this order has to stay.
void TViewFileForm::BuildBars()
{
    menuBar_ = new QMenuBar(this);
    layout()->setMenuBar(menuBar_);
    QMenu* file = menuBar_->addMenu(QStringLiteral("File"));
    file->addActions({aDock_, aUnDock_, aClose_});
    searchMenu_ = menuBar_->addMenu(QStringLiteral("Search"));
    searchMenu_->addActions({aFind_, aFindNext_});
    viewMenu_ = menuBar_->addMenu(QStringLiteral("View"));
    viewMenu_->addActions({aText_, aHex_});
    viewMenu_->addSeparator();
    viewMenu_->addActions({aFont_, aRefresh_});

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("MainToolBar"));
    toolBar_->addAction(aClose_);
    toolBar_->addAction(aRefresh_);
    auto* find = new QToolButton(toolBar_);
    find->setDefaultAction(aFind_);
    auto* findMenu = new QMenu(find);
    findMenu->addAction(aFindNext_);
    find->setMenu(findMenu);
    find->setPopupMode(QToolButton::MenuButtonPopup);
    toolBar_->addWidget(find);
    asHex_ = new QToolButton(toolBar_);
    asHex_->setObjectName(QStringLiteral("tb_AsHex"));
    asHex_->setText(QStringLiteral("Hex"));
    asHex_->setCheckable(true);
    // clicked comes from the user alone, not from setChecked, so SetHexMode can set this button
    // without being called again.
    connect(asHex_, &QToolButton::clicked, this, [this](bool down) { SetHexMode(down); });
    toolBar_->addWidget(asHex_);
    toolBar_->addAction(aFont_);
    toolBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* hide = new QMenu(toolBar_);
    // Hiding goes through the checkable action rather than the tool bar itself, so the choice is
    // the one that is saved and the menu check stays right.
    hide->addAction(QStringLiteral("Hide"), this, [this] { showToolbar_->setChecked(false); });
    connect(toolBar_, &QWidget::customContextMenuRequested, this,
            [this, hide](const QPoint& at) { hide->popup(toolBar_->mapToGlobal(at)); });
    // Position 0 is the path panel, so the tool bar lands between it and the sheets.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, toolBar_);

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("ViewerPopup"));
    popup->addActions({aFind_, aFindNext_});
    popup->addSeparator();
    popup->addActions({aText_, aHex_});
    popup->addSeparator();
    // The context menu of the text view is where a hidden tool bar can be brought back; the menu
    // bar has no entry for it.
    popup->addActions({aRefresh_, showToolbar_});
    viewer_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup->popup(viewer_->mapToGlobal(at)); });
    // The Search and View menus depend on the current sheet, so a change of sheet has to bring
    // them up to date.
    connect(pages_, &QStackedWidget::currentChanged, this, [this] { UpdateDockState(); });
}

// Searches the children by object name and gives null for an unknown name. The match is case
// sensitive: the refresh action is "Arefresh".
QAction* TViewFileForm::Action(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

TViewFileForm::Sheet TViewFileForm::ActiveSheet() const
{
    return Sheet(pages_->currentIndex());
}

// An empty summary gives a list with one empty string, not an empty list, because split keeps
// empty parts.
QStringList TViewFileForm::NlmLines() const
{
    return nlmInfo_->toPlainText().split(QLatin1Char('\n'));
}

QString TViewFileForm::ZipError() const
{
    return zipError_->text();
}

QString TViewFileForm::PathText() const
{
    return pathLabel_->text();
}

// Chooses in a fixed order: module, picture, ZIP archive, then text for the rest. The search text
// is dropped with the old file, which also keeps Find Next disabled until a new search. The hex
// choice carries over from the previous file.
void TViewFileForm::OpenFile(const QString& fileName)
{
    BusyCursor busy;
    viewer_->Close();
    fileName_ = fileName;
    findText_.clear();
    viewer_->SetHexMode(aHex_->isChecked());
    const QString extension = Extension(fileName);
    if (IsModuleExtension(fileName)) {
        ModuleView();
    } else if (!extension.isEmpty() && QImageReader::supportedImageFormats().contains(extension.toLatin1())) {
        QImageReader reader(fileName);
        const QImage picture = reader.read();
        if (!picture.isNull()) {
            image_->setPixmap(QPixmap::fromImage(picture));
            // The scroll area does not resize its widget by default, so the label has to take the
            // picture's size to be scrolled over in full.
            image_->resize(picture.size());
            pages_->setCurrentIndex(GraphicSheet);
        } else {
            // An extension promises nothing about the content. A file named .bmp that does not
            // decode is shown as text, so its bytes can still be looked at.
            image_->clear();
            extension == QLatin1String("zip") ? ArchiveView() : TextView();
        }
    } else if (extension == QLatin1String("zip")) {
        ArchiveView();
    } else {
        TextView();
    }
    // Needed even when the sheet stays the same, since currentChanged is silent then and the new
    // name would not reach the title or path.
    UpdateDockState();
}

// Decides by content after the extension has matched: the summary is built from at most the first
// 64 KB (65536 bytes), and a file that turns out not to be a module goes to TextView. A file that
// does not open is passed on as an empty header.
void TViewFileForm::ModuleView()
{
    pages_->setCurrentIndex(NlmSheet);
    nlmInfo_->clear();
    QString error;
    std::unique_ptr<TByteSource> source = OpenByteSource(fileName_, &error);
    const QByteArray header = source ? source->Read(0, 65536) : QByteArray();
    const TNlmSummary summary = ReadNlmSummary(header, fileName_);
    if (!summary.isModule) {
        TextView();
        return;
    }
    nlmInfo_->setPlainText(summary.lines.join(QLatin1Char('\n')));
}

// Lists the entries without unpacking them. List and error label are both cleared first, so
// neither keeps rows or a message from the previous archive.
void TViewFileForm::ArchiveView()
{
    pages_->setCurrentIndex(ZipSheet);
    zipList_->clear();
    zipError_->clear();
    try {
        const QLocale locale;
        for (const TZipEntry& entry : ListZipEntries(fileName_)) {
            auto* item = new QTreeWidgetItem(zipList_);
            item->setText(0, entry.Name);
            // An entry without a valid time keeps an empty date column instead of a made-up date.
            if (entry.Modified.isValid())
                item->setText(1, locale.toString(entry.Modified.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
                                     locale.toString(entry.Modified.time(), QLocale::ShortFormat));
            item->setText(2, QString::number(entry.CompressedSize));
            item->setText(3, QString::number(entry.Size));
            for (int c = 1; c < 4; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    } catch (const std::exception& e) {
        // A broken archive shows why instead of an empty list.
        zipError_->setText(ExceptionMessage(e));
    }
}

// Opens fileName_ and gives the source to the viewer, which owns it from then on. It is also the
// fallback of the other sheets, so it selects the text sheet itself and drops a picture still held
// by the label.
void TViewFileForm::TextView()
{
    image_->clear();
    pages_->setCurrentIndex(TextSheet);
    QString error;
    std::unique_ptr<TByteSource> source = OpenByteSource(fileName_, &error);
    if (source) {
        viewer_->SetSource(std::move(source));
        SetFileActions(true);
        return;
    }
    SetFileActions(false);
    // Floating, a failure is shown in a message box. Docked, no box interrupts the owner: the
    // message is put in front of the name in fileName_, and UpdateDockState then shows it on the
    // path label.
    if (!Docked())
        ShowError(QStringLiteral("Unable to open file:\r%1").arg(fileName_));
    else
        fileName_ = QStringLiteral("Unable to open file:") + fileName_;
}

// The way out of the module summary. UpdateDockState follows because TextView may have turned
// fileName_ into an error message.
void TViewFileForm::ShowAsText()
{
    TextView();
    UpdateDockState();
}

void TViewFileForm::Search()
{
    // The flag bits become plain yes or no arguments here. False means no match was found and
    // leads to the message.
    if (!viewer_->Search(findText_, searchOptions_ & TFileViewForm::Backward, searchOptions_ & TFileViewForm::MatchCase,
                         searchOptions_ & TFileViewForm::Global))
        ShowInfo(QStringLiteral("Search string '%1' not found").arg(findText_));
}

// Releases the viewer's source and nothing else: name, sheet and enabled actions stay as they are,
// unlike with the Close action.
void TViewFileForm::CloseFile()
{
    viewer_->Close();
}

// Text and Hex are not in an exclusive group, so both checks and the tool button are set by hand.
// setChecked does not emit triggered, so the handlers that call this method do not run again.
void TViewFileForm::SetHexMode(bool on)
{
    aHex_->setChecked(on);
    aText_->setChecked(!on);
    if (asHex_)
        asHex_->setChecked(on);
    viewer_->SetHexMode(on);
}

// Find Next needs a search text besides an open file, so it stays disabled after OpenFile has
// cleared the text.
void TViewFileForm::SetFileActions(bool on)
{
    for (QAction* a : {aClose_, aText_, aHex_, aRefresh_, aFind_})
        a->setEnabled(on);
    aFindNext_->setEnabled(on && !findText_.isEmpty());
}

// Nothing is updated when DockWindow reports false, as the form then keeps its state. UnDock works
// the same way.
void TViewFileForm::Dock()
{
    if (DockWindow(this, owner_))
        UpdateDockState();
}

void TViewFileForm::UnDock()
{
    if (FloatWindow(this))
        UpdateDockState();
}

// Reads the state afresh each time and keeps none of its own, so it can be called after any change
// and as often as needed.
void TViewFileForm::UpdateDockState()
{
    const bool docked = Docked();
    topPanel_->setVisible(docked);
    aDock_->setEnabled(!docked);
    aUnDock_->setEnabled(docked);
    // The constructor may reach this before the bars exist; a null toolBar_ skips them.
    if (toolBar_) {
        // A floating viewer has no tool bar whatever the check says. The check itself is left
        // alone, so docking brings the bar back.
        toolBar_->setVisible(docked && showToolbar_->isChecked());
        showToolbar_->setEnabled(docked);
        // Searching and the view modes belong to the text sheet.
        const bool text = pages_->currentIndex() == TextSheet;
        searchMenu_->menuAction()->setVisible(text);
        viewMenu_->menuAction()->setVisible(text);
    }
    const QString name = fileName_;
    if (docked) {
        setWindowTitle(QStringLiteral("Viewer"));
        pathLabel_->setText(name);
    } else {
        setWindowTitle(QStringLiteral("Viewer:") + name);
    }
}

// Escape closes the form, docked or floating, by way of closeEvent. Other keys go on to the base
// class.
void TViewFileForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Lets go of the file before the window disappears, then tells the owner that quick view is off. A
// viewer without an owner skips that step.
void TViewFileForm::closeEvent(QCloseEvent* event)
{
    viewer_->Close();
    if (owner_)
        owner_->SetQuickView(false);
    event->accept();
}
