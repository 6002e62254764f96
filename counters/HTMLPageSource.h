#pragma once
// A source of web portal pages: the importer that fetches them from the
// server (HTMLPageImporter.h), or one that relays them from elsewhere.
// One caller at a time; only Abort may come from another thread.
#include <QString>

class IHTMLPageSource {
public:
    virtual ~IHTMLPageSource() = default;

    // Fetches the page at path (which starts with "/"); true on success.
    virtual bool GetPage(const QString& path) = 0;
    // The text of the last fetched page.
    virtual QString GetPageText() const = 0;
    // The last failure; a success leaves it as it was.
    virtual QString GetLastError() const = 0;
    virtual void SetLastError(const QString& text) = 0;
    // The server's address, or a base URL (it contains "://").
    virtual void SetHost(const QString& host) = 0;
    virtual QString GetHost() const = 0;
    virtual void SetTimeout(int seconds) = 0;
    virtual int GetTimeout() const = 0;
    virtual void SetCredentials(const QString& user, const QString& password) = 0;
    // Ends a request in progress at once (from any thread).
    virtual void Abort() = 0;
};
