/*
 * Lets the user pick counters of one object and passes each pick to the shell as a path and a rate
 * flag. AddObjectCharts fills the list from the definitions file, runs the dialog and, once it is
 * accepted, walks the selected rows through CounterOfChoice. The dialog itself only holds the list
 * and the buttons and knows nothing of paths or the shell.
 */
#include "console/widgets/AddObjChartDlg.h"

#include "counters/CounterPath.h"
#include "counters/NWCounterSrc.h"
#include "shell/KLShell.h"
#include "platform/Paths.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TAddObjChartDlg::TAddObjChartDlg(QWidget* parent) : QDialog(parent)
{
    auto* label = new QLabel(QStringLiteral("Select counters to monitor:"), this);
    counters_ = new QListWidget(this);
    counters_->setObjectName(QStringLiteral("CountersList"));
    counters_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(counters_);
    layout->addLayout(buttons);
}

void CounterOfChoice(const QString& objectName, const QString& counter, const QString& instanceName, QString& path,
                     bool& perSec)
{
    QString name = counter;
    // For object LAN, counter "Packets/sec" and instance 0 the path becomes "LAN|Packets|0" with
    // perSec true. The suffix stays out of the path, hence the false below, because the rate
    // travels in the flag.
    perSec = name.endsWith(QLatin1String("/sec"));
    if (perSec)
        name.chop(4);
    path = MakeCounterPath(objectName, name, instanceName, false);
}

void AddObjectCharts(QWidget* parent, IKLShell* shell, const QString& caption, const QString& objectName,
                     const QString& instanceName, const QString& definitionsFile,
                     const std::function<int(TAddObjChartDlg&)>& run)
{
    if (instanceName.isEmpty())
        return;
    TAddObjChartDlg dialog(parent);
    dialog.setWindowTitle(caption);
    QStringList counters;
    // Loading and reading may throw; the dialog still opens then, with an empty list, and OK adds
    // nothing.
    try {
        TNWCounterSrc source(false);
        source.LoadFromFile(definitionsFile.isEmpty()
                                ? QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("nwpp.cnt"))
                                : definitionsFile);
        source.GetCounters(objectName, counters, false);
    } catch (const std::exception&) {
        counters.clear(); // a file that does not read offers nothing
    }
    dialog.CountersList()->addItems(counters);
    // In this selection mode the current row is also selected, so OK pressed at once adds the
    // first counter.
    if (dialog.CountersList()->count() > 0)
        dialog.CountersList()->setCurrentRow(0);
    const int result = run ? run(dialog) : dialog.exec();
    // Without a shell the dialog still runs, but the choice goes nowhere.
    if (result != QDialog::Accepted || !shell)
        return;
    // Walking the rows adds the counters in list order, whatever order they were clicked in.
    for (int i = 0; i < dialog.CountersList()->count(); ++i) {
        QListWidgetItem* item = dialog.CountersList()->item(i);
        if (!item->isSelected())
            continue;
        QString path;
        bool perSec = false;
        CounterOfChoice(objectName, item->text(), instanceName, path, perSec);
        shell->AddCounterToMonitor(path, perSec);
    }
}
