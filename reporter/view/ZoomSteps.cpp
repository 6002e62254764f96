/*
 * Converts between zoom factors, where 1 stands for 100 %, and the texts of the zoom box, and
 * checks typed zooms and page numbers. Steps and cuts share one rounding helper, so both land on
 * whole per cent above 1. Readers give 0 for text they can't use, a value that the zoom limits and
 * the page range both exclude.
 */
#include "reporter/view/ZoomSteps.h"

#include <cmath>

namespace {

// Six decimals as an integer count of millionths, so that the cut to whole
// per cent below is exact.
double Stepped(double product)
{
    // From 1.44 a step in gives 1.728, so 1728000 millionths; the integer division leaves 1720000,
    // which is 1.72. Up to 1000000 the six decimals stay, as with 1.2 * 0.8333 = 0.99996.
    qint64 micro = std::llround(product * 1e6);
    if (micro > 1000000)
        micro = micro / 10000 * 10000;
    return double(micro) / 1e6;
}

} // namespace

double ZoomInFactor(double zoom)
{
    return Stepped(zoom * 1.2);
}

double ZoomOutFactor(double zoom)
{
    return Stepped(zoom * 0.8333);
}

double CutZoom(double zoom)
{
    return zoom > 1 ? Stepped(zoom) : zoom;
}

double ClampZoom(double zoom)
{
    // The negated test also catches NaN, which compares false with everything and would slip
    // through zoom < kMinZoom.
    if (!(zoom >= kMinZoom))
        return kMinZoom;
    return zoom > kMaxZoom ? kMaxZoom : zoom;
}

QStringList ZoomEntries()
{
    return {QStringLiteral("400%"), QStringLiteral("300%"),   QStringLiteral("200%"),  QStringLiteral("150%"),
            QStringLiteral("125%"), QStringLiteral("100%"),   QStringLiteral("50%"),   QStringLiteral("25%"),
            QStringLiteral("12.50%"), QStringLiteral("8.33%"), QStringLiteral("Fit Page"),
            QStringLiteral("Fit Width")};
}

QString ZoomText(double zoom)
{
    const double percent = zoom * 100;
    if (zoom >= 1)
        return QString::asprintf("%.0f%%", percent);
    return QString::asprintf("%.2f%%", percent);
}

double ZoomOfText(const QString& text)
{
    QString number = text;
    const int cut = number.indexOf(QLatin1Char('%'));
    if (cut >= 0)
        number.truncate(cut);
    bool ok = false;
    const double percent = number.trimmed().toDouble(&ok);
    return ok && std::isfinite(percent) ? percent / 100 : 0;
}

bool ZoomAccepted(double zoom)
{
    // 8.33 % read from text is 0.0833 give or take the last bit.
    constexpr double slack = 1e-9;
    return zoom >= kMinZoom - slack && zoom <= kMaxZoom + slack;
}

QString MagnificationMessage()
{
    const QStringList entries = ZoomEntries();
    return QString::asprintf("The value of magnification must be \"%s\", \"%s\"\nor a value between %.2f%% and %.0f%%",
                             qUtf8Printable(entries.at(entries.size() - 1)),
                             qUtf8Printable(entries.at(entries.size() - 2)), kMinZoom * 100, kMaxZoom * 100);
}

int PageOfText(const QString& text, int count)
{
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    // toInt fails on "2.5" and on numbers too large for an int, so both give 0.
    return ok && page >= 1 && page <= count ? page : 0;
}

QString NoPageMessage(const QString& typed)
{
    return QStringLiteral("There is no page %1 in this report.").arg(typed);
}
