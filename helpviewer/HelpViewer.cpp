/*
 * Carries out help calls: splits the file argument into help file and topic, gets that file's
 * window and lets the command choose what it shows. HHelpA asks windowFor for the window, which
 * reuses the one in m_windows or opens the file and makes a new one. Closing a window deletes it,
 * so the map holds QPointers; a null entry counts as no window and is replaced by the next call
 * for that path.
 */
#include "helpviewer/HelpViewer.h"

#include "helpviewer/HelpWindow.h"
#include "helpviewer/chm/ChmError.h"
#include "helpviewer/chm/ChmFile.h"
#include "helpviewer/client/HelpViewProtocol.h"

#include <QFileInfo>

#include <cstdio>

using namespace helpview;

namespace {

struct Target {
    QString file;
    QString topic;   // empty when none is given
};

// "file.chm::/topic", "file.chm ::/topic", "file.chm>window".
Target parseTarget(const QString& text)
{
    Target target;
    const qsizetype colons = text.indexOf(QStringLiteral("::"));
    target.file = (colons >= 0 ? text.left(colons) : text).trimmed();
    if (colons >= 0)
        target.topic = text.mid(colons + 2).trimmed();
    // With "a.chm>main::/x.htm" the file part is "a.chm>main" and is cut to "a.chm"; the topic is
    // "/x.htm". A ">" in first place is left alone, so the cut cannot empty the name.
    const qsizetype window = target.file.lastIndexOf(u'>');
    if (window > 0)
        target.file.truncate(window);
    return target;
}

} // namespace

HelpViewer::HelpViewer(QObject* parent) : QObject(parent)
{
}

HelpViewer::~HelpViewer()
{
    closeAll();
}

qint32 HelpViewer::HHelpA(const QString& file, qint32 command, const QVariant& data)
{
    if (command == HH_CLOSE_ALL) {
        closeAll();
        return 0;
    }
    const Target target = parseTarget(file);
    if (target.file.isEmpty())
        return kNoHelp;
    const QFileInfo info(target.file);
    if (!info.isFile())
        return kNoHelp;
    bool created = false;
    HelpWindow* window = windowFor(info.absoluteFilePath(), created);
    if (window == nullptr)
        return kNoHelp;

    // Only real text counts: a number would also convert to a string and then be taken for a topic
    // or keyword.
    const QString textData = data.typeId() == QMetaType::QString ? data.toString() : QString();
    // The topic given wins, then the one the window shows; a new window shows none yet and falls
    // back to its default.
    const auto orCurrent = [&](const QString& topic) {
        if (!topic.isEmpty())
            return topic;
        return window->currentTopic().isEmpty() ? window->defaultTopic() : window->currentTopic();
    };
    bool shown = false;
    switch (command) {
    case HH_DISPLAY_TOPIC:
        shown = window->showTopic(!target.topic.isEmpty() ? target.topic
                                  : !textData.isEmpty() ? textData
                                                        : window->defaultTopic());
        break;
    case HH_DISPLAY_TOC:
        window->showContentsTab();
        shown = window->showTopic(orCurrent(target.topic));
        break;
    case HH_DISPLAY_INDEX:
        window->showIndexTab(textData);
        shown = window->showTopic(orCurrent(target.topic));
        break;
    case HH_HELP_CONTEXT: {
        bool isNumber = false;
        const uint context = data.toUInt(&isNumber);
        shown = isNumber && window->showTopic(window->file().topicForContext(context));
        break;
    }
    default:
        break;
    }
    if (!shown) {
        // A window made for this call goes again when it has nothing to show, so no hidden window
        // is left behind; one that was open before stays. The map entry goes first, as its key is
        // read from the window.
        if (created) {
            m_windows.remove(window->file().path());
            delete window;
        }
        return 0;
    }
    window->present();
    m_lastShown = window;
    return window->number();
}

QString HelpViewer::currentTopic() const
{
    if (m_lastShown.isNull() || !m_lastShown->isVisible())
        return {};
    return m_lastShown->file().path() + QStringLiteral("::") + m_lastShown->currentTopic();
}

QList<HelpWindow*> HelpViewer::windows() const
{
    QList<HelpWindow*> open;
    for (const QPointer<HelpWindow>& window : m_windows)
        if (!window.isNull())
            open.append(window.data());
    return open;
}

void HelpViewer::closeAll()
{
    // Deleting a window only nulls its QPointer and leaves the map unchanged, so the loop can go
    // on; m_lastShown turns null in the same way.
    for (const QPointer<HelpWindow>& window : m_windows)
        if (!window.isNull())
            delete window.data();
    m_windows.clear();
}

HelpWindow* HelpViewer::windowFor(const QString& path, bool& created)
{
    created = false;
    if (HelpWindow* open = m_windows.value(path).data())
        return open;
    std::unique_ptr<ChmFile> file;
    try {
        file = std::make_unique<ChmFile>(path);
    } catch (const ChmError& error) {
        std::fprintf(stderr, "Vuedoc: %s\n", error.what());
        return nullptr;
    }
    auto* window = new HelpWindow(std::move(file));
    // Numbers start at 1, which keeps them apart from HHelpA's 0. A window discarded after a
    // failed first topic still uses one up.
    window->setNumber(m_nextNumber++);
    m_windows.insert(path, window);
    created = true;
    return window;
}
