/*
 * Passes each help request to the registered viewers and reports whether one of them showed help.
 * Keyword and contents requests collect every viewer that can serve them and let the selector
 * choose when there are several; topic and context requests go to the first viewer that accepts
 * them. Exceptions thrown while a viewer shows help end in an error box and a false result.
 */
#include "ui/HelpSystem.h"

#include "foundation/Exception.h"
#include "foundation/FatalError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>
#include <functional>

namespace {

constexpr int kHelpContext = 1;
constexpr int kHelpContents = 3;
constexpr int kHelpFinder = 11;

// A viewer's failure (the help viewer cannot be started, say) is reported
// to the user; the request then shows nothing.
bool reported(const std::function<bool()>& request)
{
    try {
        return request();
    } catch (const std::exception& error) {
        ShowErrorBox(ExceptionMessage(error));
        return false;
    }
}

} // namespace

int THelpManager::RegisterViewer(std::shared_ptr<ICustomHelpViewer> viewer)
{
    // Ids are not reused after a release, so an old id cannot hit a newer viewer.
    const int id = m_nextId++;
    // Stored before NotifyID, so the viewer is already registered when it learns its id.
    m_viewers.push_back({id, viewer});
    viewer->NotifyID(id);
    return id;
}

bool THelpManager::ReleaseViewer(int viewerId)
{
    for (auto it = m_viewers.begin(); it != m_viewers.end(); ++it) {
        if (it->id == viewerId) {
            m_viewers.erase(it);
            return true;
        }
    }
    return false;
}

QString THelpManager::HelpFile() const
{
    if (!m_helpFile.isEmpty())
        return m_helpFile;
    const QString program = QCoreApplication::applicationFilePath();
    // "/opt/app/tool.exe" gives "tool.chm", without a folder; finding the file is left to the
    // viewer.
    return program.isEmpty() ? QString() : QFileInfo(program).completeBaseName() + QStringLiteral(".chm");
}

bool THelpManager::ShowHelp(const QString& keyword)
{
    // A copy: a viewer may register or release viewers while it shows help.
    const std::vector<Registered> viewers = m_viewers;
    std::vector<std::shared_ptr<ICustomHelpViewer>> candidates;
    QStringList strings;
    for (const Registered& r : viewers) {
        if (r.viewer->UnderstandsKeyword(keyword) > 0) {
            candidates.push_back(r.viewer);
            const QStringList offered = r.viewer->GetHelpStrings(keyword);
            // Each candidate adds exactly one string, the keyword itself if it offers none. The
            // two lists must stay in step because the selector's index is used for candidates.
            strings.append(offered.isEmpty() ? keyword : offered.first());
        }
    }
    if (candidates.empty())
        return false;
    size_t chosen = 0;
    // With one candidate or no selector the viewer registered first is taken.
    if (candidates.size() > 1 && m_selector) {
        const int index = m_selector->SelectKeyword(strings);
        // The negative test must precede the cast to size_t. An index out of range means that
        // nothing was chosen, and no error is shown.
        if (index < 0 || size_t(index) >= candidates.size())
            return false;
        chosen = size_t(index);
    }
    return reported([&] { return candidates[chosen]->ShowHelp(keyword); });
}

bool THelpManager::ShowTopicHelp(const QString& topic)
{
    const std::vector<Registered> viewers = m_viewers;
    // The first viewer that accepts the topic settles the result: if it then fails, the later ones
    // are not tried. The copied list also keeps it alive should it release itself meanwhile.
    for (const Registered& r : viewers)
        if (r.viewer->UnderstandsTopic(topic))
            return reported([&] { return r.viewer->DisplayTopic(topic); });
    return false;
}

bool THelpManager::ShowContextHelp(int context, const QString& helpFile)
{
    const std::vector<Registered> viewers = m_viewers;
    // Same rule as for topics. An empty helpFile is passed on as it is, and the viewer picks the
    // default file.
    for (const Registered& r : viewers)
        if (r.viewer->UnderstandsContext(context, helpFile))
            return reported([&] { return r.viewer->DisplayHelpByContext(context, helpFile); });
    return false;
}

bool THelpManager::ShowTableOfContents()
{
    const std::vector<Registered> viewers = m_viewers;
    std::vector<std::shared_ptr<ICustomHelpViewer>> candidates;
    QStringList names;
    for (const Registered& r : viewers) {
        if (r.viewer->CanShowTableOfContents()) {
            candidates.push_back(r.viewer);
            names.append(r.viewer->GetViewerName());
        }
    }
    if (candidates.empty())
        return false;
    size_t chosen = 0;
    if (candidates.size() > 1 && m_selector) {
        const int index = m_selector->TableOfContents(names);
        if (index < 0 || size_t(index) >= candidates.size())
            return false;
        chosen = size_t(index);
    }
    return reported([&] { return candidates[chosen]->ShowTableOfContents(); });
}

void THelpManager::ShutDown()
{
    // The registry is emptied before the first viewer is told, so a viewer that calls
    // ReleaseViewer during its ShutDown finds nothing and cannot disturb this loop.
    const std::vector<Registered> viewers = std::move(m_viewers);
    m_viewers.clear();
    for (const Registered& r : viewers)
        r.viewer->ShutDown();
}

bool HelpCommand(THelpManager& help, int command, qint64 data)
{
    switch (command) {
    case kHelpContents:
    case kHelpFinder: return help.ShowTableOfContents();
    case kHelpContext: return help.ShowContextHelp(int(data));
    default: return false;
    }
}
