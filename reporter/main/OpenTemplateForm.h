#pragma once
// "Open Template": picks a template of the store, showing the focused
// one's description.
#include "reporter/main/Prompts.h"

#include <QDialog>

class QLabel;
class TPgvReportTemplateFrame;

class TPgvOpenTemplateForm : public QDialog {
    Q_OBJECT
public:
    explicit TPgvOpenTemplateForm(QWidget* parent = nullptr);

    bool Execute();
    QString GetSelectedTemplate() const;
    TPgvReportTemplateFrame* TemplateFrame() const { return frame_; }
    QLabel* InfoLabel() const { return lblInfo_; }

    TErrorFunction showError;

    void accept() override;

private:
    TPgvReportTemplateFrame* frame_;
    QLabel* lblInfo_;
};
