#pragma once
// Pages for the main window's tests: a placeholder page for each of the
// eight page numbers, with its own bars, a navigation panel and a header.
#include "shell/PageDescriptors.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/PageNumbers.h"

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
        // Only this action gets an object name, for example BarItem3 on page 3; the merged one is
        // told apart by its text.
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
        // Both labels are children of the page but not in its layout, so unless hidden they would
        // appear over its body when the page is shown.
        nav_->hide();
        header_->hide();
    }
    // Kind 0 gives the navigation panel and 1 the header; any other kind gives null.
    QWidget* GetPageControl(std::uint8_t kind) override { return kind == 0 ? nav_ : kind == 1 ? header_ : nullptr; }
    void ApplyStyles() override
    {
        // The base runs first, so the hook acts after the base's own work is done.
        TRecordingPage::ApplyStyles();
        if (onApplyStyles)
            onApplyStyles();
    }
    void Refresh(bool periodic) override
    {
        TRecordingPage::Refresh(periodic);
        // Refresh(false) reaches the base but not the hook.
        if (periodic && onPeriodicRefresh)
            onPeriodicRefresh();
    }
    bool CanPrint() override { return printable; }
    bool ExecuteCommand(int commandId) override
    {
        // The call is recorded before the answer, so a refused command shows up in the list too.
        calls << QStringLiteral("ExecuteCommand %1").arg(commandId);
        return handlesCommands;
    }

    // Empty until a test sets it; calling an empty std::function throws, hence the check before
    // the call.
    std::function<void()> onApplyStyles;
    bool handlesCommands = false;
    std::function<void()> onPeriodicRefresh;
    bool printable = true;

private:
    int pageNo_;
    QLabel* nav_;
    QLabel* header_;
};

// The console's eight pages as the navigator and "&Go" offer them, each made
// as a placeholder.
inline void RegisterPlaceholderPages(TPageDescriptors& pages)
{
    constexpr ServerKinds NetWare = ServerKinds(ServerKind::NetWare);
    constexpr ServerKinds Linux = ServerKinds(ServerKind::Linux);
    struct Entry {
        std::uint8_t pageNo;
        const char* caption;
        ServerKinds kinds;
        const char* group;
        const char* action;
        const char* actionCaption;
        int key;
        // Rows that end at the key take these three defaults. The Processes row gives true, false:
        // expandable, but not visible at the start.
        bool expandable = true;
        bool visibleAtStart = true;
        bool needsConsoleRights = false;
    };
    // Row order sets the navigation position. Keys 3 and 4 each occur twice, once for Linux and
    // once for NetWare, so the server kind tells those pages apart.
    const Entry entries[] = {
        {pageno::Configuration, "Configuration", NetWare, "dxNavBarGroupConfig", "actConfiguration", "Configuration",
         Qt::Key_1},
        {pageno::Connections, "Connections", NetWare, "dxNavBarGroupActive", "actConnections", "Connections",
         Qt::Key_2},
        {pageno::LinuxOpenFiles, "Opened...", Linux, "dxNavBarGroupOESOpened", "actOESOpened", "Opened", Qt::Key_3},
        {pageno::OpenedFiles, "Opened Files", NetWare, "dxNavBarGroupOpened", "actOpenedFiles", "Opened Files",
         Qt::Key_3},
        {pageno::LinuxProcesses, "Processes", Linux, "dxNavBarGroupOESProcesses", "actOESProcesses", "Processes",
         Qt::Key_4, true, false},
        {pageno::NlmList, "Running NLM List", NetWare, "dxNavBarGroupNLM", "actNLMList", "Loaded NLMs", Qt::Key_4,
         false, true, true},
        {pageno::DiskManager, "Disk Manager", kAnyServer, "dxNavBarGroupDiskMan", "actDiskManager", "Disk Manager",
         Qt::Key_5},
        {pageno::Performance, "Performance", kAnyServer, "dxNavBarPerformance", "actPerformance", "Performance",
         Qt::Key_6},
    };
    int position = 0;
    for (const Entry& entry : entries) {
        TPageDescriptor d;
        d.pageNo = entry.pageNo;
        d.caption = QString::fromLatin1(entry.caption);
        d.serverKinds = entry.kinds;
        // The factory outlives this loop and the local table, so it captures a copy of the number,
        // not the entry.
        const int pageNo = entry.pageNo;
        d.factory = [pageNo](QWidget* owner, std::shared_ptr<IKLConnection> connection,
                             std::shared_ptr<IKLShell> shell) -> TBasePage* {
            // The factory receives the connection before the shell, while the constructor takes
            // the shell first.
            return new TPlaceholderPage(pageNo, owner, std::move(shell), std::move(connection));
        };
        // Counts from 0, so Configuration gets 0 and Performance 7.
        d.navigation.position = position++;
        d.navigation.groupName = QString::fromLatin1(entry.group);
        d.navigation.actionName = QString::fromLatin1(entry.action);
        d.navigation.actionCaption = QString::fromLatin1(entry.actionCaption);
        d.navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key(entry.key));
        d.navigation.expandable = entry.expandable;
        d.navigation.visibleAtStart = entry.visibleAtStart;
        d.navigation.needsConsoleRights = entry.needsConsoleRights;
        pages.Register(std::move(d));
    }
}

} // namespace consoletest
