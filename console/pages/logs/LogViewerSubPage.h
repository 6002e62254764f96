#pragma once
// The log viewer as the Configuration page's sub-page for "System Logs"
// and "Abends": the page opens logs through it and routes print and
// export to it.
#include "shell/ConfigSubPage.h"

class TLogViewerForm;

class TLogViewerSubPage : public TConfigSubPage {
    Q_OBJECT
public:
    explicit TLogViewerSubPage(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                               std::shared_ptr<IKLConnection> connection = {});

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

// Registers the sub-page kind (the program body, once).
void RegisterLogViewerSubPage(TConfigSubPages& subPages);
