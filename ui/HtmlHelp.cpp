#include "ui/HtmlHelp.h"

#include "foundation/FatalError.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

using namespace helpview;

THtmlHelpEntry HtmlHelpEntry;

namespace {

std::shared_ptr<TSPHelpViewer> g_viewer;

// The help window shows when the call gives its number.
bool shown(qint32 result)
{
    return result != 0 && result != kNoHelp && result != kServerUnavailable;
}

qint32 callHtmlHelp(const QString& file, qint32 command, const QVariant& data)
{
    if (!HtmlHelpEntry)
        return 0;
    // The caller's window is not passed on: the help window lives in the
    // viewer's process.
    return HtmlHelpEntry(0, file, command, data);
}

QString withChmExtension(const QString& name)
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString folder = name.contains(u'/') ? info.path() + u'/' : QString();
    return folder + base + QStringLiteral(".chm");
}

} // namespace

QString ProgramHelpFolder()
{
    return platform::paths::programDataFolder() + QStringLiteral("/help");
}

QString ResolveHelpFile(const QString& helpFile)
{
    QString name = helpFile.isEmpty() ? THelpManager::Instance().HelpFile() : helpFile;
    if (name.isEmpty())
        return {};
    name = withChmExtension(name);
    if (QFileInfo(name).isFile())
        return name;
    if (QDir::isRelativePath(name)) {
        const QString inHelpFolder = QDir(ProgramHelpFolder()).filePath(name);
        if (QFileInfo(inHelpFolder).isFile())
            return inHelpFolder;
    }
    return {};
}

void TSPHelpViewer::SoftShutDown()
{
    if (HtmlHelpEntry)
        callHtmlHelp(QString(), HH_CLOSE_ALL, 0);
}

QStringList TSPHelpViewer::GetHelpStrings(const QString& keyword)
{
    return {HtmlHelpViewerName + QStringLiteral(": ") + keyword};
}

bool TSPHelpViewer::ShowHelp(const QString& keyword)
{
    const QString file = ResolveHelpFile(QString());
    return !file.isEmpty() && shown(callHtmlHelp(file, HH_DISPLAY_INDEX, keyword));
}

bool TSPHelpViewer::ShowTableOfContents()
{
    const QString file = ResolveHelpFile(QString());
    return HtmlHelpEntry && !file.isEmpty() && shown(callHtmlHelp(file, HH_DISPLAY_TOC, 0));
}

bool TSPHelpViewer::DisplayTopic(const QString& topic)
{
    const QString file = ResolveHelpFile(QString());
    return !file.isEmpty() && shown(callHtmlHelp(file + QStringLiteral(" ::/") + topic + QStringLiteral(".htm"), HH_DISPLAY_TOPIC, 0));
}

bool TSPHelpViewer::DisplayHelpByContext(int context, const QString& helpFile)
{
    const QString file = ResolveHelpFile(helpFile);
    return !file.isEmpty() && shown(callHtmlHelp(file, HH_HELP_CONTEXT, context));
}

bool HtmlHelpAvailable()
{
    const QFileInfo program(QDir(platform::paths::programFolder()).filePath(HelpViewerProgram));
    return (program.isFile() && program.isExecutable()) || !registeredCommand().isEmpty();
}

void InitHtmlHelp()
{
    if (g_viewer)
        return;
    if (!HtmlHelpAvailable()) {
        ShowMessageBox(QStringLiteral("Unable to view HTML help (*.chm)."), QStringLiteral("Warning!"), MessageBoxKind::Warning);
        return;
    }
    g_viewer = std::make_shared<TSPHelpViewer>();
    THelpManager& manager = THelpManager::Instance();
    manager.RegisterViewer(g_viewer);
    manager.SetHelpSelector(std::make_shared<TSPHelpSelector>(g_viewer));
}

void DoneHtmlHelp()
{
    if (!g_viewer)
        return;
    THelpManager& manager = THelpManager::Instance();
    g_viewer->ShutDown();
    manager.ReleaseViewer(g_viewer->ViewerId());
    manager.SetHelpSelector(nullptr);
    g_viewer.reset();
}

std::shared_ptr<TSPHelpViewer> HtmlHelpViewer()
{
    return g_viewer;
}
