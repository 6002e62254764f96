#include "shell/ConsoleContext.h"

#include "shell/KLShell.h"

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

TConsoleContext* TConsoleContext::Current()
{
    return current;
}

std::shared_ptr<IKLShell> ShellGlobal()
{
    return current ? current->Shell() : nullptr;
}
