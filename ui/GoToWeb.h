#pragma once
// A web link component: Execute opens Url in the user's web browser.
#include <QObject>
#include <QString>

enum class TBrowserState { gwMaximized, gwNormal };

class TGoToWeb : public QObject {
    Q_OBJECT
public:
    explicit TGoToWeb(QObject* parent = nullptr) : QObject(parent) {}

    QString Url;
    QString EMail;
    QString EMailSubject;       // kept with the component, not used when opening
    // The desktop's browser decides its own window state; kept for forms
    // that set it.
    TBrowserState BrowserState = TBrowserState::gwMaximized;

    // Opens Url through the desktop's URL handler (never a shell line).
    // False when Url is empty, not a web or mail address, or nothing
    // opened it.
    bool Execute() const;
};
