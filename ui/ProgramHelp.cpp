/*
 * Wires the help manager and the assistant together; mid(1) drops the program name from the
 * arguments handed over.
 */
#include "ui/ProgramHelp.h"

#include <QCoreApplication>

TProgramHelp::TProgramHelp()
    : assist_(manager_, QCoreApplication::arguments().mid(1), THelpAssist::ProgramContextTable())
{
}

TProgramHelp::TProgramHelp(const QString& helpFile, int defaultContext) : TProgramHelp()
{
    manager_.SetHelpFile(helpFile);
    assist_.GetWhatsThis().SetActive(true);
    assist_.SetDefaultContext(defaultContext);
}
