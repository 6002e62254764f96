#pragma once
// Real message boxes for the foundation's box handler, the handler that
// destroys every window (termination mode 1), and the question whether to
// go on waiting for a thread that does not stop.
#include <QString>

// Installs all three; call once after the QApplication exists.
void InstallUiMessageBoxes();

// The box as the suite shows it: top-most, brought to the front, with an
// OK button. "\r" in the text (the suite's line break) becomes a new line.
void ShowUiMessageBox(const QString& text, const QString& caption, int kind);
