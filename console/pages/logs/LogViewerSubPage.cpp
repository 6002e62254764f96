/*
 * Adapts the log viewer form to the sub-page interface of the Configuration page. One form is
 * built in the constructor and serves the whole life of the sub-page: opening, printing and
 * exporting are all passed on to it, so no log state is kept here. The registration function at
 * the end supplies the factory through which the page gets new sub-pages.
 */
#include "console/pages/logs/LogViewerSubPage.h"

#include "console/pages/logs/LogViewerForm.h"

#include <QVBoxLayout>

TLogViewerSubPage::TLogViewerSubPage(std::shared_ptr<TLogAnalyzerManager> analyzers, QWidget* owner,
                                     std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    viewer_ = new TLogViewerForm(std::move(analyzers), this);
    layout->addWidget(viewer_);
}

void TLogViewerSubPage::OpenLog(const QString& path)
{
    viewer_->Open(path);
}

bool TLogViewerSubPage::CanPrint() const
{
    return viewer_->CanPrint();
}

void TLogViewerSubPage::Print()
{
    viewer_->Print();
}

bool TLogViewerSubPage::CanExport() const
{
    return viewer_->CanExport();
}

void TLogViewerSubPage::Export(bool sendTo)
{
    viewer_->Export(this, sendTo);
}

void RegisterLogViewerSubPage(TConfigSubPages& subPages, std::shared_ptr<TLogAnalyzerManager> analyzers)
{
    // The lambda keeps one share of the analysers for the table, and each sub-page it makes takes
    // a further one.
    subPages.Register(subpage::LogViewer, [analyzers = std::move(analyzers)](QWidget* owner,
                                                                           std::shared_ptr<IKLShell> shell,
                                                                           std::shared_ptr<IKLConnection> connection) {
        return new TLogViewerSubPage(analyzers, owner, std::move(shell), std::move(connection));
    });
}
