/*
 * Makes the help system and picture module on first request, and the job server at construction,
 * already limited and enabled before anyone can fetch it.
 */
#include "shell/ConsoleContext.h"

#include "foundation/JobServer.h"
#include "shell/parts/ImagesModule.h"
#include "ui/ProgramHelp.h"

TConsoleContext::TConsoleContext() = default;

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TConsoleContext::~TConsoleContext() = default;

TProgramHelp& TConsoleContext::Help()
{
    if (!help_)
        help_ = std::make_unique<TProgramHelp>();
    return *help_;
}

TImagesModule& TConsoleContext::Images()
{
    if (!images_)
        images_ = std::make_unique<TImagesModule>();
    return *images_;
}

std::shared_ptr<TJobSrv> TConsoleContext::MakeBackServer()
{
    auto server = TJobSrv::Create(QStringLiteral("BackServer"));
    server->SetMaxWorkThreads(1);
    server->SetEnabled(true);
    return server;
}
