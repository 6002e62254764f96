#pragma once
// The pickers the task pages and dialogs open by default: the directory
// object picker on the workstation's primary connection, for a user or a
// server, and the server folder chooser.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>

class IKLShell;
class QWidget;

// The first authenticated connection of the workstation; 0 when there is
// none or no NetWare client answers.
ConnRef PrimaryConnRef();

// Opens the object picker on the connection showing only the classes;
// true with the chosen object's name (and its tree) after OK. Nothing
// opens without a connection (0). The picker's browser takes the shell's
// pictures and options (shell may be null).
bool PickDirectoryObject(QWidget* parent, IKLShell* shell, ConnRef ref, const QStringList& classes,
                         const QString& caption, QString& name, QString* tree = nullptr);
// On the primary connection: a user's name, empty when cancelled or without a primary connection.
QString PickDirectoryUser(QWidget* parent, IKLShell* shell, const QString& caption);
// A server object's name ("server" and "ncp_server", "Select Server").
QString PickDirectoryServer(QWidget* parent, IKLShell* shell);
