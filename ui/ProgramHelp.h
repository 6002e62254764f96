#pragma once
// The help of one program run: its help system, with the viewers that show
// the help, and the assistant that answers F1 and "What's this?" through
// it. The program makes one (its main, its context or its main window) and
// hands it to what shows help; the QApplication must exist.
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"

class TProgramHelp {
public:
    // The assistant reads the program's command line and context table.
    TProgramHelp();
    // Sets the help file of the requests that name none ("kl7") and the
    // context of controls that have none; "What's this?" is on.
    TProgramHelp(const QString& helpFile, int defaultContext);
    TProgramHelp(const TProgramHelp&) = delete;
    TProgramHelp& operator=(const TProgramHelp&) = delete;

    THelpManager& Manager() { return manager_; }
    THelpAssist& Assist() { return assist_; }

private:
    // Made before the assistant, which shows help through it.
    THelpManager manager_;
    THelpAssist assist_;
};
