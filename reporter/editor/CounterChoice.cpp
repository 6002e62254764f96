#include "reporter/editor/CounterChoice.h"

#include "reporter/dialogs/CntSelDlg.h"

#include <QMessageBox>

TCounterListSource& CounterListSource()
{
    static TCounterListSource source = [] { return MonitorCounterList(); };
    return source;
}

bool ChooseCounters(QWidget* parent, TCounterChoice& choice)
{
    TCntSelDlg dialog(parent, CounterListSource()());
    // Add closes with its own result so that it tells apart from Cancel.
    constexpr int kAdded = 2;
    QObject::connect(&dialog, &TCntSelDlg::added, &dialog, [&dialog, &choice] {
        QStringList counters;
        dialog.GetSelectedCounters(counters);
        if (counters.isEmpty()) {
            QMessageBox::critical(&dialog, dialog.windowTitle(), QObject::tr("Please select counter"));
            return;
        }
        choice.Counters = counters;
        choice.Scale = dialog.GetScale();
        choice.Function = dialog.GetFunction();
        dialog.done(kAdded);
    });
    return dialog.exec() == kAdded;
}
