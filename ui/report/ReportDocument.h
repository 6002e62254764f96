#pragma once
// A laid-out report: its pages as recorded drawings (one QPicture each)
// that are replayed to the preview, a printer, a PDF file or an image, and
// beside each drawing what was placed on it (bands and items, millimetres
// from the sheet's top-left corner) for the exports and for tests.
#include "ui/report/PageSettings.h"
#include "ui/report/ReportBand.h"

#include <QImage>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QPainter;

struct TPlacedItem {
    TReportItemKind kind = TReportItemKind::Label;
    TBandKind band = TBandKind::Detail;
    QString name;
    QRectF rectMm;
    // Labels and fields: the text as printed. Memos: their lines in this
    // piece of the band, one under another from the top of rectMm.
    QString text;
    QStringList lines;
    double lineHeightMm = 0;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color = Qt::black;
    QImage image;
    TShapeKind shape = TShapeKind::Frame;
    double penWidthMm = 0.2;
    double fraction = 0;  // bars: the filled share, 0 to 1
    // Drawings as recorded, relative to the item's top-left corner.
    QPicture art;
    // System fields wait for the page count until the pages are drawn.
    bool isField = false;
    TSystemField field = TSystemField::PageNumber;
};

// One line of text as read: a label, a field or one line of a memo.
struct TTextPiece {
    QRectF rectMm;
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
    const TPlacedItem* item = nullptr;
};

struct TPlacedBand {
    TBandKind kind = TBandKind::Detail;
    QRectF rectMm;
    // The piece of a band broken across pages: 0 for the first.
    int piece = 0;
};

struct TReportPage {
    QPicture picture;
    std::vector<TPlacedBand> bands;
    std::vector<TPlacedItem> items;
};

class TReportDocument {
public:
    QString title;
    TPageSettings page;
    std::vector<TReportPage> pages;
    // The named fields of every printed detail row, in order (CSV export).
    std::vector<std::vector<std::pair<QString, QString>>> detailRows;
    // The layout stopped at the report's page limit.
    bool truncated = false;

    int PageCount() const { return int(pages.size()); }
    // Replays the page (0-based) onto the painter's device at its own
    // resolution, the sheet's corner at the painter's origin.
    void Play(QPainter& painter, int pageIndex) const;
    // The page as an image at the resolution, white behind it.
    QImage RenderPage(int pageIndex, double dpi, QImage::Format format = QImage::Format_RGB32) const;
    // The texts of a page in reading order: lines from top to bottom (items
    // whose tops lie within a millimetre share one), each left to right.
    std::vector<std::vector<TTextPiece>> TextLines(int pageIndex) const;

    // The resolution the pages are recorded at, and conversions to it.
    static double RecordDpi();
    static double MmToRecord(double mm) { return mm * RecordDpi() / 25.4; }
    static QRectF MmToRecord(const QRectF& mm);
};
