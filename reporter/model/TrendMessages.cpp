#include "reporter/model/TrendMessages.h"

#include <QDebug>

#include <mutex>

namespace {
std::mutex messageLock;
TTrendMessageHandler messageHandler;
// Open scopes, and whether the outermost one has shown the message.
int scopeDepth = 0;
bool shownInScope = false;
} // namespace

void SetTrendMessageHandler(TTrendMessageHandler handler)
{
    std::lock_guard hold(messageLock);
    messageHandler = std::move(handler);
}

TTrendMessageScope::TTrendMessageScope()
{
    std::lock_guard hold(messageLock);
    if (scopeDepth++ == 0)
        shownInScope = false;
}

TTrendMessageScope::~TTrendMessageScope()
{
    std::lock_guard hold(messageLock);
    --scopeDepth;
}

void ShowNoDataServerMessage()
{
    TTrendMessageHandler handler;
    {
        std::lock_guard hold(messageLock);
        if (scopeDepth > 0) {
            if (shownInScope)
                return;
            shownInScope = true;
        }
        handler = messageHandler;
    }
    if (handler)
        handler(kNoDataServerText);
    else
        qWarning().noquote() << kNoDataServerText;
}
