#pragma once
// "Chart Properties": the header and footer texts of the bound chart (as
// stored, with their text variables), their fonts, colours and alignment,
// the left axis' description with its font and colour, and the chart's
// style. Each edit is written to the chart at once and reported.
#include "reporter/editor/ToolPanel.h"
#include "ui/StyleValues.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TColorPicker;

class TChartDescriptionsPopup : public TToolPanel {
    Q_OBJECT
public:
    explicit TChartDescriptionsPopup(QWidget* parent = nullptr);
    ~TChartDescriptionsPopup() override;

    // The tool manager that gives a chart the template's own style.
    void SetToolManager(std::shared_ptr<IToolManager> manager) { toolManager_ = std::move(manager); }
    // Edits a font (the reporter's font dialog unless replaced); apply is
    // called for each Apply of the dialog. True on OK.
    std::function<bool(TChartFont& font, const std::function<void(const TChartFont&)>& apply, QWidget* parent)>
        EditFont;
    // Opens the chart style dialog on the editor (the style dialog unless
    // replaced); true on OK.
    std::function<bool(IStyleEditor* editor, QWidget* parent)> EditStyle;

    // The variables of the header and footer menus (menu tag = index).
    static QStringList VariableNames();
    static QStringList VariableCaptions();

    enum TText { txHeader = 0, txFooter = 1, txAxis = 2 };
    QPlainTextEdit* Header() const { return memo_[txHeader]; }
    QPlainTextEdit* Footer() const { return memo_[txFooter]; }
    QLineEdit* AxisDescription() const { return axis_; }
    QLabel* FontLabel(TText text) const { return fontLabel_[text]; }
    TColorPicker* ColorButton(TText text) const { return color_[text]; }
    QToolButton* AlignButton(TText text) const { return align_[text]; }
    QMenu* VariableMenu(TText text) const { return variables_[text]; }
    QLineEdit* StyleBox() const { return styleBox_; }
    QToolButton* DefaultStyleButton() const { return defaultStyle_; }
    QToolButton* StyleButton() const { return styleButton_; }
    // 0 left, 1 right, 2 centre.
    int Alignment(TText text) const { return alignment_[text]; }
    // What the font links open.
    void ChangeFont(TText text);
    // Inserts "$" and the variable at the memo's caret.
    void InsertVariable(TText text, int tag);

protected:
    void Load() override;

private:
    void LoadDefaults();
    void ShowFont(TText text);
    void ShowStyleBox();
    void SetAlignment(TText text, int alignment);
    void ApplyFont(TText text);
    void TextEdited(TText text);
    void ReportChange();

    QPlainTextEdit* memo_[2] = {};
    QLineEdit* axis_ = nullptr;
    QLabel* fontLabel_[3] = {};
    TColorPicker* color_[3] = {};
    QToolButton* align_[2] = {};
    QMenu* variables_[2] = {};
    QLineEdit* styleBox_ = nullptr;
    QToolButton* defaultStyle_ = nullptr;
    QToolButton* styleButton_ = nullptr;
    TChartFont font_[3];
    int alignment_[2] = {0, 0};
    std::shared_ptr<IToolManager> toolManager_;
};
