/*
 * Builds a window of sample menus, toolbars, links and form fields, puts some of them into states
 * that normally need a mouse or keyboard, and paints the result into one image. The constructor
 * runs the Build methods, which keep pointers to the few menus, labels and combo boxes that
 * ShowStates() and Snapshot() use later. For a picture the caller shows the window, lets events
 * run, calls ShowStates(), lets events run again and then calls Snapshot(). The menu entries and
 * buttons are samples with no handler attached here. GalleryBullets() and GallerySideBar() paint
 * the bitmaps in memory, so no image files are needed.
 */
#include "GalleryWindow.h"

#include "ui/Boxes.h"
#include "ui/ColorUtils.h"
#include "ui/ExLabel.h"
#include "ui/ExToolBar.h"
#include "ui/Gradients.h"
#include "ui/GraphicLink.h"
#include "ui/PolyDraw.h"
#include "ui/PopupMenuEx.h"
#include "ui/SkinManager.h"
#include "ui/TovikComboBox.h"
#include "ui/TransparentContainers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <numbers>

namespace {

// Gradients, arcs and polygons of the drawing helpers.
class DrawingSampler : public QWidget {
public:
    // The shapes sit at fixed coordinates: the rightmost cells end at x = 272, and the shapes
    // centred on y = 118 end by y = 146. The minimum size keeps them inside the widget whatever
    // the layout does.
    explicit DrawingSampler(QWidget* parent = nullptr) : QWidget(parent) { setMinimumSize(285, 150); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Cells are 60 wide with a gap of 8, so each starts 68 further right (8, 76, 144, 212).
        // The index of a cell is also the gradient kind drawn in it.
        const QRect cells[4] = {{8, 8, 60, 40}, {76, 8, 60, 40}, {144, 8, 60, 40}, {212, 8, 60, 40}};
        for (int kind = 0; kind < 4; ++kind)
            GradientFillCanvas(p, cells[kind], clBtnFace, kind, clHighlight);
        FillGradientRect32(p, QRect(8, 56, 128, 24), qRgba(40, 90, 200, 255), gkHorizontalMirror,
                           qRgba(255, 255, 255, 255));
        // Both colours have the same red, green and blue and differ in alpha, 220 against 40, so
        // this strip shows a fade in opacity over the background and not a change of hue.
        FillGradientRect32(p, QRect(144, 56, 128, 24), qRgba(230, 120, 20, 220), gkVerticalMirror,
                           qRgba(230, 120, 20, 40));
        // Read from the palette on each paint, so the first arc follows a palette change while the
        // other shapes keep their fixed colours.
        const QColor ink = palette().color(QPalette::WindowText);
        // The angles are in radians, written as multiples of pi; here the first is larger than the
        // second, so the arc crosses the zero angle.
        DrawArc32(p, QPointF(40, 118), 24, plAntialiased, ink, std::numbers::pi * 1.75, std::numbers::pi * 0.25);
        DrawEllipseArc32(p, QPointF(104, 118), 28, plAntialiased | plSubPixel | plFilled, QColor(60, 140, 60),
                         std::numbers::pi * 1.5, 0, 18);
        DrawArc32(p, QPointF(168, 118), 22, 0, QColor(180, 40, 40), 2 * std::numbers::pi, 0);
        // Ten points, 36 degrees apart, alternate between radius 24 (even) and 10 (odd), which
        // gives five tips. The start angle of pi / 2 puts the first tip on top, at (240, 94); the
        // sine is subtracted because y grows downwards on the screen.
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const double radius = i % 2 ? 10 : 24;
            star << QPointF(240 + radius * std::cos(angle), 118 - radius * std::sin(angle));
        }
        DrawPolyStyled(p, star, QColor(240, 190, 40), true, Qt::WindingFill, 15);
    }
};

// The menu owns the returned action; callers keep the pointer just long enough to set flags on it.
// An empty shortcut, the default, leaves the action without a key.
QAction* AddAction(QMenu* menu, QStyle::StandardPixmap icon, const QString& text, const QString& shortcut = {})
{
    QAction* action = menu->addAction(QApplication::style()->standardIcon(icon), text);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    return action;
}

} // namespace

