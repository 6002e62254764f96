/*
 * Turns a list of text settings into the colours, fonts, sizes and switches of the style. Small
 * readers fetch one key each and tell a missing key from an unreadable text: numbers and switches
 * then fall back to a given value, while a bad colour raises an exception. ApplyParams runs
 * through the settings group by group and writes straight into the fields, so a value that decides
 * how others are read has to come first. The parts can also be copied one by one, with the class
 * checked at run time.
 */
#include "console/performance/ChartsStyle.h"

#include "console/performance/ChartsDataSource.h"
#include "foundation/ParamList.h"
#include "ui/SkinStyle.h"

#include <optional>
#include <stdexcept>

namespace {

// Empty when the key is absent. A key present with an empty text still gives a value, which the
// readers below treat as unreadable rather than missing.
std::optional<QString> Value(const TParamList& params, const char* key)
{
    const QString name = QLatin1String(key);
    if (params.IndexOf(name) < 0)
        return std::nullopt;
    return params.GetValue(name);
}

QRgb ColorValue(const QString& text)
{
    TColor color = 0;
    if (!StringToColor(text.trimmed(), color))
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid color value").arg(text).toStdString());
    return ChartArgb(color);
}

// The colour of the key; the default when missing; raises when the text is
// no colour.
QRgb Color(const TParamList& params, const char* key, TColor missing)
{
    const auto text = Value(params, key);
    return text ? ColorValue(*text) : ChartArgb(missing);
}

// Two defaults: missing for an absent key, fallback for a text that is no whole number, such as
// "12px" or an empty one.
int Int(const TParamList& params, const char* key, int missing, int fallback)
{
    const auto text = Value(params, key);
    if (!text)
        return missing;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : fallback;
}

std::uint8_t Byte(const TParamList& params, const char* key, int missing, int fallback)
{
    // Keeps the low 8 bits instead of limiting the value: 300 becomes 44 and -1 becomes 255.
    return std::uint8_t(Int(params, key, missing, fallback) & 0xFF);
}

// Accepts True and False in any case, then whole numbers, where all but 0 count as true. Other
// text, such as "yes", gives the fallback.
bool Bool(const TParamList& params, const char* key, bool missing, bool fallback)
{
    const auto text = Value(params, key);
    if (!text)
        return missing;
    const QString t = text->trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n != 0 : fallback;
}

} // namespace

// --- parts ----------------------------------------------------------------

QRgb TG32ChartGradientStyle::ChartColor(TColor color)
{
    return ChartArgb(color);
}

TG32ChartSolidStyle::TG32ChartSolidStyle(TColor c, std::uint8_t t)
    : color(ChartArgb(c))
    , thickness(t)
{
}

bool TG32ChartSolidStyle::CopyFrom(const TG32ChartItemStyle& source)
{
    auto* s = dynamic_cast<const TG32ChartSolidStyle*>(&source);
    if (!s)
        return false;
    color = s->color;
    thickness = s->thickness;
    return true;
}

TG32ChartGradientStyle::TG32ChartGradientStyle(TColor color)
    : startColor(ChartArgb(color))
    , endColor(startColor)
{
}

bool TG32ChartGradientStyle::CopyFrom(const TG32ChartItemStyle& source)
{
    auto* s = dynamic_cast<const TG32ChartGradientStyle*>(&source);
    if (!s)
        return false;
    startColor = s->startColor;
    endColor = s->endColor;
    direction = s->direction;
    return true;
}

bool TG32ChartsTitles::CopyFrom(const TG32ChartItemStyle& source)
{
    auto* s = dynamic_cast<const TG32ChartsTitles*>(&source);
    if (!s)
        return false;
    // The texts are plain fields and fire no event. The rotation goes last through its setter, so
    // a handler called by it already sees the new texts.
    caption = s->caption;
    subcaption = s->subcaption;
    xAxisTitle = s->xAxisTitle;
    yAxisTitle = s->yAxisTitle;
    SetRotateYAxisTitle(s->rotateYAxisTitle_);
    return true;
}

