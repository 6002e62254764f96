/*
 * Runs the counter selection dialog modally and writes what was picked into the caller's choice,
 * either over a given counter list or over the one made for a monitor client.
 */
#include "reporter/editor/CounterChoice.h"

#include "reporter/dialogs/CntSelDlg.h"

#include <QMessageBox>

bool ChooseCounters(QWidget* parent, TCounterChoice& choice, std::unique_ptr<ICounterList> counters)
{
    TCntSelDlg dialog(parent, std::move(counters));
    // Add closes with its own result so that it tells apart from Cancel.
    constexpr int kAdded = 2;
    QObject::connect(&dialog, &TCntSelDlg::added, &dialog, [&dialog, &choice] {
        QStringList counters;
        dialog.GetSelectedCounters(counters);
        if (counters.isEmpty()) {
            QMessageBox::critical(&dialog, dialog.windowTitle(), QObject::tr("Please select counter"));
            return;
        }
        // The choice is written only here, so a cancelled dialog leaves the caller's values as
        // they were.
        choice.Counters = counters;
        choice.Scale = dialog.GetScale();
        choice.Function = dialog.GetFunction();
        dialog.done(kAdded);
    });
    return dialog.exec() == kAdded;
}

bool ChooseMonitorCounters(QWidget* parent, TCounterChoice& choice, std::shared_ptr<IRemoteClient> client)
{
    return ChooseCounters(parent, choice, MonitorCounterList(std::move(client)));
}
