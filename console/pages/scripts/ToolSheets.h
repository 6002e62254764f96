#pragma once
// The pieces both Tovik Tools pages are built of: a sheet of text, the
// install box, the "not currently loaded" panel, and finding a page's
// action by name.
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QWidget;

// The text, word-wrapped, with extra below it.
QWidget* ToolTextSheet(const QString& text, QWidget* extra = nullptr);
// The install sheet: "The NLM has not been installed ..." with the two
// check boxes and "Install".
QWidget* ToolInstallSheet(const QString& moduleFile, QCheckBox*& addToAutoexec, QCheckBox*& load,
                          const std::function<void()>& install);
// " Warning: <file> is not currently loaded!" in bold and a load button.
QWidget* NotLoadedPanel(const QString& moduleFile, const std::function<void()>& load);
QAction* ActionNamed(const QList<QAction*>& actions, const QString& name);
