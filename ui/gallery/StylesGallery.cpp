/*
 * Renders sample gauges, charts, a grouped grid, colour pickers and four colour dialogs into PNG
 * files. SaveStylePictures() drives it all: the helper functions each build their widgets on the
 * stack, apply a style and return an image, and Save() writes it and reports the result. Widgets
 * are shown for a moment and grabbed through Shot(), whereas the charts render straight into an
 * image. A picture that cannot be written is counted and the rest still follow. A QApplication
 * must exist before the call.
 */
#include "StylesGallery.h"

#include "ui/Chart.h"
#include "ui/ColorHexagonDlg.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"
#include "ui/GridView.h"
#include "ui/Colors255Dlg.h"
#include "ui/RGBColorDlg.h"
#include "ui/SimpleGauge.h"
#include "ui/StyleRegistry.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <cmath>
#include <cstdio>

namespace {

// A null image, as a failed grab gives, counts as a failure just like a write error. Written paths
// go to stdout and errors to stderr, and the file format follows from the suffix of the name.
bool Save(const QImage& image, const QString& folder, const char* name)
{
    const QString path = QDir(folder).filePath(QLatin1String(name));
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The widget has to be shown and the events handled before the grab, so that layout and polishing
// have taken place. It stays visible afterwards; the caller closes or destroys it.
QImage Shot(QWidget& widget)
{
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage();
}

QImage Gauges()
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // The order inside matters: the style goes on first so that setUp can override it, and the
    // value goes in last. That way 640 reaches a gauge whose maximum is already 1000, and -20 one
    // whose minimum is already -100. A null setUp makes an empty function, which is skipped.
    auto add = [&](const QString& caption, double value, const std::function<void(TSimpleGauge&)>& setUp) {
        auto* gauge = new TSimpleGauge(&row);
        gauge->setFixedSize(170, 130);
        gauge->SetCaption(caption);
        ApplyStyle(QStringLiteral("Gauge"), gauge);
        if (setUp)
            setUp(*gauge);
        gauge->SetValue(value);
        layout->addWidget(gauge);
    };
    add(QStringLiteral("Utilization %"), 47, nullptr);
    add(QStringLiteral("Cache buffers"), 91, nullptr);
    add(QStringLiteral("All bands"), 30, [](TSimpleGauge& g) {
        // The scale is a local copy, so the change takes effect only when it is handed back with
        // SetScale().
        TGaugeScaleInfo scale = g.Scale();
        scale.TickBackMode = tbDrawAll;
        g.SetScale(scale);
    });
    add(QStringLiteral("Ranges"), 640, [](TSimpleGauge& g) {
        g.SetMaxValue(1000);
        g.SetWarnValue(800);
        g.SetScaleRangeList({{0, clLime}, {500, clYellow}, {800, clRed}});
    });
    add(QStringLiteral("-100 .. 50"), -20, [](TSimpleGauge& g) {
        g.SetMinValue(-100);
        g.SetMaxValue(50);
    });
    return Shot(row);
}

// Three charts (a line chart with a gap, side-by-side bars, a pie) in one
// chart style, side by side.
QImage Charts(const QString& style)
{
    const QSize size(330, 240);
    // Three charts of 330 and four margins of 10 make 1030 pixels. The charts are drawn at x = 10,
    // 350 and 690, and the last one ends at 1020.
    QImage sheet(size.width() * 3 + 40, size.height() + 20, QImage::Format_RGB32);
    sheet.fill(QColor(120, 120, 120));
    QPainter painter(&sheet);

    TChart line;
    line.resize(size);
    // The style is applied before the individual properties, so the legend and title settings are
    // made on top of it.
    ApplyStyle(style, &line);
    line.SetProperty(QStringLiteral("Legend.Visible"), QStringLiteral("True"));
    line.SetProperty(QStringLiteral("Legend.Alignment"), QStringLiteral("laBottom"));
    line.SetTitleLines({QStringLiteral("FS1 - %1").arg(style)});
    line.SetFootLines({QStringLiteral("Gaps where the server did not answer")});
    line.UpdateLook([](TChartLook& l) { l.LeftAxis.TitleCaption = QStringLiteral("Utilization %"); });
    TChartSeries* avg = line.AddSeries(TSeriesKind::skLine, QStringLiteral("FS1.Utilization.Avg"));
    TChartSeries* max = line.AddSeries(TSeriesKind::skLine, QStringLiteral("FS1.Utilization.Max"));
    max->UpdateLook([](TSeriesLook& l) { l.PointerVisible = true; });
    for (int hour = 0; hour < 24; ++hour) {
        const QString label = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        const double value = 40 + 25 * std::sin(hour / 3.0);
        if (hour >= 9 && hour <= 11) {
            // Hours 9 to 11 get a null point in both series, which makes the gap. The label is
            // still passed, so those hours keep their place among the 24.
            avg->AddNull(label);
            max->AddNull(label);
        } else {
            avg->Add(value, label);
            max->Add(value + 12, label);
        }
    }

    TChart bars;
    bars.resize(size);
    ApplyStyle(style, &bars);
    bars.SetProperty(QStringLiteral("Legend.Visible"), QStringLiteral("True"));
    bars.SetTitleLines({QStringLiteral("Connections by weekday")});
    const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    TChartSeries* fs1 = bars.AddSeries(TSeriesKind::skBar, QStringLiteral("FS1"));
    TChartSeries* fs2 = bars.AddSeries(TSeriesKind::skBar, QStringLiteral("FS2"));
    fs2->UpdateLook([](TSeriesLook& l) { l.MarksVisible = true; });
    for (int d = 0; d < 7; ++d) {
        // Sunday (0) and Saturday (6) get a low fixed value and weekdays rise with the index:
        // Monday is 80 + 9 = 89 and Friday 80 + 45 = 125.
        fs1->Add(d == 0 || d == 6 ? 12 : 80 + d * 9, QLatin1String(days[d]));
        fs2->Add(d == 0 || d == 6 ? 5 : 40 + d * 4, QLatin1String(days[d]));
    }

    TChart pie;
    pie.resize(size);
    ApplyStyle(style, &pie);
    pie.SetProperty(QStringLiteral("Legend.Visible"), QStringLiteral("True"));
    pie.SetTitleLines({QStringLiteral("Volume usage")});
    TChartSeries* slices = pie.AddSeries(TSeriesKind::skPie, QStringLiteral("SYS"));
    slices->UpdateLook([](TSeriesLook& l) { l.MarksStyle = TMarksStyle::smsPercent; });
    // The three slices add up to 100, so the percentages in the marks equal the values given here.
    slices->Add(52, QStringLiteral("Used"));
    slices->Add(13, QStringLiteral("Purgeable"));
    slices->Add(35, QStringLiteral("Free"));

    int x = 10;
    for (TChart* chart : {&line, &bars, &pie}) {
        painter.drawImage(x, 10, chart->RenderToImage(size));
        x += size.width() + 10;
    }
    return sheet;
}

// A grid of volumes grouped by server, with sums in the footer and the
// group rows and bars for the used space.
QImage Grid()
{
    // Declared before the grid so that it is destroyed after it; the grid works on this model
    // through a pointer.
    QStandardItemModel volumes;
    volumes.setHorizontalHeaderLabels({QStringLiteral("Volume"), QStringLiteral("Server"), QStringLiteral("Files"),
                                       QStringLiteral("Used %"), QStringLiteral("Size MB")});
    const struct {
        const char* volume;
        const char* server;
        int files;
        int used;
        int size;
    } rows[] = {
        {"SYS", "FS1", 48210, 71, 8192}, {"DATA", "FS1", 120433, 38, 65536}, {"USERS", "FS1", 86110, 92, 32768},
        {"SYS", "FS2", 40125, 55, 8192}, {"APPS", "FS2", 9921, 17, 16384},   {"SYS", "OES1", 61000, 64, 20480},
    };
    for (const auto& row : rows) {
        QList<QStandardItem*> items{new QStandardItem(QLatin1String(row.volume)), new QStandardItem(QLatin1String(row.server))};
        for (int value : {row.files, row.used, row.size}) {
            auto* item = new QStandardItem;
            // The number is stored as an integer and not as text, which gives the summaries and
            // the bars a numeric value to work with.
            item->setData(value, Qt::EditRole);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        volumes.appendRow(items);
    }
    TGridView grid;
    grid.SetSourceModel(&volumes);
    // Column numbers refer to the header labels above, so 1 is the server. The used space is
    // averaged because a sum of percentages says nothing: FS1 has 71, 38 and 92, which gives 67,
    // while its file counts add up to 254753.
    grid.SetGroupColumns({1});
    grid.SetSummary(2, TSummaryKind::Sum);
    grid.SetSummary(3, TSummaryKind::Average);
    grid.SetSummary(4, TSummaryKind::Sum);
    grid.SetBarColumn(3, 100);
    grid.resize(560, 230);
    grid.expandAll();
    const int widths[] = {130, 70, 90, 150, 90};
    for (int column = 0; column < 5; ++column)
        grid.setColumnWidth(column, widths[column]);
    ApplyStyle(QStringLiteral("DefStyleSheet"), &grid);
    return Shot(grid);
}

// Chooser indexes start at 1 and the colour array at 0, hence the subtraction below. The disabled
// picker at the end keeps its default chooser.
QImage Pickers()
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    const TColor colors[4] = {clRed, TColor(0x0080C0), clNavy, clGreen};
    for (int chooser = 1; chooser <= 4; ++chooser) {
        layout->addWidget(new QLabel(QStringLiteral("Chooser %1:").arg(chooser), &row));
        auto* picker = new TColorPicker(&row);
        picker->SetChooserIndex(chooser);
        picker->SetSelectedColor(colors[chooser - 1]);
        layout->addWidget(picker);
    }
    auto* disabled = new TColorPicker(&row);
    disabled->SetSelectedColor(clBlue);
    disabled->setEnabled(false);
    layout->addWidget(new QLabel(QStringLiteral("Disabled:"), &row));
    layout->addWidget(disabled);
    return Shot(row);
}

} // namespace

