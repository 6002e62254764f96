#pragma once
// One chart box of the performance page: a header with the title and a
// close button, a 60-point line chart of one counter, and a footer with
// the counter's name and latest value. In detail mode (the page's 15-minute
// and one-hour charts) it shows axis labels and is not dragged.
#include "console/performance/ChartsDataSource.h"
#include "ui/Boxes.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QToolButton;
class TG32LineChart;

enum class TChartPageStyle { idsUndefined, idsDefault, idsDark, idsLight };

class TChartPage : public TBox {
    Q_OBJECT
public:
    static constexpr int PointCount = 60;

    explicit TChartPage(QWidget* parent = nullptr);
    ~TChartPage() override;

    TColor SerieColor() const { return serieColor_; }
    void SetSerieColor(TColor color);
    const QString& Counter() const { return counter_; }
    // Title, footer name, unit and range follow the path.
    void SetCounter(const QString& path);
    TChartPageStyle Style() const { return style_; }
    void SetStyle(TChartPageStyle style);
    bool Selected() const { return selected_; }
    void SetSelected(bool on);
    bool DetailMode() const { return detailMode_; }
    void SetDetailMode(bool on);

    // 60 points without label or value.
    void ResetPoints();
    // Drops the oldest point and appends one; -1 is no value ("N/A").
    void AddValue(const QDateTime& time, qint64 value);
    // The values (oldest first) as the last points, one step apart and
    // ending at end, each value once.
    void LoadHistory(const QList<qint64>& values, int stepSeconds, const QDateTime& end);

    QString Title() const { return title_; }
    QString NameText() const { return name_; }
    QString ValueText() const { return valueText_; }
    QString Unit() const { return unit_; }
    QString TimeFormat() const { return timeFormat_; }
    TG32LineChart* Chart() const { return chart_; }
    TG32ChartsDataSource& Data() { return *data_; }
    QToolButton* CloseButton() const { return closeBtn_; }

    std::function<void(TChartPage&)> onClose;
    std::function<void(TChartPage&)> onSelect;
    std::function<void(TChartPage&)> onChartMoved;
    // A box dropped on this one's chart.
    std::function<void(TChartPage& dragged, TChartPage& target)> onDropped;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Strip;
    void PaintHeader(QPainter& painter, const QRect& rect);
    void PaintFooter(QPainter& painter, const QRect& rect);
    void StartDrag();

    std::unique_ptr<TG32ChartsDataSource> data_;
    TG32LineChart* chart_ = nullptr;
    Strip* header_ = nullptr;
    Strip* footer_ = nullptr;
    QToolButton* closeBtn_ = nullptr;
    TColor serieColor_ = clYellow;
    QString counter_;
    TChartPageStyle style_ = TChartPageStyle::idsUndefined;
    bool selected_ = false;
    bool detailMode_ = false;
    QString title_, name_, valueText_, unit_;
    QString timeFormat_ = QStringLiteral("hh:mm:ss");
    QPoint pressPos_;
    bool pressed_ = false;
};
