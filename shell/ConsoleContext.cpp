#include "shell/ConsoleContext.h"

#include "shell/KLShell.h"
#include "foundation/JobServer.h"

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
