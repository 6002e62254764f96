#pragma once
// Pictures of a program's main window for the suite's end-to-end tests,
// which run the programs under the off-screen platform where nothing else
// can see a window: with KAL_TEST_SNAPSHOT naming a folder, the window is
// saved there as "<name>.png" every second (written to a temporary file
// and renamed into place). Without it nothing happens.
#include <QString>

class QWidget;

void StartWindowSnapshots(QWidget* window, const QString& name);
