#pragma once
// HTML Help in the help system: the viewer "HtmlHelp" that turns keyword,
// topic, context and contents requests into HTML Help calls on the
// program's compiled help file (.chm), and the entry those calls go
// through (HtmlHelpEntry), which the help-viewer adapter points at the
// help viewer process.
#include "ui/HelpSystem.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// HTML Help's call: caller window, file ("kl7.chm" or "kl7.chm ::/a.htm"),
// command, data (a number, or text for the keyword of the index). Returns
// the help window's number, 0 when nothing was shown, -1 when the help
// file cannot be shown.
using THtmlHelpEntry = std::function<qint32(quintptr caller, const QString& file, qint32 command, const QVariant& data)>;
// Empty while HTML Help is unavailable.
extern THtmlHelpEntry HtmlHelpEntry;

inline const QString HtmlHelpViewerName = QStringLiteral("HtmlHelp");
// The help viewer program; HTML Help is available when it is beside the
// program.
inline const QString HelpViewerProgram = QStringLiteral("Vuedoc");
// Where the programs' help files are: <programDataFolder>/help.
QString ProgramHelpFolder();

// The help file for a request: the given name with its extension made
// ".chm"; as it stands when that file exists (relative to the current
// folder), else in the program's help folder. Empty when neither exists or
// no name is given.
QString ResolveHelpFile(const QString& helpFile);

class TSPHelpViewer : public ICustomHelpViewer {
public:
    // Requests that name no help file take help's.
    explicit TSPHelpViewer(const THelpManager& help) : m_help(help) {}

    QString GetViewerName() override { return HtmlHelpViewerName; }
    void NotifyID(int viewerId) override { m_viewerId = viewerId; }
    int ViewerId() const { return m_viewerId; }
    // Closes every help window.
    void SoftShutDown() override;
    void ShutDown() override { SoftShutDown(); }

    int UnderstandsKeyword(const QString&) override { return 1; }
    // "HtmlHelp: <keyword>".
    QStringList GetHelpStrings(const QString& keyword) override;
    // The Show... and Display... calls raise std::runtime_error, with what
    // went wrong for the user, when they show nothing: the help file is
    // missing or unreadable, or it lacks what was asked for.
    // The index with the keyword.
    bool ShowHelp(const QString& keyword) override;
    bool CanShowTableOfContents() override { return true; }
    bool ShowTableOfContents() override;
    bool UnderstandsTopic(const QString&) override { return true; }
    // "<file> ::/<topic>.htm".
    bool DisplayTopic(const QString& topic) override;
    bool UnderstandsContext(int, const QString&) override { return true; }
    bool DisplayHelpByContext(int context, const QString& helpFile) override;

private:
    // The help file of the request, or the error that it is nowhere.
    QString HelpFileOrFail(const QString& helpFile) const;

    const THelpManager& m_help;
    int m_viewerId = 0;
};

// Always picks the HtmlHelp viewer's entry.
class TSPHelpSelector : public IHelpSelector {
public:
    explicit TSPHelpSelector(std::shared_ptr<TSPHelpViewer> viewer) : m_viewer(std::move(viewer)) {}
    int SelectKeyword(const QStringList&) override { return m_viewer->ViewerId() - 1; }
    int TableOfContents(const QStringList&) override { return m_viewer->ViewerId() - 1; }

private:
    std::shared_ptr<TSPHelpViewer> m_viewer;
};

// Whether the help viewer program is there.
bool HtmlHelpAvailable();
// Registers the HtmlHelp viewer and its selector with the program's help
// system; when HTML Help is unavailable shows "Unable to view HTML help
// (*.chm)." once instead, and help requests show nothing.
void InitHtmlHelp(THelpManager& help);
// Registers the HtmlHelp viewer with help that the program shows in its own
// windows through entry; no help viewer process is needed.
void InitOwnHtmlHelp(THelpManager& help, THtmlHelpEntry entry);
// Shuts the viewer down, takes it out of the help system it was registered
// with and empties HtmlHelpEntry.
void DoneHtmlHelp();
// The registered viewer; null before InitHtmlHelp or without HTML Help.
std::shared_ptr<TSPHelpViewer> HtmlHelpViewer();
