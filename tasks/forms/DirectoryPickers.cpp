/*
 * Opens the directory object picker for a user, a server or other given classes. The two short
 * forms pass the primary connection to PickDirectoryObject and turn its false result into an empty
 * name, so a caller cannot tell a cancelled choice from a missing connection.
 */
#include "tasks/forms/DirectoryPickers.h"

#include "shell/directory/NDSObjectwin.h"
#include "tasks/TreeNames.h"
#include "tasks/forms/GetUserDlg.h"

#include <QComboBox>
#include <QObject>

ConnRef PrimaryConnRef()
{
    try {
        QList<TConnListObj> list;
        GetConnectionList(list, true);
        return list.isEmpty() ? 0 : list.first().info.connRef;
    } catch (const std::exception&) {
        return 0;
    }
}

bool PickDirectoryObject(QWidget* parent, IKLShell* shell, ConnRef ref, const QStringList& classes,
                         const QString& caption, QString& name, QString* tree)
{
    if (!ref)
        return false;
    TGetUserDlg dialog(shell, parent);
    dialog.Browser()->SetClassFilter(classes);
    std::int64_t id = -1;
    QString chosen;
    // An accepted dialog with an empty name counts as cancelled. On every false return the
    // caller's name and tree keep their old values.
    if (!dialog.SelectObject(qint64(ref), caption, chosen, id, QString()) || chosen.isEmpty())
        return false;
    name = chosen;
    if (tree)
        *tree = dialog.TreeBox()->currentText();
    return true;
}

QString PickDirectoryUser(QWidget* parent, IKLShell* shell, const QString& caption)
{
    QString name;
    return PickDirectoryObject(parent, shell, PrimaryConnRef(), {QStringLiteral("user")}, caption, name) ? name : QString();
}

QString PickDirectoryServer(QWidget* parent, IKLShell* shell)
{
    QString name;
    // name is read only after the call has filled it, as the condition is evaluated before either
    // branch.
    return PickDirectoryObject(parent, shell, PrimaryConnRef(), {QStringLiteral("server"), QStringLiteral("ncp_server")},
                               QObject::tr("Select Server"), name)
               ? name
               : QString();
}
