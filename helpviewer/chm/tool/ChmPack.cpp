// Build tool: compiles a help project into a help file.
//   kal_chmpack <project.hhp> <output.chm>
#include "helpviewer/chm/ChmError.h"
#include "helpviewer/chm/HelpProject.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// The exit status tells the build what happened: 0 for a written help file, 1 for a fault in the
// project or output, 2 for wrong arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: kal_chmpack <project.hhp> <output.chm>\n");
        return 2;
    }
    try {
        // load checks the whole project before compile starts, so a faulty project does not touch
        // the output.
        HelpProject::load(arguments[0]).compile(arguments[1]);
    } catch (const ChmError& error) {
        std::fprintf(stderr, "kal_chmpack: %s\n", error.what());
        return 1;
    }
    return 0;
}
