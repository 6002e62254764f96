#pragma once
// The report wizard: at start-up it offers the program's three tasks
// (create a report from a template, open a saved report, edit or create a
// template); behind "New Report" and "Open Report" it runs one of them
// directly. It only collects the choices; the main window acts on them.
#include "reporter/dialogs/GenerateReportDialog.h"
#include "reporter/main/Prompts.h"
#include "trendcommon/ui/CommonWizardForm.h"

#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabBar;
class TPgvReportTemplateFrame;
class TPgvReportsFrame;

class TPgvReportWizard : public TCommonWizardForm {
    Q_OBJECT
public:
    enum Page { tabStart = 0, tabTemplates, tabGenerate, tabOpen, tabEditCreateNew };

    explicit TPgvReportWizard(QWidget* parent = nullptr, const TServerLister& lister = MonitorServerLister());

    // Without the modal loop (tests show the wizard themselves).
    void PrepareStartup();
    void PrepareNewReport();
    void PrepareOpenReport();
    bool ExecuteStartup();
    bool ExecuteNewReport();
    bool ExecuteOpenReport();

    bool GetShowAtStartup() const;
    void SetShowAtStartup(bool show);
    // The check box and its place: hidden in the direct modes.
    QCheckBox* ShowAtStartupBox() const { return chbShowAtStartup_; }
    QString GetSelectedTemplate() const;
    QString GetNewTemplateName() const;
    QString GetSelectedReport() const;
    // The checked servers, trimmed, with their ids, in list order.
    QList<TServerName> GetSelectedServers() const;
    QDate BaseDate() const;

    qint32 OverwriteId = 0;
    bool ServersLoaded() const { return serversLoaded_; }

    QRadioButton* CreateReportButton() const { return rbtCreateReport_; }
    QRadioButton* OpenReportButton() const { return rbtOpenReport_; }
    QRadioButton* EditCreateNewButton() const { return rbtEditCreateNew_; }
    QRadioButton* EditTemplateButton() const { return rbtEditTemplate_; }
    QRadioButton* NewTemplateButton() const { return rbtNewTemplate_; }
    TPgvReportTemplateFrame* ReportTemplateFrame() const { return reportTemplateFrame_; }
    TPgvReportTemplateFrame* EditTemplateFrame() const { return editTemplateFrame_; }
    TPgvReportsFrame* ReportsFrame() const { return reportsFrame_; }
    QLabel* TemplateInfo() const { return lblTemplateInfo_; }
    QListWidget* Servers() const { return cbxServers_; }
    QDateEdit* DateEdit() const { return dtpDate_; }
    QLineEdit* NewTemplateName() const { return edtNewTemplateName_; }
    QTabBar* GroupType() const { return pgcGroupType_; }

    TAskFunction ask;
    TErrorFunction showError;

    bool PageEnabled(int index) const override;
    bool CanMoveNext(bool forward) override;
    void ApplyTheme() override;
    // OK on the last page: the page's checks, then closes.
    void accept() override;

protected:
    void PageChanged() override;

private:
    void BuildPages();
    void TaskChanged();
    void EditModeChanged();
    void ShowTemplateInfo();
    void PrepareDirect(QRadioButton* task, Page first);

    TServerLister lister_;
    bool showStartPage_ = true;
    bool serversLoaded_ = false;
    QRadioButton* rbtCreateReport_ = nullptr;
    QRadioButton* rbtOpenReport_ = nullptr;
    QRadioButton* rbtEditCreateNew_ = nullptr;
    QRadioButton* rbtEditTemplate_ = nullptr;
    QRadioButton* rbtNewTemplate_ = nullptr;
    QList<QLabel*> infoLabels_;
    TPgvReportTemplateFrame* reportTemplateFrame_ = nullptr;
    TPgvReportTemplateFrame* editTemplateFrame_ = nullptr;
    TPgvReportsFrame* reportsFrame_ = nullptr;
    QLabel* lblTemplateInfo_ = nullptr;
    QListWidget* cbxServers_ = nullptr;
    QDateEdit* dtpDate_ = nullptr;
    QLineEdit* edtNewTemplateName_ = nullptr;
    QTabBar* pgcGroupType_ = nullptr;
    QCheckBox* chbShowAtStartup_ = nullptr;
};
