/*
 * Runs a step-by-step dialog whose pages sit in a stacked widget; the header, step list and
 * buttons are derived from the active page, the page hints and PageEnabled. Navigation ends in
 * ShowPage, which switches the stack first and then brings focus, buttons, header and step list
 * into line with it. startPage_ fixes where the step list begins and keeps its value once a page
 * index is stored in it. activeStep_ and colors_ are shared with the list's delegate, which asks
 * StepLook for them when it paints. While the dialog is shown, a timer re-evaluates the buttons,
 * so a PageEnabled override may change its answer without telling the form.
 */
#include "trendcommon/ui/CommonWizardForm.h"

#include "trendcommon/ui/Backdrop.h"
#include "ui/ActiveGraphic.h"
#include "ui/OfficeColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Key of the dynamic property that keeps the hint on the page widget itself, so hints need no list
// that would have to stay in step with the stack.
constexpr const char* kHintProperty = "wizardHint";

// The lines of a hint: split at CR (runs of CR count as one), each
// trimmed, so the LF after a CR goes.
QStringList HintLines(const QString& hint)
{
    QStringList lines;
    // "Title\r\nText" splits into "Title" and "\nText", and trimming makes the second "Text". A
    // bare LF does not split, so "Title\nText" stays one line and would all go into the title.
    for (const QString& part : hint.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        lines.append(part.trimmed());
    return lines;
}

// Sets both roles because plain panels fill with Window while item views fill with Base. Without
// the auto-fill flag a child panel would let its parent's background show through.
void SetBackground(QWidget* widget, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(color));
    palette.setColor(QPalette::Base, ColorToQColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColor(QLabel* label, TColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(color));
    label->setPalette(palette);
}

QLabel* HeaderLabel(QWidget* parent, const QString& name, int pointSize, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("Tahoma"), pointSize);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setMinimumWidth(0);
    // The ignored width keeps a long title or description from widening the dialog; the label
    // takes whatever width the header gives it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

TWizardColors WizardSchemeColors(int scheme)
{
    // The wizard's roles on the scheme's colours: the form takes the
    // window colour, the thin bars the frame of selected items, the
    // header and bottom bar the status bar's depth of the highlight.
    const TOfficeColors& c = OfficeSchemeColors(scheme);
    TWizardColors colors;
    colors.Background = QColorToColor(c.window);
    colors.Line = QColorToColor(c.selectedFrame);
    // Two depths of the same highlight: the bottom bar runs from Dark1 to Dark2, and ApplyTheme
    // gives the header the plain Dark1.
    colors.Dark1 = DarkenColor(QColorToColor(c.highlight), 25);
    colors.Dark2 = DarkenColor(QColorToColor(c.highlight), 5);
    colors.HeaderText = QColorToColor(c.highlightedText);
    colors.StepText = QColorToColor(c.text);
    return colors;
}

// Draws the steps: the current one bold and larger after "> ", earlier
// ones bold and a little lighter, later ones lighter still.
class TCommonWizardForm::TStepDelegate : public QStyledItemDelegate {
public:
    // The form is the delegate's parent as well as its source of looks, so the form deletes it; a
    // list view does not own its delegate.
    explicit TStepDelegate(TCommonWizardForm* form) : QStyledItemDelegate(form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Draws the whole row itself and does not call the base paint, so the greyed look of the
        // disabled list does not reach the steps.
        const TWizardStepLook look = form_->StepLook(index.row());
        // The view hands the same painter to one row after another; without save and restore this
        // row's font and pen would carry over.
        painter->save();
        painter->fillRect(option.rect, option.widget ? option.widget->palette().color(QPalette::Base) : Qt::white);
        QFont font = option.font;
        font.setPointSize(look.PointSize);
        font.setBold(look.Bold);
        painter->setFont(font);
        painter->setPen(ColorToQColor(look.Color));
        // Measured with the font that is drawn, not with option.font, because the current step is
        // bold and larger and would otherwise be cut too late.
        const QString text = QFontMetrics(font).elidedText(look.Text, Qt::ElideRight, option.rect.width());
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // One height for all rows, whatever their font. The list is set to uniform item sizes, so
        // the view may measure one row and use its size for the rest.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 21);
    }

private:
    TCommonWizardForm* form_;
};

TCommonWizardForm::TCommonWizardForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommonWizardForm"));
    setWindowTitle(QStringLiteral("Wizard"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(644, 434);

    headerPanel_ = new QWidget(this);
    headerPanel_->setObjectName(QStringLiteral("HeaderPanel"));
    headerPanel_->setFixedHeight(54);
    lblMainHeader_ = HeaderLabel(headerPanel_, QStringLiteral("lblMainHeader"), 12, QStringLiteral("First Wizard Page"));
    lblSubHeader_ = HeaderLabel(headerPanel_, QStringLiteral("lblSubHeader"), 8,
                                QStringLiteral("Some wizard page description...."));
    wizardImage_ = new TActiveGraphic(headerPanel_);
    wizardImage_->setObjectName(QStringLiteral("WizardImage"));
    // Placed by hand and kept out of the header's layout, which reserves no room for it: if it is
    // shown, the labels still start at the left margin of 7.
    wizardImage_->setGeometry(7, 4, 48, 48);
    wizardImage_->hide();
    auto* header = new QVBoxLayout(headerPanel_);
    header->setContentsMargins(7, 7, 8, 4);
    header->setSpacing(0);
    header->addWidget(lblMainHeader_);
    header->addWidget(lblSubHeader_);

    topThemePanel_ = new TBackdrop(this);
    topThemePanel_->setObjectName(QStringLiteral("TopThemePanel"));
    topThemePanel_->setFixedHeight(3);
    topThemePanel_->SetDirection(bdVertIn);

    leftPanel_ = new QWidget(this);
    leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
    leftPanel_->setFixedWidth(185);
    wizardInfo_ = new QListWidget(leftPanel_);
    wizardInfo_->setObjectName(QStringLiteral("WizardInfo"));
    wizardInfo_->setFrameShape(QFrame::NoFrame);
    wizardInfo_->setItemDelegate(new TStepDelegate(this));
    wizardInfo_->setUniformItemSizes(true);
    // Shows the walk only: the user moves with the buttons.
    wizardInfo_->setEnabled(false);
    wizardInfo_->setFocusPolicy(Qt::NoFocus);
    wizardInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* left = new QVBoxLayout(leftPanel_);
    left->setContentsMargins(8, 8, 6, 8);
    left->addWidget(wizardInfo_);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));

    bottomThemeBackdrop_ = new TBackdrop(this);
    bottomThemeBackdrop_->setObjectName(QStringLiteral("BottomThemeBackdrop"));
    bottomThemeBackdrop_->setFixedHeight(3);
    bottomThemeBackdrop_->SetDirection(bdVertIn);

    bottomBackdrop_ = new TBackdrop(this);
    bottomBackdrop_->setObjectName(QStringLiteral("BottomBackdrop"));
    bottomBackdrop_->setFixedHeight(35);
    bottomBackdrop_->SetDirection(bdDown);
    // Colours until the end of the constructor, where ApplyTheme puts the scheme's Dark1 and Dark2
    // in their place.
    bottomBackdrop_->SetStartColor(0x4E4E4E);
    bottomBackdrop_->SetEndColor(0x757575);
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, bottomBackdrop_);
        b->setObjectName(name);
        b->setFixedSize(75, 24);
        // Push buttons in a QDialog are auto-default, so Enter would press the focused one. With
        // that off, Enter goes to the default button OK, and QDialog presses it only while it is
        // visible, that is, on the last enabled page.
        b->setAutoDefault(false);
        return b;
    };
    btnBack_ = button(QStringLiteral("btnBack"), QStringLiteral("< &Back"));
    btnNext_ = button(QStringLiteral("btnNext"), QStringLiteral("&Next >"));
    btnOk_ = button(QStringLiteral("btnOk"), QStringLiteral("OK"));
    btnOk_->setDefault(true);
    btnOk_->hide();
    btnCancel_ = button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    // Back and Next go through virtual methods, so a descendant's GoBack or GoNext answers the
    // click.
    connect(btnBack_, &QPushButton::clicked, this, [this] { GoBack(); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { GoNext(); });
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout(bottomBackdrop_);
    bottom->setContentsMargins(8, 6, 6, 5);
    bottom->setSpacing(5);
    bottom->addStretch();
    bottom->addWidget(btnBack_);
    bottom->addWidget(btnNext_);
    bottom->addSpacing(23);
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(leftPanel_);
    middle->addWidget(pages_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerPanel_);
    layout->addWidget(topThemePanel_);
    layout->addLayout(middle, 1);
    layout->addWidget(bottomThemeBackdrop_);
    layout->addWidget(bottomBackdrop_);

    // The buttons follow the page whenever the program is idle.
    idleTimer_ = new QTimer(this);
    // A changed PageEnabled answer reaches the buttons within about 150 ms. UpdateButtons runs
    // several times a second because of this, so overrides of it and of PageEnabled should be
    // cheap. The step list is not part of the tick: call UpdateStepList when the set of enabled
    // pages changes.
    idleTimer_->setInterval(150);
    connect(idleTimer_, &QTimer::timeout, this, [this] { UpdateButtons(); });

    // There is no page yet, so the hint is empty and this clears the sample texts of the two
    // header labels.
    UpdateHeader();
    // Inside a constructor a virtual call stays in this class: a descendant's ApplyTheme does not
    // run here and has to be called from its own constructor.
    ApplyTheme();
}

