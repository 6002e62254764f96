#pragma once
// The trend analysis's one message: the monitor cannot be reached.
#include <QString>

#include <functional>
#include <mutex>

inline const QString kNoDataServerText = QStringLiteral("Cannot connect to data server. KLMon must be running.");

// Who shows "Cannot connect to data server. ..." for the windows, reports
// and analyses it is handed to (pgview's main window makes one and hands
// it to every window and report it makes). Without a handler the text
// goes out as a warning. While a TOnce lives the message is shown at most
// once: one chart refresh or one report generation tells once however many
// series it reads. Scopes nest; the outermost counts.
class TTrendMessages {
public:
    using THandler = std::function<void(const QString& text)>;
    explicit TTrendMessages(THandler handler = {}) : handler_(std::move(handler)) {}
    TTrendMessages(const TTrendMessages&) = delete;
    TTrendMessages& operator=(const TTrendMessages&) = delete;

    class TOnce {
    public:
        explicit TOnce(TTrendMessages& messages);
        ~TOnce();
        TOnce(const TOnce&) = delete;
        TOnce& operator=(const TOnce&) = delete;

    private:
        TTrendMessages& messages_;
    };

    // Shows the text, unless an open scope has shown it already.
    void ShowNoDataServer();

private:
    std::mutex lock_;
    THandler handler_;
    // Open scopes, and whether the outermost one has shown the message.
    int scopeDepth_ = 0;
    bool shownInScope_ = false;
};
