// Child program: a program without the help viewer beside it asks for
// help, directly and through the help system; with "stale" a registration
// names a program that is not there. It prints what happens and ends with
// 3 when the direct request failed as it should.
//   ui_help_without_viewer <help file> [stale]
#include "foundation/FatalError.h"
#include "helpviewer/client/HelpViewClient.h"
#include "helpviewer/client/HelpViewProtocol.h"
#include "helpviewer/client/HelpViewRegistration.h"
#include "ui/HelpSystem.h"
#include "ui/HelpViewAdapter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetMessageBoxHandler([](const QString& text, const QString& caption, MessageBoxKind) {
        std::printf("box \"%s\": %s\n", qPrintable(caption), qPrintable(text));
    });
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(2) == QStringLiteral("stale"))
        helpview::writeServiceFile(QStringLiteral("/nonexistent/folder/Vuedoc"));
    THelpManager help;
    InitHelpViewer(help);

    int exitCode = 0;
    try {
        std::printf("result %d\n", HtmlHelpViaServer(0, arguments.value(1), helpview::HH_HELP_CONTEXT, 1002));
    } catch (const helpview::HelpViewError& error) {
        std::printf("failed: %s\n", error.what());
        exitCode = 3;
    }
    help.SetHelpFile(arguments.value(1));
    std::printf("shown %d\n", int(help.ShowContextHelp(1002)));
    DoneHelpViewer();
    return exitCode;
}
