/*
 * Gives console pages their common base: access to the shell's options and connection, toolbars,
 * and tickets that keep late results away from a page that has moved on. Work takes a ticket while
 * the page is in its current state and later posts its result through it; the call runs only if
 * the page is alive, its generation is unchanged and its connection reference is the same. Without
 * a shell, a page falls back on options of its own, and merging toolbars does nothing.
 */
#include "shell/BasePage.h"

#include "shell/ConsoleOptions.h"
#include "shell/KLConnection.h"
#include "shell/OptionGlobals.h"
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/StyleRegistry.h"

#include <QTabWidget>
#include <QToolBar>

const char* const TBasePage::kBarName = "Bar";
const char* const TBasePage::kMergeBarName = "MergeBar";

// The check is made when the call runs, not when it is posted, since the page can change while the
// call waits. The lambda holds its own copy of the ticket, so the original may be gone by then.
void TPageTicket::Post(std::function<void()> call) const
{
    const TPageTicket ticket = *this;
    MainThreadDispatcher::Post(guard_, [ticket, call = std::move(call)] {
        if (ticket.IsCurrent())
            call();
    });
}

bool TPageTicket::IsCurrent() const
{
    // The guard is asked first: only a live guard lets the page be touched.
    if (!page_ || !guard_.IsAlive())
        return false;
    if (page_->PageGeneration() != generation_)
        return false;
    // The reference number is compared as well as the generation, so a change of number within the
    // same connection object also makes the ticket stale. No connection counts as 0 here and in
    // Ticket().
    const std::shared_ptr<IKLConnection> connection = page_->GetConnection();
    return (connection ? connection->GetConnRef() : 0) == connRef_;
}

TBasePage::TBasePage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : QWidget(owner), shell_(std::move(shell)), connection_(std::move(connection))
{
    // F1 inside the page shows the page's topic, not the main window's.
    setProperty(kHelpFormProperty, true);
}

TBasePage::~TBasePage()
{
    // Results still on their way find the guard dropped.
    PostGuard(this).Drop();
}

// The page's own options are made on first use and kept, so repeated calls without a shell return
// the same object and changes to it last.
TConsoleOptions& TBasePage::Options()
{
    if (shell_)
        return shell_->Options();
    if (!ownOptions_)
        ownOptions_ = std::make_unique<TConsoleOptions>();
    return *ownOptions_;
}

TOptionGlobals& TBasePage::OptionGlobals()
{
    if (shell_)
        return shell_->OptionGlobals();
    if (!ownOptionGlobals_)
        ownOptionGlobals_ = std::make_unique<TOptionGlobals>();
    return *ownOptionGlobals_;
}

// The shell's connection is taken on first need and then kept, so later calls do not ask the shell
// again. After SetConnection(nullptr) the next call fetches it anew.
std::shared_ptr<IKLConnection> TBasePage::GetConnection()
{
    if (!connection_ && shell_)
        connection_ = shell_->GetConnection();
    return connection_;
}

void TBasePage::SetConnection(std::shared_ptr<IKLConnection> connection)
{
    connection_ = std::move(connection);
    // Tickets handed out before this point go stale, even if the same connection is set again.
    NewGeneration();
}

QString TBasePage::ServerName()
{
    auto connection = GetConnection();
    return connection ? connection->GetServerName() : QString();
}

std::uint32_t TBasePage::ConnRefValue()
{
    auto connection = GetConnection();
    return connection ? std::uint32_t(connection->GetConnRef()) : 0;
}

void TBasePage::ApplyPagesStyle(QTabWidget* pageControl)
{
    if (pageControl)
        ApplyStyle(QStringLiteral("Pages"), pageControl);
}

// Finds a bar by name, ignoring case, among direct children only, so bars inside nested widgets
// are not picked up. If none matches, a new one is created hidden, owned by the page.
QToolBar* TBasePage::PageBar(const char* name)
{
    const QString barName = QString::fromLatin1(name);
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (bar->objectName().compare(barName, Qt::CaseInsensitive) == 0)
            return bar;
    auto* bar = new QToolBar(this);
    bar->setObjectName(barName);
    bar->hide();
    return bar;
}

void TBasePage::NewGeneration()
{
    ++generation_;
}

TPageTicket TBasePage::Ticket()
{
    TPageTicket ticket;
    ticket.guard_ = PostGuard(this);
    ticket.page_ = this;
    ticket.generation_ = generation_;
    const std::shared_ptr<IKLConnection> connection = GetConnection();
    ticket.connRef_ = connection ? connection->GetConnRef() : 0;
    return ticket;
}

void TBasePage::MergeToolbar(QObject* component)
{
    if (shell_)
        shell_->MergeBar(QString::fromLatin1(kMergeBarName), component);
}

void TBasePage::UnmergeToolbar(QObject* component)
{
    if (shell_)
        shell_->UnmergeBar(QString::fromLatin1(kMergeBarName), component);
}

// This and the empty operations below are defaults: a page that overrides none of them exports
// nothing and reports every command as not handled.
bool TBasePage::CanExport()
{
    return false;
}

void TBasePage::OptionsChanged() {}

void TBasePage::Export(QObject*, bool) {}

bool TBasePage::ExecuteCommand(int)
{
    return false;
}

void TBasePage::Stop() {}

void TBasePage::HidePopups() {}

QWidget* TBasePage::GetPageControl(std::uint8_t kind)
{
    // Kind 0 is the navigation panel, 1 the header panel; any other kind gives null.
    return kind == 0 ? navigationPanel_.data() : kind == 1 ? headerPanel_.data() : nullptr;
}

void TBasePage::SetPageControls(QWidget* navigationPanel, QWidget* headerPanel)
{
    navigationPanel_ = navigationPanel;
    headerPanel_ = headerPanel;
}
