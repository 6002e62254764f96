#pragma once
// The console's command line, read once at start-up. Parameters are
// compared ignoring case and surrounding blanks:
//
//   <server>   the first parameter: the server to connect to once the
//              window shows -- not when it is "?" or a switch, and not
//              when "/D" is given anywhere
//   ?          as the first parameter: the server selection fills the window
//   /D         anywhere: start-up failures show their full text; first: the
//              detailed exception dialog too
//   /M         anywhere: the window starts minimised
//   /S         ends the command line of "Open New Window"; not acted on
#include <QString>
#include <QStringList>

struct TConsoleCommandLine {
    // The parameters after the program's name.
    static TConsoleCommandLine Parse(const QStringList& parameters);

    QString server;
    bool serverSelection = false;
    bool detailedErrors = false;
    bool detailedDialog = false;
    bool minimized = false;
};
