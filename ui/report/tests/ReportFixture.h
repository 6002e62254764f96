#pragma once
// Small reports the tests lay out: a fixture with every kind of band and
// two groups, and helpers to look at what was placed.
#include "ui/report/Report.h"
#include "ui/report/ReportDocument.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace reporttest {

struct Sale {
    QString region;
    QString name;
    int amount;
};

// A4, 10 mm margins. Page header 8 mm "Kalmora fixture", title 12 mm
// "Fixture Report", column header 6 mm "Name" "Amount", groups by region
// (header 6 mm "Region: <r>", footer 6 mm "Total" and the sum), detail
// 5 mm (name, amount), summary 6 mm "Grand total" and the sum, page
// footer 6 mm "Page %d of %d".
class Fixture {
public:
    explicit Fixture(std::vector<Sale> rows = DefaultRows());
    static std::vector<Sale> DefaultRows();

    TReport report;
    TReportGroup* group = nullptr;
    std::vector<Sale> rows;
    int current = -1;
};

// Many rows of one region: "Row 1", "Row 2", ...
std::vector<Sale> ManyRows(int count, const QString& region = QStringLiteral("North"));

QStringList BandKinds(const TReportPage& page);
QString KindName(TBandKind kind);
const TPlacedItem* FindText(const TReportPage& page, const QString& text);
QStringList PageTexts(const TReportDocument& doc, int page);

} // namespace reporttest
