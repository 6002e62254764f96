#include "shell/ConsoleContext.h"

#include "foundation/JobServer.h"
#include "ui/ProgramHelp.h"

TConsoleContext::TConsoleContext() = default;

TConsoleContext::~TConsoleContext() = default;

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
