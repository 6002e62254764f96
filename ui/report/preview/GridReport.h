#pragma once
// Printing grids as shown: the visible columns in their order and widths,
// group rows with their summaries, the footer's sums and bar cells as bars,
// under a page header with a left, a centre and a right title. A grid wider
// than the page is shrunk to the page width (columns and fonts alike).
// Several grids and charts compose one report, one after another, each
// grid's column captions repeating at the top of the pages it runs on.
#include "ui/report/Report.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TChart;
class TGridView;

struct TGridPrintTitles {
    QString left;
    QString centre;
    QString right;
};

class TGridReport {
public:
    TGridReport();
    ~TGridReport();

    // The grid's rows are read now; the grid is not needed afterwards.
    void AddGrid(const TGridView& grid, const QString& caption = QString());
    // The chart is drawn when the report is laid out.
    void AddChart(TChart* chart, double heightMm, const QString& caption = QString());

    // Sets the report's bands; the report must not outlive this object.
    void Build(TReport& report, const TGridPrintTitles& titles);

    // The shrink factor of the section (1 when the grid fits the page).
    double Scale(int section) const;

private:
    struct Row;
    struct Section;
    void ShowRow(TReport& report, const Section& section, const Row& row);
    void SetCaptions(TReport& report, const Section* section);

    std::vector<std::unique_ptr<Section>> sections_;
    // The position in the stream of rows while laying out.
    size_t section_ = 0;
    int row_ = -1;
    double width_ = 0;
};

// The console's lists print like this: "List of Connections" in the centre,
// the server on the right, A4.
void BuildGridReport(TReport& report, const TGridView& grid, const TGridPrintTitles& titles);
