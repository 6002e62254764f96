/*
 * Shows and edits how the chart template of the bound editor is placed on report pages. Load
 * copies the template's page settings into the controls; after that each control's change signal
 * runs Store, which writes all the settings back together. Store drops out while the panel is
 * updating or when there is no template. ShowInfo and UpdateEnabling keep the explanation text and
 * the enabled controls in step with the current choices.
 */
#include "reporter/editor/PagePopup.h"

#include "reporter/model/ChartTemplate.h"
#include "reporter/view/StyleEditor.h"
#include "trendcommon/ui/ListRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

// These are positions in the layout list filled by the constructor. The same number is stored as
// PageView.Layout, so reordering the list would change the meaning of saved templates.
constexpr int kSingleChartOnPage = 1;
constexpr int kTwoByTwo = 5;

} // namespace

TPgvReportPagePopup::TPgvReportPagePopup(QWidget* parent) : TToolPanel(parent)
{
    setObjectName(QStringLiteral("PgvReportPagePopup"));
    setWindowTitle(tr("Page Layout"));
    creation_ = new QComboBox(this);
    creation_->addItems({tr("on separate chart for server"), tr("on single chart")});
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("InfoLabel"));
    info_->setWordWrap(true);
    pageBreak_ = new QCheckBox(tr("&Page Break"), this);
    layoutLabel_ = new QLabel(tr("&Layout:"), this);
    layout_ = new QComboBox(this);
    layout_->addItems({tr("Report default"), tr("Single chart on page"), tr("Single chart rotated"), tr("1 x 2"),
                       tr("2 x 1"), tr("2 x 2"), tr("2 x 3")});
    layoutLabel_->setBuddy(layout_);
    heightLabel_ = new QLabel(tr("&Chart Height:"), this);
    height_ = new QSpinBox(this);
    height_->setRange(0, 2000);
    heightLabel_->setBuddy(height_);
    titleLabel_ = new QLabel(tr("Title:"), this);
    title_ = new QPlainTextEdit(this);
    title_->setMaximumHeight(60);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Place data..."), this), 0, 0);
    grid->addWidget(creation_, 0, 1);
    grid->addWidget(info_, 1, 0, 1, 2);
    grid->addWidget(pageBreak_, 2, 0, 1, 2);
    grid->addWidget(layoutLabel_, 3, 0);
    grid->addWidget(layout_, 3, 1);
    grid->addWidget(heightLabel_, 4, 0);
    grid->addWidget(height_, 4, 1);
    grid->addWidget(titleLabel_, 5, 0, 1, 2);
    grid->addWidget(title_, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);

    // The signals are connected after the lists are filled: adding the first items to a combo box
    // changes its current index, which would run Store while later controls do not exist yet.
    connect(creation_, &QComboBox::currentIndexChanged, this, [this] {
        ShowInfo();
        Store();
    });
    connect(pageBreak_, &QCheckBox::toggled, this, [this] {
        UpdateEnabling();
        Store();
    });
    connect(layout_, &QComboBox::currentIndexChanged, this, [this] {
        UpdateEnabling();
        Store();
    });
    connect(height_, &QSpinBox::valueChanged, this, &TPgvReportPagePopup::Store);
    connect(title_, &QPlainTextEdit::textChanged, this, &TPgvReportPagePopup::Store);
    Reload();
}

TPgvReportPagePopup::~TPgvReportPagePopup() = default;

void TPgvReportPagePopup::Load()
{
    IChartManager* manager = ChartManager();
    // The controls are filled once per chart manager. The loaded_ flag lets the very first call
    // through even when the manager is null and so equals the initial heldManager_.
    if (loaded_ && manager == heldManager_)
        return;
    loaded_ = true;
    heldManager_ = manager;
    EnableChildControls(this, Editor() != nullptr && ChartTemplate() != nullptr, true);
    if (TChartTemplate* t = ChartTemplate()) {
        // The stored value counts from 1 and the list from 0: a value of 2 selects index 1, "on
        // single chart", while 0 would give -1 and is clamped to 0.
        creation_->setCurrentIndex(std::clamp(int(t->ChartCreation()) - 1, 0, 1));
        pageBreak_->setChecked(t->PageView.PageBreak);
        layout_->setCurrentIndex(std::clamp(int(t->PageView.Layout), 0, 6));
        height_->setValue(t->PageView.ChartHeight);
        title_->setPlainText(t->PageView.PageText.Text);
    } else {
        creation_->setCurrentIndex(0);
        pageBreak_->setChecked(false);
        pageBreak_->setEnabled(false);
        layout_->setCurrentIndex(kTwoByTwo);
        title_->clear();
        height_->setValue(0);
    }
    // Called explicitly because a combo box or check box sends no signal when it is set to the
    // value it already has.
    ShowInfo();
    UpdateEnabling();
}

void TPgvReportPagePopup::ShowInfo()
{
    info_->setText(creation_->currentIndex() == 1
                       ? tr("Single chart will be created and all series will be placed on this chart.")
                       : tr("Separate chart will be created for every server in report."));
}

// Layout and title apply only to a chart that starts a new page; the height needs the single chart
// layout as well.
void TPgvReportPagePopup::UpdateEnabling()
{
    if (!ChartTemplate())
        return;
    const bool pageBreak = pageBreak_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{layoutLabel_, layout_, titleLabel_, title_})
        w->setEnabled(pageBreak);
    const bool height = pageBreak && layout_->currentIndex() == kSingleChartOnPage;
    heightLabel_->setEnabled(height);
    height_->setEnabled(height);
}

void TPgvReportPagePopup::Store()
{
    TChartTemplate* t = ChartTemplate();
    if (IsUpdating() || !t)
        return;
    t->SetChartCreation(quint8(creation_->currentIndex() + 1));
    TPgvChartPageView& view = t->PageView;
    view.PageBreak = pageBreak_->isChecked();
    view.Layout = quint8(std::max(0, layout_->currentIndex()));
    view.ChartHeight = height_->value();
    view.PageText.Text = title_->toPlainText();
    // The fields above are assigned directly, so the listener, if there is one, is told here, once
    // for all of them.
    if (view.OnChange)
        view.OnChange();
}
