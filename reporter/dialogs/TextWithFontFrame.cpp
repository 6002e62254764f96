/*
 * Edits one report text in place: words, alignment and font live in the frame's own controls and
 * fields, not in the TPgvReportText. LoadFrom copies a text in and StoreTo copies the current
 * state out, so edits reach the report only when StoreTo is called. SetFont and SetAlignment keep
 * each field and its controls in step. User edits go on to Changed(), which stays silent while
 * LoadFrom runs.
 */
#include "reporter/dialogs/TextWithFontFrame.h"

#include "reporter/dialogs/FontEffectsDialog.h"
#include "trendcommon/ui/DottedLinkLabel.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"  // the picker's drop-down, complete for its accessor

#include <QActionGroup>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// A name's position is the alignment value that StoreTo writes, so reordering the names would
// change what stored texts mean.
const char* const AlignmentNames[] = {"Left", "Right", "Center"};

} // namespace

TPgvTextWithFontFrame::TPgvTextWithFontFrame(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    nameLabel_ = new TDottedLinkLabel(QStringLiteral("Text:"), this);
    nameLabel_->setObjectName(QStringLiteral("lblTextName"));
    nameLabel_->SetTrackStyle(exl_TrackSimple);
    colorButton_ = new TColorPicker(this);
    colorButton_->setObjectName(QStringLiteral("btnFontColor"));
    colorButton_->setToolTip(QStringLiteral("Font color"));
    alignButton_ = new QToolButton(this);
    alignButton_->setObjectName(QStringLiteral("btnTextAlign"));
    alignButton_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(alignButton_);
    auto* group = new QActionGroup(menu);
    for (int i = 0; i < 3; ++i) {
        QAction* action = menu->addAction(QString::fromLatin1(AlignmentNames[i]));
        action->setCheckable(true);
        action->setData(i);
        group->addAction(action);
        // QAction::triggered does not fire on setChecked, so the check marks set by SetAlignment
        // cannot come back here.
        connect(action, &QAction::triggered, this, [this, i] {
            SetAlignment(i);
            Changed();
        });
    }
    alignButton_->setMenu(menu);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memText"));
    fontInfo_ = new QLabel(this);
    fontInfo_->setObjectName(QStringLiteral("lblFontInfo"));

    layout->addWidget(nameLabel_, 0, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(colorButton_, 0, 2);
    layout->addWidget(alignButton_, 0, 3);
    layout->addWidget(memo_, 1, 0, 1, 4);
    layout->addWidget(fontInfo_, 2, 0, 1, 4);

    connect(nameLabel_, &TExLabel::clicked, this, &TPgvTextWithFontFrame::ChooseFont);
    connect(colorButton_, &TColorPicker::colorSelected, this, [this] {
        // Only the colour is replaced; the rest of the font is carried over from the current one.
        TChartFont font = font_;
        font.Color = colorButton_->SelectedColor();
        SetFont(font);
        Changed();
    });
    connect(memo_, &QPlainTextEdit::textChanged, this, &TPgvTextWithFontFrame::Changed);
    // Needs the finished controls: SetAlignment walks the button's menu, which must be set by now.
    SetFont(font_);
    SetAlignment(taLeft);
}

void TPgvTextWithFontFrame::SetCaption(const QString& caption) { nameLabel_->setText(caption); }

QString TPgvTextWithFontFrame::Text() const { return memo_->toPlainText(); }

void TPgvTextWithFontFrame::LoadFrom(const TPgvReportText& text)
{
    // setPlainText emits textChanged, which would otherwise count as a user's edit. An earlier
    // Modified flag is left as it was.
    loading_ = true;
    memo_->setPlainText(text.Text);
    SetAlignment(text.Alignment);
    SetFont(ChartFontOf(text.Font));
    loading_ = false;
}

void TPgvTextWithFontFrame::StoreTo(TPgvReportText& text) const
{
    text.Text = Text();
    text.Alignment = quint8(alignment_);
    text.SetFont(StreamFontOf(font_));
}

void TPgvTextWithFontFrame::SetEnabled(bool enabled)
{
    // The parts are switched one by one; the frame itself stays enabled. The casts give the list a
    // single element type.
    for (QWidget* part : {static_cast<QWidget*>(memo_), static_cast<QWidget*>(nameLabel_),
                          static_cast<QWidget*>(colorButton_), static_cast<QWidget*>(alignButton_),
                          static_cast<QWidget*>(fontInfo_)})
        part->setEnabled(enabled);
}

void TPgvTextWithFontFrame::SetFont(const TChartFont& font)
{
    font_ = font;
    colorButton_->SetSelectedColor(font.Color);
    fontInfo_->setText(FontToStr(font));
}

void TPgvTextWithFontFrame::SetAlignment(int alignment)
{
    // Keeps the index into AlignmentNames valid: a loaded value of 7, for instance, becomes
    // taLeft.
    alignment_ = alignment >= 0 && alignment < 3 ? alignment : taLeft;
    alignButton_->setText(QString::fromLatin1(AlignmentNames[alignment_]));
    for (QAction* action : alignButton_->menu()->actions())
        action->setChecked(action->data().toInt() == alignment_);
}

void TPgvTextWithFontFrame::ChooseFont()
{
    TFontEffectsDialog dialog(this);
    dialog.OnApply = [this](const TChartFont& font) {
        SetFont(font);
        Changed();
    };
    // The frame takes fonts through OnApply alone; this copy is not read after Execute.
    TChartFont font = font_;
    dialog.Execute(font);
}

void TPgvTextWithFontFrame::Changed()
{
    if (loading_)
        return;
    modified_ = true;
    Q_EMIT changed();
}
