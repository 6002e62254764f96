#include "shell/ConsoleContext.h"

#include "shell/KLShell.h"
#include "foundation/JobServer.h"
#include "ui/ProgramHelp.h"

namespace {
TConsoleContext* current = nullptr;
} // namespace

TConsoleContext::TConsoleContext() : outer_(current)
{
    current = this;
}

TConsoleContext::~TConsoleContext()
{
    if (current == this)
        current = outer_;
}

TProgramHelp& TConsoleContext::Help()
{
    if (!help_)
        help_ = std::make_unique<TProgramHelp>();
    return *help_;
}

std::shared_ptr<TJobSrv> TConsoleContext::MakeBackServer()
{
    auto server = TJobSrv::Create(QStringLiteral("BackServer"));
    server->SetMaxWorkThreads(1);
    server->SetEnabled(true);
    return server;
}

TConsoleContext* TConsoleContext::Current()
{
    return current;
}

std::shared_ptr<IKLShell> ShellGlobal()
{
    return current ? current->Shell() : nullptr;
}