// Returns the number of pictures that failed, not an exit code; the caller adds it to its own
// count. The folder must already exist, since nothing here creates it.
int SaveStylePictures(const QString& folder)
{
    int failures = 0;
    auto save = [&](const QImage& image, const char* name) { failures += Save(image, folder, name) ? 0 : 1; };
    save(Gauges(), "gauges.png");
    save(Charts(QStringLiteral("Chart.Default")), "chart-default.png");
    save(Charts(QStringLiteral("Chart.Dark")), "chart-dark.png");
    save(Charts(QStringLiteral("Chart.Light")), "chart-light.png");
    save(Pickers(), "color-picker.png");
    save(Grid(), "grid.png");

    {
        TColorStandardDlg drop;
        drop.SetColor(TColor(0x0080C0));
        drop.show();
        // The hot cell works out to 34 and is set once the dialog is visible. The second show()
        // inside Shot() then has no effect.
        drop.SetHotCell(8 + 3 * 8 + 2);
        save(Shot(drop), "color-choose.png");
        drop.close();
    }
    {
        TColors255Dlg grid(nullptr, true);
        grid.SetCurrentColor(0x336699);
        grid.show();
        QApplication::processEvents();
        // The hot cell a few steps in, as the arrow keys leave it.
        for (int i = 0; i < 40; ++i) {
            // The keys are sent straight to the dialog, so it does not need the keyboard focus.
            // Each is handled before the next one is sent.
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(&grid, &right);
        }
        save(grid.grab().toImage(), "color-234.png");
        grid.close();
    }
    {
        TRGBColorDlg rgb;
        rgb.SetColorRGB(0x3366CC);
        // The single channel is changed after the whole colour has been set; in the other order
        // the whole colour would replace it.
        rgb.SetChannel(TRGBColorDlg::chRed, 0xC0);
        save(Shot(rgb), "color-rgb.png");
        rgb.close();
    }
    {
        TColorHexagonDlg hex;
        hex.SetCurrentColor(0x3366CC);
        hex.SetSelected({8, 8});
        save(Shot(hex), "color-hex.png");
        hex.close();
    }
    return failures;
}
