#pragma once
// "Page Layout": how the bound chart template is placed in generated
// reports (one chart per server or one for all), whether it starts a new
// page, that page's layout, the single chart's height and the page's
// title. Every change is stored into the template at once.
#include "reporter/editor/ToolPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

class TPgvReportPagePopup : public TToolPanel {
    Q_OBJECT
public:
    explicit TPgvReportPagePopup(QWidget* parent = nullptr);
    ~TPgvReportPagePopup() override;

    QComboBox* ChartCreation() const { return creation_; }
    QLabel* CreationInfo() const { return info_; }
    QCheckBox* PageBreak() const { return pageBreak_; }
    QComboBox* Layout() const { return layout_; }
    QSpinBox* ChartHeight() const { return height_; }
    QPlainTextEdit* TitleText() const { return title_; }

protected:
    void Load() override;

private:
    void Store();
    void UpdateEnabling();
    void ShowInfo();

    QComboBox* creation_ = nullptr;
    QLabel* info_ = nullptr;
    QCheckBox* pageBreak_ = nullptr;
    QLabel* layoutLabel_ = nullptr;
    QComboBox* layout_ = nullptr;
    QLabel* heightLabel_ = nullptr;
    QSpinBox* height_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QPlainTextEdit* title_ = nullptr;
    IChartManager* heldManager_ = nullptr;
    bool loaded_ = false;
};