TG32ChartsDataLabels::TG32ChartsDataLabels()
    : font(TG32ChartsStyle::DefaultFont())
{
}

bool TG32ChartsDataLabels::CopyFrom(const TG32ChartItemStyle& source)
{
    auto* s = dynamic_cast<const TG32ChartsDataLabels*>(&source);
    if (!s)
        return false;
    // The font is copied silently; each setter below fires its own event if its value differs, so
    // one copy can notify several times.
    font = s->font;
    SetKind(s->kind_);
    SetStaggering(s->staggering_);
    SetStaggerLines(s->staggerLines_);
    SetVisible(s->visible_);
    return true;
}

TG32ChartsDataValues::TG32ChartsDataValues()
    : font(TG32ChartsStyle::DefaultFont())
{
}

bool TG32ChartsDataValues::CopyFrom(const TG32ChartItemStyle& source)
{
    auto* s = dynamic_cast<const TG32ChartsDataValues*>(&source);
    if (!s)
        return false;
    font = TG32ChartsStyle::DefaultFont();
    SetRotated(s->rotated_);
    SetPlaceInside(s->placeInside_);
    return true;
}

// --- the style -------------------------------------------------------------

QFont TG32ChartsStyle::DefaultFont(bool bold)
{
    QFont font(TSkinStyle::SubstituteFontName(QStringLiteral("Tahoma")));
    font.setPointSize(7);
    font.setBold(bold);
    return font;
}

TG32ChartsStyle::TG32ChartsStyle()
    : captionFont(DefaultFont(true))
    , subcaptionFont(DefaultFont(true))
    , xTitleFont(DefaultFont(true))
    , yTitleFont(DefaultFont(true))
    , fontColor(ChartArgb(clWindowText))
    , dataPlotGradientColor(ChartArgb(clWhite))
    , oddBandColor(ChartArgb(clWhite))
    , evenBandColor(ChartArgb(clWhite))
{
}

// Family and size are set on the existing fonts, so the bold titles stay bold. A font carries no
// colour, so the colour goes into the one fontColor field. The label and value fonts change
// without their parts' change events.
void TG32ChartsStyle::SetBaseFont(const QString& name, int size, TColor color)
{
    const QString family = TSkinStyle::SubstituteFontName(name);
    for (QFont* font : {&captionFont, &subcaptionFont, &xTitleFont, &yTitleFont, &dataLabels.font, &dataValues.font}) {
        font->setFamily(family);
        // Qt needs a point size above 0, so zero and negative sizes become 7.
        font->setPointSize(size > 0 ? size : 7);
    }
    fontColor = ChartArgb(color);
}

// Expects gridBandsKind to be set already: 0 is one colour, 1 a gradient, 2 alternating odd and
// even colours. When the colours for 1 or 2 are incomplete the kind itself is put back to 0, so
// that it matches what was stored. Any other kind leaves the colours as they were.
void TG32ChartsStyle::ApplyGridBands(const TParamList& p)
{
    switch (gridBandsKind) {
    case 0:
        gridBands.SetColor(clWhite);
        gridBands.startColor = gridBands.endColor = Color(p, "GridBandsSolidColor", clWhite);
        break;
    case 1:
        // Without a start colour the bands are handled as solid. The nested call runs with kind 0,
        // so it goes no deeper.
        if (!Value(p, "GridBandsGradientStartColor")) {
            gridBandsKind = 0;
            ApplyGridBands(p);
        } else if (!Value(p, "GridBandsGradientEndColor")) {
            gridBandsKind = 0;
            // Only the start colour is known, so it fills the whole band.
            gridBands.startColor = gridBands.endColor = Color(p, "GridBandsGradientStartColor", clWhite);
        } else {
            gridBands.startColor = Color(p, "GridBandsGradientStartColor", clWhite);
            gridBands.endColor = Color(p, "GridBandsGradientEndColor", clWhite);
            gridBands.direction = Byte(p, "GridBandsGradientDirection", 0, 0);
        }
        break;
    case 2:
        if (!Value(p, "GridBandsOddColor")) {
            gridBandsKind = 0;
            ApplyGridBands(p);
        } else if (!Value(p, "GridBandsEvenColor")) {
            gridBandsKind = 0;
            gridBands.startColor = gridBands.endColor = Color(p, "GridBandsOddColor", clWhite);
        } else {
            // Only the two band colours are set here; gridBands keeps its earlier colours.
            oddBandColor = Color(p, "GridBandsOddColor", clWhite);
            evenBandColor = Color(p, "GridBandsEvenColor", clWhite);
        }
        break;
    default:
        break;
    }
}

