/*
 * Keeps the placement settings of a chart page as a record of three bytes, a 32-bit height and the
 * page text, read and written in that order. Assign and Reset fire OnChange once the fields are
 * set; reading from a stream does not.
 */
#include "reporter/model/PgvChartPageView.h"

#include "reporter/model/PgvStream.h"

TPgvChartPageView::TPgvChartPageView() = default;

void TPgvChartPageView::ReadFromStream(QIODevice& stream)
{
    Layout = pgvstream::ReadByte(stream);
    PageBreak = pgvstream::ReadByte(stream) != 0;
    Reserved = pgvstream::ReadByte(stream);
    ChartHeight = pgvstream::ReadInt32(stream);
    PageText.ReadFromStream(stream);
}

void TPgvChartPageView::WriteToStream(QIODevice& stream) const
{
    pgvstream::WriteByte(stream, Layout);
    pgvstream::WriteByte(stream, PageBreak ? 1 : 0);
    pgvstream::WriteByte(stream, Reserved);
    pgvstream::WriteInt32(stream, ChartHeight);
    PageText.WriteToStream(stream);
}

void TPgvChartPageView::Assign(const TPgvChartPageView* other)
{
    if (!other) {
        Reset();
        return;
    }
    // Copied field by field so that this object keeps its own OnChange; the other's callback is
    // not taken over.
    Layout = other->Layout;
    PageBreak = other->PageBreak;
    Reserved = other->Reserved;
    ChartHeight = other->ChartHeight;
    PageText.Assign(&other->PageText);
    Changed();
}

void TPgvChartPageView::Reset()
{
    Layout = 0;
    PageBreak = false;
    Reserved = 0;
    ChartHeight = 0;
    PageText.Text.clear();
    Changed();
}

void TPgvChartPageView::Changed() const
{
    if (OnChange)
        OnChange();
}
