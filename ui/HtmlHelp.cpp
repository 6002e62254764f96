/*
 * Connects the help system to HTML Help: TSPHelpViewer turns each request into a command sent
 * through HtmlHelpEntry. A request first finds its .chm file, then makes the call, then judges the
 * number that comes back. A missing file or a call without a window becomes an exception with a
 * readable text, which THelpManager shows to the user. InitHtmlHelp or InitOwnHtmlHelp registers
 * the single viewer, and DoneHtmlHelp undoes either.
 */
#include "ui/HtmlHelp.h"

#include "foundation/FatalError.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

using namespace helpview;

// While this is empty no help can be shown: callHtmlHelp then returns 0.
THtmlHelpEntry HtmlHelpEntry;

namespace {

// Doubles as the mark that help is set up: both Init functions return at once when it is set, and
// DoneHtmlHelp when it is not.
std::shared_ptr<TSPHelpViewer> g_viewer;
// The help system g_viewer is registered with.
THelpManager* g_help = nullptr;

// The help window shows when the call gives its number.
bool shown(qint32 result)
{
    return result != 0 && result != kNoHelp && result != kServerUnavailable;
}

// A help request that shows nothing tells the user why: the help system
// puts the error in front of them.
[[noreturn]] void failHelp(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// What a result that shows nothing means; "what" names what was asked for.
bool shownOrFail(qint32 result, const QString& file, const QString& what)
{
    if (shown(result))
        return true;
    // kNoHelp means that the file itself cannot be shown, so it gets its own text; the other
    // results blame the part asked for.
    if (result == kNoHelp)
        failHelp(QStringLiteral("The help viewer cannot read the help file \"%1\".").arg(QDir::toNativeSeparators(file)));
    failHelp(QStringLiteral("The help file \"%1\" has no %2, or the help viewer could not show it.")
                 .arg(QDir::toNativeSeparators(file), what));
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
    // The last extension is replaced, whatever it is: "docs/kl7.hlp" gives "docs/kl7.chm", and
    // "kl7" gives "kl7.chm". A name whose only dot comes first has no base name and is used whole.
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
    // Without this test an empty name would become ".chm".
    if (helpFile.isEmpty())
        return {};
    const QString name = withChmExtension(helpFile);
    if (QFileInfo(name).isFile())
        return name;
    // A relative name is tried in the current folder first, then in the program's help folder. An
    // absolute path gets no second try.
    if (QDir::isRelativePath(name)) {
        const QString inHelpFolder = QDir(ProgramHelpFolder()).filePath(name);
        if (QFileInfo(inHelpFolder).isFile())
            return inHelpFolder;
    }
    return {};
}

QString TSPHelpViewer::HelpFileOrFail(const QString& helpFile) const
{
    const QString name = helpFile.isEmpty() ? m_help.HelpFile() : helpFile;
    const QString file = ResolveHelpFile(name);
    if (file.isEmpty())
        failHelp(QStringLiteral("The help file \"%1\" was not found (looked for it in the current folder and in %2).")
                     .arg(name, QDir::toNativeSeparators(ProgramHelpFolder())));
    return file;
}

void TSPHelpViewer::SoftShutDown()
{
    if (HtmlHelpEntry)
        callHtmlHelp(QString(), HH_CLOSE_ALL, 0);
}

QStringList TSPHelpViewer::GetHelpStrings(const QString& keyword)
{
    // The viewer's name in front lets the user tell the entries apart when several viewers offer
    // the same keyword.
    return {HtmlHelpViewerName + QStringLiteral(": ") + keyword};
}

bool TSPHelpViewer::ShowHelp(const QString& keyword)
{
    const QString file = HelpFileOrFail(QString());
    return shownOrFail(callHtmlHelp(file, HH_DISPLAY_INDEX, keyword), file, QStringLiteral("index"));
}

bool TSPHelpViewer::ShowTableOfContents()
{
    // Without an entry this gives a quiet false, where the other requests end in an error text.
    if (!HtmlHelpEntry)
        return false;
    const QString file = HelpFileOrFail(QString());
    return shownOrFail(callHtmlHelp(file, HH_DISPLAY_TOC, 0), file, QStringLiteral("contents"));
}

bool TSPHelpViewer::DisplayTopic(const QString& topic)
{
    const QString file = HelpFileOrFail(QString());
    const QString page = topic + QStringLiteral(".htm");
    // Topic "250" in "/work/kl7.chm" is called as "/work/kl7.chm ::/250.htm". The error text gets
    // the file without the page.
    return shownOrFail(callHtmlHelp(file + QStringLiteral(" ::/") + page, HH_DISPLAY_TOPIC, 0), file,
                       QStringLiteral("topic \"%1\"").arg(page));
}

bool TSPHelpViewer::DisplayHelpByContext(int context, const QString& helpFile)
{
    const QString file = HelpFileOrFail(helpFile);
    return shownOrFail(callHtmlHelp(file, HH_HELP_CONTEXT, context), file,
                       QStringLiteral("topic for the help context %1").arg(context));
}

bool HtmlHelpAvailable()
{
    const QFileInfo program(QDir(platform::paths::programFolder()).filePath(HelpViewerProgram));
    // Either is enough: the viewer program beside this one, or a command already registered.
    return (program.isFile() && program.isExecutable()) || !registeredCommand().isEmpty();
}

namespace {

void registerViewer(THelpManager& help)
{
    g_viewer = std::make_shared<TSPHelpViewer>(help);
    // Kept as a plain pointer, so the help system must live until DoneHtmlHelp has run.
    g_help = &help;
    help.RegisterViewer(g_viewer);
    help.SetHelpSelector(std::make_shared<TSPHelpSelector>(g_viewer));
}

} // namespace

void InitHtmlHelp(THelpManager& help)
{
    if (g_viewer)
        return;
    // After the warning g_viewer stays empty: DoneHtmlHelp then has nothing to do, and a later
    // InitHtmlHelp checks again.
    if (!HtmlHelpAvailable()) {
        ShowMessageBox(QStringLiteral("Unable to view HTML help (*.chm)."), QStringLiteral("Warning!"), MessageBoxKind::Warning);
        return;
    }
    registerViewer(help);
}

void InitOwnHtmlHelp(THelpManager& help, THtmlHelpEntry entry)
{
    if (g_viewer)
        return;
    // No check for the viewer program here, since the caller brings its own way to show help.
    HtmlHelpEntry = std::move(entry);
    registerViewer(help);
}

void DoneHtmlHelp()
{
    if (!g_viewer)
        return;
    // ReleaseViewer only drops the viewer, so it is shut down first, while HtmlHelpEntry has not
    // yet been emptied here.
    g_viewer->ShutDown();
    g_help->ReleaseViewer(g_viewer->ViewerId());
    // The selector was built around this viewer and has to go with it.
    g_help->SetHelpSelector(nullptr);
    g_help = nullptr;
    g_viewer.reset();
    // The program's own help windows go with it.
    HtmlHelpEntry = nullptr;
}

std::shared_ptr<TSPHelpViewer> HtmlHelpViewer()
{
    return g_viewer;
}
