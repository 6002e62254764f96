#pragma once
// "Data Series": the series descriptions of the bound chart template in a
// grid, with their colour, function, scale, bar style, line width and
// line style, and the chart type of the whole chart. Every change writes
// the whole list back into the template.
#include "reporter/editor/CounterChoice.h"
#include "reporter/editor/ToolPanel.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QTableView;
class QToolButton;
class TColorPicker;
class TSeriesDataSource;

class TSeriesPopup : public TToolPanel {
    Q_OBJECT
public:
    explicit TSeriesPopup(QWidget* parent = nullptr);
    ~TSeriesPopup() override;

    // The counter selection (the counter dialog unless replaced): the
    // chosen counter paths, the scale and the function; false when
    // cancelled.
    using TCounterChoice = ::TCounterChoice;
    std::function<bool(QWidget* parent, TCounterChoice& choice)> SelectCounters;
    // The monitor connection the counter dialog lists through: that of the
    // window this works for (the process's one until set).
    void SetMonitorClient(std::shared_ptr<IRemoteClient> client) { monitorClient_ = std::move(client); }
    // Asks a yes/no question; true for Yes.
    std::function<bool(const QString& text)> confirm;

    void Notify(quint8 kind) override;

    TSeriesDataSource* Source() const { return source_; }
    QTableView* Grid() const { return grid_; }
    QAction* AddAction() const { return add_; }
    QAction* DeleteAction() const { return delete_; }
    QComboBox* FuncList() const { return funcList_; }
    QComboBox* ScaleList() const { return scaleList_; }
    QComboBox* ChartTypeList() const { return chartType_; }
    TColorPicker* ColorButton() const { return color_; }
    QToolButton* BarStyleButton() const { return barStyle_; }
    QComboBox* LineWidthList() const { return lineWidth_; }
    QComboBox* LineStyleList() const { return lineStyle_; }

    int FocusedRow() const;
    void FocusRow(int row);
    // Ctrl+Up and Ctrl+Down: the focused row one place up or down.
    void MoveFocused(int step);
    void AddSeries();
    void DeleteSeries();
    // The bar style the button shows (a stored value).
    int BarStyle() const { return barStyleValue_; }
    void SetBarStyle(int value);

Q_SIGNALS:
    // The template's descriptions were written back (an edit, an added,
    // deleted or moved series): its series are the editor's to rebuild.
    void DescriptionsStored(TChartTemplate* chart);

protected:
    void Load() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadFocused();
    void ResetControls();
    void EditField(int field, const QString& value);
    void StoreList();
    void UpdateEnabling();
    void LayOutAppearance();
    void ChartTypeChanged();

    TSeriesDataSource* source_ = nullptr;
    std::shared_ptr<IRemoteClient> monitorClient_;
    QTableView* grid_ = nullptr;
    QAction* add_ = nullptr;
    QAction* delete_ = nullptr;
    QComboBox* funcList_ = nullptr;
    QComboBox* scaleList_ = nullptr;
    QComboBox* chartType_ = nullptr;
    TColorPicker* color_ = nullptr;
    QToolButton* barStyle_ = nullptr;
    QComboBox* lineWidth_ = nullptr;
    QComboBox* lineStyle_ = nullptr;
    int barStyleValue_ = 0;
};