TCommonWizardForm::~TCommonWizardForm() = default;

// Returns the page's index; the stack becomes its owner and makes the first page added the current
// one. Header and step list are not refreshed here, they follow with ShowPage or when the dialog
// is shown.
int TCommonWizardForm::AddPage(QWidget* page, const QString& hint)
{
    page->setProperty(kHintProperty, hint);
    return pages_->addWidget(page);
}

int TCommonWizardForm::PageCount() const { return pages_->count(); }

QWidget* TCommonWizardForm::Page(int index) const { return pages_->widget(index); }

// An index outside the stack gives a null page and so an empty hint; UpdateHeader relies on this
// while there are no pages and the active index is -1.
QString TCommonWizardForm::PageHint(int index) const
{
    const QWidget* page = Page(index);
    return page ? page->property(kHintProperty).toString() : QString();
}

// Changes the stored hint and nothing on screen; call UpdateHeader and UpdateStepList afterwards
// if the dialog is already shown.
void TCommonWizardForm::SetPageHint(int index, const QString& hint)
{
    if (QWidget* page = Page(index))
        page->setProperty(kHintProperty, hint);
}

int TCommonWizardForm::ActivePageIndex() const { return pages_->currentIndex(); }

bool TCommonWizardForm::PageEnabled(int) const { return true; }

