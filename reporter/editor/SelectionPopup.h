#pragma once
// "Analysis Type": the period's duration, whether it is chosen by hand or
// follows the report's current or previous period, the analysis kind and
// the day/hour mask of the bound chart's definition. Every change is
// stored into the definition at once and the chart is analysed again.
#include "reporter/editor/ToolPanel.h"

#include <QByteArray>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class TDateRangeFrame;

class TSelectionPopup : public TToolPanel {
    Q_OBJECT
public:
    explicit TSelectionPopup(QWidget* parent = nullptr);
    ~TSelectionPopup() override;

    // Edits a day/time mask (the day/time mask dialog unless replaced);
    // true on OK.
    std::function<bool(QByteArray& mask, QWidget* parent)> EditMask;

    QComboBox* Duration() const { return duration_; }
    QComboBox* DateMode() const { return dateMode_; }
    QComboBox* AnalysisType() const { return analysis_; }
    QCheckBox* MaskEnabled() const { return maskEnabled_; }
    QPushButton* ChangeMask() const { return changeMask_; }
    TDateRangeFrame* RangeFrame() const { return frame_; }

    // True when some of bits 0 to 96 of a day are clear.
    static bool MaskFilters(const QByteArray& mask);
    // Bits 0 to 96 of every day set.
    static void ClearMask(QByteArray& mask);

protected:
    void Load() override;

private:
    void DurationChanged();
    void DateModeChanged();
    void FillAnalysisKinds(int keepKind);
    void MaskToggled(bool checked);
    void ChangeMaskClicked();
    void Store();
    void UpdateEnabling();

    QComboBox* duration_ = nullptr;
    QComboBox* dateMode_ = nullptr;
    QComboBox* analysis_ = nullptr;
    QCheckBox* maskEnabled_ = nullptr;
    QPushButton* changeMask_ = nullptr;
    TDateRangeFrame* frame_ = nullptr;
    IChartManager* heldManager_ = nullptr;
    TChartDesc* heldDesc_ = nullptr;
};
