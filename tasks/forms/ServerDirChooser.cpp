#include "tasks/forms/ServerDirChooser.h"

#include "console/files/views/SelectServerDirDlg.h"

namespace {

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
    if (Chooser())
        return Chooser()(initialPath, pickFile, path, parent);
    return TSelectServerDirDlg::SelectDir(initialPath, pickFile, path, parent);
}
