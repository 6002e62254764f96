#pragma once
// How the charts of one report page are placed: the page's layout (0 = the
// report's, n = layout n - 1), whether it starts a new sheet, a reserved
// byte kept as read, the height of a single chart (0 = the whole area)
// and the page's text.
#include "reporter/model/PgvReportText.h"

#include <functional>

class TPgvChartPageView {
public:
    quint8 Layout = 0;
    bool PageBreak = false;
    quint8 Reserved = 0;
    qint32 ChartHeight = 0;
    TPgvReportText PageText;
    std::function<void()> OnChange;

    TPgvChartPageView();

    void ReadFromStream(QIODevice& stream);
    void WriteToStream(QIODevice& stream) const;
    // Copies every field and fires the callback; null resets.
    void Assign(const TPgvChartPageView* other);
    // Numbers to 0 and an empty page text (its alignment and font stay).
    void Reset();

    bool operator==(const TPgvChartPageView& other) const
    {
        return Layout == other.Layout && PageBreak == other.PageBreak && Reserved == other.Reserved
            && ChartHeight == other.ChartHeight && PageText == other.PageText;
    }

private:
    void Changed() const;
};
