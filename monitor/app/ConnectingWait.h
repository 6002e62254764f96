#pragma once
// The wait while an added server is searched: "Please Wait..." with
// "Searching for server: " and the name. A plain stand-in until the
// interface's animated connecting dialog is there to take its place.
#include <QString>

class QDialog;
class QWidget;

QDialog* MakeConnectingWait(QWidget* owner, const QString& serverName);
