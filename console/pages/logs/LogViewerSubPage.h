#pragma once
// The log viewer as the Configuration page's sub-page for "System Logs"
// and "Abends": the page opens logs through it and routes print and
// export to it.
#include "shell/ConfigSubPage.h"

class TLogAnalyzerManager;
class TLogViewerForm;

class TLogViewerSubPage : public TConfigSubPage {
    Q_OBJECT
public:
    TLogViewerSubPage(std::shared_ptr<TLogAnalyzerManager> analyzers, QWidget* owner = nullptr,
                      std::shared_ptr<IKLShell> shell = {}, std::shared_ptr<IKLConnection> connection = {});

    QString Kind() const override { return subpage::LogViewer; }
    // A failing analyser definition raises here, to the page.
    void Show(const TConfigNode& node) override { OpenLog(node.serverPath); }
    void OpenLog(const QString& path);
    bool CanPrint() const override;
    void Print() override;
    bool CanExport() const override;
    void Export(bool sendTo) override;

    TLogViewerForm* Viewer() const { return viewer_; }

private:
    TLogViewerForm* viewer_;
};

// Registers the sub-page kind (the program body, once); its sub-pages share
// the analysers, which live as long as the table or a sub-page of it.
void RegisterLogViewerSubPage(TConfigSubPages& subPages, std::shared_ptr<TLogAnalyzerManager> analyzers);
