#pragma once
// Pages for the main window's tests: a placeholder page for each of the
// eight page numbers, with its own bars, a navigation panel and a header.
#include "shell/PageDescriptors.h"
#include "shell/tests/ShellTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace consoletest {

using shelltest::TRecordingPage;

// A page with its own "Bar" and "MergeBar", a navigation panel and a header.
class TPlaceholderPage : public TRecordingPage {
public:
    TPlaceholderPage(int pageNo, QWidget* owner, std::shared_ptr<IKLShell> shell,
                     std::shared_ptr<IKLConnection> connection)
        : TRecordingPage(owner, std::move(shell), std::move(connection)), pageNo_(pageNo)
    {
        setObjectName(QStringLiteral("Page%1").arg(pageNo));
        PageBar(kBarName)->addAction(QStringLiteral("Bar item %1").arg(pageNo))->setObjectName(
            QStringLiteral("BarItem%1").arg(pageNo));
        PageBar(kMergeBarName)->addAction(QStringLiteral("Merged %1").arg(pageNo));
        auto* layout = new QVBoxLayout(this);
        auto* body = new QLabel(QStringLiteral("Placeholder page %1").arg(pageNo), this);
        body->setAlignment(Qt::AlignCenter);
        layout->addWidget(body);
        nav_ = new QLabel(QStringLiteral("Navigation of page %1").arg(pageNo), this);
        nav_->setObjectName(QStringLiteral("Nav%1").arg(pageNo));
        header_ = new QLabel(QStringLiteral("  Page %1").arg(pageNo), this);
        header_->setObjectName(QStringLiteral("Header%1").arg(pageNo));
        nav_->hide();
        header_->hide();
    }
    QWidget* GetPageControl(std::uint8_t kind) override { return kind == 0 ? nav_ : kind == 1 ? header_ : nullptr; }
    void ApplyStyles() override
    {
        TRecordingPage::ApplyStyles();
        if (onApplyStyles)
            onApplyStyles();
    }
    void Refresh(bool periodic) override
    {
        TRecordingPage::Refresh(periodic);
        if (periodic && onPeriodicRefresh)
            onPeriodicRefresh();
    }
    bool CanPrint() override { return printable; }
    bool ExecuteCommand(int commandId) override
    {
        calls << QStringLiteral("ExecuteCommand %1").arg(commandId);
        return handlesCommands;
    }

    std::function<void()> onApplyStyles;
    bool handlesCommands = false;
    std::function<void()> onPeriodicRefresh;
    bool printable = true;

private:
    int pageNo_;
    QLabel* nav_;
    QLabel* header_;
};

inline void RegisterPlaceholderPages()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int pageNo = 1; pageNo <= 8; ++pageNo)
        TPageDescriptors::Register({std::uint8_t(pageNo), QStringLiteral("Page %1").arg(pageNo), kAnyServer,
                                    [pageNo](QWidget* owner, std::shared_ptr<IKLConnection> connection,
                                             std::shared_ptr<IKLShell> shell) -> TBasePage* {
                                        return new TPlaceholderPage(pageNo, owner, std::move(shell),
                                                                    std::move(connection));
                                    }});
}

} // namespace consoletest
