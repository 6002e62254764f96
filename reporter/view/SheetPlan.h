#pragma once
// Where a report's charts go on paper, worked out without widgets: which
// pages run together on one sheet, the sheet's strips and chart cells at a
// zoom, the order the cells are placed in, and the zoom that fits a sheet
// into a box. Lengths are pixels at zoom 1, each multiplied by the zoom and
// truncated before use.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class TPgvCustomReport;

namespace sheet {

inline constexpr int kWidth = 719;   // portrait; landscape swaps
inline constexpr int kHeight = 1014;
inline constexpr int kMargin = 8;
inline constexpr int kPageTextStrip = 20;
inline constexpr int kTitleStrip = 40;
inline constexpr int kFooterStrip = 20;
inline constexpr int kGap = 8;       // between sheets, and above the first
inline constexpr int kShadow = 4;
// What the manager adds to a sheet's width: the shadow and room each side.
inline constexpr int kExtraWidth = kShadow + 16;
// Fitting leaves this much of the box free.
inline constexpr int kFitSlack = 20;

enum TLayout : int { plSingle = 0, plSingleRotated = 1, pl1x2 = 2, pl2x1 = 3, pl2x2 = 4, pl2x3 = 5 };

int Scaled(int length, double zoom);
// One sheet of the plan: the page whose settings it takes, the charts it
// holds (in the pages' order) and the layout.
struct TPlannedSheet {
    int firstPage = -1; // -1: the empty sheet of a report without charts
    int layout = pl2x2;
    std::vector<std::pair<int, int>> charts; // (page, chart on that page)
};

// Pages run together while layout and orientation stay and no page breaks;
// a full sheet starts another with the same page's settings. A report
// without charts (or none at all) gets one empty sheet.
std::vector<TPlannedSheet> PlanSheets(const TPgvCustomReport* report);

// The sheet's own size at a zoom, without the shadow.
QSize SheetSize(double zoom, bool landscape);

struct TSheetGeometry {
    QRect sheet;       // (0, 0, W, H)
    QRect content;     // the sheet less the margins
    QRect pageText;    // strips
    QRect title;
    QRect footer;
    QRect chartArea;   // between the strips
    QSize cell;
};

// chartHeight: the single chart's own height at zoom 1 (0 = the area's).
TSheetGeometry LayOutSheet(double zoom, bool landscape, int layout, int chartHeight);

// Cell i of the reading order, given the cells' current top-left corners
// and which are hidden: ordered by row band (top + 1 over the cell height,
// rounded), then left, then top; hidden cells last.
std::vector<int> ReadingOrder(const std::vector<QPoint>& positions, const std::vector<bool>& hidden,
                              const QSize& cell);
// The places of the first count cells in reading order.
std::vector<QRect> PlaceCells(const TSheetGeometry& geometry, int layout, int count);

// Zoom that fits the sheet's width (height) into a box: (box - 20) over
// the sheet's length, not yet clamped.
double FitWidthZoom(int boxWidth, bool landscape);
double FitPageZoom(int boxHeight, bool landscape);

// The manager's width: the sheet's plus shadow and room, at least the box.
int ManagerWidth(double zoom, bool landscape, int boxWidth);

} // namespace sheet
