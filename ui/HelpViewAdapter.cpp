/*
 * Carries HTML Help calls to one shared HelpView object, made on first use and replaced when its
 * server has gone. InstallHelpViewHook puts HtmlHelpViaServer behind HtmlHelpEntry, so the rest of
 * the help code needs to know only that entry. If creation fails with a server error, the viewer
 * program is registered and creation is tried a second time. The object lives in a global until
 * ReleaseHelpViewObject.
 */
#include "ui/HelpViewAdapter.h"

#include "helpviewer/client/HelpViewClient.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "ui/HtmlHelp.h"

#include <QDir>
#include <QFileInfo>

using namespace helpview;

namespace {

constexpr int kRegistrationWaitMs = 2000;

std::unique_ptr<HelpViewObject> g_helpView;
THelpViewFactory g_factory;

std::unique_ptr<HelpViewObject> makeObject()
{
    return g_factory ? g_factory() : HelpViewObject::create();
}

// "kl7.chm ::/a.htm" -> "/work/kl7.chm ::/a.htm": only the file part is
// expanded, the topic and the blank before "::" stay as they are.
QString fullPath(const QString& file)
{
    const qsizetype colons = file.indexOf(QStringLiteral("::"));
    QString name = colons >= 0 ? file.left(colons) : file;
    const QString rest = colons >= 0 ? file.mid(colons) : QString();
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isSpace())
        --end;
    const QString trailing = name.mid(end);
    name.truncate(end);
    // An empty name, as in a call to close all windows, must stay empty; expanding it would give
    // the current folder.
    if (name.isEmpty())
        return file;
    // Resolved here because the viewer's process can have a different current folder.
    if (QDir::isRelativePath(name))
        name = QDir::cleanPath(QDir::current().absoluteFilePath(name));
    return name + trailing + rest;
}

} // namespace

void SetHelpViewFactory(THelpViewFactory factory)
{
    g_factory = std::move(factory);
}

void InstallHelpViewHook()
{
    HtmlHelpEntry = HtmlHelpViaServer;
}

qint32 HtmlHelpViaServer(quintptr caller, const QString& file, qint32 command, const QVariant& data)
{
    Q_UNUSED(caller);
    const QString path = fullPath(file);
    // Outside the try block, so a failure of the first creation reaches the caller.
    if (!g_helpView)
        CreateHelpViewObject();
    // A factory may return null without throwing.
    if (!g_helpView)
        return 0;
    qint32 result = 0;
    try {
        result = g_helpView->HHelpA(0, path, command, data);
        if (result == kServerUnavailable) {
            // The viewer's process has gone: one new one, one more call.
            g_helpView.reset();
            // Inside the try block, unlike the first creation: a failure here ends as 0.
            CreateHelpViewObject();
            result = g_helpView ? g_helpView->HHelpA(0, path, command, data) : 0;
            // A second loss is turned into 0, so callers never get kServerUnavailable from here.
            if (result == kServerUnavailable)
                result = 0;
        }
    } catch (...) {
        result = 0;
    }
    // The viewer brings its window to the front itself: a window of another
    // process cannot be raised from here.
    return result;
}

void CreateHelpViewObject()
{
    try {
        g_helpView = makeObject();
    } catch (const HelpViewError& error) {
        // Registering can only help against server errors; others go straight to the caller.
        if (!error.isServerError())
            throw;
        RegisterHelpViewServer();
        g_helpView = makeObject();
    }
}

void RegisterHelpViewServer()
{
    const QString program = QDir(platform::paths::programFolder()).filePath(HelpViewerProgram);
    if (!QFileInfo(program).isFile())
        return;
    try {
        const qint64 pid = platform::process::startProgram(program, {QStringLiteral("/regserver")});
        platform::process::waitForExit(pid, kRegistrationWaitMs);
    } catch (const platform::process::ProcessError&) {
        // The second creation attempt reports what is wrong.
    }
}

HelpViewObject* CurrentHelpViewObject()
{
    return g_helpView.get();
}

void ReleaseHelpViewObject()
{
    g_helpView.reset();
    HtmlHelpEntry = nullptr;
}

void InitHelpViewer(THelpManager& help)
{
    InitHtmlHelp(help);
    InstallHelpViewHook();
}

void DoneHelpViewer()
{
    // Comes first, so HtmlHelpEntry is already empty when DoneHtmlHelp runs. A SoftShutDown from
    // there then makes no call and cannot start a new viewer process.
    ReleaseHelpViewObject();
    DoneHtmlHelp();
}
