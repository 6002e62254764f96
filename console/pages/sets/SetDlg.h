#pragma once
// "Set parameter": a parameter's value edited in a dialog, by type: a
// number, a time of days, hours, minutes and seconds (ticks and time
// offsets, which keep their sign), a text, or a check box.
#include "netware/setparams/SetCmd.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class TSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSetDlg(QWidget* parent = nullptr);

    // Shows the dialog for cmd; on OK cmd holds the new value and changed
    // says whether it differs. False when cancelled (or for a type without
    // a page).
    bool Execute(const QString& description, TSetCmd& cmd, bool& changed);

    // What Execute does around exec(), for tests and callers that show the
    // dialog themselves: Prepare fills the page; Finish takes the values.
    bool Prepare(const QString& description, const TSetCmd& cmd);
    void Finish(TSetCmd& cmd, bool& changed);

    // The time page's text from its values ("1 Min 30 Sec", "0").
    QString TimeText() const;

    QLineEdit* NrValue;
    QSpinBox* EDays;
    QSpinBox* EHours;
    QSpinBox* EMins;
    QDoubleSpinBox* ESecs;
    QCheckBox* Negative;
    QLineEdit* StrVal;
    QCheckBox* CheckBox1;

private:
    void Carry();

    QStackedWidget* pages_;
    QLabel* nrLabel_;
    QLabel* timeLabel_;
    QLabel* strLabel_;
    bool carrying_ = false;
};