// The order of the colours is the order of the image indexes: BuildLinks() gives link 0 the green
// bullet, link 1 the blue and link 2 the orange one.
QList<QImage> GalleryBullets()
{
    QList<QImage> bullets;
    const QColor colors[3] = {QColor(46, 125, 50), QColor(25, 90, 190), QColor(230, 120, 20)};
    for (const QColor& color : colors) {
        QImage image(16, 16, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so the ground must be filled first. It is plain white
        // because the links build their mask from the picture.
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient gradient(QPointF(6, 6), 9);
        gradient.setColorAt(0, color.lighter(170));
        gradient.setColorAt(1, color);
        p.setBrush(gradient);
        p.setPen(color.darker(130));
        // The circle runs from 1.5 to 14.5, which keeps its outline off the edge of the 16 pixel
        // image and leaves the corners plain white.
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(6.5, 5), QPointF(9.5, 8));
        p.drawLine(QPointF(9.5, 8), QPointF(6.5, 11));
        // The painter is still active on the image at this point. QImage makes a deep copy in that
        // case, so the list gets its own finished pixels.
        bullets << image;
    }
    return bullets;
}

QImage GallerySideBar()
{
    QImage image(24, 160, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(40, 80, 150));
    gradient.setColorAt(1, QColor(120, 170, 230));
    // The opaque gradient covers the whole rectangle, which also initialises every pixel of the
    // new image.
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(10);
    p.setFont(font);
    // The origin moves first and the axes turn afterwards, so the text starts 8 pixels above the
    // bottom edge and reads upwards with its baseline at x = 17. In the other order the offset
    // itself would be rotated and the text would land outside the strip.
    p.translate(17, image.height() - 8);
    p.rotate(-90);
    p.drawText(0, 0, QStringLiteral("Kalmora"));
    return image;
}

// Widgets created without a parent are adopted once their layout or the main window takes them, so
// the window frees them all. The links keep their own width on the left, while the right column
// takes the remaining space and gives spare height to the pages.
GalleryWindow::GalleryWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("GalleryForm"));
    // The skin name is read once, at construction, so the scheme has to be selected before the
    // window is created for the title to name it.
    setWindowTitle(QStringLiteral("Controls - %1").arg(CurrentSkinName));
    BuildMenus();
    BuildToolBars();

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(BuildLinks());
    auto* right = new QVBoxLayout;
    right->addWidget(BuildForm());
    right->addWidget(BuildPages(), 1);
    layout->addLayout(right, 1);
    setCentralWidget(central);

    auto* ready = new QLabel(QStringLiteral("Ready"));
    statusBar()->addWidget(ready, 1);
    auto* server = new TExLabel(QStringLiteral("FS1 - NetWare 6.50"));
    server->SetBorderStyle(exl_topLeft | exl_bottomRight);
    server->SetBorderKind(exl_Sunken);
    server->SetLeftMargin(4);
    server->SetRightmargin(4);
    // A permanent widget stays at the right end and is not covered by temporary status messages,
    // unlike the label added with addWidget().
    statusBar()->addPermanentWidget(server);
    resize(820, 600);
}