void TG32ChartsStyle::ApplyParams(const TParamList* params)
{
    if (!params)
        return;
    const TParamList& p = *params;

    // Background.
    if (Value(p, "BackgroundSolidColor")) {
        // A solid colour wins over gradient keys. Without it, a start colour alone fills both
        // ends, and an end colour alone is ignored and leaves white.
        background.startColor = background.endColor = Color(p, "BackgroundSolidColor", clWhite);
    } else if (!Value(p, "BackgroundGradientStartColor")) {
        background.SetColor(clWhite);
    } else if (!Value(p, "BackgroundGradientEndColor")) {
        background.startColor = background.endColor = Color(p, "BackgroundGradientStartColor", clWhite);
    } else {
        background.startColor = Color(p, "BackgroundGradientStartColor", clWhite);
        background.endColor = Color(p, "BackgroundGradientEndColor", clWhite);
    }
    background.direction = Byte(p, "BackgroundGradientDirection", 0, 0);

    // Canvas.
    canvasBorderOn = Bool(p, "CanvasBorder", true, true);
    // With the border off, its colour and thickness keep their earlier values and their keys are
    // not read, so a bad colour text there raises nothing.
    if (canvasBorderOn) {
        canvasBorder.color = Color(p, "CanvasBorderColor", clBtnShadow);
        canvasBorder.thickness = Byte(p, "CanvasBorderThickness", 2, 2);
    }

    // Spacing and the base font.
    {
        const auto gap = Value(p, "FontGap");
        bool ok = false;
        const float value = gap ? gap->trimmed().toFloat(&ok) : 1.2f;
        // The flag stays false for an absent key too, hence the test of both; value is already 1.2
        // then. "1.5" gives 1.5, while "1,5" does not convert and gives 1.2.
        fontGap = gap && !ok ? 1.2f : value;
    }
    titles.SetRotateYAxisTitle(Bool(p, "RotateYAxisAngle", true, true));
    {
        const auto name = Value(p, "BaseFontName");
        const int size = Int(p, "BaseFontSize", 7, 7);
        const auto colorText = Value(p, "BaseFontColor");
        TColor color = clWindowText;
        // Converted before SetBaseFont is called, so a bad colour leaves the fonts and the font
        // colour untouched. It stays a TColor because SetBaseFont does the conversion to ARGB.
        if (colorText && !StringToColor(colorText->trimmed(), color))
            throw std::invalid_argument(
                QStringLiteral("'%1' is not a valid color value").arg(*colorText).toStdString());
        SetBaseFont(name ? *name : QStringLiteral("Tahoma"), size, color);
    }

    // Data plot: kept for the other plot kinds; the line chart draws none.
    dataPlotBorderOn = Bool(p, "DataPlotBorder", true, true);
    dataPlotBorder.color = Color(p, "DataPlotBorderColor", clWindowText);
    dataPlotBorder.thickness = Byte(p, "DataPlotBorderThickness", 1, 1);
    dataPlotShadow = Bool(p, "DataPlotShadow", false, false);
    dataPlotKind = Byte(p, "DataPlotKind", 1, 1);
    // The gradient keys are read for kind 1 only; with another kind both fields keep their values.
    if (dataPlotKind == 1) {
        dataPlotGradientColor = Color(p, "DataPlotGradientPlot", clWhite);
        // The two defaults differ here: a missing key gives 0, an unreadable text 3.
        dataPlotGradientDirection = Byte(p, "DataPlotGradientDirection", 0, 3);
    }
    dataPlotSpacePercent = Int(p, "DataPlotSpacePercent", 20, 20);

    // Data labels and values.
    dataLabels.SetKind(Byte(p, "DataLabelsKind", 0, 0));
    dataLabels.SetStaggering(Bool(p, "DataLabelsStaggering", false, false));
    // Tests the value just stored. Without staggering the number of lines stays as it was.
    if (dataLabels.Staggering())
        dataLabels.SetStaggerLines(Byte(p, "DataLabelsStaggerLines", 2, 2));
    dataLabels.SetVisible(Bool(p, "DataLabelsVisible", true, true));
    dataValues.SetRotated(Bool(p, "DataValuesRotated", false, false));
    dataValues.SetPlaceInside(Bool(p, "DataValuesPlaceInside", false, false));

    // Grid lines, then bands.
    gridLine.color = Color(p, "GridLineColor", clBtnShadow);
    gridLine.thickness = Byte(p, "GridLineThickness", 1, 1);
    // Has to be stored before ApplyGridBands, which branches on it and may lower it to 0.
    gridBandsKind = Byte(p, "GridBandsKind", 0, 0);
    ApplyGridBands(p);

    // Margins and paddings.
    auto margin = [&](const char* key, std::uint8_t& field) {
        // With resetMissingMargins off, a margin that the list does not name keeps its value. A
        // key that is present but unreadable gives 18 either way.
        if (Value(p, key) || resetMissingMargins)
            field = Byte(p, key, 18, 18);
    };
    margin("TopMargin", topMargin);
    margin("LeftMargin", leftMargin);
    margin("RightMargin", rightMargin);
    margin("BottomMargin", bottomMargin);
    // The paddings, unlike the margins, return to their defaults whenever their key is missing.
    captionPadding = Byte(p, "CaptionPadding", 18, 18);
    xAxisTitlePadding = Byte(p, "XAxisTitlePadding", 8, 8);
    yAxisTitlePadding = Byte(p, "YAxisTitlePadding", 8, 8);
    xAxisValuePadding = Byte(p, "XAxisValuePadding", 5, 5);
    yAxisValuePadding = Byte(p, "YAxisValuePadding", 5, 5);
    valueLabelPadding = Byte(p, "ValueLabelPadding", 2, 2);

    // Legend.
    legendBorderOn = Bool(p, "LegendBorder", true, true);
    // Read even when the legend border is off, so a bad colour text raises here in any case. The
    // thickness has no key and is left alone.
    legendBorder.color = Color(p, "LegendBorderColor", 0x545454);
    // The order is the reverse of the background's: the single colour counts only when there is no
    // gradient start colour. With both LegendGradientColor and LegendGradientStartColor in the
    // list, the start colour is used.
    if (!Value(p, "LegendGradientStartColor")) {
        legendFill.startColor = legendFill.endColor = Color(p, "LegendGradientColor", clWhite);
    } else if (!Value(p, "LegendGradientEndColor")) {
        legendFill.startColor = legendFill.endColor = Color(p, "LegendGradientStartColor", clWhite);
    } else {
        legendFill.startColor = Color(p, "LegendGradientStartColor", clWhite);
        legendFill.endColor = Color(p, "LegendGradientEndColor", clWhite);
        // Read only when both gradient colours are given; otherwise the direction keeps its
        // earlier value, which does not matter to a fill of one colour.
        legendFill.direction = Byte(p, "LegendGradientDirection", 0, 0);
    }
    legendLeftPadding = Byte(p, "LegendLeftPadding", 8, 8);
    legendTopPadding = Byte(p, "LegendTopPadding", 8, 8);
    legendRightPadding = Byte(p, "LegendRightPadding", 8, 8);
    legendBottomPadding = Byte(p, "LegendBottomPadding", 8, 8);
    legendBoxWidth = Byte(p, "LegendBoxWidth", 5, 5);
    legendBoxHeight = Byte(p, "LegendBoxHeight", 6, 6);
    legendBoxPadding = Byte(p, "LegendBoxPadding", 6, 6);
}
