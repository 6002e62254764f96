#include "shell/ConsoleContext.h"

#include "shell/KLShell.h"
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

TConsoleContext* TConsoleContext::Current()
{
    return current;
}

std::shared_ptr<IKLShell> ShellGlobal()
{
    return current ? current->Shell() : nullptr;
}
