/*
 * Asks for a server folder or file through one replaceable function, falling back to
 * TSelectServerDirDlg when none is installed. BrowseServerDir wraps the same call for browse
 * buttons.
 */
#include "tasks/forms/ServerDirChooser.h"

#include "shell/files/views/SelectServerDirDlg.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

// A function-local static is built on first use, so a chooser can be installed even during static
// initialization.
ServerDirChooser& Chooser()
{
    static ServerDirChooser chooser;
    return chooser;
}

} // namespace

void SetServerDirChooser(ServerDirChooser chooser)
{
    Chooser() = std::move(chooser);
}

bool ChooseServerDir(const QString& initialPath, bool pickFile, QString& path, QWidget* parent)
{
    // An empty std::function tests false, which is how a null chooser selects the built-in dialog.
    if (Chooser())
        return Chooser()(initialPath, pickFile, path, parent);
    return TSelectServerDirDlg::SelectDir(initialPath, pickFile, path, parent);
}

bool BrowseServerDir(QWidget* owner, const QString& initialPath, bool pickFile, QString& path)
{
    owner->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool chosen = ChooseServerDir(initialPath, pickFile, path, owner);
    QGuiApplication::restoreOverrideCursor();
    owner->setEnabled(true);
    return chosen;
}
