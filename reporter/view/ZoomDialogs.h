#pragma once
// The small modal dialogs of the page view: "Zoom to..." (a magnification
// entry or typed per cent) and "Go to Page". Each checks its value on OK
// and stays open with a message when it is refused.
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

class TPgvZoomToForm : public QDialog {
    Q_OBJECT
public:
    explicit TPgvZoomToForm(QWidget* parent = nullptr);

    QComboBox* ZoomBox() const { return cbxZoom_; }
    // True when closed with OK.
    bool Execute();
    // What was chosen: fit width, fit page, or a factor (cut to whole per
    // cent above 1).
    int ChosenFitMode() const;
    double ChosenZoom() const;
    // The refusal's message box; tests replace it.
    std::function<void(const QString&)> showError;

public Q_SLOTS:
    void accept() override;

private:
    QComboBox* cbxZoom_;
};

class TPgvGoToPageForm : public QDialog {
    Q_OBJECT
public:
    explicit TPgvGoToPageForm(QWidget* parent = nullptr);

    QLineEdit* PageEdit() const { return edtPage_; }
    QLabel* HintLabel() const { return hint_; }
    // Keeps the count and shows "of <count>"; true when closed with OK.
    bool Execute(int pageCount);
    void SetPageCount(int pageCount);
    int ChosenPage() const;
    std::function<void(const QString&)> showInformation;

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit* edtPage_;
    QLabel* hint_;
    int pageCount_ = 0;
};