// Fills the menu bar and two menus that Snapshot() opens later: the File menu and a pop-up menu
// that is not attached to the bar. The order on the bar matters, because ShowStates() picks the
// View menu by its index, 2.
void GalleryWindow::BuildMenus()
{
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    AddAction(fileMenu_, QStyle::SP_DialogOpenButton, QStringLiteral("&Open task..."), QStringLiteral("Ctrl+O"));
    AddAction(fileMenu_, QStyle::SP_DialogSaveButton, QStringLiteral("&Save"), QStringLiteral("Ctrl+S"));
    QAction* connect = fileMenu_->addAction(QStringLiteral("&Connect to server"));
    // The default action and the active action set at the end are separate things: the first is
    // the menu's emphasised command, the second its highlighted row. Here both are the same entry.
    fileMenu_->setDefaultAction(connect);
    fileMenu_->addSeparator();
    QAction* toolbar = fileMenu_->addAction(QStringLiteral("Show &toolbar"));
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    // Together with the toolbar entry above this gives a checked item with an icon and one
    // without, which styles may draw differently.
    QAction* details = AddAction(fileMenu_, QStyle::SP_FileDialogDetailedView, QStringLiteral("&Details"));
    details->setCheckable(true);
    details->setChecked(true);
    QAction* print = AddAction(fileMenu_, QStyle::SP_FileIcon, QStringLiteral("&Print..."), QStringLiteral("Ctrl+P"));
    print->setEnabled(false);
    QMenu* recent = fileMenu_->addMenu(QStringLiteral("&Recent servers"));
    recent->addAction(QStringLiteral("FS1"));
    recent->addAction(QStringLiteral("OES-LAB"));
    fileMenu_->addSeparator();
    fileMenu_->addAction(QStringLiteral("E&xit"));
    fileMenu_->setActiveAction(connect);

    menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
    menuBar()->addMenu(QStringLiteral("&View"))->addAction(QStringLiteral("&Refresh"));
    menuBar()->addMenu(QStringLiteral("&Tools"))->addAction(QStringLiteral("&Options..."));
    menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));

    sideBarMenu_ = new TPopupMenuEx(this);
    sideBarMenu_->SetSideBar(GallerySideBar());
    sideBarMenu_->addAction(QStringLiteral("&Restore"));
    sideBarMenu_->addAction(QStringLiteral("Open &console"));
    sideBarMenu_->addAction(QStringLiteral("Show &trends"));
    sideBarMenu_->addSeparator();
    QAction* pause = sideBarMenu_->addAction(QStringLiteral("&Pause monitoring"));
    pause->setCheckable(true);
    pause->setChecked(true);
    sideBarMenu_->addSeparator();
    sideBarMenu_->addAction(QStringLiteral("E&xit"));
    // actions() counts separators too. Index 1 is "Open console" as long as no entry or separator
    // is put before it.
    sideBarMenu_->setActiveAction(sideBarMenu_->actions().at(1));
}