// Compares positions and does not ask PageEnabled. If the remaining pages are all disabled this
// still says yes, NextPage then gives -1 and ShowPage ignores it.
bool TCommonWizardForm::CanMoveNext(bool) { return ActivePageIndex() < PageCount() - 1; }

int TCommonWizardForm::NextPage(int index) const
{
    // The lower bound lets -1 mean "from the beginning". With four pages of which page 2 is
    // disabled, NextPage(1) is 3 and NextPage(3) is -1.
    for (int i = std::max(index + 1, 0); i < PageCount(); ++i)
        if (PageEnabled(i))
            return i;
    return -1;
}

int TCommonWizardForm::PrevPage(int index) const
{
    // An index past the end is pulled back to the page count, so PrevPage(10) with four pages
    // starts looking at page 3.
    for (int i = std::min(index, PageCount()) - 1; i >= 0; --i)
        if (PageEnabled(i))
            return i;
    return -1;
}

void TCommonWizardForm::UpdateButtons()
{
    const int active = ActivePageIndex();
    // Without an active page both Back and Next are hidden, which leaves OK and Cancel.
    btnBack_->setVisible(active >= 0 && PrevPage(active) >= 0);
    const bool next = active >= 0 && NextPage(active) >= 0;
    btnNext_->setVisible(next);
    btnOk_->setVisible(!next);
}

