#include "reporter/dialogs/FontEffectsDialog.h"

#include "trendcommon/StreamRecords.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"  // the picker's drop-down, complete for its accessor

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The family's style with that weight and slant, so that the chooser's
// style list shows it ("Book" is the plain style of some families); empty
// when the family has none.
QString StyleNameOf(const QString& family, bool bold, bool italic)
{
    // An oblique style counts as italic; of several matches the shortest
    // name is the plain one ("Bold" before "Condensed Bold").
    QString found;
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont font = QFontDatabase::font(family, style, 10);
        if (font.bold() == bold && font.italic() == italic && (found.isEmpty() || style.size() < found.size()))
            found = style;
    }
    return found;
}

} // namespace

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
    // The chooser lists real families only: an alias or a missing name
    // shows as the family the desktop draws it with.
    QFont shown = font.ToQFont();
    if (!QFontDatabase::hasFamily(shown.family()))
        shown.setFamily(QFontInfo(shown).family());
    shown.setStyleName(StyleNameOf(shown.family(), font.Styles & TChartFont::fsBold, font.Styles & TChartFont::fsItalic));
    chooser_->setCurrentFont(shown);
    const QFont chosen = chooser_->currentFont();
    shownFamily_ = chosen.family();
    shownBold_ = chosen.bold();
    shownItalic_ = chosen.italic();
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
    // The chooser can show a style only as the family has it: what the
    // user left as it was shown stays as loaded.
    const bool bold = shown.bold() != shownBold_ ? shown.bold() : (loaded_.Styles & TChartFont::fsBold);
    const bool italic = shown.italic() != shownItalic_ ? shown.italic() : (loaded_.Styles & TChartFont::fsItalic);
    font.Styles = (bold ? TChartFont::fsBold : 0) | (italic ? TChartFont::fsItalic : 0) |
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
