#include "reporter/dialogs/FontEffectsDialog.h"

#include "trendcommon/StreamRecords.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"  // the picker's drop-down, complete for its accessor

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFontEffectsDialog::TFontEffectsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Font"));
    auto* layout = new QVBoxLayout(this);
    // The chooser lives inside this dialog as a plain widget; its own
    // buttons give way to ours.
    chooser_ = new QFontDialog(this);
    chooser_->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    chooser_->setWindowFlags(Qt::Widget);
    layout->addWidget(chooser_);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QStringLiteral("Color:"), this);
    color_ = new TColorPicker(this);
    color_->setObjectName(QStringLiteral("btnColor"));
    colorLabel->setBuddy(color_);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(color_);
    colorRow->addStretch();
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("btnApply"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
        if (OnApply)
            OnApply(ChartFont());
    });
}

void TFontEffectsDialog::SetChartFont(const TChartFont& font)
{
    loaded_ = font;
    chooser_->setCurrentFont(font.ToQFont());
    shownFamily_ = chooser_->currentFont().family();
    color_->SetSelectedColor(font.Color);
}

TChartFont TFontEffectsDialog::ChartFont() const
{
    const QFont shown = chooser_->currentFont();
    TChartFont font = loaded_;
    if (shown.family() != shownFamily_)
        font.Name = shown.family();
    if (shown.pointSize() > 0)
        font.Size = shown.pointSize();
    font.Styles = (shown.bold() ? TChartFont::fsBold : 0) | (shown.italic() ? TChartFont::fsItalic : 0) |
                  (shown.underline() ? TChartFont::fsUnderline : 0) | (shown.strikeOut() ? TChartFont::fsStrikeOut : 0);
    font.Color = color_->SelectedColor();
    return font;
}

bool TFontEffectsDialog::Execute(TChartFont& font)
{
    SetChartFont(font);
    if (exec() != QDialog::Accepted)
        return false;
    font = ChartFont();
    if (OnApply)
        OnApply(font);
    return true;
}

TChartFont ChartFontOf(const TStreamFont& font)
{
    TChartFont chart;
    // The colour is a number in the stream; the rest reads as a style text.
    StrToFont(QStringLiteral("%1,%2,,%3").arg(font.name).arg(font.size).arg(font.style), chart);
    chart.Color = TColor(font.color);
    return chart;
}

TStreamFont StreamFontOf(const TChartFont& font)
{
    TStreamFont stream;
    stream.name = font.Name;
    stream.size = font.Size;
    stream.color = font.Color;
    // The style set is the part after the third comma of the font text.
    stream.style = FontToStr(font).section(QLatin1Char(','), 3, -1);
    return stream;
}