// Walks the ring of focusable widgets, which runs through the whole window: widgets outside the
// page are skipped, and coming back to the page ends the walk with the focus unchanged.
void TCommonWizardForm::FocusFirstControl(QWidget* page)
{
    if (!page)
        return;
    // The focus chain follows the tab order.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        // Visibility is asked relative to the form, so this works before the dialog is on screen.
        // The page must already be the current one, since controls of a hidden page do not count.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TCommonWizardForm::GoNext()
{
    if (CanMoveNext(true))
        ShowPage(NextPage(ActivePageIndex()), false);
}

// Going back asks no permission, unlike GoNext. With no enabled page before this one the index is
// -1 and ShowPage does nothing.
void TCommonWizardForm::GoBack() { ShowPage(PrevPage(ActivePageIndex()), false); }

void TCommonWizardForm::ShowPage(int index, bool focusFirstControl)
{
    if (index < 0 || index >= PageCount())
        return;
    const bool first = startPage_ == -1;
    if (first)
        startPage_ = index;
    // The stack has to switch first, because the calls below read the active page from it.
    pages_->setCurrentIndex(index);
    // Places the focus by tab order first, so that FocusFirstControl, when asked for, has the last
    // word.
    PageChanged();
    UpdateButtons();
    if (focusFirstControl)
        FocusFirstControl(Page(index));
    UpdateHeader();
    UpdateStepList();
}

void TCommonWizardForm::PageChanged()
{
    // Starts behind Cancel and goes round the ring once. isVisible passes over the controls of
    // hidden pages, and it also means that nothing gets the focus while the dialog itself is not
    // shown.
    for (QWidget* w = btnCancel_->nextInFocusChain(); w && w != btnCancel_; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TCommonWizardForm::UpdateHeader()
{
    const QStringList lines = HintLines(PageHint(ActivePageIndex()));
    // value() gives an empty string for a missing line, so a hint without a description blanks the
    // second label.
    lblMainHeader_->setText(lines.value(0));
    lblSubHeader_->setText(lines.value(1));
}

QString TCommonWizardForm::StepTitleOf(int index) const { return HintLines(PageHint(index)).value(0); }

// Rebuilds the list by walking from startPage_ along NextPage. The start page is listed without
// asking PageEnabled.
void TCommonWizardForm::UpdateStepList()
{
    if (startPage_ == -1)
        return;
    wizardInfo_->setUpdatesEnabled(false);
    wizardInfo_->clear();
    // Reset before the walk: if the active page is not on it, this stays -1 and StepLook draws the
    // rows like later steps.
    activeStep_ = -1;
    QStringList titles;
    const int active = ActivePageIndex();
    for (int page = startPage_; page != -1; page = NextPage(page)) {
        const QString title = StepTitleOf(page);
        // Pages with the same title share one row. With titles A, B, B, C and page 2 active the
        // rows are A, B, C, Finish and activeStep_ is 1.
        if (!titles.contains(title)) {
            titles.append(title);
            auto* item = new QListWidgetItem(title, wizardInfo_);
            item->setData(Qt::UserRole, page);
        }
        if (page == active)
            activeStep_ = titles.indexOf(title);
    }
    // Added outside titles, after the loop, so an index in titles equals its row and activeStep_
    // cannot point at this row.
    new QListWidgetItem(QStringLiteral("Finish"), wizardInfo_);
    wizardInfo_->setUpdatesEnabled(true);
}

QStringList TCommonWizardForm::StepTitles() const
{
    QStringList titles;
    for (int i = 0; i < wizardInfo_->count(); ++i)
        titles.append(wizardInfo_->item(i)->text());
    return titles;
}

TWizardStepLook TCommonWizardForm::StepLook(int item) const
{
    TWizardStepLook look;
    const QString title = item >= 0 && item < wizardInfo_->count() ? wizardInfo_->item(item)->text() : QString();
    if (item == activeStep_) {
        look.Text = QStringLiteral("> ") + title;
        look.Bold = true;
        look.PointSize = 9;
        look.Color = colors_.StepText;
    } else {
        look.Text = QStringLiteral("  ") + title;
        look.PointSize = 8;
        // With activeStep_ 1, row 0 is bold and lightened by 20, rows 2 and up are regular and
        // lightened by 45.
        const bool earlier = activeStep_ >= 0 && item < activeStep_;
        look.Bold = earlier;
        look.Color = LightenColor(colors_.StepText, earlier ? 20 : 45);
    }
    return look;
}

void TCommonWizardForm::ApplyTheme()
{
    // Comes first, since the lines below and StepLook read colors_.
    colors_ = WizardSchemeColors(OfficeColorScheme());
    SetBackground(this, colors_.Background);
    SetBackground(leftPanel_, LightenColor(colors_.Background, 45));
    SetBackground(wizardInfo_, LightenColor(colors_.Background, 45));
    for (TBackdrop* bar : {topThemePanel_, bottomThemeBackdrop_}) {
        // Equal start and end colours turn the gradient into a plain line.
        bar->SetStartColor(colors_.Line);
        bar->SetEndColor(colors_.Line);
    }
    bottomBackdrop_->SetStartColor(colors_.Dark1);
    bottomBackdrop_->SetEndColor(colors_.Dark2);
    SetBackground(headerPanel_, colors_.Dark1);
    SetTextColor(lblMainHeader_, colors_.HeaderText);
    SetTextColor(lblSubHeader_, BlendColors(colors_.HeaderText, colors_.Dark1, 85));
    wizardImage_->update();
    // The step colours live in colors_ and not in the list's palette, so the rows need an explicit
    // repaint.
    wizardInfo_->viewport()->update();
}

void TCommonWizardForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // When nobody called ShowPage, the page the stack already shows starts the walk. Hiding and
    // showing the dialog again keeps the earlier start.
    if (startPage_ == -1)
        startPage_ = ActivePageIndex();
    UpdateButtons();
    UpdateHeader();
    UpdateStepList();
    idleTimer_->start();
}

void TCommonWizardForm::hideEvent(QHideEvent* event)
{
    idleTimer_->stop();
    QDialog::hideEvent(event);
}

// Answers the application-wide change only. ApplyTheme sets widget palettes, which raises
// PaletteChange on the form, and reacting to that as well would lead back into ApplyTheme.
void TCommonWizardForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The desktop's colours changed.
    if (event->type() == QEvent::ApplicationPaletteChange)
        ApplyTheme();
}
