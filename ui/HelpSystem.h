#pragma once
// The help system of the interface programs: a registry of help viewers
// that turns the programs' help requests (keyword, topic, context, table of
// contents) into calls of the viewer that takes them. Each program makes
// one (see TProgramHelp) and hands it to what shows help.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A viewer registered with the help system.
class ICustomHelpViewer {
public:
    virtual ~ICustomHelpViewer() = default;
    virtual QString GetViewerName() = 0;
    // The id the help system gave the viewer at registration.
    virtual void NotifyID(int viewerId) = 0;
    // Closes the viewer's windows.
    virtual void SoftShutDown() = 0;
    // Called once when the help system lets the viewer go.
    virtual void ShutDown() = 0;

    // How many help strings the viewer has for the keyword (0: none).
    virtual int UnderstandsKeyword(const QString& keyword) = 0;
    virtual QStringList GetHelpStrings(const QString& keyword) = 0;
    // The Show... and Display... calls return whether help was shown.
    virtual bool ShowHelp(const QString& keyword) = 0;
    virtual bool CanShowTableOfContents() = 0;
    virtual bool ShowTableOfContents() = 0;
    virtual bool UnderstandsTopic(const QString& topic) = 0;
    virtual bool DisplayTopic(const QString& topic) = 0;
    virtual bool UnderstandsContext(int context, const QString& helpFile) = 0;
    virtual bool DisplayHelpByContext(int context, const QString& helpFile) = 0;
};

// Chooses among several viewers that offer the same request: gets one
// entry per candidate and returns the index of the chosen one (out of
// range: none).
class IHelpSelector {
public:
    virtual ~IHelpSelector() = default;
    virtual int SelectKeyword(const QStringList& keywords) = 0;
    virtual int TableOfContents(const QStringList& viewerNames) = 0;
};

// Main thread only.
class THelpManager {
public:
    // Adds a viewer and tells it its id (1 for the first, counting on).
    int RegisterViewer(std::shared_ptr<ICustomHelpViewer> viewer);
    // Drops the viewer of the id, without shutting it down; false when
    // there is none.
    bool ReleaseViewer(int viewerId);
    int ViewerCount() const { return int(m_viewers.size()); }
    void SetHelpSelector(std::shared_ptr<IHelpSelector> selector) { m_selector = std::move(selector); }

    // The help file of the requests that name none: the one set here, else
    // the program's name with ".chm".
    QString HelpFile() const;
    void SetHelpFile(const QString& helpFile) { m_helpFile = helpFile; }

    // True when a viewer showed the help. A viewer's failure is shown to
    // the user in an error box and gives false.
    bool ShowHelp(const QString& keyword);
    bool ShowTopicHelp(const QString& topic);
    bool ShowContextHelp(int context, const QString& helpFile = QString());
    bool ShowTableOfContents();

    // Shuts every viewer down and drops them, newest last.
    void ShutDown();

private:
    struct Registered {
        int id;
        std::shared_ptr<ICustomHelpViewer> viewer;
    };
    std::vector<Registered> m_viewers;
    std::shared_ptr<IHelpSelector> m_selector;
    QString m_helpFile;
    int m_nextId = 1;
};

// A classic help command by number: 3 (contents) and 11 (finder) show the table
// of contents, 1 (context) the context in data; others are not supported.
bool HelpCommand(THelpManager& help, int command, qint64 data);
