#pragma once
// TPgvTextWithFontFrame: a text with its alignment and font, wherever a
// title or a page text is edited. The link label ("Text:") opens the font
// dialog, the colour button sets the font colour, the alignment button's
// menu the alignment; the label at the bottom describes the font
// ("Tahoma,8,clBlack,[fsBold]"). Every edit sets Modified and fires
// changed().
#include "reporter/model/PgvReportText.h"
#include "ui/StyleValues.h"

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class TColorPicker;
class TDottedLinkLabel;
class TFontEffectsDialog;

class TPgvTextWithFontFrame : public QFrame {
    Q_OBJECT
public:
    explicit TPgvTextWithFontFrame(QWidget* parent = nullptr);

    void LoadFrom(const TPgvReportText& text);
    void StoreTo(TPgvReportText& text) const;
    void SetEnabled(bool enabled);
    void SetCaption(const QString& caption);

    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    QString Text() const;
    int Alignment() const { return alignment_; }
    TChartFont Font() const { return font_; }

    QPlainTextEdit* Memo() const { return memo_; }
    TDottedLinkLabel* NameLabel() const { return nameLabel_; }
    TColorPicker* ColorButton() const { return colorButton_; }
    QToolButton* AlignButton() const { return alignButton_; }
    QLabel* FontInfo() const { return fontInfo_; }
    // Opens the font dialog on the frame's font (the link label's click).
    void ChooseFont();

Q_SIGNALS:
    void changed();

private:
    void SetFont(const TChartFont& font);
    void SetAlignment(int alignment);
    void Changed();

    QPlainTextEdit* memo_ = nullptr;
    TDottedLinkLabel* nameLabel_ = nullptr;
    TColorPicker* colorButton_ = nullptr;
    QToolButton* alignButton_ = nullptr;
    QLabel* fontInfo_ = nullptr;
    TChartFont font_;
    int alignment_ = taLeft;
    bool modified_ = false;
    bool loading_ = false;
};
