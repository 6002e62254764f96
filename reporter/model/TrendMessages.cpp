/*
 * Shows the message that the monitor can't be reached, at most once while a scope is open. Depth
 * and shown flag belong to the shared message object, under its lock, so scopes on several threads
 * count together.
 */
#include "reporter/model/TrendMessages.h"

#include <QDebug>

TTrendMessages::TOnce::TOnce(TTrendMessages& messages) : messages_(messages)
{
    std::lock_guard hold(messages_.lock_);
    // A nested scope leaves the flag alone, so it can't bring the message back.
    if (messages_.scopeDepth_++ == 0)
        messages_.shownInScope_ = false;
}

TTrendMessages::TOnce::~TOnce()
{
    std::lock_guard hold(messages_.lock_);
    --messages_.scopeDepth_;
}

void TTrendMessages::ShowNoDataServer()
{
    {
        std::lock_guard hold(lock_);
        if (scopeDepth_ > 0) {
            if (shownInScope_)
                return;
            shownInScope_ = true;
        }
    }
    // Called outside the lock: a handler may show a box that runs events.
    if (handler_)
        handler_(kNoDataServerText);
    else
        qWarning().noquote() << kNoDataServerText;
}
