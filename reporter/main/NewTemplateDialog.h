#pragma once
// "New Report Template": the name of a new template. A name that another
// template has asks whether to overwrite it (Yes keeps that template's id
// in OverwriteId, No stays, Cancel gives up).
#include "reporter/main/Prompts.h"

#include <QDialog>

class QLineEdit;

class TNewTemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNewTemplateDialog(QWidget* parent = nullptr);

    // Clears OverwriteId and runs modally; true on OK.
    bool Execute();
    QString GetName() const;
    QLineEdit* NameEdit() const { return edtName_; }

    qint32 OverwriteId = 0;
    TAskFunction ask;

    void accept() override;

private:
    QLineEdit* edtName_;
};
