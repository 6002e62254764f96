#pragma once
// The trend analysis's one message: the monitor cannot be reached.
#include <QString>

#include <functional>

inline const QString kNoDataServerText = QStringLiteral("Cannot connect to data server. KLMon must be running.");

// Shows "Cannot connect to data server. ..." (the programs set a message
// box; the default writes a warning). Tests set their own.
using TTrendMessageHandler = std::function<void(const QString& text)>;
void SetTrendMessageHandler(TTrendMessageHandler handler);

// While one lives the message is shown at most once: one chart refresh or
// one report generation tells once however many series it reads. Scopes
// nest; the outermost counts.
class TTrendMessageScope {
public:
    TTrendMessageScope();
    ~TTrendMessageScope();
    TTrendMessageScope(const TTrendMessageScope&) = delete;
    TTrendMessageScope& operator=(const TTrendMessageScope&) = delete;
};
// Shows the text, unless a scope has shown it already.
void ShowNoDataServerMessage();
