#pragma once
// The chart widget of the suite: pages, reports and the trend programs
// draw their charts with it. It holds series (line, bar, horizontal bar,
// area, pie; with gaps and per-point labels), a look whose parts are named
// properties (ChartLook.h) so that chart styles can be applied by name, a
// title and a foot, a back image, and renders itself to an image or onto
// any painter (printing).
//
// The position axis shows the points' labels when the series have any,
// else the X values. Labels are thinned out at even, round steps so that
// they do not overlap: steps of the axis' Increment when it has one (a
// minute, for positions that are times), else of the points' spacing. Bar series
// share the categories (index i of every bar series in category i) as the
// look's MultiBar says. A chart with a pie series shows the first visible
// pie alone, without axes. The legend is a box beside the plot, which
// makes room for it, listing the series (or the points of a pie and of a
// lone bar series with colours per point).
#include "ui/ChartLook.h"
#include "ui/ChartSeries.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    const TChartLook& Look() const;
    void SetLook(const TChartLook& look);
    void UpdateLook(const std::function<void(TChartLook&)>& change);
    // Named properties of the look (ChartPropertyNames()); see
    // SetChartProperty for the result.
    bool SetProperty(const QString& name, const QString& text);
    QString Property(const QString& name, bool* found = nullptr) const;

    void SetTitleLines(const QStringList& lines);
    QStringList TitleLines() const;
    void SetFootLines(const QStringList& lines);
    QStringList FootLines() const;

    // Drawn as the look's BackImageMode and BackImageInside say.
    void SetBackImage(const QImage& image);
    QImage BackImage() const;

    TChartSeries* AddSeries(TSeriesKind kind, const QString& title = QString());
    int SeriesCount() const;
    TChartSeries* Series(int index) const;
    int IndexOfSeries(const TChartSeries* series) const;
    void DeleteSeries(int index);
    void ClearSeries();

    // Changes between BeginUpdate and the matching EndUpdate redraw once.
    void BeginUpdate();
    void EndUpdate();

    // The whole chart drawn into Target (the widget's own size when Size
    // is empty for RenderToImage).
    void Draw(QPainter& painter, const QRect& target);
    QImage RenderToImage(const QSize& size = QSize());

    // The plot area of the last layout, in widget coordinates.
    QRect PlotArea();

    // The series drawn at a point of the widget and the index of its point
    // there: a line's point or segment within a few pixels, the filled
    // part of an area, a bar, a pie slice. Series null when none is there.
    struct THit {
        TChartSeries* Series = nullptr;
        int Point = -1;
    };
    THit HitTest(const QPoint& pos);

    // The parts besides the series that a click selects: the title's band,
    // the strip of the left axis (its line, labels and title beside the
    // plot) and that of the bottom axis below it. Axes count while shown;
    // a pie has none.
    enum class TPart { None, Title, LeftAxis, BottomAxis };
    TPart PartAt(const QPoint& pos);

    // With series hints on, the pointer over a series (no left button
    // held) shows the hint of its point there and the hand cursor, over
    // the title or an axis the hand cursor alone. A left click on a series
    // selects it (SeriesClicked, SelectionChanged(SeriesSelected)); any
    // other click clears the series selection and selects the part under
    // it, if any (SelectionChanged(PartSelected) then). The second press
    // of a double click selects nothing.
    void SetSeriesHints(bool on);
    bool SeriesHints() const;
    // The series' title, the point's label and its value, joined by ", "
    // (the label left out when the point has none); OnGetHint may change it.
    QString HintText(const THit& hit) const;
    std::function<void(const THit& hit, QString& text)> OnGetHint;
    // The series last clicked; null when none is, or it was deleted.
    TChartSeries* SelectedSeries() const;
    // The part last clicked; None after a click elsewhere or on a series.
    TPart SelectedPart() const;
    // What SelectionChanged tells.
    enum TSelectionCode : int { SeriesSelected = 0, PartSelected = 1 };

    QSize sizeHint() const override;

Q_SIGNALS:
    void SeriesClicked(TChartSeries* series, int point);
    void SelectionChanged(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class TChartSeries;
    void SeriesChanged();
    void Changed();

    struct Private;
    std::unique_ptr<Private> d_;
};
