#pragma once
// TPgvReportProperties: a template's name, orientation, page layout,
// default style, title and description ("Report Template Properties").
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TPgvReportText;
class TPgvTextWithFontFrame;

class TPgvReportProperties : public QDialog {
    Q_OBJECT
public:
    explicit TPgvReportProperties(QWidget* parent = nullptr);

    // Modal; true on OK.
    bool Execute();

    QString Name() const;
    void SetName(const QString& name);
    // 0 portrait, 1 landscape.
    int Orientation() const;
    void SetOrientation(int orientation);
    // 0 to 5 (PgvLayoutName).
    int Layout() const;
    void SetLayout(int layout);
    // The style's name; SetDefaultStyle takes a file name ("Blue.sty") and
    // selects nothing when no style has that name.
    QString DefaultStyle() const;
    void SetDefaultStyle(const QString& fileName);
    void LoadTitle(const TPgvReportText& title);
    void StoreTitle(TPgvReportText& title) const;
    QString Description() const;
    void SetDescription(const QString& description);

    TPgvTextWithFontFrame* TextFrame() const { return textFrame_; }
    QComboBox* Styles() const { return styles_; }

private:
    QLineEdit* name_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QComboBox* layout_ = nullptr;
    QComboBox* styles_ = nullptr;
    TPgvTextWithFontFrame* textFrame_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
};
