#include "console/app/tests/helpers/probes/probe_options.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"

#include "console/app/KLMainForm.h"
#include "shell/options/SettingsDlg.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>

namespace {

using probe::Say;

TSettingsDlg* OpenSettingsWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TSettingsDlg*>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The offscreen platform keeps every window apart: the picture is the main
// window with the dialog painted where it stands over it.
QPixmap WindowWithDialog(TKLMainForm& window, QWidget& dialog)
{
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(dialog.geometry().topLeft() - window.geometry().topLeft(), dialog.grab());
    return picture;
}

} // namespace

void WatchOptionsWindow(TKLMainForm& window, const QString& picture)
{
    QPointer<TKLMainForm> target(&window);
    // The command runs the window modally: this timer goes on inside it.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [target, poll, picture] {
        TSettingsDlg* dialog = OpenSettingsWindow();
        if (!target || !dialog)
            return;
        poll->stop();
        int pages = 0;
        for (QTreeWidgetItemIterator it(dialog->ParamTree()); *it; ++it)
            ++pages;
        Say(QStringLiteral("Options window shown: pages %1 modal %2").arg(pages).arg(dialog->isModal() ? 1 : 0));
        // Let the dialog lay itself out and paint before it is pictured.
        QTimer::singleShot(300, dialog, [target, dialog, picture] {
            if (target && WindowWithDialog(*target, *dialog).save(picture))
                Say(QStringLiteral("Options window picture saved"));
            dialog->CancelButton()->click();
        });
    });
    QTimer::singleShot(500, &window, [target, poll] {
        QAction* options = target ? target->FindAction(QStringLiteral("mm_Options")) : nullptr;
        if (!options) {
            Say(QStringLiteral("Options window: no command"));
            return;
        }
        poll->start(100);
        options->trigger();
        Say(QStringLiteral("Options window closed"));
    });
}