// Creates two shaded bars and one stock QToolBar between them for comparison. The bars appear in
// the order of the addToolBar() calls.
void GalleryWindow::BuildToolBars()
{
    auto* shaded = new TExToolBar(QStringLiteral("Shaded"), this);
    shaded->SetShading(shDown);
    shaded->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    shaded->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Refresh"));
    shaded->addAction(style()->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Connect"));
    shaded->addSeparator();
    shaded->addAction(style()->standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("Health"));
    addToolBar(shaded);

    auto* plain = new QToolBar(QStringLiteral("Plain"), this);
    plain->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Open"));
    plain->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"));
    plain->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Delete"));
    addToolBar(plain);

    // The break must come before the next addToolBar(), as it applies to the bars added after it;
    // it moves the "Left" bar to a second row.
    addToolBarBreak();
    auto* left = new TExToolBar(QStringLiteral("Left"), this);
    left->SetShading(shLeft);
    left->setToolButtonStyle(Qt::ToolButtonTextOnly);
    left->addAction(QStringLiteral("Slow"));
    left->addAction(QStringLiteral("Normal"));
    left->addAction(QStringLiteral("Fast"));
    left->addAction(QStringLiteral("Paused"));
    addToolBar(left);
}

// Stacks the link and label samples in a column of fixed width and returns it without a parent;
// the constructor's layout adopts it. It also sets pathLabel_ and nameLabel_, which ShowStates()
// needs for its simulated hovering.
QWidget* GalleryWindow::BuildLinks()
{
    auto* panel = new TTransparentPanel;
    panel->setFixedWidth(230);
    auto* layout = new QVBoxLayout(panel);
    auto* title = new QLabel(QStringLiteral("<b>Tasks</b>"));
    layout->addWidget(title);
    const QStringList captions = {QStringLiteral("Connect to server"), QStringLiteral("Open health monitor"),
                                  QStringLiteral("Show trends")};
    const QList<QImage> bullets = GalleryBullets();
    for (int i = 0; i < captions.size(); ++i) {
        auto* link = new TActiveLink;
        link->SetBitmaps(bullets);
        // The index runs with the captions, so there must be at least as many bullets as captions;
        // at present there are three of each.
        link->SetImageIndex(i);
        link->SetAutoCreateMask(true);
        link->SetCaption(captions[i]);
        link->SetTransparent(true);
        link->setFixedHeight(22);
        layout->addWidget(link);
        // The second link is put into the hot state directly, so it looks hovered without any
        // mouse event.
        if (i == 1)
            link->Bullet()->SetMouseState(TActiveGraphic::msHot);
    }
    auto* disabledLink = new TActiveLink;
    disabledLink->SetBitmaps(bullets);
    disabledLink->SetAutoCreateMask(true);
    disabledLink->SetCaption(QStringLiteral("Disabled link"));
    disabledLink->SetTransparent(true);
    disabledLink->setFixedHeight(22);
    disabledLink->setEnabled(false);
    layout->addWidget(disabledLink);

    layout->addSpacing(10);
    layout->addWidget(new QLabel(QStringLiteral("Path (track path):")));
    pathLabel_ = new TExLabel(QStringLiteral("C:\\Data\\Logs\\klmon.msg"));
    // The two tracking labels differ in the part they mark under the mouse: this one marks the
    // path up to the pointer, the one below marks the name from the pointer on.
    pathLabel_->SetTrackStyle(exl_TrackPath);
    pathLabel_->SetTrackColor(clBlue);
    pathLabel_->SetTrackUnderline(true);
    pathLabel_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(pathLabel_);
    layout->addWidget(new QLabel(QStringLiteral("Context (track name):")));
    nameLabel_ = new TExLabel(QStringLiteral("OU=Sales.OU=Berlin.O=Tovik"));
    nameLabel_->SetTrackStyle(exl_TrackName);
    nameLabel_->SetTrackColor(clBlue);
    nameLabel_->SetTrackBold(true);
    nameLabel_->SetTrackUnderline(true);
    nameLabel_->SetBorderStyle(exl_topLeft | exl_bottomRight);
    nameLabel_->SetLeftMargin(5);
    nameLabel_->SetRightmargin(5);
    nameLabel_->SetTransparent(false);
    nameLabel_->SetForceWindowColor(true);
    layout->addWidget(nameLabel_);

    const struct {
        TExlBorderKind kind;
        const char* text;
    } borders[] = {{exl_Sunken, "Sunken border"}, {exl_Raised, "Raised border"}, {exl_Flat, "Flat border"},
                   {exl_Grid, "Grid border"}};
    for (const auto& border : borders) {
        auto* label = new TExLabel(QString::fromLatin1(border.text));
        label->SetBorderStyle(exl_topLeft | exl_bottomRight);
        label->SetBorderKind(border.kind);
        label->SetLeftMargin(4);
        layout->addWidget(label);
    }
    auto* ellipsis = new TExLabel(QStringLiteral("SYS:\\SYSTEM\\CONFIGURATION\\BACKUP\\AUTOEXEC.NCF"));
    ellipsis->SetPathEllipsis(true);
    ellipsis->SetAutoSize(false);
    // An explicit minimum replaces the one from the size hint, so the layout may make the label
    // narrower than its long path. Without that there would be nothing to shorten.
    ellipsis->setMinimumWidth(10);
    layout->addWidget(ellipsis);

    auto* box = new TBox;
    box->SetCaption(QStringLiteral("TBox"));
    box->setFixedHeight(40);
    layout->addWidget(box);
    layout->addStretch(1);
    return panel;
}

// Lays out three columns: captions, fields (which take the spare width) and the options, which
// span rows 0 to 3. The row of buttons spans all three columns below. Sets the three combo boxes
// used by the picture methods.
QWidget* GalleryWindow::BuildForm()
{
    auto* group = new TTransparentGroupBox(QStringLiteral("Connection"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Server:")), 0, 0);
    completingCombo_ = new TTovikComboBox;
    completingCombo_->addItems({QStringLiteral("Server1"), QStringLiteral("Setup"), QStringLiteral("FS1")});
    // Adding items to an empty combo box selects the first one; -1 clears that, so the field
    // starts blank. The box must stay editable, because ShowStates() uses its lineEdit(), which is
    // null for a box that is not.
    completingCombo_->setCurrentIndex(-1);
    grid->addWidget(completingCombo_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hover list:")), 1, 0);
    hoverCombo_ = new TTovikComboBox;
    hoverCombo_->addItems({QStringLiteral("FS1"), QStringLiteral("FS2"), QStringLiteral("OES-LAB")});
    hoverCombo_->SetAutoPopUp(true);
    grid->addWidget(hoverCombo_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Speed:")), 2, 0);
    dropCombo_ = new TTovikComboBox;
    dropCombo_->setEditable(false);
    dropCombo_->addItems({QStringLiteral("Slow"), QStringLiteral("Normal"), QStringLiteral("Fast"),
                          QStringLiteral("Paused")});
    dropCombo_->setCurrentIndex(1);
    grid->addWidget(dropCombo_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("User:")), 3, 0);
    auto* user = new QLineEdit(QStringLiteral("admin.tovik"));
    grid->addWidget(user, 3, 1);

    auto* options = new QVBoxLayout;
    auto* remember = new QCheckBox(QStringLiteral("Remember password"));
    remember->setChecked(true);
    options->addWidget(remember);
    auto* disabled = new QCheckBox(QStringLiteral("Use SSH key (disabled)"));
    disabled->setEnabled(false);
    options->addWidget(disabled);
    auto* ncp = new QRadioButton(QStringLiteral("NetWare (NCP)"));
    ncp->setChecked(true);
    options->addWidget(ncp);
    // Radio buttons with the same parent exclude each other. Both end up as children of the group
    // box, so checking this one clears the NCP button.
    options->addWidget(new QRadioButton(QStringLiteral("Linux (SSH)")));
    grid->addLayout(options, 0, 2, 4, 1);

    auto* buttons = new QHBoxLayout;
    auto* port = new QSpinBox;
    // The range has to come before the value: a spin box ends at 99 by default and would cut 12008
    // down to that.
    port->setRange(1, 65535);
    port->setValue(12008);
    buttons->addWidget(new QLabel(QStringLiteral("Port:")));
    buttons->addWidget(port);
    auto* progress = new QProgressBar;
    progress->setValue(65);
    buttons->addWidget(progress, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    return group;
}

// The first page holds the module list and the drawing samples. The other two are empty and serve
// to show unselected tabs.
QWidget* GalleryWindow::BuildPages()
{
    auto* tabs = new QTabWidget;
    auto* page = new TTrensparentPage;
    auto* layout = new QHBoxLayout(page);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Module"), QStringLiteral("Version"), QStringLiteral("Memory")});
    tree->setAlternatingRowColors(true);
    tree->setRootIsDecorated(false);
    const char* const rows[][3] = {
        {"KLAGENT.NLM", "7.0.2", "1 204 KB"}, {"NDS.NLM", "20216.01", "8 760 KB"},
        {"SERVER.NLM", "5.70.08", "2 048 KB"}, {"TCPIP.NLM", "6.05", "3 112 KB"},
        {"NSS.NLM", "3.27", "12 420 KB"},     {"CLIB.NLM", "5.90.15", "640 KB"},
        {"LIBC.NLM", "9.00.05", "1 880 KB"},  {"MONITOR.NLM", "12.02", "512 KB"},
        {"DS.NLM", "20216.01", "9 312 KB"},   {"SMDR.NLM", "6.58", "400 KB"},
        {"TSAFS.NLM", "6.53", "760 KB"},      {"APACHE2.NLM", "2.0.63", "4 096 KB"},
    };
    for (const auto& row : rows)
        tree->addTopLevelItem(new QTreeWidgetItem(
            {QString::fromLatin1(row[0]), QString::fromLatin1(row[1]), QString::fromLatin1(row[2])}));
    tree->setCurrentItem(tree->topLevelItem(1));
    // Widths are measured from the contents, so this has to follow the filling of the rows.
    tree->header()->resizeSections(QHeaderView::ResizeToContents);
    layout->addWidget(tree, 1);
    layout->addWidget(new DrawingSampler);
    tabs->addTab(page, QStringLiteral("Loaded modules"));
    tabs->addTab(new TTrensparentPage, QStringLiteral("Volumes"));
    tabs->addTab(new TTrensparentPage, QStringLiteral("Connections"));
    return tabs;
}

// Needs a window that is shown and laid out, since it works out mouse positions from real
// geometry. The events go through sendEvent(), which returns after the widget has handled them;
// the repainting is left to the caller's next processEvents().
void GalleryWindow::ShowStates()
{
    // Hot menu-bar item.
    QMenuBar* bar = menuBar();
    const QList<QAction*> actions = bar->actions();
    if (actions.size() > 2) {
        const QPoint centre = bar->actionGeometry(actions.at(2)).center();
        QMouseEvent move(QEvent::MouseMove, centre, bar->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    // The path label marked up to "Data\" and the name label from "OU=Berlin" on.
    auto hover = [](TExLabel* label, const QString& part) {
        // Aims at the right edge of the first letter of the part. For "Data" in
        // "C:\Data\Logs\klmon.msg" the index is 3, so the width of "C:\D" is measured and added to
        // the left margin. A part that is not found gives index -1 and so the start of the text.
        const int x = label->contentsRect().left() + label->LeftMargin()
            + QFontMetrics(label->font()).horizontalAdvance(label->text().left(label->text().indexOf(part) + 1));
        QEnterEvent enter(QPointF(x, 5), QPointF(x, 5), label->mapToGlobal(QPointF(x, 5)));
        QApplication::sendEvent(label, &enter);
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), label->mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &move);
    };
    hover(pathLabel_, QStringLiteral("Data"));
    hover(nameLabel_, QStringLiteral("Berlin"));
    // Completion as typing "se" leaves it.
    completingCombo_->setFocus();
    completingCombo_->setEditText(QStringLiteral("server1"));
    // The selection must follow setEditText(), which resets it. Five characters from position 2
    // select "rver1", so the two typed letters stay unselected in front of the completed rest.
    completingCombo_->lineEdit()->setSelection(2, 5);
    hoverCombo_->ShowPopupList();
}

// Grabs the window first and then each pop-up, since these are windows of their own and not part
// of the main window's grab. Each is hidden again before the next one opens.
QImage GalleryWindow::Snapshot()
{
    const QImage window = grab().toImage();

    // popup() returns at once, unlike exec(), so the code can go on to grab the menu after the
    // pending events have been handled.
    fileMenu_->popup(mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    const QImage file = fileMenu_->grab().toImage();
    fileMenu_->hide();
    sideBarMenu_->popup(mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    const QImage side = sideBarMenu_->grab().toImage();
    sideBarMenu_->hide();
    dropCombo_->showPopup();
    QApplication::processEvents();
    // The list lives in a separate top-level container. Grabbing the view's window takes that
    // container with its frame, not just the rows.
    const QImage drop = dropCombo_->view()->window()->grab().toImage();
    dropCombo_->hidePopup();

    const int gap = 16;
    const int columnWidth = std::max({file.width(), side.width(), drop.width()});
    // The pop-up column needs its three images plus four gaps, and two more gaps cover the margin
    // and the caption. With a 600 high window and pop-ups of 200, 150 and 100 the column needs
    // 514, so the window decides and the sheet is 632 high.
    const int height = std::max(window.height(), file.height() + side.height() + drop.height() + 4 * gap) + 2 * gap;
    QImage sheet(window.width() + columnWidth + 3 * gap, height, QImage::Format_RGB32);
    sheet.fill(QColor(120, 120, 120));
    QPainter p(&sheet);
    p.drawImage(gap, gap, window);
    int y = gap;
    const int x = window.width() + 2 * gap;
    for (const QImage* image : {&file, &side, &drop}) {
        p.drawImage(x, y, *image);
        y += image->height() + gap;
    }
    p.setPen(Qt::white);
    // The caption line starts two gaps above the bottom edge, which is at least one gap below the
    // last pop-up by the way the height was chosen.
    p.drawText(QRect(x, height - 2 * gap, columnWidth, gap), Qt::AlignLeft | Qt::AlignVCenter, CurrentSkinName);
    return sheet;
}
