/*
 * Builds the small wait dialog and leaves showing and closing it to the caller; an owner, when
 * given, deletes it along with itself, and the object names allow finding the dialog and its
 * label.
 */
#include "monitor/app/ConnectingWait.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

QDialog* MakeConnectingWait(QWidget* owner, const QString& serverName)
{
    auto* dialog = new QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(QStringLiteral("ConnectingDlg"));
    dialog->setWindowTitle(QObject::tr("Please Wait..."));
    dialog->setFixedSize(320, 60);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(QObject::tr("Searching for server: %1").arg(serverName), dialog);
    label->setObjectName(QStringLiteral("lblText"));
    layout->addWidget(label);
    return dialog;
}
